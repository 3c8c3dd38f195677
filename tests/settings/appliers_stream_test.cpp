// The stream, profile and audio appliers through the store point, as a set request reaches them:
// every matching row runs, in table order, before the value is stored.
#include "settings/stand_ins.h"
#include "platform/clock.h"
#include "platform/nvram.h"
#include "settings/pipeline.h"
#include "tests/settings/handler_fixture.h"
#include "tests/streams/held_upload.h"

#include <sys/stat.h>
#include <utime.h>

#include <map>
#include <string>
#include <vector>

namespace {

using camcgi::settings_stand_in_clear;

using Settings = std::map<std::string, std::string>;
using Lines = std::vector<std::string>;

struct StoreCase {
    const char *name;
    Settings settings;
    const char *key, *value;
    const char *tags;
    Settings keys;  // stored afterwards
};

class StreamAppliers : public ChangeHandlers {
protected:
    void SetUp() override
    {
        settings_stand_in_clear();
    }
    static std::string get(const std::string &key) { return nvram_safe_get("%s", key.c_str()); }
    void expect_store_cases(const std::vector<StoreCase> &cases)
    {
        for (const StoreCase &c : cases) {
            SCOPED_TRACE(c.name);
            next_case(c.settings);
            param_nvram_set(c.key, c.value);
            EXPECT_EQ(tags(), c.tags);
            EXPECT_EQ(get(c.key), c.value);
            for (const auto &[k, v] : c.keys)
                EXPECT_EQ(get(k), v) << k;
        }
    }
};

const Settings kTwoProfiles = {{"Image.I0.Appearance1.Format", "h264"},   {"Image.I0.Appearance1.Resolution", "1920x1080"},
                               {"Image.I0.Appearance1.AudioEnabled", "yes"}, {"Image.I0.Appearance2.Format", "mjpeg"},
                               {"Image.I0.Appearance2.Resolution", "640x480"}, {"Image.I0.Appearance2.AudioEnabled", "no"}};

Settings with(Settings base, const Settings &more)
{
    for (const auto &[k, v] : more)
        base[k] = v;
    return base;
}

TEST_F(StreamAppliers, StreamKeysQueueTheirTagsAndMirrorTheirKeys)
{
    expect_store_cases({
        {"multicast TTL goes to video and audio", {}, "Network.RTP.R1.TTL", "7", "[STREAMING_RESTART][SPOOK_RESTART]",
         {{"Network.RTP.R1.VideoTTL", "7"}, {"Network.RTP.R1.AudioTTL", "7"}}},
        {"video TTL goes back to the TTL only", {}, "Network.RTP.R2.VideoTTL", "9", "[STREAMING_RESTART][SPOOK_RESTART]",
         {{"Network.RTP.R2.TTL", "9"}, {"Network.RTP.R2.AudioTTL", "5"}}},
        {"always multicast for video and audio", {}, "Network.RTP.R3.AlwaysMulticast", "yes",
         "[STREAMING_RESTART][SPOOK_RESTART]",
         {{"Network.RTP.R3.VAlwaysMulticast", "yes"}, {"Network.RTP.R3.AAlwaysMulticast", "yes"}}},
        {"an RTSP port restarts the streams", {}, "Network.RTSP.Port", "8554", "[STREAMING_RESTART][SPOOK_RESTART]", {}},
        {"a profile's codec", kTwoProfiles, "Image.I0.Appearance1.Format", "h265",
         "[STREAMING_RESTART][SPOOK_RESTART][CHANGE_CODEC][STILL_IMAGE_CHANGE][CHANGE_DEFAULT_VIDEO]", {}},
        {"a profile's resolution changes no codec", kTwoProfiles, "Image.I0.Appearance2.Resolution", "320x240",
         "[STREAMING_RESTART][SPOOK_RESTART][STILL_IMAGE_CHANGE][CHANGE_DEFAULT_VIDEO]", {}},
        {"a profile's bit rate", kTwoProfiles, "Image.I0.RateControl1.TargetBitrate", "2000",
         "[CHANGE_DEFAULT_VIDEO][SPOOK_RESTART]", {}},
        {"the default codec names the layout's", {}, "Image.I0.Appearance.Format", "mjpeg",
         "[DEFAULT_VIDEO_CHANGE][SPOOK_RESTART][STREAMING_RESTART][CHANGE_CODEC][STILL_IMAGE_CHANGE][CHANGE_DEFAULT_VIDEO]",
         {{"Layout.DefaultVideoFormat", "mjpeg"}}},
        {"the layout's codec names the default stream's", {}, "Layout.DefaultVideoFormat", "mpeg4",
         "[DEFAULT_VIDEO_CHANGE][SPOOK_RESTART]", {{"Image.I0.Appearance.Format", "mpeg4"}}},
        {"DVM on", {}, "DVM.Enabled", "yes", "[SYSTEM_RESTART]",
         {{"H264.EntropyEncModeP", "0"}, {"H264.deblocking", "0"}, {"H264.FixIDRPicID", "1"}}},
        {"DVM off", {{"DVM.Enabled", "yes"}, {"H264.EntropyEncModeP", "0"}}, "DVM.Enabled", "no", "[SYSTEM_RESTART]",
         {{"H264.EntropyEncModeP", "1"}, {"H264.deblocking", "1"}, {"H264.FixIDRPicID", "0"}}},
    });
}

TEST_F(StreamAppliers, AudioKeysQueueTheirTags)
{
    expect_store_cases({
        {"level control on a 6.T camera", {{"Properties.Firmware.SoftwareVersion", "6.T.2.4"}}, "Audio.A0.ALC", "yes",
         "[MIXALC_CHANGE]", {}},
        {"level control elsewhere", {{"Properties.Firmware.SoftwareVersion", "7.I.1.9"}}, "Audio.A0.ALC", "yes",
         "[SPOOK_RESTART]", {}},
        {"a level-control step", {}, "Audio.A0.ALCAttackStep", "3", "[MIXALC_CHANGE]", {}},
        {"speaker", {{"Properties.Audio.Detection", "yes"}}, "Audio.A0.SpeakerOut", "on",
         "[AUDIODETECTION_CHANGE][AUDIO_OUTPUT_CHANGE]", {}},
        {"echo cancelling", {}, "Audio.A0.AEC", "yes", "[SPOOK_RESTART][STREAMING_RESTART]", {}},
        {"input gain", {}, "AudioSource.A0.InputGain", "-20", "[AUDIO_INPUT_CHANGE]", {}},
        {"input type", {}, "AudioSource.A0.InputType", "line", "[AUDIO_INPUT_CHANGE]", {}},
        {"encoding goes to every profile, ONVIF configuration and the upload",
         with(kTwoProfiles, {{"Properties.DynamicParam.MaxONVIFProfile", "2"}, {"Onvif.AudioEncoderConfig1.Encoding", "AAC"}}),
         "AudioSource.A0.AudioEncoding", "aac", "[STREAMING_RESTART][SPOOK_RESTART]",
         {{"Image.I0.Appearance.AudioEncoding", "aac"},
          {"Image.I0.Appearance1.AudioEncoding", "aac"},
          {"Image.I0.Appearance2.AudioEncoding", "aac"},
          {"Onvif.AudioEncoderConfig1.Encoding", "AAC"},
          {"Onvif.AudioEncoderConfig2.Encoding", "aac"},
          {"AudioSource.A0.AudioUploadEncoding", "aac"}}},
        {"a PnP brand keeps its upload encoding", {{"Brand.Brand", "Qelt-PnP"}}, "AudioSource.A0.AudioEncoding", "aac",
         "[STREAMING_RESTART][SPOOK_RESTART]", {{"AudioSource.A0.AudioUploadEncoding", "g711"}}},
        {"audio off switches every profile's audio off", with(kTwoProfiles, {{"Audio.A0.Enabled", "yes"}}),
         "Audio.A0.Enabled", "no", "[STREAMING_RESTART][SPOOK_RESTART]",
         {{"Image.I0.Appearance1.AudioEnabled", "no"}, {"Audio.A0.OutputEnabled", "no"}}},
        {"a Zelm camera keeps its output switch", with(kTwoProfiles, {{"Audio.A0.Enabled", "yes"}, {"Brand.Brand", "Zelm"},
                                                                   {"Audio.A0.OutputEnabled", "yes"}}),
         "Audio.A0.Enabled", "no", "[STREAMING_RESTART][SPOOK_RESTART]",
         {{"Image.I0.Appearance1.AudioEnabled", "no"}, {"Audio.A0.OutputEnabled", "yes"}}},
        {"audio on switches every profile's audio on", kTwoProfiles, "Audio.A0.Enabled", "yes",
         "[STREAMING_RESTART][SPOOK_RESTART]",
         {{"Image.I0.Appearance2.AudioEnabled", "yes"}, {"Audio.A0.OutputEnabled", "yes"}}},
    });
}

TEST_F(StreamAppliers, AudioActsAtOnce)
{
    struct Case {
        const char *name;
        Settings settings;
        const char *key, *value;
        Lines commands, messages;
        bool ends_talkback;
        const char *gpio;
    } cases[] = {
        {"output gain", {}, "AudioSource.A0.OutputGain", "-20", {"mixer2 -v -20 &"}, {}, false, ""},
        {"output gain on MPEG4 hardware", {{"Properties.Hardware.Version", "MPEG4"}}, "AudioSource.A0.OutputGain", "30",
         {"mixer2 -v 100 &"}, {}, false, ""},
        {"mute while moving", {}, "AudioSource.A0.MuteOnPT", "yes", {}, {"CameraSendMsg 60 0 0 0 0 0 0"}, false, ""},
        {"sound while moving", {{"AudioSource.A0.MuteOnPT", "yes"}}, "AudioSource.A0.MuteOnPT", "no", {},
         {"CameraSendMsg 61 0 0 0 0 0 0"}, false, ""},
        {"talk-back ends with the get mode", {}, "Audio.DuplexMode", "get", {}, {}, true, ""},
        {"full duplex ends nothing", {}, "Audio.DuplexMode", "full", {}, {}, false, ""},
        {"encoding ends the talk-back", {}, "AudioSource.A0.AudioEncoding", "aac", {}, {}, true, ""},
        {"audio off ends the talk-back and the line out",
         {{"Audio.A0.Enabled", "yes"}, {"Audio.A0.OutputEnable", "no"}, {"Properties.Audio.LineOut", "yes"},
          {"Properties.Audio.LineOutControl", "yes"}},
         "Audio.A0.Enabled", "no", {}, {}, true, "AudioOut Disabled\n"},
        {"audio on with the line out meant on",
         {{"Audio.A0.OutputEnable", "yes"}, {"Properties.Audio.LineOut", "yes"}, {"Properties.Audio.LineOutControl", "yes"}},
         "Audio.A0.Enabled", "yes", {}, {}, false, "AudioOut Enabled\n"},
        {"no line-out control", {{"Audio.A0.OutputEnable", "yes"}, {"Properties.Audio.LineOut", "yes"}}, "Audio.A0.Enabled",
         "yes", {}, {}, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        next_case(c.settings);
        open_pipe("/tmp/gpio_ctrl");
        HeldUpload upload;
        ASSERT_TRUE(upload.held());
        sim_clear_recorded();
        param_nvram_set(c.key, c.value);
        EXPECT_EQ(sim_recorded_commands(), c.commands);
        EXPECT_EQ(message_recorded_calls(), c.messages);
        if (c.ends_talkback)
            EXPECT_TRUE(upload.ends());
        else
            EXPECT_FALSE(upload.ended());
        EXPECT_EQ(pipe_text("/tmp/gpio_ctrl"), c.gpio);
    }
}

TEST_F(StreamAppliers, StreamProfileTextIsAppliedFieldByFieldToTheProfilesItDescribes)
{
    const Settings profiles = {
        {"Image.I0.Appearance1.Format", "h264"},          {"Image.I0.Appearance1.Resolution", "1920x1080"},
        {"Image.I0.Appearance1.Compression", "50"},       {"Image.I0.RateControl1.TargetBitrate", "4000"},
        {"Image.I0.Stream1.FPS", "30"},                   {"Image.I0.MPEG1.PCount", "30"},
        {"Image.I0.Appearance2.Format", "H264"},          {"Image.I0.Appearance2.Resolution", "1920X1080"},
        {"Image.I0.Appearance2.Compression", "50"},       {"Image.I0.RateControl2.TargetBitrate", "4000"},
        {"Image.I0.Stream2.FPS", "30"},                   {"Image.I0.MPEG2.PCount", "30"},
        {"Image.I0.Appearance3.Format", "mjpeg"},         {"Image.I0.Appearance3.Resolution", "1920x1080"},
        {"Image.I0.Appearance3.Compression", "50"},       {"Image.I0.RateControl3.TargetBitrate", "4000"},
        {"Image.I0.Stream3.FPS", "30"},                   {"Image.I0.MPEG3.PCount", "30"},
    };
    struct Case {
        const char *name;
        const char *text;
        const char *compression, *bitrate, *fps, *pcount;
    } cases[] = {
        {"every field", "videocodec=h264&resolution=1920x1080&compression=70&fps=25&videokeyframeinterval=50&videobitrate=2048",
         "70", "2048", "25", "50"},
        {"fps 45 and compression 0 are ignored, the rest applies",
         "videocodec=H264&resolution=1920x1080&compression=0&fps=45&videokeyframeinterval=60&videobitrate=4096", "50", "4096",
         "30", "60"},
        {"the last item of a name wins, names in any case",
         "VIDEOCODEC=h264&Resolution=1920x1080&fps=10&fps=20&Compression=1", "1", "4000", "20", "30"},
        {"items without a value, and numbers that are not whole", "videocodec=h264&resolution=1920x1080&fps=&compression"
         "&videobitrate=12abc&videokeyframeinterval=+5", "50", "4000", "30", "30"},
        {"a value over fifteen characters is refused, not cut",
         "videocodec=h264&resolution=1920x1080&videobitrate=0000000000002048&fps=15", "50", "4000", "15", "30"},
        {"a codec longer than a field matches nothing", "videocodec=h264h264h264h264h264&resolution=1920x1080&fps=5", "50",
         "4000", "30", "30"},
        {"no profile of that codec and size", "videocodec=h264&resolution=640x480&fps=5", "50", "4000", "30", "30"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        next_case(profiles);
        testing::internal::CaptureStdout();
        param_nvram_set("StreamProfile.S1.Parameters", c.text);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.substr(0, out.find("\nformat: ")), c.text);
        EXPECT_EQ(tags(), "[SPOOK_RESTART]");
        for (int n : {1, 2}) {
            std::string p = std::to_string(n);
            EXPECT_EQ(get("Image.I0.Appearance" + p + ".Compression"), c.compression) << n;
            EXPECT_EQ(get("Image.I0.RateControl" + p + ".TargetBitrate"), c.bitrate) << n;
            EXPECT_EQ(get("Image.I0.Stream" + p + ".FPS"), c.fps) << n;
            EXPECT_EQ(get("Image.I0.MPEG" + p + ".PCount"), c.pcount) << n;
        }
        EXPECT_EQ(get("Image.I0.Stream3.FPS"), "30") << "another codec";
    }
}

TEST_F(StreamAppliers, DaemonRestartTimeIsTakenOncePerRestart)
{
    start();
    auto touch = [&](time_t t) {
        put_file("/tmp/spook.pid", "42\n");
        struct utimbuf times = {t, t};
        ASSERT_EQ(::utime(root.path("/tmp/spook.pid").c_str(), &times), 0);
    };
    int64_t before = monotonic_ms();
    param_nvram_set("Network.RTSP.Port", "8554");
    EXPECT_EQ(get("RTSP.OldMTime"), "") << "no daemon running";
    EXPECT_EQ(monotonic_ms(), before);

    touch(1700001000);
    param_nvram_set("Network.RTSP.Port", "9554");
    EXPECT_EQ(get("RTSP.OldMTime"), "1700001000");
    EXPECT_EQ(monotonic_ms() - before, 100) << "the wait runs on the platform clock";

    param_nvram_set("Network.RTP.StartPort", "6000");
    EXPECT_EQ(monotonic_ms() - before, 100) << "the same daemon start: no second wait";

    touch(1700002000);
    param_nvram_set("Image.I0.Appearance1.Compression", "20");
    param_nvram_set("Network.RTP.R1.TTL", "20");
    EXPECT_EQ(get("RTSP.OldMTime"), "1700001000") << "keys that restart nothing";
    param_nvram_set("Network.RTP.R1.VideoAddress", "239.0.0.1");
    EXPECT_EQ(get("RTSP.OldMTime"), "1700002000");
}

TEST_F(StreamAppliers, FisheyePlatformsCheckTheirDisplayModes)
{
    // A display mode set on a fisheye platform brings its default windows; a mount set through
    // the pipeline brings the profile defaults of the platform's profile mode.
    const Settings m3c = {{"Properties.Firmware.SoftwareVersion", "6.X.1.0"}, {"Properties.Image.ProfileMode", "5 MEGA"},
                          {"Fisheye.Position", "Ceiling"}};
    const Settings hi3519 = {{"Properties.Firmware.SoftwareVersion", "8.M.1.0"}, {"Properties.Image.ProfileMode", "9 MEGA"},
                             {"Fisheye.Position", "Ceiling"}, {"Image.I0.Appearance2.Fec", "1O"},
                             {"Image.I0.Appearance2.Resolution", "1920x960"}};
    const StoreCase cases[] = {
        {"M3C display mode", m3c, "Image.I0.Appearance1.Fec", "1R", "[CHANGE_DEFAULT_VIDEO][SPOOK_RESTART]",
         {{"Fisheye.F1.Pos", "(0,10,1.6,0.65,0,0)"}, {"Fisheye.DisplayMode", "1R"}, {"Fisheye.SupportWindow", "0"}}},
        {"HI3519 display mode and sizes", hi3519, "Image.I0.Appearance1.Fec", "1P",
         "[CHANGE_DEFAULT_VIDEO][SPOOK_RESTART]",
         {{"Fisheye.F1.Pos", "(180,180,4095,4095)"}, {"Fisheye.DisplayMode", ""}, {"Image.I0.Appearance2.Resolution", "1920x1920"}}},
        {"no dewarp on 6.T", {{"Properties.Firmware.SoftwareVersion", "6.T.2.4"}}, "Image.I0.Appearance1.Fec", "1R",
         "[CHANGE_DEFAULT_VIDEO][SPOOK_RESTART]", {{"Fisheye.F1.Pos", ""}}},
        {"M3C mount", with(m3c, {{"Image.I0.Appearance2.Fec", "1R"}}), "Fisheye.Position", "Wall", "[SPOOK_RESTART]",
         {{"Image.I0.Appearance2.Fec", "1O"}, {"Image.I0.Appearance2.Resolution", "640x640"}, {"Fisheye.Window", "0"}}},
    };
    expect_store_cases({std::begin(cases), std::end(cases)});
}

}  // namespace
