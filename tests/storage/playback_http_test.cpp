// The playback CGIs through camcgi-host: byte ranges as players send them, the download head,
// overflow folders, refused ids and paths, and an ffmpeg-made recording read by ffprobe and curl.
#include "tests/storage/recording_host.h"
#include "tests/support/shell_output.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sys/wait.h>

namespace {

const std::string kClip = "/mnt/sd/20240101/20240101_120000.mp4";

std::string pattern(size_t from, size_t to)
{
    std::string data;
    for (size_t i = from; i < to; ++i)
        data += static_cast<char>('a' + i % 23);
    return data;
}


class Playback : public RecordingHost {
protected:
    Playback() : RecordingHost({"--set", "ContinuousRecording.C1.RecordPath=/mnt/sd/cont"}) {}
};

TEST_F(Playback, Mp4RangesAreSentAsTheirHeadsDescribe)
{
    put(kClip, 5000);
    struct Case {
        const char *range;  // the Range header's value, or empty
        int status;
        const char *length;
        const char *content_range;  // empty: no Content-Range line
        size_t from, to;            // the file bytes sent
    } cases[] = {
        {"", 200, "5000", "", 0, 5000},
        {"bytes=1000-", 206, "4000", "bytes 1000-4999/5000", 1000, 5000},
        {"bytes=1000-1999", 206, "1000", "bytes 1000-1999/5000", 1000, 2000},
        {"bytes=0-1", 206, "2", "bytes 0-1/5000", 0, 2},  // the players' probe
        {"bytes=0-0", 206, "5000", "bytes 0-4999/5000", 0, 5000},  // an end of 0 reads as none
        {"bytes=4000-9999", 206, "1000", "bytes 4000-4999/5000", 4000, 5000},
        {"bytes=4999-", 206, "1", "bytes 4999-4999/5000", 4999, 5000},
        {"bytes=-500", 200, "5000", "", 0, 5000},  // a suffix range the host does not take
    };
    for (const Case &c : cases) {
        std::string extra = *c.range ? std::string("Range: ") + c.range + "\r\n" : "";
        std::optional<HttpResponse> r = get("/playmp4.cgi?recordingid=20240101_120000.mp4", extra);
        ASSERT_TRUE(r) << c.range;
        EXPECT_EQ(r->status, c.status) << c.range;
        EXPECT_EQ(r->header("Content-Type").value_or(""), "video/mp4") << c.range;
        EXPECT_EQ(r->header("Content-Length").value_or(""), c.length) << c.range;
        EXPECT_EQ(r->header("Content-Range").value_or(""), c.content_range) << c.range;
        EXPECT_EQ(r->body, pattern(c.from, c.to)) << c.range;
    }
    std::optional<HttpResponse> r = get("/playmp4.cgi?recordingid=20240101_120000.mp4", "Range: bytes=5000-\r\n");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 416);
    EXPECT_EQ(r->header("Content-Range").value_or(""), "bytes */5000");
    EXPECT_EQ(r->body.find(pattern(0, 10)), std::string::npos);
    EXPECT_TRUE(exists(kClip));  // a recording is never deleted after sending
}

// The head says keep-alive with the body's length: a player probes and then reads its ranges on
// the one connection, and a large range by the kernel's sends is kept too.
TEST_F(Playback, AKeptAliveReplyLeavesTheConnectionForTheNextRequest)
{
    put(kClip, 300000);
    HttpClient client(host.port(), 20000);
    ASSERT_TRUE(client.connected());
    const std::string target = "/playmp4.cgi?recordingid=20240101_120000.mp4";
    struct Step {
        const char *range;
        int status;
        size_t from, to;
    } steps[] = {
        {"bytes=0-1", 206, 0, 2},
        {"bytes=1000-", 206, 1000, 300000},
        {"", 200, 0, 300000},
        {"bytes=299990-", 206, 299990, 300000},
    };
    for (const Step &s : steps) {
        std::string extra = std::string(kAdminAuth) + (*s.range ? std::string("Range: ") + s.range + "\r\n" : "");
        ASSERT_TRUE(client.send(http_get(target, extra))) << s.range;
        std::optional<HttpResponse> r = client.read_response();
        ASSERT_TRUE(r) << s.range;
        EXPECT_EQ(r->status, s.status) << s.range;
        EXPECT_EQ(r->header("Connection").value_or(""), "keep-alive") << s.range;
        EXPECT_EQ(r->body, pattern(s.from, s.to)) << s.range;
    }
    // A download's head says close, and the connection closes.
    ASSERT_TRUE(client.send(http_get("/play.cgi?recordingid=20240101_120000.mp4", kAdminAuth)));
    std::optional<HttpResponse> r = client.read_response();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->header("Connection").value_or(""), "close");
    EXPECT_TRUE(client.wait_closed(20000));
}

TEST_F(Playback, DownloadsCarryTheirNameAndAlwaysTheWholeFile)
{
    put(kClip, 3000);
    put("/mnt/sd/cont/20240101/20240101_130000.ts", 2000);
    put("/mnt/smb/20240101/20240101_140000.mp4", 10);
    struct Case {
        const char *target;
        const char *name;
        size_t size;
    } cases[] = {
        {"/play.cgi?recordingid=20240101_120000.mp4", "20240101_120000.mp4", 3000},
        {"/playcontinuous.cgi?recordingid=20240101_130000.ts", "20240101_130000.ts", 2000},
        {"/playcontinuous.cgi?path=/mnt/smb&recordingid=20240101_140000.mp4", "20240101_140000.mp4", 10},
    };
    for (const Case &c : cases) {
        std::optional<HttpResponse> r = get(c.target, "Range: bytes=100-199\r\n");
        ASSERT_TRUE(r) << c.target;
        EXPECT_EQ(r->status, 200) << c.target;
        EXPECT_EQ(r->header("Content-Type").value_or(""), "application/octet-stream") << c.target;
        EXPECT_EQ(r->header("Content-Disposition").value_or(""), std::string("attachment; filename=") + c.name) << c.target;
        EXPECT_EQ(r->body, pattern(0, c.size)) << c.target;
    }
    // play.cgi looks under the card alone, whatever the path says.
    std::optional<HttpResponse> r = get("/play.cgi?path=/mnt/smb&recordingid=20240101_140000.mp4");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);
}

TEST_F(Playback, OverflowFoldersAreSearchedUpToTheFirstMissingOne)
{
    folder("/mnt/sd/20240101");
    folder("/mnt/sd/20240101_1");
    folder("/mnt/sd/20240101_2");
    put("/mnt/sd/20240101_3/20240101_120000_3.mp4", 700);
    // The fourteenth overflow folder is the last one searched, though a fifteenth may exist.
    put("/mnt/sd/cont/20240101_14/20240101_130000.mp4", 10);
    put("/mnt/sd/cont/20240101_15/20240101_140000.mp4", 10);
    for (int k = 1; k < 14; ++k)
        folder("/mnt/sd/cont/20240101_" + std::to_string(k));
    EXPECT_EQ(body("/playmp4.cgi?recordingid=20240101_120000_3.mp4"), pattern(0, 700));
    EXPECT_EQ(body("/playcontinuousmp4.cgi?recordingid=20240101_130000.mp4"), pattern(0, 10));
    for (const char *target : {"/playcontinuousmp4.cgi?recordingid=20240101_140000.mp4",
                               "/playcontinuous.cgi?recordingid=20240101_140000.mp4"}) {
        std::optional<HttpResponse> r = get(target);
        ASSERT_TRUE(r) << target;
        EXPECT_EQ(r->status, 404) << target;
    }
    EXPECT_NE(text("/.sim/syslog.log").find("Playcontinuousmp4.cgi ==> Can not find /mnt/sd/cont/20240101/20240101_140000.mp4"),
              std::string::npos);

    std::filesystem::remove_all(native("/mnt/sd/20240101_2"));
    std::optional<HttpResponse> r = get("/playmp4.cgi?recordingid=20240101_120000_3.mp4");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);
    std::string log = text("/.sim/syslog.log");
    EXPECT_NE(log.find("Playmp4.cgi ==> Can not find /mnt/sd/20240101/20240101_120000_3.mp4"), std::string::npos) << log;
}

TEST_F(Playback, IdsThatAreNotWholeRecordingNamesAndPathsOutsideTheMountDirectoriesFindNothing)
{
    put(kClip, 100);
    put("/etc/20240101/20240101_120000.mp4", 5);
    put("/mnt/sd/20240101/20240101_120000.jpg", 5);
    const char *refused[] = {
        "/playmp4.cgi",
        "/playmp4.cgi?recordingid=",
        "/playmp4.cgi?recordingid=../20240101/20240101_120000.mp4",
        "/playmp4.cgi?recordingid=%2020240101_120000.mp4",
        "/playmp4.cgi?recordingid=20240101_120000.mp4x",
        "/playmp4.cgi?recordingid=20240101_120000.MP4",
        "/playmp4.cgi?recordingid=20240101_120000.jpg",      // not an event recording's extension here
        "/playcontinuousmp4.cgi?recordingid=20240101_120000.jpeg",
        "/playmp4.cgi?recordingid=20240101_120000_.mp4",
        "/play.cgi?recordingid=20240101_120000.mp4%0D%0AX:%20y",
        "/playmp4.cgi?recordingid=20240101_130000.mp4",     // not on the card
        "/playcontinuousmp4.cgi?recordingid=20240101_120000.mp4",  // not under the record path
    };
    for (const char *target : refused) {
        std::optional<HttpResponse> r = get(target, "Range: bytes=0-1\r\n");
        ASSERT_TRUE(r) << target;
        EXPECT_EQ(r->status, 404) << target;
        EXPECT_EQ(r->header("Content-Range"), std::nullopt) << target;
    }
    // A path outside the mount directories falls back to the card: its file, not the other one.
    for (const char *path : {"/etc", "/mnt/sd/../../etc", "/mnt/sdx", "mnt/sd"})
        EXPECT_EQ(body(std::string("/playmp4.cgi?path=") + path + "&recordingid=20240101_120000.mp4"), pattern(0, 100))
            << path;
}

TEST_F(Playback, FfprobeReadsAnFfmpegRecordingThroughPlaymp4AndCurlFetchesItsRanges)
{
    folder("/mnt/sd/20240101");
    std::string file = native("/mnt/sd/20240101/20240101_150000.mp4");
    // An MP4 as ffmpeg writes it by default: the index (moov) at the end, so a player must seek.
    auto [made, made_out] = shell_output("ffmpeg -v error -y -f lavfi -i testsrc=duration=3:size=160x120:rate=10 "
                                         "-pix_fmt yuv420p '" + file + "' 2>&1");
    ASSERT_EQ(made, 0) << made_out;
    size_t size = std::filesystem::file_size(file);
    std::string url = "http://127.0.0.1:" + std::to_string(host.port()) + "/playmp4.cgi?recordingid=20240101_150000.mp4";
    auto [probed, probe] = shell_output("ffprobe -v error -headers 'Authorization: Basic YWRtaW46YWRtaW4=\r\n' "
                                        "-show_entries format=duration,size -of default=nw=1 '" + url + "' 2>&1");
    ASSERT_EQ(probed, 0) << probe;
    EXPECT_NE(probe.find("duration=3.0"), std::string::npos) << probe;
    EXPECT_NE(probe.find("size=" + std::to_string(size) + "\n"), std::string::npos) << probe;

    std::string whole = text("/mnt/sd/20240101/20240101_150000.mp4");
    auto [fetched, part] = shell_output("curl -s -f -u admin:admin -r 1000-1999 '" + url + "'");
    ASSERT_EQ(fetched, 0);
    EXPECT_EQ(part, whole.substr(1000, 1000));
    auto [all_fetched, all] = shell_output("curl -s -f -u admin:admin '" + url + "'");
    ASSERT_EQ(all_fetched, 0);
    EXPECT_EQ(all, whole);
}

}  // namespace
