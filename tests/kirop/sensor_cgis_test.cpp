// The sensor CGIs' pure rules: mirror and flip as one rotation, and which shutter limits of a
// customised exposure are stored.
#include "kirop/sensor_cgis.h"

#include <gtest/gtest.h>

#include <string>

using namespace camcgi;

namespace {

TEST(SensorRules, MirrorAndFlipAgainstEveryRotation)
{
    struct Case {
        const char *stored;
        const char *mirror;  // null: absent
        const char *flip;
        const char *rotation;
    } cases[] = {
        {"0", "on", nullptr, "90"},     {"0", nullptr, "on", "270"},    {"0", "on", "on", "180"},
        {"0", "off", "off", "0"},       {"90", nullptr, "on", "180"},   {"90", "off", nullptr, "0"},
        {"90", "yes", nullptr, "90"},   {"180", "off", nullptr, "270"}, {"180", nullptr, "OFF", "90"},
        {"180", "On", "On", "180"},     {"270", "on", nullptr, "180"},  {"270", nullptr, "off", "0"},
        {"270", "bogus", "bogus", "270"},
        // Another stored value counts as neither.
        {"45", "on", nullptr, "90"},    {"", nullptr, "on", "270"},     {"45", "off", nullptr, "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " mirror=" + (c.mirror ? c.mirror : "-") + " flip=" +
                     (c.flip ? c.flip : "-"));
        EXPECT_STREQ(requested_rotation(c.mirror, c.flip, c.stored), c.rotation);
    }
    // Each rotation reads back as the states that make it; other values as none.
    for (const char *rotation : {"0", "90", "180", "270"}) {
        std::optional<MirrorFlip> state = mirror_flip_of(rotation);
        ASSERT_TRUE(state) << rotation;
        EXPECT_STREQ(rotation_of(*state), rotation);
    }
    EXPECT_FALSE(mirror_flip_of("45"));
    EXPECT_FALSE(mirror_flip_of(""));
    EXPECT_FALSE(mirror_flip_of("090"));
}

TEST(SensorRules, ShutterPairsStoreOnlyAShorterMinimumFromTheirLists)
{
    struct Case {
        long min, max;
        bool store_min, store_max;
    } cases[] = {
        {10000, 30, true, true},    // the customised mode's usual pair
        {30, 10000, false, false},  // a maximum above the minimum stores neither
        {120, 120, false, false},   // equal is not smaller
        {10000, 15, true, true},    // 15 is a maximum value
        {15, 2, false, true},       // but not a minimum value
        {120, 60, true, true},
        {2000, 3, true, false},     // 3 is in neither list
        {1000000000000L, 30, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.min) + "/" + std::to_string(c.max));
        ShutterStore s = shutters_to_store(c.min, c.max);
        EXPECT_EQ(s.min, c.store_min);
        EXPECT_EQ(s.max, c.store_max);
    }
}

}  // namespace
