#include "settings/default_stream.h"

#include "platform/nvram.h"
#include "tests/settings/handler_fixture.h"

#include <map>
#include <string>

namespace {

using Settings = std::map<std::string, std::string>;

class DefaultStream : public ChangeHandlers {
protected:
    static std::string get(const std::string &key) { return nvram_safe_get("%s", key.c_str()); }
};

// Compression, target bit rate, frame rate and key-frame interval.
struct Values {
    const char *compression = "50", *bitrate = "1000", *fps = "30", *pcount = "30";
};

Settings profile(int n, const char *codec, const char *resolution, const char *enabled = "yes", Values v = {})
{
    std::string p = std::to_string(n);
    return {{"Image.I0.Appearance" + p + ".Format", codec},
            {"Image.I0.Appearance" + p + ".Resolution", resolution},
            {"Image.I0.Appearance" + p + ".Enabled", enabled},
            {"Image.I0.Appearance" + p + ".Name", "name" + p},
            {"Image.I0.Appearance" + p + ".Type", "Normal"},
            {"Image.I0.Appearance" + p + ".Compression", v.compression},
            {"Image.I0.RateControl" + p + ".TargetBitrate", v.bitrate},
            {"Image.I0.RateControl" + p + ".Mode", "vbr"},
            {"Image.I0.Stream" + p + ".FPS", v.fps},
            {"Image.I0.MPEG" + p + ".PCount", v.pcount}};
}

Settings default_stream(const char *codec, const char *resolution, Values v = {"40", "5000", "25", "50"})
{
    return {{"Layout.DefaultVideoFormat", codec},         {"Image.I0.Appearance.Format", codec},
            {"Image.I0.Appearance.Resolution", resolution}, {"Image.I0.Appearance.Compression", v.compression},
            {"Image.I0.RateControl.TargetBitrate", v.bitrate}, {"Image.I0.RateControl.Mode", "cbr"},
            {"Image.I0.Stream.FPS", v.fps},                 {"Image.I0.MPEG.PCount", v.pcount}};
}

Settings merged(std::initializer_list<Settings> parts)
{
    Settings out;
    for (const Settings &p : parts)
        for (const auto &[k, v] : p)
            out[k] = v;
    return out;
}

const Settings kMpeg4Camera = {{"Properties.Hardware.Version", "MPEG4"},
                               {"Properties.Image.Resolution", "1280x1024,1024x768,640x480"}};

TEST_F(DefaultStream, Mpeg4SxgaDefaultWritesFifteenFramesIntoTheSmallerPicture)
{
    start(merged({kMpeg4Camera, default_stream("mpeg4", "sxga"), profile(1, "mpeg4", "1024x768"),
                  profile(2, "mpeg4", "1280x1024"), profile(3, "mjpeg", "1024x768")}));
    check_default_video(kDefaultVideoChanged);
    EXPECT_EQ(get("Image.I0.Stream1.FPS"), "15");
    EXPECT_EQ(get("Image.I0.RateControl1.TargetBitrate"), "5000");
    EXPECT_EQ(get("Image.I0.Appearance1.Compression"), "40");
    EXPECT_EQ(get("Image.I0.MPEG1.PCount"), "50");
    EXPECT_EQ(get("Image.I0.RateControl1.Mode"), "cbr");
    EXPECT_EQ(get("Image.I0.Stream2.FPS"), "30") << "another size";
    EXPECT_EQ(get("Image.I0.Stream3.FPS"), "30") << "another codec";
    EXPECT_EQ(get("Image.I0.Appearance.Resolution"), "sxga") << "the default keys keep their values";
    EXPECT_EQ(get("Image.I0.Stream.FPS"), "25");

    next_case(merged({kMpeg4Camera, default_stream("mjpeg", "640x480"), profile(1, "mjpeg", "640x480")}));
    check_default_video(kDefaultVideoChanged);
    EXPECT_EQ(get("Image.I0.Appearance4.Resolution"), "640x480") << "an mjpeg default also sets the fourth profile";
    EXPECT_EQ(get("Image.I0.Stream1.FPS"), "25");
}

TEST_F(DefaultStream, Mpeg4ProfileChangeIsPulledIntoTheDefaultKeys)
{
    const Settings base = merged({kMpeg4Camera, default_stream("mpeg4", "1024x768")});
    struct Case {
        const char *name;
        Settings profiles;
        const char *resolution, *bitrate, *fps;
    } cases[] = {
        {"the enabled profile of the default size",
         merged({profile(1, "mpeg4", "640x480", "yes", Values{"60", "700", "10", "10"}), profile(2, "mpeg4", "1024x768", "yes", Values{"60", "3000", "20", "20"}),
                 profile(3, "mpeg4", "320x240", "yes", Values{"60", "100", "5", "5"})}),
         "1024x768", "3000", "20"},
        {"without it the last enabled profile of the codec",
         merged({profile(1, "mpeg4", "640x480", "yes", Values{"60", "700", "10", "10"}), profile(2, "mpeg4", "1024x768", "no"),
                 profile(3, "mpeg4", "320x240", "yes", Values{"60", "100", "5", "5"}), profile(4, "mjpeg", "1024x768")}),
         "320x240", "100", "5"},
        {"no enabled profile of the codec", merged({profile(1, "mjpeg", "1024x768")}), "1024x768", "5000", "25"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        next_case(merged({base, c.profiles}));
        check_default_video(1003);
        EXPECT_EQ(get("Image.I0.Appearance.Resolution"), c.resolution);
        EXPECT_EQ(get("Image.I0.RateControl.TargetBitrate"), c.bitrate);
        EXPECT_EQ(get("Image.I0.Stream.FPS"), c.fps);
        EXPECT_EQ(get("Image.I0.RateControl.Mode"), "cbr") << "the rate-control mode is not copied";
    }
}

TEST_F(DefaultStream, H264DefaultKeysGoIntoTheFirstMatchingProfile)
{
    Settings roi = profile(1, "h264", "1920x1080");
    roi["Image.I0.Appearance1.Type"] = "ROI";
    start(merged({default_stream("h264", "1920x1080"), roi, profile(2, "H264", "1920x1080"),
                  profile(3, "h264", "1920x1080")}));
    check_default_video(kDefaultVideoChanged);
    EXPECT_EQ(get("Image.I0.RateControl2.TargetBitrate"), "5000");
    EXPECT_EQ(get("Image.I0.Appearance2.Compression"), "40");
    EXPECT_EQ(get("Image.I0.MPEG2.PCount"), "50");
    EXPECT_EQ(get("Image.I0.Stream2.FPS"), "25");
    EXPECT_EQ(get("Image.I0.RateControl2.Mode"), "cbr");
    EXPECT_EQ(get("Image.I0.Appearance.Name"), "name2");
    EXPECT_EQ(get("Image.I0.RateControl1.TargetBitrate"), "1000") << "a window of interest is never the default";
    EXPECT_EQ(get("Image.I0.RateControl3.TargetBitrate"), "1000") << "only the first match";

    // No profile of that codec: the one whose defaults are that size and allow the codec takes it back.
    Settings back = profile(2, "h264", "1920x1080");
    back["Image.I0.Appearance2.DefaultResolution"] = "1920x1080";
    back["Image.I0.Appearance2.DefaultCodec"] = "h264,h265";
    back["Image.I0.Appearance2.Type"] = "ROI";
    next_case(merged({default_stream("h265", "1920x1080"), profile(1, "h264", "1920x1080"), back}));
    check_default_video(kDefaultVideoChanged);
    EXPECT_EQ(get("Image.I0.Appearance1.Format"), "h264");
    EXPECT_EQ(get("Image.I0.Appearance2.Format"), "h265");
    EXPECT_EQ(get("Image.I0.Appearance2.Type"), "Normal");
}

TEST_F(DefaultStream, H264ProfileChangeIsPulledIntoTheDefaultKeys)
{
    start(merged({default_stream("h264", "1920x1080"), profile(1, "h264", "1280x720", "yes", Values{"55", "800", "12", "12"}),
                  profile(2, "h264", "1920x1080", "yes", Values{"60", "7000", "20", "40"})}));
    check_default_video(1003);
    EXPECT_EQ(get("Image.I0.RateControl.TargetBitrate"), "7000");
    EXPECT_EQ(get("Image.I0.Appearance.Compression"), "60");
    EXPECT_EQ(get("Image.I0.Stream.FPS"), "20");
    EXPECT_EQ(get("Image.I0.MPEG.PCount"), "40");
    EXPECT_EQ(get("Image.I0.RateControl.Mode"), "vbr");
    EXPECT_EQ(get("Image.I0.Appearance.Resolution"), "1920x1080");

    next_case(merged({default_stream("h265", "1920x1080"), profile(1, "h264", "1280x720", "yes", Values{"55", "800", "12", "12"})}));
    check_default_video(1003);
    EXPECT_EQ(get("Image.I0.Appearance.Resolution"), "1280x720") << "no match: the first profile's picture";
    EXPECT_EQ(get("Image.I0.Appearance.Format"), "h264");
    EXPECT_EQ(get("Image.I0.RateControl.TargetBitrate"), "5000");

    next_case(default_stream("h265", "1920x1080"));
    check_default_video(1003);
    EXPECT_EQ(get("Image.I0.Appearance.Format"), "h265") << "without profiles the default stream keeps its codec";
    EXPECT_EQ(get("Image.I0.Appearance.Resolution"), "1920x1080");
}

TEST_F(DefaultStream, StreamProfileKeysNumberTheEnabledProfilesAndClearTheRest)
{
    start(merged({profile(1, "h264", "1920x1080", "yes", Values{"50", "4096", "30", "30"}), profile(2, "h264", "1280x720", "no"),
                  profile(3, "mjpeg", "640x480", "yes", Values{"70", "1024", "15", "15"}),
                  {{"StreamProfile.S2.Name", "stale"}, {"StreamProfile.S2.Parameters", "videocodec=h264"}}}));
    generate_rude_multiprofile_parameter();
    EXPECT_EQ(get("StreamProfile.S0.Name"), "name1");
    EXPECT_EQ(get("StreamProfile.S0.Description"), "h264 1920x1080");
    EXPECT_EQ(get("StreamProfile.S0.Default.Name"), "h264 1920x1080");
    EXPECT_EQ(get("StreamProfile.S0.Default.Description"), "h264 1920x1080");
    EXPECT_EQ(get("StreamProfile.S0.Parameters"),
              "videocodec=h264&resolution=1920x1080&compression=50&fps=30&videokeyframeinterval=30&videobitrate=4096");
    EXPECT_EQ(get("StreamProfile.S0.Default.Parameters"), get("StreamProfile.S0.Parameters"));
    EXPECT_EQ(get("StreamProfile.S1.Name"), "name3");
    EXPECT_EQ(get("StreamProfile.S1.Parameters"),
              "videocodec=mjpeg&resolution=640x480&compression=70&fps=15&videokeyframeinterval=15&videobitrate=1024");
    for (const char *name : {"Name", "Description", "Parameters", "Default.Name", "Default.Description",
                             "Default.Parameters"})
        EXPECT_FALSE(nvram_get("StreamProfile.S2.%s", name)) << name;
}

}  // namespace
