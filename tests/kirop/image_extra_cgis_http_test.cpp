// config/privacymask_info.cgi, config/privacymask.cgi, config/thermal_detection.cgi and
// config/ir_ill_dist.cgi through camcgi-host on a BK3110 with a signed administrator session.
#include "tests/kirop/kirop_camera.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {
using testing::HasSubstr;

std::string mask_reply(const std::vector<std::pair<bool, std::string>> &masks)
{
    std::string r;
    for (size_t i = 0; i < masks.size(); ++i) {
        std::string n = std::to_string(i + 1);
        r += "enable" + n + "=" + (masks[i].first ? "yes" : "no") + "\r\narea" + n + "=" + masks[i].second + "\r\n";
    }
    return r + "\n\r\n";
}

TEST(KiropImageExtras, MaskInfoFollowsTheAspectRatio)
{
    KiropCamera wide;
    ASSERT_TRUE(wide.ready()) << wide.error();
    EXPECT_EQ(wide.body("/config/privacymask_info.cgi"), "maxnum=8\r\nmaxarea=640x360\r\n\n\r\n");
    KiropCamera square({"--set", "ImageSource.I0.Video.AspectRatio=4:3"});
    ASSERT_TRUE(square.ready()) << square.error();
    EXPECT_EQ(square.body("/config/privacymask_info.cgi"), "maxnum=8\r\nmaxarea=640x480\r\n\n\r\n");
}

TEST(KiropImageExtras, MasksAreMadeScaledToThePictureAndRemoved)
{
    KiropCamera cam({"--set", "Properties.DynamicParam.MaxPrivacyMask=2"});
    ASSERT_TRUE(cam.ready()) << cam.error();
    const std::string none = "0,0,50,50";
    EXPECT_EQ(cam.body("/config/privacymask.cgi"), mask_reply({{false, none}, {false, none}}));

    // A new mask without an area gets the least rectangle.
    EXPECT_EQ(cam.body("/config/privacymask.cgi?enable1=yes"), mask_reply({{true, none}, {false, none}}));
    std::string group = cam.body("/config/configd.cgi?action=list&group=PrivacyMask.M0");
    for (const char *line : {"PrivacyMask.M0.Name=M0", "PrivacyMask.M0.Effect=opaque", "PrivacyMask.M0.Level=0",
                             "PrivacyMask.M0.CellSize=8x8", "PrivacyMask.M0.Left=0", "PrivacyMask.M0.Top=0",
                             "PrivacyMask.M0.Right=781", "PrivacyMask.M0.Bottom=1388"})
        EXPECT_THAT(group, HasSubstr(std::string(line) + "\r\n"));

    // On the 640x360 picture of 1920x1080 the view is the picture.
    EXPECT_EQ(cam.body("/config/privacymask.cgi?area1=320,180,320,180"),
              mask_reply({{true, "320,180,320,180"}, {false, none}}));
    EXPECT_EQ(cam.stored("PrivacyMask.M0.Left"), "4999");
    EXPECT_EQ(cam.stored("PrivacyMask.M0.Bottom"), "9999");
    struct Case {
        const char *what, *area, *answer;
    } cases[] = {
        {"sides below 50 raised", "0,0,10,10", "0,0,50,50"},
        {"beyond the width", "600,0,50,50", "0,0,50,50"},
        {"beyond the height", "0,320,50,50", "0,0,50,50"},
        {"three numbers", "10,10,60", "0,0,50,50"},
        {"a sign", "-1,0,60,60", "0,0,50,50"},
        {"an overflow", "99999999999999999999,0,60,60", "0,0,50,50"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cam.body("/config/privacymask.cgi?area1=0,0,50,50"), mask_reply({{true, none}, {false, none}}));
        EXPECT_EQ(cam.body(std::string("/config/privacymask.cgi?area1=") + c.area),
                  mask_reply({{true, c.answer}, {false, none}}));
    }
    // An area for a mask that is off is kept for it, and used when it is switched on.
    EXPECT_EQ(cam.body("/config/privacymask.cgi?area2=100,100,64,64"),
              mask_reply({{true, none}, {false, "100,100,64,64"}}));
    EXPECT_EQ(cam.stored("PrivacyMask.M1.Name"), "(none)");
    EXPECT_EQ(cam.body("/config/privacymask.cgi?enable2=YES"), mask_reply({{true, none}, {true, "100,100,64,64"}}));
    EXPECT_EQ(cam.stored("PrivacyMask.M1.Right"), std::to_string(164 * 9999 / 640));

    EXPECT_EQ(cam.body("/config/privacymask.cgi?enable1=no"), mask_reply({{false, none}, {true, "100,100,64,64"}}));
    EXPECT_EQ(cam.stored("PrivacyMask.M0.Name"), "(none)");
}

TEST(KiropImageExtras, WithoutAPictureSizeAMaskRequestIsAnsweredAndNothingScaled)
{
    KiropCamera cam({"--set", "Properties.Image.SupportMaxResolution=", "--set",
                     "Properties.DynamicParam.MaxPrivacyMask=1"});
    ASSERT_TRUE(cam.ready()) << cam.error();
    EXPECT_EQ(cam.body("/config/privacymask.cgi?enable1=yes&area1=0,0,50,50"), mask_reply({{true, "0,0,50,50"}}));
    EXPECT_EQ(cam.stored("PrivacyMask.M0.Name"), "M0");
    EXPECT_EQ(cam.stored("PrivacyMask.M0.Right"), "0") << "the template's default, nothing scaled";
}

std::string thermal(const char *enable, const char *high, const char *low, const std::string &hi_t,
                    const std::string &lo_t, const char *unit)
{
    return std::string("enable=") + enable + "\r\nhigh_detect=" + high + "\r\nlow_detect=" + low +
           "\r\nhigh_threshold=" + hi_t + "\r\nlow_threshold=" + lo_t + "\r\nunit=" + unit + "\r\n\n\r\n";
}

TEST(KiropImageExtras, ThermalThresholdsInBothUnitsAndNoneWithoutASensor)
{
    KiropCamera none;
    ASSERT_TRUE(none.ready()) << none.error();
    EXPECT_EQ(none.body("/config/thermal_detection.cgi?enable=yes"), "<status 404>");
    EXPECT_EQ(none.body("/config/thermal_detection.cgi/x"), "<status 404>") << "the row takes its exact path only";

    KiropCamera cam({"--set", "Properties.TemperatureSensor.TemperatureSensor=yes"});
    ASSERT_TRUE(cam.ready()) << cam.error();
    EXPECT_EQ(cam.body("/config/thermal_detection.cgi?enable=YES&high_detect=On&low_detect=off&unit=f&"
                       "high_threshold=212&low_threshold=32"),
              thermal("YES", "on", "off", "212", "", "F"));
    EXPECT_EQ(cam.body("/config/thermal_detection.cgi?unit=C"), thermal("YES", "on", "off", "100", "", "C"));
    struct Case {
        const char *query;
        std::string high_c, low_c;
    } cases[] = {
        {"high_threshold=37&low_threshold=5", "37", "5"},
        {"low_threshold=0", "37", "5"},
        {"low_threshold=-3", "37", "5"},
        {"low_threshold=99999999999999999999", "37", "5"},
        {"unit=F&low_threshold=33", "37", "0"},    // 0.55 °C truncates to 0: not stored
        {"unit=F&low_threshold=34", "37", "1"},
        {"unit=F&low_threshold=0", "37", "1"},     // below 32 °F is below 0 °C, never wrapped
        {"unit=c&high_threshold=1000000", "1000000", "1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        cam.body(std::string("/config/thermal_detection.cgi?") + c.query);
        KiropLines l = kirop_lines(cam.body("/config/thermal_detection.cgi?unit=C"));
        EXPECT_EQ(l.value("high_threshold"), c.high_c);
        EXPECT_EQ(l.value("low_threshold"), c.low_c == "0" ? "5" : c.low_c);
    }
    EXPECT_EQ(cam.stored("Temperature.Detection.HighThresholdF"), "1800032");
    EXPECT_EQ(kirop_lines(cam.body("/config/thermal_detection.cgi?unit=F")).value("low_threshold"), "34");
    EXPECT_EQ(cam.body("/config/thermal_detection.cgi?unit=C&high_threshold=37&enable=maybe&high_detect=yes"),
              thermal("YES", "on", "off", "37", "1", "C"));
    EXPECT_EQ(cam.stored("Temperature.Detection.HighThresholdF"), "98");
}

TEST(KiropImageExtras, IrDistanceIsStoredAsTenfoldStrengthAndAnsweredRoundedUp)
{
    KiropCamera cam({"--set", "IR.Strength=55"});
    ASSERT_TRUE(cam.ready()) << cam.error();
    EXPECT_EQ(cam.body("/config/ir_ill_dist.cgi"), "illdistance=6\r\nilldistance_list=1...10\r\n\n\r\n");
    EXPECT_EQ(cam.body("/config/ir_ill_dist.cgi?illdistance=3"), "illdistance=3\r\nilldistance_list=1...10\r\n\n\r\n");
    EXPECT_EQ(cam.stored("IR.Strength"), "30");
    for (const char *refused : {"0", "11", "-1", "3.5", "", "99999999999999999999"})
        EXPECT_EQ(kirop_lines(cam.body(std::string("/config/ir_ill_dist.cgi?illdistance=") + refused)).value("illdistance"),
                  "3")
            << refused;
    EXPECT_EQ(cam.body("/config/ir_ill_dist.cgi?illdistance=10"), "illdistance=10\r\nilldistance_list=1...10\r\n\n\r\n");
    EXPECT_EQ(cam.stored("IR.Strength"), "100");
}

}  // namespace
