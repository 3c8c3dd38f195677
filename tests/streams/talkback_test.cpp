// The playback thread in the test process, with the simulated audio daemon: concurrent uploads
// each decoded on their own, and a codec change that joins and restarts the thread.
#include "platform/platform.h"
#include "sim/audio_daemon.h"
#include "streams/g711.h"
#include "streams/talkback.h"
#include "tests/support/temp_root.h"
#include "tests/support/wait.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kFrame = 1600;

class Talkback : public testing::Test {
protected:
    void SetUp() override
    {
        PlatformOptions options;
        options.root = root.dir();
        options.simulate = true;
        options.settings = {{"Audio.A0.MuteOnTunnel", "off"}};
        ASSERT_TRUE(platform_start(options));
        ASSERT_TRUE(daemon.start());
        audio_set_encode_type(1);
    }
    void TearDown() override
    {
        camcgi::talkback_shutdown();
        daemon.stop();
        for (int fd : peers)
            ::close(fd);
        platform_stop();
    }
    // Hands one end of a new socket pair to the talk-back; the test's end, or -1 when refused.
    int upload(const char *type)
    {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
            return -1;
        std::string mime = type;
        if (handle_audio_over_http_tunnel_request(0, fds[1], nullptr, mime.data()) != 0) {
            ::close(fds[0]);
            ::close(fds[1]);
            return -1;
        }
        peers.push_back(fds[0]);
        return fds[0];
    }
    std::string played() { return root.read("/.sim/playback.pcm").value_or(""); }

    TempRoot root;
    SimAudioDaemon daemon;
    std::vector<int> peers;
};

std::string clip(const char *name)
{
    std::ifstream f(std::string(CAMCGI_SOURCE_DIR "/tests/streams/clips/") + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

TEST_F(Talkback, TwoConcurrentUploadsAreEachDecodedOnTheirOwn)
{
    std::string tone = clip("tone.ulaw"), decoded = clip("tone.ulaw.pcm");
    std::string silence(tone.size(), '\xff');  // mu-law zeros
    int a = upload("audio/basic"), b = upload("AUDIO/BASIC");
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_EQ(camcgi::talkback_uploads(), 2);
    for (size_t at = 0; at < tone.size(); at += 800) {
        ASSERT_EQ(write(a, tone.data() + at, 800), 800);
        ASSERT_EQ(write(b, silence.data() + at, 800), 800);
    }
    ASSERT_TRUE(wait_until([&] { return played().size() >= 7 * kFrame; }));
    // Each frame played is the tone's own, alone or mixed with silence (halved): never bytes
    // of the two uploads decoded together.
    std::string out = played();
    const auto *mine = reinterpret_cast<const int16_t *>(out.data());
    const auto *ref = reinterpret_cast<const int16_t *>(decoded.data());
    for (size_t f = 0; f < out.size() / kFrame; ++f) {
        SCOPED_TRACE(f);
        bool alone = true, halved = true;
        for (size_t i = f * kFrame / 2; i < (f + 1) * kFrame / 2; ++i) {
            alone = alone && mine[i] == ref[i];
            halved = halved && mine[i] == ref[i] / 2;
        }
        EXPECT_TRUE(alone || halved);
    }
}

TEST_F(Talkback, ACodecChangeJoinsTheThreadAndRestartsItForTheNewCodec)
{
    int held = upload("audio/basic");
    ASSERT_GE(held, 0);
    EXPECT_LT(upload("audio/32KADPCM"), 0) << "not the selected codec";
    audio_set_encode_type(2);
    // The old thread has closed its uploads on leaving.
    char byte;
    EXPECT_EQ(read(held, &byte, 1), 0);
    EXPECT_EQ(camcgi::talkback_uploads(), 0);
    EXPECT_LT(upload("audio/basic"), 0);
    int g726 = upload("audio/32KADPCM");
    ASSERT_GE(g726, 0);
    std::vector<unsigned char> codes(3 * 800, 0x88);
    ASSERT_EQ(write(g726, codes.data(), codes.size()), ssize_t(codes.size()));
    EXPECT_TRUE(wait_until([&] { return played().size() >= 3200; })) << "G.726 frames of 3,200 bytes play";
}

TEST_F(Talkback, TheSlotsInUseLimitUploadsAndStopEndsThemAll)
{
    audio_set_post_number(2);
    int a = upload("audio/basic"), b = upload("audio/basic");
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_LT(upload("audio/basic"), 0);
    stop_all_audio_tunnel();
    char byte;
    EXPECT_EQ(read(a, &byte, 1), 0);
    EXPECT_EQ(read(b, &byte, 1), 0);
    EXPECT_TRUE(wait_until([&] { return camcgi::talkback_uploads() == 0; }));
    EXPECT_GE(upload("audio/basic"), 0) << "a freed slot is taken again";
    audio_set_post_number(10);
}

}  // namespace
