// Stream, audio, recorder and ONVIF settings through camcgi-host on the three-profile MD8563:
// a set request over loopback, then the repaired settings, the recorded commands and the lines
// the daemons' pipes received (the daemons played by readers of the test).
#include "tests/support/host_process.h"
#include "tests/support/fifo_reader.h"
#include "tests/support/http_client.h"
#include "tests/support/text_lines.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;
using testing::HasSubstr;

const char kAdmin[] = "Authorization: Basic YWRtaW46YWRtaW4=\r\n";  // admin:admin, the default account

// The camera and the readers of its daemons' pipes.
class Camera {
public:
    explicit Camera(std::vector<std::string> extra = {}) : host_(args(std::move(extra)))
    {
        if (!host_.started())
            return;
        std::filesystem::create_directories(host_.root().path("/tmp/onvif"));
        for (const char *pipe : {"/tmp/stream", "/tmp/wdt_fifo", "/tmp/gpio_ctrl", "/tmp/event", "/tmp/onvif/onvifpipe"})
            if (auto reader = std::make_unique<FifoReader>(host_.root().path(pipe)); reader->ok())
                pipes_[pipe] = std::move(reader);
    }
    bool ready() const { return host_.started() && pipes_.size() == 5; }
    const HostProcess &host() const { return host_; }

    std::string body(const std::string &target)
    {
        std::optional<HttpResponse> r = http_exchange(host_.port(), http_get(target, kAdmin));
        return r ? r->body : "<no response>";
    }
    // A set request; requests run one at a time, so once the next one answers its handlers are done.
    std::string set(const std::string &target)
    {
        std::string answer = body(target);
        body("/getparam.cgi?Telnetd.Enabled");
        return answer;
    }
    // The stored value, or "(none)" when the key does not exist.
    std::string setting(const std::string &key) { return listed_value(body("/param.cgi?action=list&group=" + key), key); }
    std::string pipe(const char *path) { return pipes_.at(path)->take(); }
    Lines log(const char *name)
    {
        std::ifstream in(host_.root().path(std::string("/.sim/") + name));
        Lines lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

private:
    static std::vector<std::string> args(std::vector<std::string> extra)
    {
        std::vector<std::string> a = {"--product", "MD8563", "--no-simulated-pipes"};  // the test reads them
        a.insert(a.end(), extra.begin(), extra.end());
        return a;
    }
    HostProcess host_;
    std::map<std::string, std::unique_ptr<FifoReader>> pipes_;
};

TEST(StreamHttp, SpookRestartRepairsTheStoredSettingsBeforeOneReconfiguration)
{
    Camera cam({"--set", "Recorder.Type=avi"});
    ASSERT_TRUE(cam.ready()) << cam.host().error();
    EXPECT_EQ(cam.set("/param.cgi?action=update&Network.RTP.EndPort=5010&Recorder.Type=jpeg"
                      "&Image.I0.RateControl3.Mode=cbr&Image.I0.RateControl3.TargetBitrate=30000"),
              "OK\r\n");
    EXPECT_EQ(cam.setting("Network.RTP.EndPort"), "5039");
    EXPECT_EQ(cam.setting("Recorder.Type"), "avi") << "a jpeg recorder on an h264 profile";
    EXPECT_EQ(cam.setting("Recorder.R1.Type"), "avi");
    EXPECT_EQ(cam.setting("Recorder.R1.RecordPath"), "/tmp");
    EXPECT_EQ(cam.setting("Image.I0.RateControl3.TargetBitrate"), "14400") << "150 * 15 * 6.4";
    EXPECT_EQ(cam.pipe("/tmp/wdt_fifo"), "WDT_PAUSE_TIMEOUT\n");
    EXPECT_EQ(cam.pipe("/tmp/stream"), "reconfig\n") << "the recorder waits for the daemon's restart";
    EXPECT_EQ(cam.pipe("/tmp/event"), "eventReset\n");
    EXPECT_EQ(cam.setting("StreamProfile.S2.Parameters"),
              "videocodec=mjpeg&resolution=640x480&compression=50&fps=15&videokeyframeinterval=15&videobitrate=14400");

    // Forty ports are enough; the same request again changes nothing and tells nobody.
    EXPECT_EQ(cam.set("/param.cgi?action=update&Network.RTP.EndPort=5040"), "OK\r\n");
    EXPECT_EQ(cam.setting("Network.RTP.EndPort"), "5040");
    EXPECT_EQ(cam.pipe("/tmp/stream"), "reconfig\n");
    EXPECT_EQ(cam.pipe("/tmp/wdt_fifo"), "WDT_PAUSE_TIMEOUT\n");
    cam.set("/param.cgi?action=update&Network.RTP.EndPort=5040");
    EXPECT_EQ(cam.pipe("/tmp/stream"), "");
    EXPECT_EQ(cam.pipe("/tmp/wdt_fifo"), "");
}

TEST(StreamHttp, StreamProfileKeysFollowTheEnabledProfilesAndTheirTextsComeBack)
{
    Camera cam({"--set", "Image.I0.Appearance2.Enabled=no"});
    ASSERT_TRUE(cam.ready()) << cam.host().error();
    cam.set("/param.cgi?action=update&Network.RTP.R1.TTL=7");
    EXPECT_EQ(cam.setting("Network.RTP.R1.VideoTTL"), "7");
    EXPECT_EQ(cam.setting("Network.RTP.R1.AudioTTL"), "7");
    EXPECT_EQ(cam.setting("StreamProfile.S0.Name"), "profile1");
    EXPECT_EQ(cam.setting("StreamProfile.S1.Description"), "mjpeg 640x480");
    EXPECT_EQ(cam.setting("StreamProfile.S2.Parameters"), "(none)") << "cleared: only two profiles are on";
    EXPECT_EQ(cam.setting("StreamProfile.S2.Name"), "(none)");
    EXPECT_EQ(cam.pipe("/tmp/stream"), "reconfig\n");

    // A client sends a text back: it applies to the profiles of that codec and size, field by field.
    EXPECT_EQ(cam.set("/param.cgi?action=update&StreamProfile.S0.Parameters="
                      "videocodec%3Dh264%26resolution%3D1920x1080%26compression%3D30%26fps%3D45%26videobitrate%3D1500"),
              "OK\r\n");
    EXPECT_EQ(cam.setting("Image.I0.Appearance1.Compression"), "30");
    EXPECT_EQ(cam.setting("Image.I0.RateControl1.TargetBitrate"), "1500");
    EXPECT_EQ(cam.setting("Image.I0.Stream1.FPS"), "30") << "45 frames a second is out of range";
    EXPECT_EQ(cam.setting("StreamProfile.S0.Parameters"),
              "videocodec=h264&resolution=1920x1080&compression=30&fps=30&videokeyframeinterval=30&videobitrate=1500");
    EXPECT_EQ(cam.pipe("/tmp/stream"), "reconfig\n");
}

TEST(StreamHttp, AudioSettingsReachTheMixerAndTheSpeaker)
{
    Camera cam;
    ASSERT_TRUE(cam.ready()) << cam.host().error();
    EXPECT_EQ(cam.set("/param.cgi?action=update&Audio.A0.SpeakerOut=on&AudioSource.A0.InputGain=-20"
                      "&AudioSource.A0.OutputGain=10"),
              "OK\r\n");
    EXPECT_EQ(cam.pipe("/tmp/gpio_ctrl"), "SpeakerCtrl Enabled\n");
    EXPECT_EQ(cam.log("commands.log"), (Lines{"mixer2 -v 10 &", "mixer2 -g -20 -r mic&"}));
    EXPECT_EQ(cam.pipe("/tmp/stream"), "reconfig\n");

    cam.set("/param.cgi?action=update&Audio.A0.ALC=yes&Audio.A0.ALCAttackLevel=5&AudioSource.A0.InputGain=40");
    EXPECT_THAT(cam.log("commands.log"),
                testing::Contains("mixer2 -i 1 -v '10' -g '40' -A 1 -K '5' -k '0' -S '0' -s '0' -m '0' -C '0' -E '0' -e '0' -T '0'"));
    EXPECT_EQ(cam.setting("AudioSource.A0.InputGain"), "40");
}

TEST(StreamHttp, GainsTakeTheMixerRangeAndTheAudioCgisVolumes)
{
    Camera cam;
    ASSERT_TRUE(cam.ready()) << cam.host().error();
    struct Case {
        const char *key, *value;
        const char *command;  // nullptr: refused
    } cases[] = {
        {"AudioSource.A0.OutputGain", "40", "mixer2 -v 40 &"},
        {"AudioSource.A0.OutputGain", "100", "mixer2 -v 100 &"},
        {"AudioSource.A0.OutputGain", "-60", "mixer2 -v -60 &"},
        {"AudioSource.A0.OutputGain", "101", nullptr},
        {"AudioSource.A0.OutputGain", "-61", nullptr},
        {"AudioSource.A0.InputGain", "80", "mixer2 -g 80 -r mic&"},
        {"AudioSource.A0.InputGain", "100", "mixer2 -g 100 -r mic&"},
        {"AudioSource.A0.InputGain", "101", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        std::string before = cam.setting(c.key);
        size_t logged = cam.log("commands.log").size();
        std::string answer = cam.set(std::string("/param.cgi?action=update&") + c.key + "=" + c.value);
        Lines commands = cam.log("commands.log");
        Lines added(commands.begin() + static_cast<long>(logged), commands.end());
        if (c.command) {
            EXPECT_EQ(answer, "OK\r\n");
            EXPECT_EQ(cam.setting(c.key), c.value);
            EXPECT_EQ(added, Lines{c.command});
        } else {
            EXPECT_THAT(answer, HasSubstr("# Error: Error setting"));
            EXPECT_EQ(cam.setting(c.key), before);
            EXPECT_TRUE(added.empty());
        }
    }
}

TEST(StreamHttp, OverlayColoursAndMixerValuesOfAnotherFormAreRefused)
{
    Camera cam;
    ASSERT_TRUE(cam.ready()) << cam.host().error();
    EXPECT_EQ(cam.set("/param.cgi?action=update&Image.I0.Text.Color=0x00FF%0Aprofile%3Dx"),
              "# Error: Error setting 'Image.I0.Text.Color' to '0x00FF\nprofile=x'!\n");
    EXPECT_EQ(cam.setting("Image.I0.Text.Color"), "");
    cam.set("/param.cgi?action=update&AudioSource.A0.OutputGain=5%3Breboot&Audio.A0.ALCCrossTmo=1%27x");
    EXPECT_EQ(cam.setting("AudioSource.A0.OutputGain"), "0");
    EXPECT_EQ(cam.setting("Audio.A0.ALCCrossTmo"), "0");
    EXPECT_TRUE(cam.log("commands.log").empty());
}

TEST(StreamHttp, APendingProfileModeChangeSendsNothingAndEndsInAReboot)
{
    Camera cam;
    ASSERT_TRUE(cam.ready()) << cam.host().error();
    EXPECT_EQ(cam.set("/param.cgi?action=update&Image.I0.Appearance2.Enabled=no&Network.RTP.EndPort=5010"), "OK\r\n");
    EXPECT_EQ(cam.pipe("/tmp/stream"), "");
    EXPECT_EQ(cam.pipe("/tmp/wdt_fifo"), "");
    EXPECT_EQ(cam.setting("Network.RTP.EndPort"), "5010") << "nothing is repaired for a camera about to reboot";
    EXPECT_EQ(cam.log("reboots.log"), Lines{"reboot"});
    EXPECT_THAT(cam.log("messages.log"), testing::Contains("g_S_ChangeProfileMode 2 MEGA"));
}

TEST(StreamHttp, OnvifUpdatesKeepCountsAndOwnersAndTellTheOnvifDaemon)
{
    Camera cam;
    ASSERT_TRUE(cam.ready()) << cam.host().error();
    EXPECT_EQ(cam.set("/onvif.cgi?action=update&Onvif.VideoEncoderConfig1.Quality=70"), "OK\r\n");
    EXPECT_EQ(cam.setting("Onvif.VideoEncoderConfig1.Quality"), "70");
    EXPECT_EQ(cam.pipe("/tmp/stream"), "teardown_rtsp\n");
    EXPECT_EQ(cam.pipe("/tmp/onvif/onvifpipe"), "reconfig|1\n");

    cam.set("/onvif.cgi?action=update&Onvif.Profile2.Multicast.DefaultAddress=239.1.1.2"
            "&Onvif.Profile2.Multicast.DefaultPort=6002&Onvif.Profile2.AudioEncoderConfigEnabled=yes");
    EXPECT_EQ(cam.setting("Onvif.AudioEncoderConfig1.UseCount"), "1");
    EXPECT_EQ(cam.setting("Onvif.AudioSourceConfig.UseCount"), "1");
    EXPECT_EQ(cam.setting("Onvif.AudioEncoderConfig1.OwnerProfile"), "2");
    EXPECT_EQ(cam.setting("Onvif.AudioEncoderConfig1.Multicast.Address"), "239.1.1.2");
    EXPECT_EQ(cam.pipe("/tmp/onvif/onvifpipe"), "reconfig|2\n");

    cam.set("/onvif.cgi?action=update&Onvif.Profile2.AudioEncoderConfigEnabled=no");
    EXPECT_EQ(cam.setting("Onvif.AudioEncoderConfig1.UseCount"), "0");
    EXPECT_EQ(cam.setting("Onvif.AudioSourceConfig.UseCount"), "0");
    EXPECT_EQ(cam.setting("Onvif.AudioEncoderConfig1.OwnerProfile"), "");
    EXPECT_EQ(cam.pipe("/tmp/stream"), "teardown_rtsp\nteardown_rtsp\n");

    // With a page to show: a change that restarts the streams answers the restart page.
    EXPECT_THAT(cam.set("/onvif.cgi?action=update&Onvif.VideoEncoderConfig2.Resolution=640x480&redirect=asp/osd.asp"),
                HasSubstr("<title>Please wait</title>"));
    EXPECT_THAT(cam.set("/onvif.cgi?action=update&Onvif.VideoEncoderConfig2.Quality=20&redirect=asp/osd.asp"),
                HasSubstr("<h1>On-screen text</h1>"));
    EXPECT_EQ(cam.set("/onvif.cgi?action=list&Onvif.VideoEncoderConfig2.Quality=90"), "OK\r\n");
    EXPECT_EQ(cam.setting("Onvif.VideoEncoderConfig2.Quality"), "20");
    EXPECT_EQ(cam.pipe("/tmp/onvif/onvifpipe"), "reconfig|2\nreconfig|2\n");
    EXPECT_TRUE(cam.log("commands.log").empty()) << "onvif.cgi runs no handler";
}

TEST(StreamHttp, ADvmSwitchRebuildsTheOnvifGroup)
{
    Camera cam({"--set", "Onvif.Version=2.40.1-build-20240611"});
    ASSERT_TRUE(cam.ready()) << cam.host().error();
    ASSERT_EQ(cam.setting("Onvif.Profile1.Name"), "Profile_1");
    EXPECT_EQ(cam.set("/param.cgi?action=update&Onvif.DVMMode=yes"), "OK\r\n");
    EXPECT_EQ(cam.setting("Onvif.Profile1.Name"), "(none)");
    EXPECT_EQ(cam.setting("Onvif.VideoEncoderConfig1.OwnerProfile"), "(none)");
    EXPECT_EQ(cam.setting("Onvif.Version"), "2.40.1-build-20") << "kept to 15 characters";
    EXPECT_EQ(cam.setting("Onvif.Enabled"), "yes");
    EXPECT_EQ(cam.setting("Onvif.DVMMode"), "yes");
    EXPECT_EQ(cam.setting("Properties.DynamicParam.MaxONVIFProfile"), "6");
    EXPECT_EQ(cam.log("commands.log"), Lines{"network ONVIF_restart"});

    Camera other({"--set", "Onvif.Enabled=yes-written-by-another-program"});
    ASSERT_TRUE(other.ready()) << other.host().error();
    EXPECT_EQ(other.set("/param.cgi?action=update&Onvif.DVMMode=yes"), "OK\r\n");
    EXPECT_EQ(other.setting("Onvif.Enabled"), "yes-written-by-");
    EXPECT_EQ(other.setting("Onvif.Version"), "") << "an empty version is stored again";
}

}  // namespace
