// The image, day-and-night, rotation, mount, face-detection and overlay-text appliers: what a
// changed key sends at once, the tags it queues and the keys it stores.
#include "platform/clock.h"
#include "platform/reboot.h"
#include "settings/appliers.h"
#include "settings/appliers_image.h"
#include "tests/settings/sensor_fixture.h"
#include "tests/support/wait.h"

#include <gmock/gmock.h>

#include <thread>

namespace {

using testing::HasSubstr;
using testing::Not;

struct ApplierCase {
    const char *name;
    Settings settings;
    KeyValues keys;
    Sent sent;
    const char *tags;  // queued, in order
    Settings stored;
};

void PrintTo(const ApplierCase &c, std::ostream *os)
{
    *os << c.name;
}

const Settings kNightProfile = {{"Properties.ImageSource.NightMode", "yes"},
                                {"ImageSource.I0.Sensor.NightModeEnabled", "yes"},
                                {"ImageSource.I0.Sensor.Brightness", "61"},
                                {"ImageSource.I0.Sensor.Contrast", "62"},
                                {"ImageSource.I0.Sensor.NightBrightness", "21"},
                                {"ImageSource.I0.Sensor.NightSharpness", "23"},
                                {"ImageSource.I0.IrisControl.ManualStep", "100"},
                                {"ImageSource.I0.NightIrisControl.ManualStep", "250"}};


const ApplierCase kCases[] = {
    {"night mode on sends the night picture and iris step", kNightProfile,
     {{"ImageSource.I0.Sensor.NightModeStatus", "on"}},
     {.sensor = {"SENSOR:brightness:set:21", "SENSOR:contrast:set:50", "SENSOR:sharpness:set:23",
                 "SENSOR:saturation:set:50", "SENSOR:2dnr:set:50", "SENSOR:anr_pwr:set:50"},
      .messages = {"g_F_n_CameraSendMsg 1 81 250 0 0 0 0 0"}},
     "[EXCONTROL_RESTART]", {{"ImageSource.I0.Sensor.Brightness", "61"}, {"ImageSource.I0.Video.Brightness", "50"}}},
    {"night mode off sends the stored day picture",
     with(kNightProfile, {{"ImageSource.I0.Sensor.NightModeStatus", "on"}, {"PTZ.SerDrivers.Ser0Driver", "pelco-d"}}),
     {{"ImageSource.I0.Sensor.NightModeStatus", "off"}},
     {.sensor = {"SENSOR:brightness:set:61", "SENSOR:contrast:set:62", "SENSOR:sharpness:set:50",
                 "SENSOR:saturation:set:50", "SENSOR:2dnr:set:50", "SENSOR:anr_pwr:set:50"},
      .messages = {"g_F_n_CameraSendMsg 0 81 100 0 0 0 0 0"}},
     "[EXCONTROL_RESTART]", {{"ImageSource.I0.Video.Brightness", "61"}, {"ImageSource.I0.Video.Contrast", "62"}}},
    {"night mode status of another word", kNightProfile, {{"ImageSource.I0.Sensor.NightModeStatus", "dusk"}}, {},
     "[EXCONTROL_RESTART]", {}},
    {"changing brightness at night only stores it", with(kNightProfile, {{"ImageSource.I0.Sensor.NightModeStatus", "on"}}),
     {{"ImageSource.I0.Sensor.Brightness", "64"}}, {}, "", {{"ImageSource.I0.Sensor.Brightness", "64"}}},
    {"wide dynamic range keys queue their handler", {},
     {{"ImageSource.I0.Sensor.ATREX", "on"}, {"ImageSource.I0.Sensor.ATREX_Strength", "9"}}, {}, "[WDR_RESTART]", {}},
    {"white balance keys queue theirs", {},
     {{"ImageSource.I0.Sensor.WhiteBalance", "indoor"}, {"ImageSource.I0.Sensor.GGain", "3"}}, {}, "[AWB_CHANGE]", {}},
    {"colour matrix keys, letter case kept", {},
     {{"ImageSource.I0.Sensor.CCMBR", "3"}, {"ImageSource.I0.Sensor.CCM", "manual"}}, {}, "[CCM_CHANGE]", {}},
    {"the video output switch restarts the streams", {}, {{"ImageSource.I0.Sensor.LocalOutput", "yes"}},
     {.gpio = {"VideoOut Enabled"}}, "[SPOOK_RESTART]", {}},
    {"the stabiliser", {}, {{"ImageSource.I0.Sensor.DIS", "yes"}}, {}, "[DIS_RESTART]", {}},
    {"automatic scene after each exposure key", {{"Properties.ImageSource.AutoScene", "yes"}},
     {{"ImageSource.I0.Sensor.Exposure", "night"}}, {}, "[EXCONTROL_RESTART][AUTOSCENE_RESTART]", {}},
    {"IR fixed on switches at once", {}, {{"ImageSource.I0.DayNight.IrCutFilter", "yes"}},
     {.messages = {"trigger_ir on"}}, "", {}},
    {"IR fixed off switches at once", {}, {{"ImageSource.I0.DayNight.IrCutFilter", "schedule"}},
     {.messages = {"trigger_ir off"}}, "", {}},
    {"IR automatic waits for the handler", {{"ImageSource.I0.DayNight.IrCutFilter", "no"}},
     {{"ImageSource.I0.DayNight.IrCutFilter", "auto"}}, {}, "[IR_RESTART]", {}},
    {"IR levels wait for the handler", {}, {{"IR.Strength", "40"}}, {}, "[ICR_RESTART][IR_RESTART]", {}},
    {"image control fixed switches at once", {}, {{"ImageSource.I0.DayNight.ImgCtrl", "bw"}},
     {.messages = {"trigger_imgctrl bw"}}, "", {}},
    {"image control thresholds wait for the handler", {}, {{"ImageSource.I0.DayNight.ImgCtrlBWThreshold", "20"}}, {},
     "[IMGCTRL_RESTART]", {}},
    {"mount types", {},
     {{"Motor.Mount.Type", "C"}, {"Motor.Mount.Type", "cs"}, {"Motor.Mount.Type", "MINI"}, {"Motor.Mount.Type", "none"}},
     {.commands = {"pictl L0 &", "pictl L1 &", "pictl L3 &", "pictl L2 &"}}, "", {}},
    {"rotation of a PTZ camera turns it in the motor controller only",
     {{"Properties.PTZ.Rotation", "0,90,180,270"}, {"Properties.Image.Rotation", "0,90,180,270"},
      {"Properties.ImageSource.MirrorEnable", "1"}, {"Properties.ImageSource.FlipDisable", "0"},
      {"Properties.Motion.Motion", "yes"}, {"Properties.DynamicParam.MaxMotion", "1"}, {"Motion.M0.Name", "m"},
      {"Motion.M0.Left", "1000"}},
     {{"Image.I0.Appearance.Rotation", "90"}}, {.messages = {"CameraSendMsg 62 1 0 0 0 0 0"}}, "",
     {{"Motion.M0.Left", "1000"}}},
    {"overlay date and time keys follow the old keys", {},
     {{"Image.DateFormat", "YYYY-MM-DD"}, {"Image.OwnTimeFormatEnabled", "yes"}}, {}, "[OSD_CHANGE]",
     {{"Image.I0.Text.DateFormat", "YYYY-MM-DD"}, {"Image.I0.Text.OwnTimeFormatEnabled", "yes"}}},
    {"an overlay text string is ASCII", {{"Image.I0.Text.TextType", "Unicode"}}, {{"Image.I0.Text.String", "Gate"}}, {},
     "[OSD_CHANGE]", {{"Image.I0.Text.TextType", "ASCII"}}},
    {"overlay keys of a UTF-8 model", {{"Properties.Image.SupportUTF8Str", "yes"}},
     {{"Image.I0.Overlay.TextEnabled", "yes"}, {"Image.I0.Overlay.TextString", "%E9t%C3%A9"}}, {}, "[OSD_CHANGE]",
     {{"Image.I0.Text.TextEnabled", "yes"}, {"Image.I0.Text.String", "\xe9t\xc3\xa9"}, {"Image.I0.Text.TextType", "Unicode"}}},
    {"overlay keys of a model without UTF-8 are copied", {},
     {{"Image.I0.Overlay.TextString", "Lobby%20A"}}, {}, "[OSD_CHANGE]", {{"Image.I0.Text.String", "Lobby%20A"}}},
    {"overlay keys on platform 7.I change no text key", {{"Properties.Firmware.SoftwareVersion", "7.I.1.9.3"}},
     {{"Image.I0.Overlay.TextString", "Lobby"}, {"Image.I0.Overlay.TextEnabled", "yes"}}, {}, "[OSD_CHANGE]",
     {{"Image.I0.Text.String", ""}, {"Image.I0.Text.TextEnabled", "no"}}},
};

class ImageAppliers : public ImageDaemons, public testing::WithParamInterface<ApplierCase> {};

TEST_P(ImageAppliers, ActAtOnceOrQueueTheirTag)
{
    const ApplierCase &c = GetParam();
    camera(c.settings);
    apply_keys(c.keys);
    EXPECT_EQ(sent(), c.sent);
    EXPECT_EQ(tags(), c.tags);
    for (const auto &[key, value] : c.stored)
        EXPECT_EQ(get(key.c_str()), value) << key;
}

INSTANTIATE_TEST_SUITE_P(Keys, ImageAppliers, testing::ValuesIn(kCases), [](const auto &info) { return case_name(info.param.name); });

class ImageApplierCalls : public ImageDaemons {};

TEST_F(ImageApplierCalls, NullArgumentsQueueNothing)
{
    camera();
    EXPECT_EQ(set_sensor(nullptr, "1"), -1);
    EXPECT_EQ(set_sensor("ImageSource.I0.Sensor.Hue", nullptr), -1);
    EXPECT_EQ(set_exposurecontrol(nullptr, "1"), 1002);
    EXPECT_EQ(set_ir("ImageSource.I0.DayNight.IrCutFilter", nullptr), 1002);
    EXPECT_EQ(set_imgctrl(nullptr, nullptr), 1002);
    EXPECT_EQ(tags(), "");
    EXPECT_EQ(sent(), Sent{});
    // The on-screen text CGI's call and a face-detection call without a key still queue their tag.
    set_osd(nullptr, nullptr);
    set_facedetection(nullptr, nullptr);
    EXPECT_EQ(tags(), "[OSD_CHANGE][FACEDETECTION_CHANGE]");
}

TEST_F(ImageApplierCalls, OverlayTextDecodesIntoAtMost127BytesAndKeepsABarePercent)
{
    const struct {
        std::string value, text, type;
    } cases[] = {
        {"Gate%2012:30", "Gate 12:30", "ASCII"},
        {"a-b.c/d=e?f%25g\\h", "a-b.c/d=e?f%g\\h", "ASCII"},
        {"21%B0C", "21\xb0" "C", "ASCII"},
        {"caf%C3%A9", "caf\xc3\xa9", "Unicode"},
        {"tab%09", "tab\t", "Unicode"},
        {"50%", "50%", "ASCII"},
        {"50%4", "50%4", "ASCII"},
        {"%zz%4G", "%zz%4G", "ASCII"},
        {"cut%00here", "cut", "ASCII"},
        {"", "", "ASCII"},
        {std::string(200, 'x'), std::string(127, 'x'), "ASCII"},
        {std::string(126, 'x') + "%41%42", std::string(126, 'x') + "A", "ASCII"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        camera({{"Properties.Image.SupportUTF8Str", "yes"}, {"Image.I0.Text.String", "old"},
                {"Image.I0.Text.UTF8String", "old%20one"}});
        apply_keys({{"Image.I0.Text.UTF8String", c.value}});
        EXPECT_EQ(get("Image.I0.Text.String"), c.text);
        EXPECT_EQ(get("Image.I0.Text.TextType"), c.type);
    }
    camera({{"Image.I0.Text.String", "old"}});
    apply_keys({{"Image.I0.Text.UTF8String", "new"}});
    EXPECT_EQ(get("Image.I0.Text.String"), "old") << "a model without UTF-8 text keeps its string";
}

TEST_F(ImageApplierCalls, FaceDetectionSizesOfABraskCameraAreCopiedByDayOnly)
{
    // The brand is read once per process, so this test's process sees the Brask camera's.
    camera({{"Brand.Brand", "Brask"}});
    apply_keys({{"FaceDetection.FDSensitivity", "70"}, {"FaceDetection.FDMinDetectionSize", "30"}});
    EXPECT_EQ(tags(), "[FACEDETECTION_CHANGE]");
    bool brask_seen = get("FaceDetection.Sensitivity") == "70";
    if (!brask_seen)
        GTEST_SKIP() << "an earlier test of this process showed the applier another brand";
    EXPECT_EQ(get("FaceDetection.MinDetectionSize"), "30");
    nvram_set("Image.NightMode", "yes");
    apply_keys({{"FaceDetection.FDMaxDetectionSize", "900"}});
    EXPECT_EQ(get("FaceDetection.MaxDetectionSize"), "400");
}

class WdrModeThreads : public ImageDaemons {};

TEST_F(WdrModeThreads, AModeChangeRebootsOnceFiveSecondsLaterHoweverOftenItChanges)
{
    camera();
    clock_use_fake(false);  // the reboot waits on the real clock, so the second change meets it waiting
    int64_t before = monotonic_ms();
    int started = camcgi::wdr_mode_reboots_started();
    apply_keys({{"ImageSource.I0.Sensor.WdrMode", "dol wdr"}});
    apply_keys({{"ImageSource.I0.Sensor.WdrMode", "linear"}});
    EXPECT_EQ(tags(), "[WDRMODE_CHANGE_REBOOT]");
    EXPECT_EQ(camcgi::wdr_mode_reboots_started(), started + 1);
    EXPECT_TRUE(reboot_recorded().empty());
    wait_until([] { return !camcgi::wdr_mode_reboot_pending(); }, std::chrono::seconds(20));
    EXPECT_FALSE(camcgi::wdr_mode_reboot_pending());
    EXPECT_GE(monotonic_ms() - before, 5000);
    EXPECT_EQ(reboot_recorded(), Lines{"reboot"});
    EXPECT_EQ(camcgi::wdr_mode_reboots_started(), started + 1);
}

}  // namespace
