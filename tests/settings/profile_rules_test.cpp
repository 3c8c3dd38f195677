#include "settings/profile_rules.h"

#include "platform/nvram.h"
#include "tests/settings/handler_fixture.h"

#include <gmock/gmock.h>

#include <map>
#include <string>

namespace {

using Settings = std::map<std::string, std::string>;

class ProfileRules : public ChangeHandlers {
protected:
    static std::string get(const std::string &key) { return nvram_safe_get("%s", key.c_str()); }
    // Each case on a fresh camera.
    void restart(const Settings &settings) { next_case(settings); }
};

// Two profiles, an h264 one and an mjpeg one, each at 28 frames a second with a limit of 28.
Settings two_profiles(const std::string &firmware, const std::string &mode, const std::string &wdr = "")
{
    return {{"Properties.Firmware.SoftwareVersion", firmware},
            {"Properties.Image.ProfileMode", mode},
            {"Properties.DynamicParam.MaxProfile", "2"},
            {"ImageSource.I0.Sensor.WdrMode", wdr},
            {"Image.I0.Appearance1.Format", "h264"},
            {"Image.I0.Appearance2.Format", "MJPEG"},
            {"Image.I0.RateControl1.MaxFPS", "28"},
            {"Image.I0.RateControl2.MaxFPS", "28"},
            {"Image.I0.Stream1.FPS", "28"},
            {"Image.I0.Stream2.FPS", "28"},
            {"Image.I0.MPEG1.PCount", "10"},
            {"Image.I0.MPEG2.PCount", "10"},
            {"Onvif.VideoEncoderConfig1.Encoding", "H264"},
            {"Onvif.VideoEncoderConfig1.RateControl.FrameRateLimit", "28"},
            {"Onvif.VideoEncoderConfig2.Encoding", "mjpeg"},
            {"Onvif.VideoEncoderConfig2.RateControl.FrameRateLimit", "28"}};
}

TEST_F(ProfileRules, FrameRateLimitsByPlatformModeAndStandard)
{
    struct Case {
        const char *firmware, *mode, *wdr, *standard;
        int force;
        const char *max_fps, *h264_fps, *mjpeg_fps, *pcount;
    } cases[] = {
        {"8.M.1.0", "9 MEGA", "", "ntsc", 1, "30", "30", "28", "10"},
        {"8.M.1.0", "8 MEGA", "", "pal", 1, "25", "25", "25", "10"},
        {"8.M.1.0", "12 MEGA", "", "ntsc", 1, "22", "22", "22", "10"},
        {"8.M.1.0", "2 MEGA", "", "pal", 1, "30", "30", "28", "10"},
        {"7.H.2.1", "2592x1520", "", "pal", 1, "25", "25", "25", "10"},
        {"7.H.2.1", "720P", "", "pal", 1, "50", "50", "28", "10"},
        {"7.H.2.1", "720P", "", "pal", 0, "50", "28", "28", "10"},
        {"7.H.2.1", "2 MEGA", "", "ntsc", 1, "60", "60", "28", "10"},
        {"7.H.2.1", "3 MEGA 25FPS", "", "pal", 0, "25", "25", "25", "10"},
        {"7.H.2.1", "5 MEGA", "", "ntsc", 1, "30", "30", "28", "30"},
        {"7.H.2.1", "5 MEGA", "", "pal", 1, "25", "25", "25", "25"},
        {"7.H.2.1", "5 MEGA", "wdr frame", "ntsc", 1, "15", "15", "15", "10"},
        {"7.H.2.1", "odd mode", "", "ntsc", 1, "30", "30", "28", "10"},
        {"7.G.0.3", "2592x1520", "", "ntsc", 1, "20", "20", "20", "10"},
        {"7.G.0.3", "2 MEGA", "", "ntsc", 1, "30", "30", "28", "10"},
        {"7.G.0.3", "2 MEGA", "", "pal", 1, "25", "25", "25", "10"},
        {"7.I.1.9", "2592x1520", "", "pal", 1, "25", "25", "25", "10"},
        {"7.I.1.9", "2 MEGA", "", "pal", 1, "50", "50", "28", "10"},
        {"6.W.3.3", "anything", "", "pal", 1, "25", "25", "25", "10"},
        {"6.W.3.3", "anything", "", "NTSC", 0, "30", "28", "28", "10"},
        {"6.T.2.4", "720P", "", "pal", 1, "28", "28", "28", "10"},
        {"5.A.1.0", "5 MEGA", "wdr frame", "pal", 1, "28", "28", "28", "10"},
    };
    start();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.firmware) + " " + c.mode + " " + c.standard + (c.force ? " forced" : ""));
        restart(two_profiles(c.firmware, c.mode, c.wdr));
        EXPECT_EQ(g_F_n_CheckMaxFps(c.force, c.standard), 0);
        EXPECT_EQ(get("Image.I0.RateControl1.MaxFPS"), c.max_fps);
        EXPECT_EQ(get("Image.I0.RateControl2.MaxFPS"), c.max_fps);
        EXPECT_EQ(get("Image.I0.Stream1.FPS"), c.h264_fps);
        EXPECT_EQ(get("Image.I0.Stream2.FPS"), c.mjpeg_fps);
        EXPECT_EQ(get("Onvif.VideoEncoderConfig1.RateControl.FrameRateLimit"), c.h264_fps);
        EXPECT_EQ(get("Onvif.VideoEncoderConfig2.RateControl.FrameRateLimit"), c.mjpeg_fps);
        EXPECT_EQ(get("Image.I0.MPEG1.PCount"), c.pcount);
        EXPECT_EQ(get("Image.I0.MPEG2.PCount"), c.pcount);
    }
}

TEST_F(ProfileRules, ConstantBitRateTargetsAreCappedBySizeAndRate)
{
    start({{"Image.I0.Appearance1.Format", "h264"},    {"Image.I0.Appearance1.Resolution", "1920x1080"},
           {"Image.I0.RateControl1.Mode", "CBR"},      {"Image.I0.Stream1.FPS", "30"},
           {"Image.I0.RateControl1.TargetBitrate", "300000"},
           {"Image.I0.Appearance2.Format", "h264"},    {"Image.I0.Appearance2.Resolution", "bogus"},
           {"Image.I0.RateControl2.Mode", "cbr"},      {"Image.I0.Stream2.FPS", "30"},
           {"Image.I0.RateControl2.TargetBitrate", "300000"},
           {"Image.I0.Appearance3.Format", "h264"},    {"Image.I0.Appearance3.Resolution", "640x480"},
           {"Image.I0.RateControl3.Mode", "vbr"},      {"Image.I0.Stream3.FPS", "30"},
           {"Image.I0.RateControl3.TargetBitrate", "300000"},
           {"Image.I0.Appearance4.Format", "h264"},    {"Image.I0.Appearance4.Resolution", "CIF"},
           {"Image.I0.RateControl4.Mode", "cbr"},      {"Image.I0.Stream4.FPS", "0"},
           {"Image.I0.RateControl4.TargetBitrate", "300000"}});
    testing::internal::CaptureStderr();
    g_S_CheckBufferSizeCBR();
    EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr("query_resolution Fail!!\n"));
    EXPECT_EQ(get("Image.I0.RateControl1.TargetBitrate"), "194304") << "1012 * 30 * 6.4";
    EXPECT_EQ(get("Image.I0.RateControl2.TargetBitrate"), "300000") << "an unknown size is not capped with another's";
    EXPECT_EQ(get("Image.I0.RateControl3.TargetBitrate"), "300000") << "variable bit rate";
    EXPECT_EQ(get("Image.I0.RateControl4.TargetBitrate"), "300000") << "no frame rate";

    struct Case {
        Settings more;
        const char *target;
    } cases[] = {
        {{{"Image.I0.RateControl1.TargetBitrate", "194303"}}, "194303"},
        {{{"Image.I0.Appearance1.Resolution", "CIF"}}, "9408"},
        {{{"Image.I0.Appearance1.Resolution", "CIF"}, {"Properties.ImageSource.SensorType", "CCD"},
          {"ImageSource.I0.Video.DetectedType", "ntsc"}},
         "7872"},
        {{{"Image.I0.Appearance1.Resolution", "CIF"}, {"Properties.ImageSource.SensorType", "CCD"},
          {"ImageSource.I0.Video.DetectedType", "pal"}},
         "9408"},
        {{{"Image.I0.Appearance1.Resolution", "12345x10"}}, "300000"},
        {{{"Image.I0.Stream1.FPS", "1"}}, "6476"},
    };
    for (const Case &c : cases) {
        Settings s = {{"Image.I0.Appearance1.Format", "h264"}, {"Image.I0.Appearance1.Resolution", "1920x1080"},
                      {"Image.I0.RateControl1.Mode", "cbr"},   {"Image.I0.Stream1.FPS", "30"},
                      {"Image.I0.RateControl1.TargetBitrate", "300000"}};
        for (const auto &[k, v] : c.more)
            s[k] = v;
        restart(s);
        testing::internal::CaptureStderr();
        g_S_CheckBufferSizeCBR();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(get("Image.I0.RateControl1.TargetBitrate"), c.target) << s["Image.I0.Appearance1.Resolution"];
    }
}

TEST_F(ProfileRules, MjpegFrameRateCapSteps)
{
    struct Case {
        const char *max_fps, *mode, *codec;
        int width, quality, cap;
    } cases[] = {
        {"30", "720P", "mjpeg", 1280, 50, 15},    // 30 * 66 / 115 = 17
        {"30", "720P", "mjpeg", 640, 50, 30},
        {"30", "720P", "MJPEG", 800, 50, 15},
        {"30", "720P", "h264", 1280, 50, 30},
        {"30", "720P", "mjpeg", 1280, 1, 30},
        {"30", "5 MEGA", "mjpeg", 1280, 50, 15},  // quality 42: 30 * 74 / 115 = 19
        {"30", "5 MEGA", "mjpeg", 1280, 100, 7},  // quality 84: 30 * 32 / 115 = 8
        {"60", "720P", "mjpeg", 1920, 1, 60},
        {"60", "720P", "mjpeg", 1920, 20, 50},
        {"4", "720P", "mjpeg", 1920, 50, 1},
        {"0", "720P", "mjpeg", 1920, 50, 0},
    };
    start();
    for (const Case &c : cases) {
        restart({{"Image.I0.Appearance1.Format", "mjpeg"}, {"Image.I0.RateControl1.MaxFPS", c.max_fps},
                 {"Properties.Image.ProfileMode", c.mode}});
        EXPECT_EQ(g_F_n_GetMjpegMaxFPS(c.codec, c.width, c.quality), c.cap)
            << c.max_fps << " " << c.mode << " " << c.codec << " " << c.width << " q" << c.quality;
    }
}

TEST_F(ProfileRules, HighestLimitAndTheRatesBroughtDownToIt)
{
    start({{"Image.I0.Appearance1.Format", "h264"}, {"Image.I0.RateControl1.MaxFPS", "25"},
           {"Image.I0.Stream1.FPS", "30"}, {"Image.I0.Appearance2.Format", "h264"},
           {"Image.I0.RateControl2.MaxFPS", "15"}, {"Image.I0.Stream2.FPS", "10"}});
    EXPECT_EQ(g_F_n_GetMaxFPS(), 25);
    EXPECT_EQ(g_F_n_GetMaxFPSOfProfile(2), 25) << "the argument is not read";
    g_S_AdjustBraskProfilesFPS();
    EXPECT_EQ(get("Image.I0.Stream1.FPS"), "25");
    EXPECT_EQ(get("Image.I0.Stream2.FPS"), "10");

    restart({{"Image.I0.Appearance1.Format", "h264"}, {"Image.I0.Stream1.FPS", "30"}});
    EXPECT_EQ(g_F_n_GetMaxFPS(), 0);
    g_S_AdjustBraskProfilesFPS();
    EXPECT_EQ(get("Image.I0.Stream1.FPS"), "30") << "without any limit no stream is stopped";
}

TEST_F(ProfileRules, AnEnabledProfileOutsideTheModeChoosesTheNextSupportedMode)
{
    const Settings base = {{"Properties.Image.ProfileMode", "2 MEGA"},
                           {"Properties.Image.SupportProfileMode", "2 mega,5 MEGA,720P"},
                           {"Properties.Image.Resolution", "1920x1080,1280x720"},
                           {"Image.I0.Appearance1.Format", "h264"},
                           {"Image.I0.Appearance1.Enabled", "yes"},
                           {"Image.I0.Appearance1.Resolution", "1280x720"},
                           {"Image.I0.Appearance2.Format", "h264"},
                           {"Image.I0.Appearance2.Enabled", "no"},
                           {"Image.I0.Appearance2.Resolution", "2592x1944"}};
    struct Case {
        const char *name;
        Settings more;
        const char *mode;
    } cases[] = {
        {"all enabled fit", {}, "2 MEGA"},
        {"an enabled one outside", {{"Image.I0.Appearance2.Enabled", "yes"}}, "5 MEGA"},
        {"even when the next mode does not fit either",
         {{"Image.I0.Appearance2.Enabled", "yes"}, {"Image.I0.Appearance2.Resolution", "4000x3000"}},
         "5 MEGA"},
        {"no other mode", {{"Image.I0.Appearance2.Enabled", "yes"}, {"Properties.Image.SupportProfileMode", "2 MEGA"}},
         "2 MEGA"},
        {"no profiles", {{"Image.I0.Appearance1.Format", ""}, {"Image.I0.Appearance2.Enabled", "yes"}}, "2 MEGA"},
    };
    start();
    for (const Case &c : cases) {
        Settings s = base;
        for (const auto &[k, v] : c.more)
            s[k] = v;
        restart(s);
        EXPECT_EQ(check_profilemode(), 0);
        EXPECT_EQ(get("Properties.Image.ProfileMode"), c.mode) << c.name;
    }
}

TEST_F(ProfileRules, ProfileSettingsComeFromTheSensorRowOfTheDefaultResolution)
{
    const Settings base = {{"Properties.ImageSource.Sensor", "sony_imx"},
                           {"Properties.Image.ProfileMode", "2 MEGA"},
                           {"Properties.Image.Resolution", "1920x1080,1280x720,640x480,320x240"},
                           {"Brand.Brand", "Morik"},
                           {"Brand.ProdNbr", "MD8563"},
                           {"Image.I0.Appearance1.Format", "h264"},
                           {"Image.I0.Appearance1.Resolution", "1920x1080"},
                           {"Image.I0.Appearance1.Name", "first"},
                           {"Image.I0.RateControl1.MaxFPS", "30"}};
    struct Case {
        const char *name;
        Settings more;
        const char *mode, *resolution, *max_fps, *profile_name;
    } cases[] = {
        {"fits the current mode", {{"Image.I0.Appearance.Resolution", "1280X720"}}, "2 MEGA", "1920x1080", "30", "first"},
        {"the 5 MEGA row, the brand's list, the model's value", {{"Image.I0.Appearance.Resolution", "2592x1944"}},
         "5 MEGA", "2592x1944", "25", "Morik 5M"},
        {"another model: the brand's value", {{"Image.I0.Appearance.Resolution", "2592x1944"}, {"Brand.ProdNbr", "MD0000"}},
         "5 MEGA", "2592x1944", "12", "Morik 5M"},
        {"another brand: the sensor row alone",
         {{"Image.I0.Appearance.Resolution", "2592x1944"}, {"Brand.ProdNbr", "MD0000"}, {"Brand.Brand", "Zelm"}},
         "5 MEGA", "2592x1944", "15", "first"},
        {"both rows fit: the later one wins",
         {{"Image.I0.Appearance.Resolution", "1280x720"}, {"Properties.Image.Resolution", "2592x1944"},
          {"Brand.Brand", "Zelm"}},
         "5 MEGA", "2592x1944", "25", "first"},
        {"no row of the sensor", {{"Image.I0.Appearance.Resolution", "2592x1944"}, {"Properties.ImageSource.Sensor", "none"}},
         "2 MEGA", "1920x1080", "30", "first"},
    };
    start();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Settings s = base;
        for (const auto &[k, v] : c.more)
            s[k] = v;
        restart(s);
        EXPECT_EQ(check_profile_mode(1001), 0);
        EXPECT_EQ(get("Properties.Image.ProfileMode"), c.mode);
        EXPECT_EQ(get("Image.I0.Appearance1.Resolution"), c.resolution);
        EXPECT_EQ(get("Image.I0.RateControl1.MaxFPS"), c.max_fps);
        EXPECT_EQ(get("Image.I0.Appearance1.Name"), c.profile_name);
    }
}

TEST_F(ProfileRules, ReportModeNamesTheModeTheProfilesFitAndStoresNothing)
{
    start({{"Properties.ImageSource.Sensor", "sony_imx"},
           {"Properties.Image.ProfileMode", "5 MEGA"},
           {"Image.I0.Appearance1.Format", "h264"},
           {"Image.I0.Appearance1.Enabled", "yes"},
           {"Image.I0.Appearance1.Resolution", "1920x1080"},
           {"Image.I0.Appearance2.Format", "h264"},
           {"Image.I0.Appearance2.Enabled", "yes"},
           {"Image.I0.Appearance2.Resolution", "1280x720"}});
    testing::internal::CaptureStdout();
    EXPECT_EQ(check_profile_mode(0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "init_profile_parameters : sony_imx 2 MEGA\n");
    EXPECT_EQ(get("Properties.Image.ProfileMode"), "5 MEGA");

    nvram_set("Image.I0.Appearance1.Resolution", "2592x1944");
    testing::internal::CaptureStdout();
    check_profile_mode(0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the 5 MEGA row fits: no mismatch";
    nvram_set("Image.I0.Appearance1.Resolution", "999x999");
    testing::internal::CaptureStdout();
    check_profile_mode(0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "no row fits";
}

TEST_F(ProfileRules, MatchProfileModeComparesSizes)
{
    start();
    EXPECT_EQ(match_profilemode("1920x1080,sxga", "1280x1024"), 1);
    EXPECT_EQ(match_profilemode("1920x1080,1280x720", "1280X720"), 1);
    EXPECT_EQ(match_profilemode("1920x1080,1280x720", "640x480"), 0);
    EXPECT_EQ(match_profilemode("", "640x480"), 0);
    EXPECT_EQ(match_profilemode(nullptr, "640x480"), 0);
}

TEST_F(ProfileRules, MaxResolutionIsParsedOnce)
{
    struct Case {
        const char *text;
        int width, height;
    } cases[] = {{"2592x1944", 2592, 1944}, {"", 0, 0}, {"2592", 0, 0}, {"2592x1944x3", 0, 0}};
    start();
    for (const Case &c : cases) {
        restart({{"Properties.Image.SupportMaxResolution", c.text}});
        vg_tMaxResolution = {-1, -1};
        g_S_InititalMaxResolution();
        EXPECT_EQ(vg_tMaxResolution.width, c.width) << c.text;
        EXPECT_EQ(vg_tMaxResolution.height, c.height) << c.text;
        nvram_set("Properties.Image.SupportMaxResolution", "800x600");
        g_S_InititalMaxResolution();
        EXPECT_EQ(vg_tMaxResolution.width, c.width) << "not parsed again";
    }
}

TEST_F(ProfileRules, ResolutionsAndPositionsOfProfiles)
{
    start({{"Image.I0.Appearance1.Format", "h264"}, {"Image.I0.Appearance1.Resolution", "D1"},
           {"Image.I0.Appearance1.Position", "120x48"}, {"Image.I0.Appearance2.Format", "h264"},
           {"Image.I0.Appearance2.Resolution", "1920x1080"}, {"Image.I0.Appearance2.Position", "12"},
           {"Properties.ImageSource.SensorType", "CCD"}, {"ImageSource.I0.Video.DetectedType", "ntsc"}});
    struct Case {
        const char *text;
        int width, height;
    } cases[] = {{"1280x720", 1280, 720}, {"vga", 640, 480}, {"D1", 720, 480}, {"x720", 0, 0},
                 {"what", 0, 0},          {"0x0", 0, 0},     {nullptr, 0, 0}};
    for (const Case &c : cases) {
        int w = -1, h = -1;
        g_S_ParseResolution(c.text, &w, &h);
        EXPECT_EQ(w, c.width) << (c.text ? c.text : "(null)");
        EXPECT_EQ(h, c.height) << (c.text ? c.text : "(null)");
    }
    int w = 0, h = 0, x = -1, y = -1;
    g_S_ParseResolutionByProfile(1, &w, &h);
    EXPECT_EQ(w, 720);
    EXPECT_EQ(h, 480);
    g_S_ParsePosition(1, &x, &y);
    EXPECT_EQ(x, 120);
    EXPECT_EQ(y, 48);
    g_S_ParsePosition(2, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

}  // namespace
