// config/audio.cgi, config/mic.cgi and config/speaker.cgi through camcgi-host on a BK3110, with a
// signed administrator session: codecs by the camera's formats, volumes beside the driver's
// gains, and the mixer's mute and unmute at the microphone's transitions.
#include "tests/kirop/kirop_camera.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {
using testing::IsEmpty;

const char kRefusal[] = "resultcode=unauthorized\r\n\n\r\n";

std::string audio_reply(const char *codec, const char *bitrate)
{
    return std::string("profileid=1\r\ncodec=") + codec + "\r\nsamplerate=8\r\nchannel=1\r\nbitrate=" + bitrate +
           "\r\nbit_depth=16\r\n\n\r\n";
}

// The mixer's mute and unmute lines run since from (the gain appliers run mixer lines of their own).
std::vector<std::string> mixer_lines(const KiropCamera &cam, size_t from)
{
    std::vector<std::string> lines;
    for (const std::string &l : cam.log("commands.log", from))
        if (l.rfind("mixer2 -L", 0) == 0)
            lines.push_back(l);
    return lines;
}

TEST(AudioCgisHttp, AudioNeedsAKnownProfileAndStoresTheCodecsTheCameraHas)
{
    KiropCamera cam;
    ASSERT_TRUE(cam.ready()) << cam.error();
    for (const char *query : {"", "?profileid=", "?profileid=0", "?profileid=2", "?profileid=x", "?profileid=-1",
                              "?profileid=4294967297&codec=PCM"}) {
        SCOPED_TRACE(query);
        EXPECT_EQ(cam.body(std::string("/config/audio.cgi") + query), "<status 404>");
    }
    EXPECT_EQ(cam.stored("Audio.A0.Profile1Codec"), "g711");
    struct Case {
        const char *query;
        std::string body;
    } cases[] = {
        {"profileid=1", audio_reply("MU-LAW", "64")},
        {"profileid=1&codec=aac", audio_reply("MU-LAW", "64")},  // the camera has no AAC
        {"profileid=1&codec=g726", audio_reply("G726", "32")},
        {"profileid=1&codec=PCM", audio_reply("PCM", "128")},
        {"profileid=1&codec=mu-law", audio_reply("MU-LAW", "64")},
        {"profileid=1&codec=g711", audio_reply("MU-LAW", "64")},  // store words are no API words
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(cam.body(std::string("/config/audio.cgi?") + c.query), c.body);
    }
    EXPECT_EQ(cam.viewer().get("/config/audio.cgi?profileid=1&codec=PCM")->body, kRefusal);
    EXPECT_EQ(cam.stored("Audio.A0.Profile1Codec"), "g711");
}

TEST(AudioCgisHttp, AudioOfACameraWithAacAndTwoProfiles)
{
    KiropCamera cam({"--set", "Properties.Audio.Format=g711,AAC", "--set", "Audio.A0.ProfileNum=2"});
    ASSERT_TRUE(cam.ready()) << cam.error();
    EXPECT_EQ(cam.body("/config/audio.cgi?profileid=2"),
              "profileid=2\r\nsamplerate=8\r\nchannel=1\r\nbit_depth=16\r\n\n\r\n");
    EXPECT_EQ(cam.body("/config/audio.cgi?profileid=2&codec=G726"),
              "profileid=2\r\nsamplerate=8\r\nchannel=1\r\nbit_depth=16\r\n\n\r\n");
    EXPECT_EQ(cam.body("/config/audio.cgi?profileid=2&codec=Aac"),
              "profileid=2\r\ncodec=AAC\r\nsamplerate=8\r\nchannel=1\r\nbitrate=16\r\nbit_depth=16\r\n\n\r\n");
    EXPECT_EQ(cam.stored("Audio.A0.Profile2Codec"), "AAC");
    EXPECT_EQ(cam.stored("Audio.A0.Profile1Codec"), "g711");
}

TEST(AudioCgisHttp, MicKeepsTheVolumeBesideEightyPercentGainAndMutesAtItsTransitions)
{
    KiropCamera cam;
    ASSERT_TRUE(cam.ready()) << cam.error();
    struct Step {
        const char *query;
        const char *body;
        const char *gain;                   // AudioSource.A0.InputGain afterwards
        std::vector<std::string> mixer;    // mixer lines this step ran
    } steps[] = {
        // An empty enable key takes Audio.A0.Enabled; the kept volume comes from the gain.
        {"", "enable=no\r\nvolume=0\r\n\n\r\n", "0", {}},
        {"volume=50", "enable=no\r\nvolume=50\r\n\n\r\n", "0", {}},
        {"enable=yes", "enable=yes\r\nvolume=50\r\n\n\r\n", "40", {"mixer2 -L 0 -M 0"}},
        {"volume=40", "enable=yes\r\nvolume=50\r\n\n\r\n", "40", {}},  // the stored gain's number
        {"volume=0", "enable=yes\r\nvolume=50\r\n\n\r\n", "40", {}},
        {"volume=101", "enable=yes\r\nvolume=50\r\n\n\r\n", "40", {}},
        {"volume=100", "enable=yes\r\nvolume=100\r\n\n\r\n", "80", {}},
        {"enable=NO", "enable=NO\r\nvolume=100\r\n\n\r\n", "0", {"mixer2 -L 1 -M 1"}},
        {"enable=no&volume=60", "enable=no\r\nvolume=60\r\n\n\r\n", "0", {}},
        {"enable=Yes", "enable=Yes\r\nvolume=60\r\n\n\r\n", "48", {"mixer2 -L 0 -M 0"}},
        {"enable=maybe&volume=99999999999999999999", "enable=Yes\r\nvolume=60\r\n\n\r\n", "48", {}},
        {"enable=no&volume=25", "enable=no\r\nvolume=25\r\n\n\r\n", "0", {"mixer2 -L 1 -M 1"}},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.query);
        size_t mark = cam.mark("commands.log");
        EXPECT_EQ(cam.body(std::string("/config/mic.cgi?") + s.query), s.body);
        EXPECT_EQ(cam.stored("AudioSource.A0.InputGain"), s.gain);
        EXPECT_EQ(mixer_lines(cam, mark), s.mixer);
    }
    EXPECT_EQ(cam.viewer().get("/config/mic.cgi?enable=yes")->body, kRefusal);
    EXPECT_EQ(cam.stored("AudioSource.A0.InputEnable"), "no");
}

TEST(AudioCgisHttp, MicVolumeOnALiveMicrophoneStoresItsGain)
{
    KiropCamera cam({"--set", "AudioSource.A0.InputEnable=yes", "--set", "AudioSource.A0.InputGain=64"});
    ASSERT_TRUE(cam.ready()) << cam.error();
    EXPECT_EQ(cam.body("/config/mic.cgi"), "enable=yes\r\nvolume=80\r\n\n\r\n");  // 64 / 80 %
    size_t mark = cam.mark("commands.log");
    EXPECT_EQ(cam.body("/config/mic.cgi?volume=50"), "enable=yes\r\nvolume=50\r\n\n\r\n");
    EXPECT_EQ(cam.stored("AudioSource.A0.InputGain"), "40");
    EXPECT_THAT(mixer_lines(cam, mark), IsEmpty());
}

TEST(AudioCgisHttp, SpeakerGainIsTheVolumeAndZeroWhenOff)
{
    KiropCamera cam;
    ASSERT_TRUE(cam.ready()) << cam.error();
    size_t mark = cam.mark("commands.log");
    struct Step {
        const char *query;
        const char *body;
        const char *gain;  // AudioSource.A0.OutputGain afterwards
    } steps[] = {
        {"volume=30", "enable=no\r\nvolume=30\r\n\n\r\n", "0"},
        {"enable=YES", "enable=YES\r\nvolume=30\r\n\n\r\n", "30"},
        {"volume=0", "enable=YES\r\nvolume=30\r\n\n\r\n", "30"},
        {"volume=101", "enable=YES\r\nvolume=30\r\n\n\r\n", "30"},
        {"volume=70", "enable=YES\r\nvolume=70\r\n\n\r\n", "70"},
        {"volume=70", "enable=YES\r\nvolume=70\r\n\n\r\n", "70"},
        {"enable=no", "enable=no\r\nvolume=70\r\n\n\r\n", "0"},
        {"enable=yes&volume=100", "enable=yes\r\nvolume=100\r\n\n\r\n", "100"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.query);
        EXPECT_EQ(cam.body(std::string("/config/speaker.cgi?") + s.query), s.body);
        EXPECT_EQ(cam.stored("AudioSource.A0.OutputGain"), s.gain);
    }
    EXPECT_THAT(mixer_lines(cam, mark), IsEmpty()) << "the speaker is never muted through the mixer";
    EXPECT_TRUE(cam.logged("commands.log", "mixer2 -v 70 &", mark)) << "the gain reached its applier";
    EXPECT_EQ(cam.viewer().get("/config/speaker.cgi?enable=no")->body, kRefusal);
    EXPECT_EQ(cam.stored("AudioSource.A0.OutputGain"), "100");
}

}  // namespace
