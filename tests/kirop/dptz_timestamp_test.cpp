// The pure steps of the digital PTZ CGIs (window arithmetic, preset scan, tour edit), the reboot
// plan's fields and both overlay-format converters, walked against literal cases.
#include "kirop/dptz_cgis.h"
#include "kirop/log_cgis.h"
#include "kirop/timestamp_cgi.h"
#include "platform/nvram.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

namespace {
using camcgi::DptzWindow;

TEST(DptzWindowArithmetic, MovesStayInsideThePicture)
{
    DptzWindow w(1280, 720, 100, 50, 1080);  // limit 1920: x within 0..640, y within 0..360
    EXPECT_EQ(w.limit, 1920);
    struct Case {
        int64_t p, t, x, y;
    } absolute[] = {{5000, 10, 640, 10}, {640, 360, 640, 360}, {639, 361, 639, 360}, {0, 0, 0, 0},
                    {1000000000000, 1000000000000, 640, 360}};
    for (const Case &c : absolute) {
        camcgi::WindowPoint to = camcgi::dptz_absolute(w, c.p, c.t);
        EXPECT_EQ(to.x, c.x) << c.p;
        EXPECT_EQ(to.y, c.y) << c.t;
    }
    camcgi::WindowPoint step = camcgi::dptz_relative(w, 1000, 1000000000000);
    EXPECT_EQ(step.x, 540);
    EXPECT_EQ(step.y, 310);

    struct Direction {
        const char *word;
        int64_t s, x, y;
    } directions[] = {{"home", 0, 320, 180},   {"up", 60, 100, 0},      {"DOWN", 400, 100, 360},
                      {"left", 101, 0, 50},    {"right", 9, 109, 50},   {"upright", 10, 110, 40},
                      {"downleft", 10, 90, 60}, {"right", 1000000000000, 640, 50}};
    for (const Direction &d : directions) {
        std::optional<camcgi::WindowPoint> to = camcgi::dptz_direction(w, d.word, d.s);
        ASSERT_TRUE(to) << d.word;
        EXPECT_EQ(to->x, d.x) << d.word;
        EXPECT_EQ(to->y, d.y) << d.word;
    }
    EXPECT_FALSE(camcgi::dptz_direction(w, "north", 1));

    // No height: no division and nowhere to go; a window higher than the picture stays at 0.
    DptzWindow flat(1280, 0, 0, 0, 1080);
    EXPECT_EQ(flat.limit, 0);
    EXPECT_FALSE(flat.usable());
    DptzWindow tall(1280, 2000, 0, 0, 1080);
    EXPECT_EQ(camcgi::dptz_absolute(tall, 5, 5).x, 0);
    EXPECT_EQ(camcgi::dptz_absolute(tall, 5, 5).y, 0);
    // Large sizes do not wrap.
    DptzWindow wide(INT_MAX, 1, 0, 0, INT_MAX);
    EXPECT_EQ(wide.max_x(), INT_MAX);
}

TEST(DptzPresets, ScanMatchesWholeNamesInAnyCase)
{
    std::vector<std::string> slots = {"doorway:5x5", "", "door:1x2", "gate:", "odd"};
    camcgi::PresetScan door = camcgi::scan_presets(slots, "DOOR");
    EXPECT_EQ(door.found, 2);
    EXPECT_EQ(door.position, "1x2");
    EXPECT_EQ(door.first_free, 1);
    camcgi::PresetScan gate = camcgi::scan_presets(slots, "gate");
    EXPECT_EQ(gate.found, 3);
    EXPECT_EQ(gate.position, "");
    camcgi::PresetScan none = camcgi::scan_presets(slots, "doo");
    EXPECT_EQ(none.found, -1);
    EXPECT_EQ(none.used, 4);

    for (const char *ok : {"a", "door 1", "x_y"})
        EXPECT_TRUE(camcgi::preset_name_ok(ok)) << ok;
    for (const char *bad : {"", "a,b", "a:b", "a~b", "line\nbreak"})
        EXPECT_FALSE(camcgi::preset_name_ok(bad)) << bad;
}

TEST(DptzTour, StopsGoWhereTheirIndexSaysWhileThereIsRoom)
{
    using Stops = std::vector<std::string>;
    struct Case {
        Stops before;
        long index, max;
        std::optional<Stops> after;
    } cases[] = {
        {{}, 5, 2, Stops{"9:1"}},
        {{"a", "b"}, 0, 4, Stops{"9:1", "a", "b"}},
        {{"a", "b"}, 1, 4, Stops{"a", "9:1", "b"}},
        {{"a", "b"}, 2, 4, Stops{"a", "b", "9:1"}},
        {{"a", "b"}, 4, 4, Stops{"a", "b", "9:1"}},
        {{"a", "b"}, 5, 4, std::nullopt},
        {{"a", "b"}, 0, 2, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(camcgi::tour_with_stop(c.before, "9:1", c.index, c.max), c.after) << c.index << " of " << c.max;
    EXPECT_EQ(camcgi::tour_dwell(45), 30);
    EXPECT_EQ(camcgi::tour_dwell(0), 1);
    EXPECT_EQ(camcgi::tour_dwell(7), 7);
}

TEST(RebootPlanFields, WeekdaysAndTimes)
{
    struct Case {
        const char *field;
        std::optional<std::string> days;
    } weekdays[] = {{"1,3,5", "0101010"}, {"0", "1000000"}, {"6,6", "0000001"}, {"0,1,2,3,4,5,6", "1111111"},
                    {"1,9", std::nullopt}, {"1,2,3,4,5,6,0,1", std::nullopt}, {"7", std::nullopt},
                    {"", std::nullopt}, {"1,", std::nullopt}, {"-1", std::nullopt}, {"a", std::nullopt}};
    for (const Case &c : weekdays)
        EXPECT_EQ(camcgi::reboot_weekdays(c.field), c.days) << c.field;
    struct Time {
        const char *field;
        std::optional<std::string> stored;
    } times[] = {{"7:05", "7:5"}, {"23:59", "23:59"}, {"0:0", "0:0"}, {"24:00", std::nullopt},
                 {"7:60", std::nullopt}, {"7", std::nullopt}, {"1:2:3", std::nullopt}, {":5", std::nullopt},
                 {"+7:05", std::nullopt}};
    for (const Time &t : times)
        EXPECT_EQ(camcgi::reboot_time(t.field), t.stored) << t.field;
}

TEST(OverlayFormat, PatternsToStrftimeFormats)
{
    struct Case {
        const char *pattern;
        const char *format;  // null: refused
    } cases[] = {
        {"yyyy/MM/dd HH:mm:ss", "%Y/%m/%d %H:%M:%S"},
        {"yyyy-MM-dd tt hh:mm", "%Y-%m-%d %p %I:%M"},
        {"d.M.yy H:m:s t", "%e.%_m.%y %k:%_M:%_S %E"},
        {"h,dd", "%l,%d"},
        {"YYYY-MM-dd", nullptr},
        {"yyyy--MM", nullptr},
        {"yyyy-MM-dd ", nullptr},
        {"-yyyy", nullptr},
        {"", nullptr},
        {"yyyy-MM-dd HH:mm:ss tt hh:mm:ss:yy", nullptr},  // 32 characters of format
        {"yyyy-MM-dd HH:mm:ss tt", "%Y-%m-%d %H:%M:%S %p"},
    };
    for (const Case &c : cases) {
        char out[32] = "unchanged";
        int ok = g_F_n_ConvertDateTimeStrToOSDStr(c.pattern, out, sizeof out);
        EXPECT_EQ(ok, c.format ? 1 : 0) << c.pattern;
        if (c.format) {
            EXPECT_STREQ(out, c.format);
        }
    }
    std::string long_token(64, 'y');
    char out[32];
    EXPECT_EQ(g_F_n_ConvertDateTimeStrToOSDStr(long_token.c_str(), out, sizeof out), 0);
    EXPECT_EQ(g_F_n_ConvertDateTimeStrToOSDStr("yyyy-MM-dd", out, 8), 0) << "never a cut code";
}

TEST(OverlayFormat, StoredFormatsBackToPatterns)
{
    struct Case {
        const char *format;
        const char *pattern;
    } cases[] = {
        {"%Y-%m-%d %H:%M:%S %Z", "yyyy-MM-dd HH:mm:ss "},
        {"%Y/%m/%d %H:%M:%S", "yyyy/MM/dd HH:mm:ss"},
        {"%e.%_m.%y %p", "d.M.yy tt"},
        {"%Q-%d", "dd"},
        {"", ""},
    };
    for (const Case &c : cases) {
        nvram_set("Image.OwnDateFormat", c.format);
        EXPECT_STREQ(g_F_s_GetDateTimeOSDStr(), c.pattern) << c.format;
    }
}

}  // namespace
