// Talk-back through camcgi-host --simulate: uploads reach the simulated audio daemon's
// playback.pcm, the refusals, the slot limit, WAV playback and the stops.
#include "tests/support/host_process.h"
#include "tests/support/http_client.h"
#include "tests/support/wait.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const char kAdmin[] = "Authorization: Basic YWRtaW46YWRtaW4=\r\n";

std::string clip(const char *name)
{
    std::ifstream f(std::string(CAMCGI_SOURCE_DIR "/tests/streams/clips/") + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

std::vector<std::string> audio_camera(std::vector<std::string> more = {})
{
    std::vector<std::string> args = {"--set", "Properties.Audio.Audio=yes", "--set", "Audio.A0.OutputEnabled=yes",
                                     "--set", "Audio.DuplexMode=full",      "--set", "Audio.A0.MuteOnTunnel=on",
                                     "--set", "Audio.A0.Enabled=yes"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

std::string upload_head(const std::string &target, const char *type, size_t length, const char *auth = kAdmin)
{
    return "POST " + target + " HTTP/1.1\r\nHost: camera\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(length) + "\r\n" + auth + "\r\n";
}

std::string pcm(const HostProcess &host)
{
    return host.root().read("/.sim/playback.pcm").value_or("");
}

std::string commands(const HostProcess &host)
{
    return host.root().read("/.sim/commands.log").value_or("");
}

size_t count_of(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// An upload's body sent as a client talking would: 800 bytes every 100 ms.
void send_in_real_time(HttpClient &client, const std::string &body, size_t from = 0)
{
    for (size_t at = from; at < body.size(); at += 800) {
        ASSERT_TRUE(client.send(body.substr(at, 800)));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

TEST(TalkbackHttp, RealTimeG711UploadIsTakenAtOnceAndPlaysAsFfmpegDecodesIt)
{
    HostProcess host(audio_camera());
    ASSERT_TRUE(host.started()) << host.error();
    std::string ulaw = clip("tone.ulaw"), decoded = clip("tone.ulaw.pcm");
    ASSERT_EQ(ulaw.size(), 8000u);
    HttpClient client(host.port());
    ASSERT_TRUE(client.send(upload_head("/transmit.cgi", "audio/basic", ulaw.size()) + ulaw.substr(0, 3200)));
    // Four frames sent of ten: the first already plays.
    EXPECT_TRUE(wait_until([&] { return !pcm(host).empty(); }, std::chrono::seconds(3)));
    send_in_real_time(client, ulaw, 3200);
    // Two frames stay queued when the upload ends: a third would be needed to hand one out.
    EXPECT_TRUE(wait_until([&] { return pcm(host).size() >= decoded.size() - 2 * 1600; }));
    std::string played = pcm(host);
    EXPECT_EQ(played, decoded.substr(0, played.size()));
    EXPECT_TRUE(client.wait_closed(15000)) << "the upload is dropped after 10 s without data";
    EXPECT_TRUE(wait_until([&] { return commands(host).find("'mixer2' '-M' '0'") != std::string::npos; }));
    std::string log = commands(host);
    size_t mute = log.find("'mixer2' '-M' '1'"), kill = log.find("'killall' 'wavplay'"),
           unmute = log.find("'mixer2' '-M' '0'");
    ASSERT_NE(mute, std::string::npos) << log;
    ASSERT_NE(kill, std::string::npos) << log;
    ASSERT_NE(unmute, std::string::npos) << log;
    EXPECT_LT(mute, kill);
    EXPECT_LT(kill, unmute);
}

TEST(TalkbackHttp, AacAtEightKilohertzStereoPlaysTheToneAndSixteenKilohertzNothing)
{
    HostProcess host(audio_camera({"--set", "AudioSource.A0.AudioUploadEncoding=AAC", "--set",
                                   "AudioSource.A0.InputType=line"}));
    ASSERT_TRUE(host.started()) << host.error();
    std::string aac = clip("tone8k_stereo.aac");
    {
        HttpClient client(host.port());
        ASSERT_TRUE(client.send(upload_head("/toserver.cgi", "audio/aac", aac.size())));
        send_in_real_time(client, aac);
        EXPECT_TRUE(wait_until([&] { return pcm(host).size() >= 8000; }));
    }
    std::string played = pcm(host);
    const int16_t *s = reinterpret_cast<const int16_t *>(played.data());
    size_t n = played.size() / 2;
    ASSERT_GE(n, 4000u);
    int changes = 0;
    for (size_t i = 1; i < n; ++i)
        changes += (s[i - 1] < 0) != (s[i] < 0);
    EXPECT_NEAR(double(changes) / double(n) * 8000, 880, 60) << "a 440 Hz tone";
    EXPECT_NE(commands(host).find("'mixer2' '-L' '1'"), std::string::npos);

    std::string other = clip("tone16k.aac");
    // The first upload's last frames still reach the speaker at its playing speed: the speaker
    // has taken them all when its connection's end is recorded.
    ASSERT_TRUE(wait_until([&] {
        return host.root().read("/.sim/playback.log").value_or("").find("played ") != std::string::npos;
    }));
    size_t before = pcm(host).size();
    HttpClient client(host.port());
    ASSERT_TRUE(client.send(upload_head("/toserver.cgi", "audio/aac", other.size()) + other));
    EXPECT_TRUE(wait_until([&] {
        return host.root().read("/.sim/syslog.log").value_or("").find("AAC format is incorrect.") != std::string::npos;
    }));
    client.close();
    EXPECT_EQ(pcm(host).size(), before);
}

TEST(TalkbackHttp, RefusalsAnswerWithTheirCodesAndKeepNoSocket)
{
    {
        HostProcess host({"--set", "Properties.Audio.Audio=no"});
        ASSERT_TRUE(host.started()) << host.error();
        std::optional<HttpResponse> r = http_exchange(host.port(), upload_head("/transmit.cgi", "audio/basic", 0));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 204);
    }
    HostProcess host(audio_camera({"--set", "Audio.A0.OutputEnabled=no"}));
    ASSERT_TRUE(host.started()) << host.error();
    std::optional<HttpResponse> r = http_exchange(host.port(), upload_head("/transmit.cgi", "audio/basic", 0));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 500);
    // ctrlserveraudioout.cgi is for programs on the camera: a remote peer gets No Content.
    r = http_exchange(host.port(), upload_head("/ctrlserveraudioout.cgi?encode=g711", "audio/basic", 0));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 204);
    EXPECT_EQ(commands(host).find("mixer2"), std::string::npos) << "nothing muted";
}

TEST(TalkbackHttp, AWrongLoginGetsTheLone401AndAWrongTypeA500)
{
    HostProcess host(audio_camera({"--set", "Audio.ConnectedPostClients=2"}));
    ASSERT_TRUE(host.started()) << host.error();
    HttpClient refused(host.port());
    ASSERT_TRUE(refused.send(upload_head("/transmit.cgi", "audio/basic", 100, "Authorization: Basic YWRtaW46eA==\r\n")));
    std::optional<std::string> all = refused.read_until_closed(5000);
    ASSERT_TRUE(all);
    EXPECT_EQ(count_of(*all, "HTTP/1."), 1u) << *all;
    EXPECT_EQ(all->find(" 401 "), all->find(' ')) << *all;

    std::optional<HttpResponse> r = http_exchange(host.port(), upload_head("/transmit.cgi", "audio/aac", 0));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 500) << "the selected codec is G.711";

    // Two slots in use: a third upload is refused while two are held.
    HttpClient a(host.port()), b(host.port());
    ASSERT_TRUE(a.send(upload_head("/transmit.cgi", "audio/basic", 100000) + std::string(800, '\xff')));
    ASSERT_TRUE(b.send(upload_head("/transmit.cgi", "audio/basic", 100000) + std::string(800, '\xff')));
    ASSERT_TRUE(wait_until([&] { return count_of(host.output(), "audio upload\n") >= 2; })) << host.output();
    r = http_exchange(host.port(), upload_head("/transmit.cgi", "audio/basic", 0));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 500);
}

TEST(TalkbackHttp, PlaywavPlaysTheClipTheAskedTimesAndStopEndsPlaybackAndUploads)
{
    HostProcess host(audio_camera());
    ASSERT_TRUE(host.started()) << host.error();
    std::optional<HttpResponse> r = http_exchange(host.port(), http_get("/playwav.cgi?duration=3", kAdmin));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "OK\r\n");
    const std::string played = "'wavplay' '/etc/wav/w1.wav'";
    EXPECT_TRUE(wait_until([&] { return count_of(commands(host), played) == 3; })) << commands(host);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));  // a fourth would have started by now
    EXPECT_EQ(count_of(commands(host), played), 3u);

    r = http_exchange(host.port(), http_get("/playwav.cgi?duration=1&filepath=/etc/wav/../passwd", kAdmin));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);
    r = http_exchange(host.port(), http_get("/playwav.cgi?duration=1&filepath=/etc/wav/none.wav", kAdmin));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);
    r = http_exchange(host.port(), http_get("/playwav.cgi?duration=2"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 401);
    EXPECT_EQ(count_of(commands(host), "wavplay'"), 3u) << "nothing else played";

    HttpClient upload(host.port());
    ASSERT_TRUE(upload.send(upload_head("/transmit.cgi", "audio/basic", 100000) + std::string(800, '\xff')));
    ASSERT_TRUE(wait_until([&] { return host.output().find("1 audio upload") != std::string::npos; }));
    r = http_exchange(host.port(), http_get("/playwav.cgi?duration=stop", kAdmin));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_TRUE(upload.wait_closed(3000));
}

TEST(TalkbackHttp, ASettingsChangeThatStopsTheTalkbackEndsARunningUpload)
{
    HostProcess host(audio_camera());
    ASSERT_TRUE(host.started()) << host.error();
    HttpClient upload(host.port());
    ASSERT_TRUE(upload.send(upload_head("/transmit.cgi", "audio/basic", 100000) + std::string(800, '\xff')));
    ASSERT_TRUE(wait_until([&] { return host.output().find("1 audio upload") != std::string::npos; }));
    std::optional<HttpResponse> r =
        http_exchange(host.port(), http_get("/setparam.cgi?AudioSource.A0.AudioEncoding=aac", kAdmin));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_TRUE(upload.wait_closed(3000));
    // The host flushes its output within 100 ms.
    EXPECT_TRUE(wait_until([&] { return host.output().find("kick audio upload fd=") != std::string::npos; }));
}

}  // namespace
