#include "platform/profile_library.h"

#include "tests/platform/nvram_fixture.h"

#include <sys/stat.h>
#include <utime.h>

#include <map>

namespace {

class ProfileLibrary : public StoreRootTest {
protected:
    void open(const std::map<std::string, std::string> &settings)
    {
        StoreOptions o = options();
        o.settings = settings;
        ASSERT_TRUE(nvram_open(o));
    }
};

TEST_F(ProfileLibrary, ProfilesCountUpToTheFirstWithoutACodec)
{
    struct Case {
        std::map<std::string, std::string> settings;
        int profiles;
    } cases[] = {
        {{}, 0},
        {{{"Image.I0.Appearance1.Format", "h264"}}, 1},
        {{{"Image.I0.Appearance1.Format", "h264"}, {"Image.I0.Appearance2.Format", "mjpeg"}}, 2},
        {{{"Image.I0.Appearance1.Format", "h264"}, {"Image.I0.Appearance3.Format", "mjpeg"}}, 1},
        {{{"Image.I0.Appearance1.Format", ""}, {"Image.I0.Appearance2.Format", "mjpeg"}}, 0},
        {{{"Image.I0.Appearance.Format", "h264"}}, 0},
    };
    for (const Case &c : cases) {
        open(c.settings);
        EXPECT_EQ(get_max_profile(), c.profiles);
        nvram_close();
    }
}

TEST_F(ProfileLibrary, DescriptionComesFromTheStoredKeysOfItsIndex)
{
    open({{"Image.I0.Appearance.Format", "H264"},         {"Image.I0.Appearance.Resolution", "1080P"},
          {"Image.I0.RateControl.Mode", "vbr"},           {"Image.I0.RateControl.TargetBitrate", "4096"},
          {"Image.I0.Appearance1.Format", "mjpeg"},       {"Image.I0.Appearance1.Resolution", "CIF"},
          {"Image.I0.Appearance1.Enabled", "no"},         {"Image.I0.Appearance1.Compression", "70"},
          {"Image.I0.Appearance1.Type", "ROI"},           {"Image.I0.Appearance1.DefaultCodec", "h264,mjpeg"},
          {"Image.I0.Appearance1.DefaultResolution", "352x288"}, {"Image.I0.Appearance1.Name", "second"},
          {"Image.I0.RateControl1.Mode", "cbr"},          {"Image.I0.RateControl1.MaxTargetBitrate", "8000"},
          {"Image.I0.RateControl1.ReactionDelay", "5"},   {"Image.I0.Stream1.FPS", "15"},
          {"Image.I0.MPEG1.PCount", "20"},                {"Network.RTP.R1.ProfileNumber", "1"},
          {"ImageSource.I0.Video.DetectedType", "ntsc"}});
    VideoProfileInfo d{}, p{};
    ASSERT_EQ(qelt_get_profile_info(0, &d), 0);
    ASSERT_EQ(qelt_get_profile_info(1, &p), 0);
    EXPECT_EQ(qelt_get_profile_info(2, &p), -1) << "past the last profile";
    EXPECT_EQ(qelt_get_profile_info(-1, &p), -1);
    EXPECT_EQ(qelt_get_profile_info(1, nullptr), -1);

    EXPECT_EQ(d.rate_mode, 1);
    EXPECT_EQ(d.bitrate, 4096);
    EXPECT_EQ(d.enabled, 1) << "the default stream is always on";
    EXPECT_EQ(d.width, 1920);
    EXPECT_EQ(d.height, 1080);
    EXPECT_STREQ(d.codec, "H264");

    EXPECT_EQ(p.rate_mode, 0);
    EXPECT_EQ(p.enabled, 0);
    EXPECT_EQ(p.quality, 70);
    EXPECT_EQ(p.fps, 15);
    EXPECT_EQ(p.gop, 20);
    EXPECT_EQ(p.max_bitrate, 8000);
    EXPECT_EQ(p.max_bitrate_duration, 5);
    EXPECT_EQ(p.width, 352);
    EXPECT_EQ(p.height, 240) << "CIF in NTSC";
    EXPECT_NE(p.kind, d.kind) << "mjpeg is another codec than h264";
    EXPECT_STREQ(p.type, "ROI");
    EXPECT_STREQ(p.default_codec, "h264,mjpeg");
    EXPECT_STREQ(p.default_resolution, "352x288");
    EXPECT_STREQ(p.multicast, "1");
    EXPECT_STREQ(p.name, "second");
}

TEST_F(ProfileLibrary, KindsMatchByCodecWhateverTheLetterCase)
{
    open({{"Image.I0.Appearance.Format", "h264"}, {"Image.I0.Appearance1.Format", "H264"},
          {"Image.I0.Appearance2.Format", "h265"}, {"Image.I0.Appearance3.Format", "mpeg4"}});
    VideoProfileInfo info[4]{};
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(qelt_get_profile_info(i, &info[i]), 0);
    EXPECT_EQ(info[0].kind, info[1].kind);
    EXPECT_NE(info[0].kind, info[2].kind);
    EXPECT_NE(info[2].kind, info[3].kind);
}

TEST_F(ProfileLibrary, ResolutionNamesAndSizes)
{
    open({});
    struct Case {
        const char *name;
        int standard;
        const char *mode;
        int rc, width, height;
    } cases[] = {
        {"CIF", 0, "", 0, 352, 288},      {"cif", 1, "", 0, 352, 240},      {"CIF", 2, "", 0, 352, 288},
        {"D1", 1, "", 0, 720, 480},       {"sxga", 0, "", 0, 1280, 1024},   {"1080P", 0, "", 0, 1920, 1080},
        {"VGA", 1, "", 0, 640, 480},      {"QCIF", 2, "", 0, 176, 144},     {"1920x1080", 0, "any", 0, 1920, 1080},
        {"1920x1080", 0, "", -1, 7, 7},   {"huge", 0, "any", -1, 7, 7},     {"0x0", 0, "any", -1, 7, 7},
        {"12x", 0, "any", -1, 7, 7},      {"640x480x2", 0, "any", -1, 7, 7}, {"", 0, "any", -1, 7, 7},
    };
    for (const Case &c : cases) {
        int w = 7, h = 7;
        EXPECT_EQ(query_resolution(c.name, &w, &h, c.standard, "any-hardware", c.mode), c.rc) << c.name;
        EXPECT_EQ(w, c.width) << c.name;
        EXPECT_EQ(h, c.height) << c.name;
    }
    EXPECT_EQ(query_resolution(nullptr, nullptr, nullptr, 0, "", ""), -1);

    struct Similar {
        const char *a, *b;
        int answer;
    } similar[] = {
        {"sxga", "1280x1024", 0}, {"SXGA", "sxga", 0},      {"1280x1024", "1280X1024", 0}, {"720P", "1280x720", 0},
        {"VGA", "1280x720", 1},   {"unknown", "1280x720", 1}, {"odd", "odd", 0},           {nullptr, "VGA", 1},
    };
    for (const Similar &s : similar)
        EXPECT_EQ(resolution_similar(s.a, s.b), s.answer) << (s.a ? s.a : "(null)") << " / " << s.b;
}

TEST_F(ProfileLibrary, OwnerListsGainAndLoseWholeNumbers)
{
    EXPECT_EQ(add_profileNo_to_ownerprofile("", 2), "2");
    EXPECT_EQ(add_profileNo_to_ownerprofile("1,3", 2), "1,3,2");
    EXPECT_EQ(add_profileNo_to_ownerprofile("1,12", 2), "1,12,2");
    EXPECT_EQ(add_profileNo_to_ownerprofile("2,3", 2), "2,3");
    EXPECT_EQ(add_profileNo_to_ownerprofile(",1,,3,", 4), "1,3,4");

    open({{"Onvif.AudioEncoderConfig1.OwnerProfile", "12,2,1"}, {"Onvif.VideoEncoderConfig1.OwnerProfile", "2"}});
    remove_profile_from_config(2, 1, 0);
    EXPECT_EQ(nvram_safe_get("Onvif.AudioEncoderConfig1.OwnerProfile"), "12,1");
    EXPECT_EQ(nvram_safe_get("Onvif.VideoEncoderConfig1.OwnerProfile"), "2") << "kind 0 is the audio list";
    remove_profile_from_config(2, 1, 1);
    EXPECT_EQ(nvram_safe_get("Onvif.VideoEncoderConfig1.OwnerProfile"), "");
}

TEST_F(ProfileLibrary, FileModifyTimeUnderTheRoot)
{
    open({});
    EXPECT_EQ(g_F_n_GetFileModifyTime("/tmp/spook.pid"), -1);
    ASSERT_TRUE(make_dirs("/tmp"));
    ASSERT_TRUE(write_file_atomic("/tmp/spook.pid", "123\n"));
    struct utimbuf times = {1700000123, 1700000456};
    ASSERT_EQ(::utime(root_path("/tmp/spook.pid").c_str(), &times), 0);
    EXPECT_EQ(g_F_n_GetFileModifyTime("/tmp/spook.pid"), 1700000456);
    EXPECT_EQ(g_F_n_GetFileModifyTime(nullptr), -1);
}

TEST_F(ProfileLibrary, ProductTablesAreCompiledIn)
{
    ASSERT_FALSE(support_sensors().empty());
    for (const SupportSensorRow &row : support_sensors()) {
        EXPECT_FALSE(row.sensor.empty());
        EXPECT_FALSE(row.resolutions.empty()) << row.sensor << " " << row.mode;
        EXPECT_FALSE(row.list.empty()) << row.sensor << " " << row.mode;
    }
    ASSERT_FALSE(models().empty());
    ASSERT_FALSE(vg_tSupportCustomizeSensors().empty());
}

TEST_F(ProfileLibrary, ProfileModeSwitchIsRecorded)
{
    open({{"Properties.Image.ProfileMode", "5 MEGA"}});
    profile_mode_changes_clear();
    g_S_ChangeProfileMode();
    EXPECT_EQ(profile_mode_changes_recorded(), std::vector<std::string>{"g_S_ChangeProfileMode 5 MEGA"});
}

}  // namespace
