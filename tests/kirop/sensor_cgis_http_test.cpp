// config/sensor_info.cgi, config/sensor.cgi and config/sensor_reset.cgi through camcgi-host on
// a BK3110, with a signed administrator session: the replies in API words, the stored values
// and the sensor daemon's lines.
#include "tests/kirop/kirop_camera.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {
using testing::HasSubstr;
using testing::Not;

const char kRefusal[] = "resultcode=unauthorized\r\n\n\r\n";

TEST(SensorCgisHttp, SensorInfoAnswersItsFixedLinesAfterTheNoCacheAndCookieLines)
{
    KiropCamera cam;
    ASSERT_TRUE(cam.ready()) << cam.error();
    std::optional<HttpResponse> r = cam.admin().get("/config/sensor_info.cgi");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->header("Content-Type").value_or(""), "text/plain");
    EXPECT_EQ(r->header("Cache-Control").value_or(""), "no-cache,no-store");
    EXPECT_EQ(r->header("Set-Cookie").value_or(""), "uid=" + cam.admin().session().uid + "; path=/; HttpOnly");
    EXPECT_EQ(r->body, "brightness=0...100\r\ncontrast=0...100\r\nsaturation=0...100\r\nsharpness=0...100\r\n"
                       "whitebalance=Auto,Outdoor,Indoor,Fluorescent,Push Hold\r\n"
                       "exposuremode=Indoor,Outdoor,Night,Moving,Low_noise,Customize1,Customize2,Customize3\r\n"
                       "maxshutter=10000,2000,1000,750,500,250,120,60,30,15,8,4,2\r\n"
                       "minshutter=10000,2000,1000,750,500,250,120,60,30\r\nmaxgain=0...48\r\n"
                       "noisereduction=0...9\r\nwdrlevel=1...10\r\nflicker=50,60\r\nmirror=on,off\r\n"
                       "flip=on,off\r\n\n\r\n");
    EXPECT_EQ(cam.viewer().get("/config/sensor_info.cgi")->body, kRefusal);
}

TEST(SensorCgisHttp, SensorAnswersEachStoreWordInApiWordsWithItsRules)
{
    KiropCamera cam;
    ASSERT_TRUE(cam.ready()) << cam.error();
    EXPECT_EQ(cam.body("/config/sensor.cgi"),
              "brightness=50\r\ncontrast=50\r\nsaturation=50\r\nwhitebalance=Auto\r\nnoisereduction=50\r\n"
              "sharpness=50\r\nflicker=60\r\nmirror=off\r\nflip=off\r\nexposuremode=\r\nmaxgain=100\r\n"
              "wdrenable=off\r\nwdrlevel=128\r\n\n\r\n");
    struct Case {
        const char *what;
        std::string query;
        std::vector<std::pair<const char *, const char *>> lines;  // reply lines checked
        std::vector<std::pair<const char *, const char *>> stored;
    } cases[] = {
        {"picture values in range", "brightness=100&contrast=0&saturation=7&sharpness=99&noisereduction=9",
         {{"brightness", "100"}, {"contrast", "0"}, {"saturation", "7"}, {"sharpness", "99"}, {"noisereduction", "9"}},
         {{"ImageSource.I0.Sensor.ColorLevel", "7"}, {"ImageSource.I0.Sensor.2DNR_Strength", "9"}}},
        {"out of range or no whole number",
         "brightness=101&contrast=-1&saturation=4294967303&sharpness=5.5&noisereduction=10",
         {{"brightness", "100"}, {"contrast", "0"}, {"saturation", "7"}, {"sharpness", "99"}, {"noisereduction", "9"}},
         {}},
        {"white balance and flicker by the table", "whitebalance=push+hold&flicker=50",
         {{"whitebalance", "Push Hold"}, {"flicker", "50"}},
         {{"ImageSource.I0.Sensor.WhiteBalance", "push-hold"}, {"ImageSource.I0.Video.DetectedType", "pal"}}},
        {"another case", "whitebalance=FLUORESCENT&flicker=60",
         {{"whitebalance", "Fluorescent"}, {"flicker", "60"}},
         {{"ImageSource.I0.Sensor.WhiteBalance", "tusqfluorescent"}, {"ImageSource.I0.Video.DetectedType", "ntsc"}}},
        {"unknown words", "whitebalance=manual&flicker=55", {{"whitebalance", "Fluorescent"}, {"flicker", "60"}}, {}},
        {"flip alone", "flip=on", {{"mirror", "off"}, {"flip", "on"}}, {{"Image.I0.Appearance.Rotation", "270"}}},
        {"mirror on a flipped picture", "mirror=on", {{"mirror", "on"}, {"flip", "on"}},
         {{"Image.I0.Appearance.Rotation", "180"}}},
        {"flip off", "flip=off", {{"mirror", "on"}, {"flip", "off"}}, {{"Image.I0.Appearance.Rotation", "90"}}},
        {"a customised mode with its pair", "exposuremode=customize2&maxshutter=30&minshutter=10000",
         {{"exposuremode", "Customize2"}, {"maxshutter", "30"}, {"minshutter", "10000"}},
         {{"ImageSource.I0.Sensor.Exposure", "customize2"},
          {"ImageSource.I0.Sensor.CustomizeMaxShutter2", "30"},
          {"ImageSource.I0.Sensor.CustomizeMinShutter2", "10000"}}},
        {"a maximum above the minimum stores neither", "exposuremode=Customize2&maxshutter=10000&minshutter=30",
         {{"maxshutter", "30"}, {"minshutter", "10000"}}, {}},
        {"maxshutter 15 in the stored mode", "maxshutter=15", {{"exposuremode", "Customize2"}, {"maxshutter", "15"}},
         {{"ImageSource.I0.Sensor.CustomizeMaxShutter2", "15"}}},
        {"minshutter 15 is no minimum", "minshutter=15", {{"minshutter", "10000"}}, {}},
        {"another mode has no shutter lines", "exposuremode=Low_Noise&maxshutter=8",
         {{"exposuremode", "Low_noise"}, {"maxgain", "100"}},
         {{"ImageSource.I0.Sensor.Exposure", "low_noise"}, {"ImageSource.I0.Sensor.CustomizeMaxShutter2", "15"}}},
        {"shutters outside a customised mode", "maxshutter=2&minshutter=120", {{"exposuremode", "Low_noise"}},
         {{"ImageSource.I0.Sensor.CustomizeMaxShutter1", "30"}, {"ImageSource.I0.Sensor.CustomizeMinShutter1", "0"}}},
        {"an unknown mode", "exposuremode=auto", {{"exposuremode", "Low_noise"}}, {}},
        {"maximum gain", "maxgain=48", {{"maxgain", "48"}}, {{"ImageSource.I0.Sensor.AutoMaxGain", "48"}}},
        {"a gain above 48", "maxgain=49", {{"maxgain", "48"}}, {}},
        {"wide dynamic range through the ATR-EX keys", "wdrenable=on&wdrlevel=10",
         {{"wdrenable", "on"}, {"wdrlevel", "10"}},
         {{"ImageSource.I0.Sensor.ATREX", "on"}, {"ImageSource.I0.Sensor.ATREX_Strength", "10"},
          {"ImageSource.I0.Sensor.ACC", "no"}}},
        {"a level outside 1 to 10", "wdrenable=yes&wdrlevel=0", {{"wdrenable", "on"}, {"wdrlevel", "10"}}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        KiropLines reply = kirop_lines(cam.body("/config/sensor.cgi?" + c.query));
        EXPECT_TRUE(reply.terminated);
        for (const auto &[key, value] : c.lines)
            EXPECT_EQ(reply.value(key).value_or("(none)"), value) << key;
        for (const auto &[key, value] : c.stored)
            EXPECT_EQ(cam.stored(key), value) << key;
    }
    // The stored customised mode comes back with its shutters, in the reply's order.
    EXPECT_EQ(cam.body("/config/sensor.cgi?exposuremode=Customize2"),
              "brightness=100\r\ncontrast=0\r\nsaturation=7\r\nwhitebalance=Fluorescent\r\nnoisereduction=9\r\n"
              "sharpness=99\r\nflicker=60\r\nmirror=on\r\nflip=off\r\nexposuremode=Customize2\r\nmaxshutter=15\r\n"
              "minshutter=10000\r\nmaxgain=48\r\nwdrenable=on\r\nwdrlevel=10\r\n\n\r\n");
}

TEST(SensorCgisHttp, APictureChangeReachesTheSensorPipeAndAViewerChangesNothing)
{
    KiropCamera cam;
    ASSERT_TRUE(cam.ready()) << cam.error();
    EXPECT_EQ(cam.viewer().get("/config/sensor.cgi?brightness=10")->body, kRefusal);
    ASSERT_EQ(kirop_lines(cam.body("/config/sensor.cgi?brightness=80")).value("brightness"), "80");
    EXPECT_TRUE(cam.logged("messages.log", "/tmp/sensor_pipe SENSOR:brightness:set:80"));
    EXPECT_EQ(cam.count("messages.log", "/tmp/sensor_pipe SENSOR:brightness:set:10"), 0u);
    // An unchanged value sends nothing again.
    size_t mark = cam.mark("messages.log");
    ASSERT_EQ(kirop_lines(cam.body("/config/sensor.cgi?brightness=80&contrast=12")).value("contrast"), "12");
    ASSERT_TRUE(cam.logged("messages.log", "/tmp/sensor_pipe SENSOR:contrast:set:12", mark));
    EXPECT_THAT(cam.log("messages.log", mark), Not(testing::Contains(HasSubstr("brightness"))));
}

TEST(SensorCgisHttp, WideDynamicRangeThroughTheAccKeysOrNone)
{
    {
        KiropCamera acc({"--set", "Properties.ImageSource.ATR-EX=no", "--set", "Properties.ImageSource.ACC=yes"});
        ASSERT_TRUE(acc.ready()) << acc.error();
        KiropLines r = kirop_lines(acc.body("/config/sensor.cgi?wdrenable=ON&wdrlevel=4"));
        EXPECT_EQ(r.value("wdrenable"), "on");
        EXPECT_EQ(r.value("wdrlevel"), "4");
        EXPECT_EQ(acc.stored("ImageSource.I0.Sensor.ACC"), "yes");
        EXPECT_EQ(acc.stored("ImageSource.I0.Sensor.ACC_Strength"), "4");
        EXPECT_EQ(acc.stored("ImageSource.I0.Sensor.ATREX"), "off");
        EXPECT_EQ(kirop_lines(acc.body("/config/sensor.cgi?wdrenable=off")).value("wdrenable"), "off");
        EXPECT_EQ(acc.stored("ImageSource.I0.Sensor.ACC"), "no");
    }
    KiropCamera neither({"--set", "Properties.ImageSource.ATR-EX=no"});
    ASSERT_TRUE(neither.ready()) << neither.error();
    std::string body = neither.body("/config/sensor.cgi?wdrenable=on&wdrlevel=4");
    EXPECT_THAT(body, Not(HasSubstr("wdr")));
    EXPECT_THAT(body, testing::EndsWith("maxgain=100\r\n\n\r\n"));
    EXPECT_EQ(neither.stored("ImageSource.I0.Sensor.ATREX"), "off");
    EXPECT_EQ(neither.stored("ImageSource.I0.Sensor.ATREX_Strength"), "128");
    EXPECT_EQ(neither.stored("ImageSource.I0.Sensor.ACC"), "no");
}

TEST(SensorCgisHttp, ResetWithoutGoChangesNothingAndWithGoSetsDayAndNight)
{
    KiropCamera cam;
    ASSERT_TRUE(cam.ready()) << cam.error();
    ASSERT_EQ(kirop_lines(cam.body("/config/sensor.cgi?brightness=90&flip=on&maxgain=40")).value("flip"), "on");
    for (const char *query : {"", "?reset=yes", "?reset=", "?go=reset"}) {
        SCOPED_TRACE(query);
        EXPECT_EQ(cam.body(std::string("/config/sensor_reset.cgi") + query), "<status 404>");
    }
    EXPECT_EQ(cam.viewer().get("/config/sensor_reset.cgi?reset=go")->body, kRefusal);
    EXPECT_EQ(cam.stored("ImageSource.I0.Sensor.Brightness"), "90");
    EXPECT_EQ(cam.stored("Image.I0.Appearance.Rotation"), "270");

    // The simulated camera says 60 Hz until its environment says 50.
    ASSERT_EQ(cam.body("/config/sensor_reset.cgi?reset=Go"), "reset=yes\r\n\n\r\n");
    std::vector<std::pair<std::string, std::string>> expected = {
        {"Brightness", "50"}, {"Hue", "50"}, {"Contrast", "50"}, {"ColorLevel", "50"}, {"Sharpness", "50"},
        {"2DNR_Strength", "1"}, {"WhiteBalance", "auto"}, {"Exposure", "braskoutdoor"},
        {"CustomizeMinShutter1", "120"}, {"CustomizeMaxShutter1", "30"}, {"CustomizeMinShutter2", "120"},
        {"CustomizeMaxShutter2", "30"}, {"CustomizeMinShutter3", "120"}, {"CustomizeMaxShutter3", "30"},
        {"AutoMaxGain", "30"}, {"TmpBraskIndoorMaxGain", "30"}, {"TmpBraskOutdoorMaxGain", "30"},
        {"TmpNightMaxGain", "24"}, {"TmpMovingMaxGain", "30"}, {"TmpLowNoiseMaxGain", "30"}, {"TmpC1MaxGain", "30"},
        {"TmpC2MaxGain", "30"}, {"TmpC3MaxGain", "30"}, {"ATREX", "on"}, {"ATREX_Strength", "3"},
        {"NR_Strength", "3"}, {"NightBrightness", "50"}, {"NightContrast", "50"}, {"NightColorLevel", "50"},
        {"NightSharpness", "50"}, {"Night2DNR_Strength", "1"}, {"NightNR_Strength", "3"},
        {"NightExposure", "braskoutdoor"}, {"NightAutoMaxGain", "30"}, {"NightTmpBraskIndoorMaxGain", "30"},
        {"NightTmpBraskOutdoorMaxGain", "30"}, {"NightTmpNightMaxGain", "24"}, {"NightTmpMovingMaxGain", "30"},
        {"NightTmpLowNoiseMaxGain", "30"}, {"NightTmpC1MaxGain", "30"}, {"NightTmpC2MaxGain", "30"},
        {"NightTmpC3MaxGain", "30"},
    };
    std::string listing = cam.body("/config/configd.cgi?action=list&group=ImageSource.I0.Sensor");
    for (const auto &[name, value] : expected)
        EXPECT_EQ(listed_value(listing, "ImageSource.I0.Sensor." + name), value) << name;
    EXPECT_EQ(cam.stored("Image.I0.Appearance.Rotation"), "0");
    EXPECT_EQ(cam.stored("ImageSource.I0.Video.DetectedType"), "ntsc");
    EXPECT_EQ(cam.stored("ImageSource.I0.Video.VideoOutputType"), "ntsc");
    EXPECT_TRUE(cam.logged("messages.log", "/tmp/sensor_pipe SENSOR:brightness:set:50"));

    std::filesystem::create_directories(cam.host().root().path("/etc"));
    std::ofstream(cam.host().root().path("/etc/frequency")) << "50\n";
    ASSERT_EQ(cam.body("/config/sensor_reset.cgi?reset=GO"), "reset=yes\r\n\n\r\n");
    EXPECT_EQ(cam.stored("ImageSource.I0.Video.DetectedType"), "pal");
    EXPECT_EQ(cam.stored("ImageSource.I0.Video.VideoOutputType"), "pal");
    EXPECT_EQ(kirop_lines(cam.body("/config/sensor.cgi")).value("flicker"), "50");

    // Another frequency queues ntsc.
    std::ofstream(cam.host().root().path("/etc/frequency")) << "55\n";
    ASSERT_EQ(cam.body("/config/sensor_reset.cgi?reset=go"), "reset=yes\r\n\n\r\n");
    EXPECT_EQ(cam.stored("ImageSource.I0.Video.DetectedType"), "ntsc");
}

}  // namespace
