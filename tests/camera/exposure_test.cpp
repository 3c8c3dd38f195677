// The exposure program, the iris matrix and the power-line frequency on a simulated camera: the
// sensor lines, iris tools and lens commands each setting gives.
#include "camera/exposure.h"
#include "tests/settings/sensor_fixture.h"

#include <gmock/gmock.h>

namespace {

// A camera on platform 6.T with every exposure capability and an automatic DC iris.
const Settings kCamera = {
    {"Properties.Firmware.SoftwareVersion", "6.T.2.4.17"},
    {"Properties.ImageSource.Sensor", "sony_imx"},
    {"Properties.ImageSource.SensorType", "CMOS"},
    {"Properties.ImageSource.NightMode", "yes"},
    {"Properties.ImageSource.Exposure", "yes"},
    {"Properties.ImageSource.ExposureTime", "yes"},
    {"Properties.ImageSource.MaxExposure", "yes"},
    {"Properties.ImageSource.OutdoorMaxExposure", "yes"},
    {"Properties.ImageSource.Gain", "yes"},
    {"Properties.ImageSource.MaxGain", "yes"},
    {"ImageSource.I0.Sensor.ExposureTime", "40"},
    {"ImageSource.I0.Sensor.ShortExposureTime", "8"},
    {"ImageSource.I0.Sensor.MaxExposure", "33"},
    {"ImageSource.I0.Sensor.OutdoorMaxExposure", "300"},
    {"ImageSource.I0.Sensor.OutdoorShortMaxExposure", "150"},
    {"ImageSource.I0.Sensor.Gain", "12"},
    {"ImageSource.I0.Sensor.AutoMaxGain", "90"},
    {"ImageSource.I0.Sensor.NightAutoMaxGain", "60"},
    {"ImageSource.I0.Sensor.CustomizeMinShutter2", "4"},
    {"ImageSource.I0.Sensor.CustomizeMaxShutter2", "250"},
    {"ImageSource.I0.Sensor.NightCustomizeMinShutter1", "2"},
    {"ImageSource.I0.Sensor.NightCustomizeMaxShutter1", "25"},
};


const char kAutoIris[] = "sensors_control -s ai 1&";
const char kIrisOff[] = "sensors_control -s ai 0&";

struct ProgramCase {
    const char *name;
    Settings settings;  // over kCamera
    Lines sensor;
    Lines commands;
};

void PrintTo(const ProgramCase &c, std::ostream *os)
{
    *os << c.name;
}

const Settings kNightOn = {{"ImageSource.I0.Sensor.NightModeEnabled", "yes"}, {"ImageSource.I0.Sensor.NightModeStatus", "on"}};

const ProgramCase kProgramCases[] = {
    {"customize2 by day", {{"ImageSource.I0.Sensor.Exposure", "customize2"}},
     {"SENSOR:ae:set:3", "SENSOR:min_exposure:set:4", "SENSOR:max_exposure:set:250", "SENSOR:max_gain:set:90"},
     {kAutoIris}},
    {"moving, ntsc", {{"ImageSource.I0.Sensor.Exposure", "moving"}},
     {"SENSOR:ae:set:5", "SENSOR:min_exposure:set:0", "SENSOR:max_exposure:set:120", "SENSOR:max_gain:set:90"},
     {kAutoIris}},
    {"moving, pal", {{"ImageSource.I0.Sensor.Exposure", "moving"}, {"ImageSource.I0.Video.DetectedType", "pal"}},
     {"SENSOR:ae:set:5", "SENSOR:min_exposure:set:0", "SENSOR:max_exposure:set:100", "SENSOR:max_gain:set:90"},
     {kAutoIris}},
    {"braskoutdoor, pal: no frequency line",
     {{"ImageSource.I0.Sensor.Exposure", "braskoutdoor"}, {"ImageSource.I0.Video.DetectedType", "pal"}},
     {"SENSOR:ae:set:3", "SENSOR:min_exposure:set:0", "SENSOR:max_exposure:set:25", "SENSOR:max_gain:set:90"},
     {kAutoIris}},
    {"low_noise, ntsc", {{"ImageSource.I0.Sensor.Exposure", "low_noise"}},
     {"SENSOR:ae:set:6", "SENSOR:min_exposure:set:0", "SENSOR:max_exposure:set:30", "SENSOR:max_gain:set:90"},
     {kAutoIris}},
    {"auto, pal: frequency and the exposure ceiling",
     {{"ImageSource.I0.Sensor.Exposure", "auto"}, {"ImageSource.I0.Video.DetectedType", "pal"}},
     {"SENSOR:ae:set:1", "SENSOR:frequency:set:50", "SENSOR:exposure:set:33", "SENSOR:max_gain:set:90"}, {kAutoIris}},
    {"outdoor, ntsc: the outdoor limit", {{"ImageSource.I0.Sensor.Exposure", "outdoor"}},
     {"SENSOR:ae:set:3", "SENSOR:frequency:set:60", "SENSOR:max_exposure:set:300", "SENSOR:max_gain:set:90"},
     {kAutoIris}},
    {"outdoor on a dol wdr sensor: the short limit",
     {{"ImageSource.I0.Sensor.Exposure", "outdoor"}, {"Properties.ImageSource.WdrMode", "yes"},
      {"ImageSource.I0.Sensor.WdrMode", "dol wdr"}},
     {"SENSOR:ae:set:3", "SENSOR:frequency:set:60", "SENSOR:max_exposure:set:150", "SENSOR:max_gain:set:90"},
     {kAutoIris}},
    {"outdoor with only the exposure ceiling",
     {{"ImageSource.I0.Sensor.Exposure", "outdoor"}, {"Properties.ImageSource.OutdoorMaxExposure", "no"}},
     {"SENSOR:ae:set:3", "SENSOR:frequency:set:60", "SENSOR:exposure:set:33", "SENSOR:max_gain:set:90"}, {kAutoIris}},
    {"auto with only the outdoor limit",
     {{"ImageSource.I0.Sensor.Exposure", "auto"}, {"Properties.ImageSource.MaxExposure", "no"}},
     {"SENSOR:ae:set:1", "SENSOR:frequency:set:60", "SENSOR:max_gain:set:90"}, {kAutoIris}},
    {"manual: time and gain, automatic iris off", {{"ImageSource.I0.Sensor.Exposure", "manual"}},
     {"SENSOR:ae:set:2", "SENSOR:exposure_time:set:40", "SENSOR:gain:set:12"}, {kIrisOff}},
    {"manual on a dol wdr sensor: the short exposure time",
     {{"ImageSource.I0.Sensor.Exposure", "manual"}, {"Properties.ImageSource.WdrMode", "yes"},
      {"ImageSource.I0.Sensor.WdrMode", "dol wdr"}},
     {"SENSOR:ae:set:2", "SENSOR:exposure_time:set:8", "SENSOR:gain:set:12"}, {kIrisOff}},
    {"hold", {{"ImageSource.I0.Sensor.Exposure", "hold"}}, {"SENSOR:ae:set:0"}, {kIrisOff}},
    {"night profile: the night mode and gain",
     with(kNightOn, {{"ImageSource.I0.Sensor.Exposure", "manual"}, {"ImageSource.I0.Sensor.NightExposure", "night"}}),
     {"SENSOR:ae:set:4", "SENSOR:min_exposure:set:0", "SENSOR:max_exposure:set:30", "SENSOR:max_gain:set:60"},
     {kIrisOff}},
    {"night profile: the night shutters", with(kNightOn, {{"ImageSource.I0.Sensor.NightExposure", "customize1"}}),
     {"SENSOR:ae:set:3", "SENSOR:min_exposure:set:2", "SENSOR:max_exposure:set:25", "SENSOR:max_gain:set:60"},
     {kAutoIris}},
    {"night keys without the model's night profile",
     with(kNightOn, {{"Properties.ImageSource.NightMode", "no"}, {"ImageSource.I0.Sensor.Exposure", "hold"},
                     {"ImageSource.I0.Sensor.NightExposure", "night"}}),
     {"SENSOR:ae:set:0"}, {kIrisOff}},
    {"without exposure control the other capabilities still act",
     {{"Properties.ImageSource.Exposure", "no"}, {"ImageSource.I0.Sensor.Exposure", "manual"}},
     {"SENSOR:exposure_time:set:40", "SENSOR:gain:set:12"}, {}},
    {"without gain capabilities", {{"Properties.ImageSource.Gain", "no"}, {"Properties.ImageSource.MaxGain", "no"},
                                   {"Properties.ImageSource.ExposureTime", "no"}, {"ImageSource.I0.Sensor.Exposure", "manual"}},
     {"SENSOR:ae:set:2"}, {kIrisOff}},
};

class ExposureProgram : public ImageDaemons, public testing::WithParamInterface<ProgramCase> {};

TEST_P(ExposureProgram, IsSentWholeAfterTheReply)
{
    const ProgramCase &c = GetParam();
    camera(with(kCamera, c.settings));
    run_tags({"[EXCONTROL_RESTART]"});
    Sent s = sent();
    EXPECT_EQ(s.sensor, c.sensor);
    EXPECT_EQ(s.commands, c.commands);
}

INSTANTIATE_TEST_SUITE_P(Modes, ExposureProgram, testing::ValuesIn(kProgramCases),
                         [](const auto &info) { return case_name(info.param.name); });

// The iris: the stored state or a command word, by the lens type and the platform.
struct IrisCase {
    const char *name;
    Settings settings;
    const char *word;  // or null: the stored state
    Sent sent;
};

void PrintTo(const IrisCase &c, std::ostream *os)
{
    *os << c.name;
}

const char kKillPIris[] = "kill -9 $(ps -w | grep '[l]um' | grep '[a]utopiris' | awk '{print $1}')";
const char kKillIris[] = "kill -9 $(ps -w | grep '[l]um' | grep '[a]utoiris' | awk '{print $1}')";
const Settings kPIris = {{"ImageSource.I0.IrisControl.Type", "P-Iris"}, {"Motor.Iris.HomeCount", "120"},
                         {"Motor.Iris.TotalCount", "300"}};

Settings platform(const char *version, Settings more = {})
{
    more["Properties.Firmware.SoftwareVersion"] = version;
    return more;
}

const IrisCase kIrisCases[] = {
    {"P-Iris automatic", kPIris, nullptr, {.commands = {kKillPIris, "lum autopiris&"}}},
    {"P-Iris off goes home", with(kPIris, {{"ImageSource.I0.IrisControl.Enabled", "no"}}), nullptr,
     {.messages = {"g_F_n_CameraSendMsg 1 81 120 0 0 0 0 0"}, .commands = {kKillPIris}}},
    {"P-Iris open", kPIris, "irison", {.messages = {"g_F_n_CameraSendMsg 1 81 300 0 0 0 0 0"}, .commands = {kKillPIris}}},
    {"P-Iris closed", kPIris, "IRISOFF", {.messages = {"g_F_n_CameraSendMsg 1 81 0 0 0 0 0 0"}, .commands = {kKillPIris}}},
    {"P-Iris with a fixed exposure goes home", with(kPIris, {{"ImageSource.I0.Sensor.Exposure", "manual"}}), nullptr,
     {.messages = {"g_F_n_CameraSendMsg 1 81 120 0 0 0 0 0"}, .commands = {kKillPIris}}},
    {"pirisoff on a DC iris takes the P-Iris road",
     {{"ImageSource.I0.IrisControl.Type", "DC-Iris"}, {"Motor.Iris.TotalCount", "300"}}, "pirisoff",
     {.messages = {"g_F_n_CameraSendMsg 1 81 0 0 0 0 0 0"}, .commands = {kKillPIris}}},
    {"pirison", {{"Motor.Iris.TotalCount", "280"}}, "pirison",
     {.messages = {"g_F_n_CameraSendMsg 1 81 280 0 0 0 0 0"}, .commands = {kKillPIris}}},
    {"dcirison on a P-Iris lens takes the DC road", kPIris, "dcirison", {.commands = {kIrisOff}}},
    {"dcirisoff", {}, "dcirisoff", {.commands = {"sensors_control -s ai 2&"}}},
    {"6.T automatic", {}, nullptr, {.commands = {kAutoIris}}},
    {"6.T off", {{"ImageSource.I0.IrisControl.Enabled", "no"}}, nullptr, {.commands = {kIrisOff}}},
    {"6.T open", {}, "irison", {.commands = {kIrisOff}}},
    {"6.T closed", {}, "irisoff", {.commands = {"sensors_control -s ai 2&"}}},
    {"a fixed exposure switches the automatic iris off", {{"ImageSource.I0.Sensor.Exposure", "hold"}}, nullptr,
     {.commands = {kIrisOff}}},
    {"a word wins over the fixed exposure", platform("6.D.1.0", {{"ImageSource.I0.Sensor.Exposure", "manual"}}),
     "irison", {.commands = {kKillIris, "iris 0 255 &"}}},
    {"6.D automatic", platform("6.D.1.0"), nullptr, {.commands = {kKillIris, "lum autoiris &"}}},
    {"6.C off", platform("6.C.1.0"), "no", {.commands = {kKillIris, "lum autoiris -c &"}}},
    {"6.E open", platform("6.E.1.0"), "irison", {.commands = {kKillIris, "iris 0 255 &"}}},
    {"6.F closed", platform("6.F.1.0"), "irisoff", {.commands = {kKillIris, "iris 255 0 &"}}},
    {"5.0 automatic with the iris offset",
     platform("5.0.7", {{"Properties.ImageSource.IrisOffset", "yes"}, {"ImageSource.I0.Sensor.IrisOffset", "-6"}}),
     nullptr, {.sensor = {"SENSOR:ai:set:1", "SENSOR:ai_cntval:set:-6"}}},
    {"5.0 automatic without one", platform("5.0.7", {{"ImageSource.I0.Sensor.IrisOffset", "-6"}}), nullptr,
     {.sensor = {"SENSOR:ai:set:1"}}},
    {"5.0 off", platform("5.0.7"), "no", {.sensor = {"SENSOR:ai:set:0"}}},
    {"5.0 open", platform("5.0.7"), "irison", {.commands = {kIrisOff}}},
    {"5.0 closed", platform("5.0.7"), "irisoff", {.commands = {"sensors_control -s ai 2&"}}},
    {"an unknown word applies the stored state", {{"ImageSource.I0.IrisControl.Enabled", "irisoff"}}, "sideways",
     {.commands = {"sensors_control -s ai 2&"}}},
    {"a stored state outside the four words does nothing", with(kPIris, {{"ImageSource.I0.IrisControl.Enabled", "maybe"}}),
     nullptr, {}},
};

class IrisMatrix : public ImageDaemons, public testing::WithParamInterface<IrisCase> {};

TEST_P(IrisMatrix, GivesItsToolMessageOrLine)
{
    const IrisCase &c = GetParam();
    Settings settings = with(kCamera, c.settings);
    std::string type = settings["ImageSource.I0.IrisControl.Type"];
    camera(settings);
    g_F_n_IrisControlEnable(c.word);
    EXPECT_EQ(sent(), c.sent);
    EXPECT_EQ(get("ImageSource.I0.IrisControl.Type"), type) << "a word's type is for this call only";
}

INSTANTIATE_TEST_SUITE_P(Words, IrisMatrix, testing::ValuesIn(kIrisCases),
                         [](const auto &info) { return case_name(info.param.name); });

class Iris : public ImageDaemons {};

TEST_F(Iris, TypeChangeTellsTheLensStoresTheTypeThenAppliesTheState)
{
    camera(with(kCamera, {{"ImageSource.I0.IrisControl.Type", "DC-Iris"}}));
    set_keys({{"ImageSource.I0.IrisControl.Type", "p-iris"}});
    EXPECT_EQ(sent(), (Sent{.messages = {"g_F_n_CameraSendMsg 1 86 1 0 0 0 0 0"},
                            .commands = {kKillPIris, "lum autopiris&"}}));
    EXPECT_EQ(get("ImageSource.I0.IrisControl.Type"), "p-iris");

    set_keys({{"ImageSource.I0.IrisControl.Type", "DC-Iris"}});
    EXPECT_EQ(sent(), (Sent{.messages = {"g_F_n_CameraSendMsg 1 86 0 0 0 0 0 0"}, .commands = {kAutoIris}}));
}

TEST_F(Iris, StateChangeAppliesTheNewStateAtOnce)
{
    camera(kCamera);
    set_keys({{"ImageSource.I0.IrisControl.Enabled", "irisoff"}});
    EXPECT_EQ(sent(), (Sent{.commands = {"sensors_control -s ai 2&"}}));
}

TEST_F(Iris, MotorKeysMoveAndReverseTheIris)
{
    camera(kCamera);
    set_keys({{"Motor.Iris.HomeCount", "140"}, {"Motor.Iris.Reverse", "1"}, {"Motor.Iris.TotalCount", "400"}});
    EXPECT_EQ(sent(), (Sent{.messages = {"g_F_n_CameraSendMsg 1 81 140 0 0 0 0 0",
                                         "g_F_n_CameraSendMsg 1 93 1 0 0 0 0 0"}}));
    EXPECT_EQ(get("Motor.Iris.Reverse"), "1");
}

// The mains frequency and frame rates a new video standard brings, before the exposure program.
struct FrequencyCase {
    const char *name;
    Settings settings;
    const char *standard;
    Lines sensor;
    std::vector<const char *> tags;  // queued, beside "[EXCONTROL_RESTART]"
    Settings stored;
};

void PrintTo(const FrequencyCase &c, std::ostream *os)
{
    *os << c.name;
}

const Settings kThreeProfiles = {{"Properties.ImageSource.SensorType", "CCD"},
                                 {"Image.I0.Appearance1.Format", "h264"},
                                 {"Image.I0.Appearance2.Format", "h264"},
                                 {"Image.I0.Appearance3.Format", "mjpeg"},
                                 {"Image.I0.Stream4.FPS", "15"}};

const FrequencyCase kFrequencyCases[] = {
    {"sony_its outdoor", {{"Properties.ImageSource.Sensor", "sony_its"}, {"ImageSource.I0.Sensor.Exposure", "outdoor"}},
     "pal", {"SENSOR:frequency:set:0"}, {}, {{"ImageSource.I0.Video.VideoOutputType", "pal"}}},
    {"sony_its", {{"Properties.ImageSource.Sensor", "sony_its"}}, "pal", {"SENSOR:frequency:set:50"}, {}, {}},
    {"CMOS detecting the mains", {}, "pal", {"SENSOR:frequency:set:1"}, {}, {}},
    {"CMOS mt9m112 detecting the mains", {{"Properties.ImageSource.Sensor", "mt9m112"}}, "pal",
     {"SENSOR:frequency:set:1", "SENSOR:INIT:SET"}, {}, {}},
    {"CMOS without automatic frequency",
     {{"Properties.ImageSource.AutoPowerFrequence", "no"}, {"Properties.ImageSource.Sensor", "mt9m112"}}, "pal",
     {"SENSOR:frequency:set:50"}, {}, {}},
    {"CMOS with a fixed detection", {{"ImageSource.I0.Video.DetectedMethod", "manual"}, {"ImageSource.I0.Video.DetectedType", "pal"}},
     "ntsc", {"SENSOR:frequency:set:60"}, {}, {{"ImageSource.I0.Video.VideoOutputType", "ntsc"}}},
    {"dcm220 with a video output", {{"Properties.ImageSource.Sensor", "dcm220"}, {"Properties.VideoOut.VideoOut", "yes"}},
     "pal", {}, {"[SPOOK_RESTART]"}, {{"ImageSource.I0.Video.VideoOutputType", "pal"}}},
    {"other sensor, pal, three profiles, version 5", with(kThreeProfiles, {{"Properties.Firmware.SoftwareVersion", "5.2.1"}}),
     "pal", {"SENSOR:frequency:set:50"}, {"[SYSTEM_RESTART]"},
     {{"Image.I0.Stream.FPS", "25"}, {"Image.I0.RateControl.MaxFPS", "25"}, {"Image.I0.Stream1.FPS", "25"},
      {"Image.I0.RateControl1.MaxFPS", "25"}, {"Image.I0.Stream3.FPS", "25"}, {"Image.I0.RateControl3.MaxFPS", "25"},
      {"Image.I0.Stream4.FPS", "15"}}},
    {"other sensor, ntsc, version 6", with(kThreeProfiles, {{"ImageSource.I0.Video.DetectedType", "pal"}}), "ntsc", {"SENSOR:frequency:set:60"}, {},
     {{"Image.I0.Stream.FPS", "30"}, {"Image.I0.Stream2.FPS", "30"}, {"Image.I0.RateControl2.MaxFPS", "30"}}},
    {"platform 6.V restarts", {{"Properties.Firmware.SoftwareVersion", "6.V.0.1"}}, "pal", {"SENSOR:frequency:set:1"},
     {"[SYSTEM_RESTART]"}, {}},
};

class Frequency : public ImageDaemons, public testing::WithParamInterface<FrequencyCase> {};

TEST_P(Frequency, FollowsTheVideoStandard)
{
    const FrequencyCase &c = GetParam();
    camera(with(kCamera, c.settings));
    apply_keys({{"ImageSource.I0.Video.DetectedType", c.standard}});
    EXPECT_EQ(sent().sensor, c.sensor);
    std::string expected = "[EXCONTROL_RESTART]";
    for (const char *tag : c.tags)
        EXPECT_THAT(tags(), testing::HasSubstr(tag));
    EXPECT_THAT(tags(), testing::HasSubstr(expected));
    if (c.tags.empty()) {
        EXPECT_THAT(tags(), testing::Not(testing::HasSubstr("[SYSTEM_RESTART]")));
        EXPECT_THAT(tags(), testing::Not(testing::HasSubstr("[SPOOK_RESTART]")));
    }
    for (const auto &[key, value] : c.stored)
        EXPECT_EQ(get(key.c_str()), value) << key;
    EXPECT_EQ(get("ImageSource.I0.Video.DetectedType"), c.standard);
}

INSTANTIATE_TEST_SUITE_P(Standards, Frequency, testing::ValuesIn(kFrequencyCases),
                         [](const auto &info) { return case_name(info.param.name); });

TEST_F(Iris, DetectionMethodSwitchesBetweenDetectingAndTheStandardsFrequency)
{
    const struct {
        Settings settings;
        const char *method;
        Lines sensor;
    } cases[] = {
        {{{"Properties.ImageSource.Sensor", "mt9m112"}, {"ImageSource.I0.Video.DetectedMethod", "manual"}},
         "auto",
         {"SENSOR:frequency:set:1", "SENSOR:INIT:SET"}},
        {{{"ImageSource.I0.Video.DetectedType", "pal"}}, "manual", {"SENSOR:frequency:set:50"}},
        {{{"ImageSource.I0.Video.DetectedMethod", "manual"}}, "auto", {"SENSOR:frequency:set:1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.method);
        camera(with(kCamera, c.settings));
        apply_keys({{"ImageSource.I0.Video.DetectedMethod", c.method}});
        EXPECT_EQ(sent().sensor, c.sensor);
        EXPECT_THAT(tags(), testing::Not(testing::HasSubstr("[EXCONTROL_RESTART]")));
    }
}

TEST_F(Iris, EveryOtherExposureKeyQueuesTheProgramOnce)
{
    camera(kCamera);
    apply_keys({{"ImageSource.I0.Sensor.Exposure", "manual"},
                {"ImageSource.I0.Sensor.Gain", "20"},
                {"ImageSource.I0.Sensor.CustomizeMaxShutter3", "100"},
                {"ImageSource.I0.Sensor.ExposureValue", "70"}});
    EXPECT_EQ(tags(), "[EXCONTROL_RESTART]");
    EXPECT_EQ(sent().sensor, Lines{"SENSOR:aetarget:set:70"});
    parameter_change_handler(nullptr);
    EXPECT_EQ(sent().sensor, (Lines{"SENSOR:ae:set:2", "SENSOR:exposure_time:set:40", "SENSOR:gain:set:20"}));
}

}  // namespace
