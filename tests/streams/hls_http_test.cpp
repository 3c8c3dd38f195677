// HLS through camcgi-host --simulate: the simulated recorder's segments, the playlist, the head
// and bytes of a segment, two requests of one slot, the 30 s wait of a slot, and the unload.
#include "tests/support/host_process.h"
#include "tests/support/http_client.h"
#include "tests/support/shell_output.h"
#include "tests/support/wait.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

const char kAdmin[] = "Authorization: Basic YWRtaW46YWRtaW4=\r\n";

std::string segment(int n)
{
    std::ifstream f(CAMCGI_SOURCE_DIR "/sim/hls/segment" + std::to_string(n) + ".ts", std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

std::string segment_head(size_t size)
{
    return "HTTP/1.1 200 OK\r\nCache-Control: no-cache\r\nPragma: no-cache\r\nConnection: close\r\nContent-Length: " +
           std::to_string(size) + "\r\nAccess-Control-Allow-Origin: *\r\nContent-Type: video/MP2T\r\n\r\n";
}

bool announced(HostProcess &host, const char *path)
{
    return wait_until([&] { return host.output().find(std::string("g_S_DoTsFile 1 ") + path) != std::string::npos; });
}

TEST(HlsHttp, FfprobeOpensThePlaylistWithCredentialsAndFindsH264)
{
    HostProcess host({"--set", "ContinuousRecording.C2.Duration=1"});
    ASSERT_TRUE(host.started()) << host.error();
    std::string url = "http://127.0.0.1:" + std::to_string(host.port()) + "/live.m3u8";
    auto [status, out] = shell_output("timeout 30 ffprobe -v error -headers 'Authorization: Basic YWRtaW46YWRtaW4=\r\n' "
                                      "-show_entries stream=codec_name -of csv=p=0 '" + url + "'");
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("h264"), std::string::npos) << out;
    auto refused = http_exchange(host.port(), http_get("/live.m3u8"));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 401);
}

TEST(HlsHttp, ThePlaylistTheSegmentsAndTwoRequestsOfOneSlot)
{
    HostProcess host({"--set", "ContinuousRecording.C2.Duration=60"});
    ASSERT_TRUE(host.started()) << host.error();
    const std::string playlist =
        "HTTP/1.1 200 OK\r\nCache-Control: no-cache\r\nPragma: no-cache\r\nConnection: close\r\n"
        "Content-Type: text/plain\r\nContent-Length: 128\r\nAccess-Control-Allow-Origin: *\r\n\r\n"
        "#EXTM3U\n#EXT-X-TARGETDURATION:60\n#EXT-X-VERSION:3\n#EXT-X-MEDIA-SEQUENCE:1\n"
        "#EXTINF:60\n0_1.ts\n#EXTINF:60\n0_2.ts\n#EXTINF:60\n0_3.ts\n";
    for (int i = 0; i < 2; ++i) {
        HttpClient client(host.port());
        client.send(http_get("/live.m3u8", kAdmin));
        EXPECT_EQ(client.read_until_closed(5000).value_or(""), playlist) << "unchanged within the target duration";
    }
    ASSERT_TRUE(announced(host, "/hls/sim0.ts"));

    HttpClient first(host.port());
    first.send(http_get("/0_1.ts", kAdmin));
    std::string s0 = segment(0);
    EXPECT_EQ(first.read_until_closed(10000).value_or(""), segment_head(s0.size()) + s0);

    // Slot 2 follows slot 1's segment, the newest: it waits; a second request of slot 2 is closed.
    HttpClient waiting(host.port());
    waiting.send(http_get("/0_5.ts", kAdmin));
    ASSERT_TRUE(wait_until([&] { return host.output().find("g_F_n_AddTsClient 0 5\n") != std::string::npos; }));
    HttpClient second(host.port());
    second.send(http_get("/0_8.ts", kAdmin));
    EXPECT_EQ(second.read_until_closed(5000).value_or("open"), "");
    EXPECT_FALSE(waiting.wait_closed(300));
}

TEST(HlsHttp, ARequestWithNothingNewIsClosedAfter30SecondsAndItsSlotServesTheNext)
{
    // Waits pass at once here, the recorder's two seconds do not.
    HostProcess host({"--fast-waits", "--set", "ContinuousRecording.C2.Duration=2"});
    ASSERT_TRUE(host.started()) << host.error();
    HttpClient start(host.port());
    start.send(http_get("/live.m3u8", kAdmin));
    ASSERT_TRUE(start.read_until_closed(5000));
    ASSERT_TRUE(announced(host, "/hls/sim0.ts"));
    HttpClient first(host.port());
    first.send(http_get("/0_1.ts", kAdmin));
    ASSERT_TRUE(first.read_until_closed(10000));
    HttpClient waiting(host.port());
    waiting.send(http_get("/0_2.ts", kAdmin));
    EXPECT_EQ(waiting.read_until_closed(10000).value_or("open"), "") << "closed without a byte";
    ASSERT_TRUE(announced(host, "/hls/sim1.ts"));
    HttpClient next(host.port());
    next.send(http_get("/0_2.ts", kAdmin));
    std::string s1 = segment(1);
    EXPECT_EQ(next.read_until_closed(10000).value_or(""), segment_head(s1.size()) + s1);
}

TEST(HlsHttp, TheHostEndsCleanlyWithItsThreadsRunningAndASlotWaiting)
{
    HostProcess host({"--set", "ContinuousRecording.C2.Duration=60"});
    ASSERT_TRUE(host.started()) << host.error();
    HttpClient start(host.port());
    start.send(http_get("/live.m3u8", kAdmin));
    ASSERT_TRUE(start.read_until_closed(5000));
    ASSERT_TRUE(announced(host, "/hls/sim0.ts"));
    HttpClient first(host.port());
    first.send(http_get("/0_1.ts", kAdmin));
    ASSERT_TRUE(first.read_until_closed(10000));
    HttpClient waiting(host.port());
    waiting.send(http_get("/0_2.ts", kAdmin));
    ASSERT_TRUE(wait_until([&] { return host.output().find("g_F_n_AddTsClient 0 2\n") != std::string::npos; }));
    EXPECT_EQ(host.stop(10000), 0) << host.output();
}

}  // namespace
