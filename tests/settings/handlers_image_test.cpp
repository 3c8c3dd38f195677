// The image, detector and analytics change handlers: the tags a set queued, run as after the
// reply, give exactly these pipe lines, message-library calls and commands.
#include "platform/syslog.h"
#include "tests/settings/sensor_fixture.h"

#include <gmock/gmock.h>

namespace {

struct ImageTagCase {
    const char *name;
    Settings settings;
    std::vector<const char *> tags;
    Sent sent;
    Settings stored;
};

void PrintTo(const ImageTagCase &c, std::ostream *os)
{
    *os << c.name;
}

const char *const k6T = "6.T.2.4.17";
const char *const k6S = "6.S.3.1.0";

Settings on(const char *version, Settings more = {})
{
    more["Properties.Firmware.SoftwareVersion"] = version;
    return more;
}

// A sony_its camera with room for three masks, mirror needed when turned 90 or 180, flip never.
Settings its_masks(Settings more = {})
{
    const Settings s = {{"Properties.ImageSource.Sensor", "sony_its"},
                  {"Properties.DynamicParam.MaxPrivacyMask", "3"},
                  {"Properties.ImageSource.MirrorEnable", "1"},
                  {"Properties.ImageSource.MirrorDisable", "0"},
                  {"Properties.ImageSource.FlipEnable", "0"},
                  {"Properties.ImageSource.FlipDisable", "0"},
                  {"PrivacyMask.M1.Name", "door"},
                  {"PrivacyMask.M1.Left", "1000"},
                  {"PrivacyMask.M1.Right", "3000"},
                  {"PrivacyMask.M1.Top", "2000"},
                  {"PrivacyMask.M1.Bottom", "4000"},
                  {"PrivacyMask.M1.Level", "2"}};
    return with(s, more);
}

const ImageTagCase kCases[] = {
    {"serial", {}, {"[SERIAL_RESTART]"}, {.messages = {"CameraSendMsg 33 0 0 0 0 0 0"}}, {}},
    {"motion windows are checked, then re-read",
     {{"Properties.DynamicParam.MaxMotion", "2"}, {"Motion.M0.Name", "w"}, {"Motion.M0.Left", "5000"},
      {"Motion.M0.Right", "1000"}, {"Motion.M0.Top", "0"}, {"Motion.M0.Bottom", "12000"}},
     {"[MOTION_RESTART]"}, {.stream = {"reconfig"}},
     {{"Motion.M0.Left", "1000"}, {"Motion.M0.Right", "5000"}, {"Motion.M0.Bottom", "10000"}}},
    {"motion cells are not windows",
     {{"Properties.Motion.SupportType", "window,cell"}, {"Motion.Type", "cell"}, {"Properties.DynamicParam.MaxMotion", "1"},
      {"Motion.M0.Name", "w"}, {"Motion.M0.Left", "5000"}, {"Motion.M0.Right", "1000"}},
     {"[MOTION_RESTART]"}, {.stream = {"reconfig"}}, {{"Motion.M0.Left", "5000"}}},
    {"motion interval", {}, {"[MOTION_INTERVAL_RESTART]"}, {.messages = {"g_F_n_SendMessageCommand 15"}}, {}},
    {"privacy masks on version 6 are re-read by the encoder", on(k6T), {"[PRIVACYMASK_RESTART]"},
     {.stream = {"reconfig"}}, {}},
    {"privacy masks of a sony_its drawn with the mirror of the rotation",
     its_masks(on("5.3.0", {{"Image.I0.Appearance.Rotation", "90"}})), {"[PRIVACYMASK_RESTART]"},
     {.sensor = {"SENSOR:mask0_enable:set:0", "SENSOR:mask2_enable:set:0"},
      .commands = {"sensors_control -ss mask 1 1 7000 9000 2000 4000 2&"}},
     {}},
    {"privacy masks of a sony_its without a mirror, flipped and held within the space",
     its_masks(on("6.T.1", {{"Properties.ImageSource.FlipDisable", "1"}, {"PrivacyMask.M1.Top", "0"},
                            {"PrivacyMask.M1.Bottom", "9000"}})),
     {"[PRIVACYMASK_RESTART]"},
     {.sensor = {"SENSOR:mask0_enable:set:0", "SENSOR:mask2_enable:set:0"},
      .stream = {"reconfig"},
      .commands = {"sensors_control -ss mask 1 1 1000 3000 1000 10000 2&"}},
     {}},
    {"areas of interest", {{"Properties.DynamicParam.MaxAOI", "1"}, {"AOI.A0.Name", "a"}, {"AOI.A0.Top", "-5"}},
     {"[AOI_RESTART]"}, {.stream = {"reconfig"}}, {{"AOI.A0.Top", "0"}}},
    {"ICR by the switch", {{"ImageSource.I0.DayNight.ICR", "night"}}, {"[ICR_RESTART]"},
     {.messages = {"change_PhotoSensorMode off", "trigger_icr night"}}, {}},
    {"ICR by the photo sensor", {{"Properties.ImageSource.PhotoSensor", "yes"}, {"ImageSource.I0.DayNight.PhotoSensorMode", "on"}},
     {"[ICR_RESTART]"}, {.messages = {"change_PhotoSensorMode on"},
      .commands = {"kill -9 $(ps -w | grep '[l]um' | grep '[I]CR' | awk '{print $1}')"}},
     {}},
    {"image control", {{"ImageSource.I0.DayNight.ImgCtrl", "schedule"}}, {"[IMGCTRL_RESTART]"},
     {.messages = {"trigger_imgctrl schedule"}}, {}},
    {"IR on", {{"ImageSource.I0.DayNight.IrCutFilter", "YES"}}, {"[IR_RESTART]"}, {.messages = {"trigger_ir on"}}, {}},
    {"IR scheduled is off", {{"ImageSource.I0.DayNight.IrCutFilter", "schedule"}}, {"[IR_RESTART]"},
     {.messages = {"trigger_ir off"}}, {}},
    {"IR automatic", {}, {"[IR_RESTART]"}, {.messages = {"trigger_ir auto"}}, {}},
    {"IR with an unknown mode", {{"ImageSource.I0.DayNight.IrCutFilter", "sometimes"}}, {"[IR_RESTART]"}, {}, {}},
    {"tampering on 6.T restarts the analytics", on(k6T, {{"EventDetection.CameraTampering", "yes"}}),
     {"[TAMPERING_CHANGE]"}, {.messages = {"g_S_VARestart", "g_F_n_SendMessageCommand 7"}}, {}},
    {"tampering off elsewhere re-reads the stream", on("7.I.1.9"), {"[TAMPERING_CHANGE]"},
     {.stream = {"reconfig"}, .messages = {"g_F_n_SendMessageCommand 8"}}, {}},
    {"last cross-line and object rule gone on 6.T",
     on(k6T, {{"Properties.DynamicParam.MaxCrossLine", "2"}, {"Properties.DynamicParam.MaxObjectDetection", "2"},
              {"EventDetection.PemuriOD", "yes"}}),
     {"[CROSSLINE_CHANGE]"}, {.messages = {"g_F_n_SendMessageCommand 23", "g_S_VARestart"}},
     {{"EventDetection.PemuriOD", "no"}}},
    {"an object rule on 6.S",
     on(k6S, {{"Properties.DynamicParam.MaxObjectDetection", "2"}, {"ObjectDetection.O1.Name", "gate"}}),
     {"[OBJDETECTION_CHANGE]"}, {.messages = {"g_F_n_SendMessageCommand 22", "g_S_VARestart"}},
     {{"EventDetection.PemuriOD", "yes"}}},
    {"cross-line rules elsewhere do nothing", on("7.I.1.9", {{"Properties.DynamicParam.MaxCrossLine", "1"}}),
     {"[CROSSLINE_CHANGE]"}, {}, {{"EventDetection.PemuriOD", "no"}}},
    {"audio detection on", {{"Audio.A0.Enabled", "yes"}, {"EventDetection.AudioDetection", "yes"},
                            {"AudioSource.A0.AlarmLevel", "40"}, {"AudioSource.A0.AlarmOffset", "5"}},
     {"[AUDIODETECTION_CHANGE]"},
     {.stream = {"reconfig"}, .messages = {"g_F_n_SendMessageCommand 0"},
      .commands = {"killall adetector; adetector '40' '5'&"}},
     {}},
    {"audio detection with an empty offset", {{"Audio.A0.Enabled", "yes"}, {"EventDetection.AudioDetection", "yes"},
                                              {"AudioSource.A0.AlarmLevel", "40"}, {"AudioSource.A0.AlarmOffset", ""}},
     {"[AUDIODETECTION_CHANGE]"},
     {.stream = {"reconfig"}, .messages = {"g_F_n_SendMessageCommand 0"}, .commands = {"killall adetector; adetector '40'&"}},
     {}},
    {"audio detection with a level that is no number",
     {{"Audio.A0.Enabled", "yes"}, {"EventDetection.AudioDetection", "yes"}, {"AudioSource.A0.AlarmLevel", "-h"}},
     {"[AUDIODETECTION_CHANGE]"}, {.stream = {"reconfig"}, .messages = {"g_F_n_SendMessageCommand 0"}}, {}},
    {"audio detection off", {{"Audio.A0.Enabled", "no"}, {"EventDetection.AudioDetection", "yes"}},
     {"[AUDIODETECTION_CHANGE]"},
     {.stream = {"reconfig"}, .messages = {"g_F_n_SendMessageCommand 1"}, .commands = {"killall adetector&"}}, {}},
    {"face detection without the capability", {{"FaceDetection.F0.Name", "f"}}, {"[FACEDETECTION_CHANGE]"}, {}, {}},
    {"face detection rules", {{"Properties.FaceDetection.Detection", "yes"}, {"Properties.DynamicParam.MaxFaceDetection", "2"},
                              {"FaceDetection.F1.Name", "f"}},
     {"[FACEDETECTION_CHANGE]"}, {.stream = {"reconfig"}, .messages = {"g_F_n_SendMessageCommand 20"}},
     {{"EventDetection.FaceDetection", "yes"}}},
    {"face detection on 6.S without rules",
     on(k6S, {{"Properties.FaceDetection.Detection", "yes"}, {"Properties.DynamicParam.MaxFaceDetection", "2"},
              {"EventDetection.FaceDetection", "yes"}}),
     {"[FACEDETECTION_CHANGE]"}, {.messages = {"g_S_VARestart", "g_F_n_SendMessageCommand 21"}},
     {{"EventDetection.FaceDetection", "no"}}},
    {"face detection of a Brask camera keeps its switch",
     {{"Brand.Brand", "Brask"}, {"Properties.FaceDetection.Detection", "yes"}, {"Properties.DynamicParam.MaxFaceDetection", "2"},
      {"EventDetection.FaceDetection", "yes"}},
     {"[FACEDETECTION_CHANGE]"}, {.stream = {"reconfig"}, .messages = {"g_F_n_SendMessageCommand 21"}},
     {{"EventDetection.FaceDetection", "yes"}}},
    {"face detection of a Brask camera switched off",
     {{"Brand.Brand", "Brask"}, {"Properties.FaceDetection.Detection", "yes"}, {"Properties.DynamicParam.MaxFaceDetection", "2"},
      {"FaceDetection.F0.Name", "f"}},
     {"[FACEDETECTION_CHANGE]"}, {.stream = {"reconfig"}, .messages = {"g_F_n_SendMessageCommand 21"}},
     {{"EventDetection.FaceDetection", "no"}}},
    {"analytics on 6.T", on(k6T, {{"EventDetection.PemuriOD", "yes"}}), {"[PEMURIVMD_CHANGE]"},
     {.messages = {"g_F_n_SendMessageCommand 22", "g_S_VARestart"}}, {}},
    {"analytics off elsewhere", on("7.I.1.9"), {"[PEMURIVMD_CHANGE]"}, {.messages = {"g_F_n_SendMessageCommand 23"}}, {}},
    {"automatic scene", {{"Properties.ImageSource.AutoScene", "yes"}}, {"[AUTOSCENE_RESTART]"}, {.autoscene = {"reconfig"}}, {}},
    {"no automatic scene", {}, {"[AUTOSCENE_RESTART]"}, {}, {}},
    {"colour matrix of an unknown mode", {{"ImageSource.I0.Sensor.CCM", "sepia"}}, {"[CCM_CHANGE]"}, {}, {}},
    {"every image handler once, in table order",
     on(k6T, {{"ImageSource.I0.Sensor.Exposure", "hold"}, {"ImageSource.I0.Sensor.ATREX", "off"},
              {"ImageSource.I0.Sensor.WhiteBalance", "indoor"}, {"ImageSource.I0.DayNight.IrCutFilter", "no"},
              {"Properties.ImageSource.Exposure", "yes"}}),
     {"[AWB_CHANGE]", "[WDR_RESTART]", "[CCM_CHANGE]", "[IR_RESTART]", "[EXCONTROL_RESTART]", "[ICR_RESTART]",
      "[SERIAL_RESTART]"},
     {.sensor = {"SENSOR:ae:set:0", "SENSOR:ccm:set:1", "SENSOR:acc_pwr:set:0", "SENSOR:awb:set:6"},
      .messages = {"CameraSendMsg 33 0 0 0 0 0 0", "change_PhotoSensorMode off", "trigger_icr auto", "trigger_ir off"},
      .commands = {"sensors_control -s ai 0&"}},
     {}},
};

class ImageHandlers : public ImageDaemons, public testing::WithParamInterface<ImageTagCase> {};

TEST_P(ImageHandlers, SendExactlyTheirLines)
{
    const ImageTagCase &c = GetParam();
    camera(c.settings);
    for (const char *tag : c.tags)
        add_param_cgi_response(tag);
    parameter_change_handler(nullptr);
    EXPECT_EQ(sent(), c.sent);
    for (const auto &[key, value] : c.stored)
        EXPECT_EQ(get(key.c_str()), value) << key;
}

INSTANTIATE_TEST_SUITE_P(Tags, ImageHandlers, testing::ValuesIn(kCases), [](const auto &info) { return case_name(info.param.name); });

class ImageHandlerLog : public ImageDaemons {};

TEST_F(ImageHandlerLog, ColourMatrixLinesAreLoggedAsSent)
{
    camera({{"ImageSource.I0.Sensor.CCM", "manual"}, {"ImageSource.I0.Sensor.CCMGB", "-7"}});
    run_tags({"[CCM_CHANGE]"});
    Lines expected = {"SENSOR:ccm:set:0",    "SENSOR:ccm_rg:set:0", "SENSOR:ccm_rb:set:0", "SENSOR:ccm_gr:set:0",
                      "SENSOR:ccm_gb:set:-7", "SENSOR:ccm_br:set:0", "SENSOR:ccm_bg:set:0"};
    EXPECT_EQ(sent().sensor, expected);
    std::vector<testing::Matcher<std::string>> logged;
    for (const std::string &line : expected)
        logged.push_back(testing::HasSubstr(line + "\n"));
    EXPECT_THAT(syslog_ring(), testing::IsSupersetOf(logged));
}

}  // namespace
