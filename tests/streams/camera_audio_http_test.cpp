// Camera audio through camcgi-host --simulate: the simulated audio daemon's 1 kHz mu-law tone
// reaches receive.cgi and fromserver.cgi listeners in both reply forms; refusals.
#include "tests/support/host_process.h"
#include "tests/support/http_client.h"
#include "tests/support/shell_output.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace {

const char kAdmin[] = "Authorization: Basic YWRtaW46YWRtaW4=\r\n";
const char kRawHead[] = "HTTP/1.1 200 OK\r\nContent-Type: audio/raw\r\n\r\n";
const char kBoundary[] = "==QELTAUDIOBOUNDARY==";

std::vector<std::string> audio_on()
{
    return {"--set", "Properties.Audio.Audio=yes", "--set", "Audio.A0.Enabled=yes"};
}

// The first n bytes the server sends, or fewer when it stops for 5 s.
std::string first_bytes(HttpClient &client, size_t n)
{
    std::string got;
    char buf[4096];
    while (got.size() < n) {
        struct pollfd p = {client.fd(), POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0)
            break;
        ssize_t r = ::recv(client.fd(), buf, std::min(sizeof buf, n - got.size()), 0);
        if (r <= 0)
            break;
        got.append(buf, static_cast<size_t>(r));
    }
    return got;
}

// Whether bytes are the daemon's tone: mu-law of a 1 kHz sine, one cycle every eight bytes.
bool is_tone(const std::string &bytes)
{
    if (bytes.size() < 16)
        return false;
    for (size_t i = 8; i < bytes.size(); ++i)
        if (bytes[i] != bytes[i - 8])
            return false;
    return true;
}

TEST(CameraAudioHttp, FfmpegReadsTheSinglePartStreamAsMuLawAndHearsTheTone)
{
    HostProcess host(audio_on());
    ASSERT_TRUE(host.started()) << host.error();
    std::string url = "http://127.0.0.1:" + std::to_string(host.port()) + "/receive.cgi?httptype=singlepart";
    auto [status, pcm] = shell_output("ffmpeg -v error -headers 'Authorization: Basic YWRtaW46YWRtaW4=\r\n' -f mulaw -ar 8000 -ac 1 -t 1 -i '" + url + "' -f s16le - 2>/dev/null");
    ASSERT_EQ(status, 0);
    ASSERT_EQ(pcm.size(), 16000u) << "one second of 8 kHz samples";
    std::vector<int16_t> samples(pcm.size() / 2);
    std::memcpy(samples.data(), pcm.data(), pcm.size());
    double power = 0, in_phase = 0, quadrature = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        power += double(samples[i]) * samples[i];
        in_phase += samples[i] * std::sin(2 * M_PI * 1000 * double(i) / 8000);
        quadrature += samples[i] * std::cos(2 * M_PI * 1000 * double(i) / 8000);
    }
    double tone = 2 * (in_phase * in_phase + quadrature * quadrature) / double(samples.size());
    EXPECT_GT(tone / power, 0.95) << "the power lies in the 1 kHz tone";
    EXPECT_GT(std::sqrt(power / double(samples.size())), 4000);
}

TEST(CameraAudioHttp, TheFormsStartWithTheirExactHeads)
{
    HostProcess host(audio_on());
    ASSERT_TRUE(host.started()) << host.error();
    {
        HttpClient single(host.port());
        single.send(http_get("/receive.cgi?httptype=singlepart", kAdmin));
        std::string got = first_bytes(single, sizeof kRawHead - 1 + 800);
        ASSERT_EQ(got.substr(0, sizeof kRawHead - 1), kRawHead);
        EXPECT_TRUE(is_tone(got.substr(sizeof kRawHead - 1))) << "raw audio follows, once";
    }
    {
        HttpClient from(host.port());
        from.send(http_get("/fromserver.cgi?httptype=singlepart", kAdmin));
        std::string got = first_bytes(from, sizeof kRawHead - 1 + 160);
        ASSERT_EQ(got.substr(0, sizeof kRawHead - 1), kRawHead);
        EXPECT_TRUE(is_tone(got.substr(sizeof kRawHead - 1)));
    }
    HttpClient multi(host.port());
    multi.send(http_get("/receive.cgi", kAdmin));
    std::string part = std::string("--") + kBoundary + "\r\nContent-Type: audio/raw\r\n\r\n";
    std::string first = std::string("HTTP/1.1 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=") + kBoundary +
                        "\r\n\r\n" + part;
    std::string got = first_bytes(multi, 4000);
    ASSERT_EQ(got.substr(0, first.size()), first);
    size_t next = got.find(part, first.size());
    ASSERT_NE(next, std::string::npos) << "a part header before the next piece";
    EXPECT_TRUE(is_tone(got.substr(first.size(), next - first.size()))) << "no line break before the boundary";
}

TEST(CameraAudioHttp, DisabledAudioGivesTheBusyPageAndNoCredentials401)
{
    HostProcess host({"--set", "Properties.Audio.Audio=yes", "--set", "Audio.A0.Enabled=no"});
    ASSERT_TRUE(host.started()) << host.error();
    auto busy = http_exchange(host.port(), http_get("/receive.cgi?httptype=singlepart", kAdmin));
    ASSERT_TRUE(busy);
    EXPECT_EQ(busy->status, 200);
    EXPECT_NE(busy->header("Content-Type").value_or("").find("text/html"), std::string::npos);
    EXPECT_EQ(busy->body.find("audio"), std::string::npos);
    auto refused = http_exchange(host.port(), http_get("/receive.cgi?httptype=singlepart"));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 401);
}

}  // namespace
