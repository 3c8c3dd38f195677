// The two upload CGIs through the development host: multipart bodies over loopback, the files
// they leave under the host's root and the settings they store.
#include "tests/support/firmware_packages.h"
#include "tests/support/host_process.h"
#include "tests/support/http_client.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const char kAdmin[] = "Authorization: Basic YWRtaW46YWRtaW4=\r\n";  // admin:admin, the default account
const std::string kOk = "result=OK\r\n\n\r\n";
const std::string kSizeError = "result=File Size Error!\r\n\n\r\n";
const size_t kHostGathers = 16384;  // body bytes the development host waits for before dispatch

class UploadHost : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(host.started()) << host.error(); }

    std::optional<HttpResponse> upload(const std::string &target, const std::string &content,
                                       const std::string &file_name = "clip.wav")
    {
        return http_exchange(host.port(), http_post(target, multipart_type(), multipart_body(content, file_name), kAdmin), 20000);
    }
    std::optional<std::string> file(const std::string &system_path)
    {
        std::ifstream in(host.root().path(system_path), std::ios::binary);
        if (!in)
            return std::nullopt;
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void put(const std::string &system_path, const std::string &content)
    {
        std::ofstream(host.root().path(system_path), std::ios::binary) << content;
    }
    // The stored settings once they hold line (the store writes changes out shortly after).
    bool stored(const std::string &line)
    {
        return wait_until([&] {
            return ("\n" + file("/mnt/mtd/settings.conf").value_or("")).find("\n" + line + "\n") != std::string::npos;
        });
    }

    HostProcess host{{"--product", "MD8563"}};
};

TEST_F(UploadHost, UploadedFileIsStoredByteForByteWhateverItsName)
{
    const std::string content = binary_bytes(300000);
    auto r = upload("/uploadfile.cgi", content, "../../etc/passwd");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, kOk);
    EXPECT_EQ(file("/tmp/file.tgz"), content);
    EXPECT_FALSE(file("/etc/passwd"));
}

TEST_F(UploadHost, FileSizeLimitsOfUploadfile)
{
    auto at_limit = upload("/uploadfile.cgi", binary_bytes(10485760, 2));
    ASSERT_TRUE(at_limit);
    EXPECT_EQ(at_limit->body, kOk);
    EXPECT_EQ(file("/tmp/file.tgz")->size(), 10485760u);

    auto over = upload("/uploadfile.cgi", binary_bytes(10485761, 3));
    ASSERT_TRUE(over);
    EXPECT_EQ(over->status, 200);
    EXPECT_EQ(over->body, kSizeError);
    EXPECT_EQ(file("/tmp/file.tgz")->size(), 10485760u);  // the earlier file stays
}

TEST_F(UploadHost, AnOversizeOrEmptyBodyIsRefusedBeforeAnyOfItIsRead)
{
    // Only the head and the part the host gathers are sent: an answer proves that the rest of
    // the body was never waited for.
    for (const char *length : {"10551297", "2000000000", "0"}) {
        SCOPED_TRACE(length);
        std::string head = std::string("POST /uploadfile.cgi HTTP/1.1\r\nHost: x\r\n") + kAdmin +
                           "Content-Type: " + multipart_type() + "\r\nContent-Length: " + length + "\r\n\r\n";
        if (std::string(length) != "0")
            head += multipart_body(binary_bytes(20000)).substr(0, kHostGathers);
        auto r = http_exchange(host.port(), head, 5000);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->body, kSizeError);
    }
    EXPECT_FALSE(file("/tmp/file.tgz"));
}

TEST_F(UploadHost, MalformedBodiesGet500AndStoreNothing)
{
    for (const std::string &body : std::vector<std::string>{"no line end at all", "--b\r\nX: y\r\n\r\ndata without its end",
                                    "--" + std::string(300, 'b') + "\r\n\r\nx\r\n--"}) {
        SCOPED_TRACE(body.substr(0, 20));
        auto r = http_exchange(host.port(), http_post("/uploadfile.cgi", multipart_type(), body, kAdmin));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 500);
    }
    EXPECT_FALSE(file("/tmp/file.tgz"));
}

TEST_F(UploadHost, UploadedClipReplacesEveryOtherClipAndDeleteRestoresTheDefault)
{
    put("/mnt/mtd/old.wav", "old");
    put("/mnt/mtd/keep.txt", "keep");
    const std::string clip = binary_bytes(512000, 4);
    auto r = upload("/uploadaudio.cgi", clip);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, kOk);
    EXPECT_EQ(file("/mnt/mtd/audio.wav"), clip);
    EXPECT_FALSE(file("/mnt/mtd/old.wav"));
    EXPECT_EQ(file("/mnt/mtd/keep.txt"), "keep");
    EXPECT_TRUE(stored("Audio.UploadFileExist=yes"));

    auto over = upload("/uploadaudio.cgi", binary_bytes(512001, 5));
    ASSERT_TRUE(over);
    EXPECT_EQ(over->body, kSizeError);
    EXPECT_EQ(file("/mnt/mtd/audio.wav"), clip);

    // The delete request carries no body and none is waited for.
    auto del = http_exchange(host.port(), http_get("/uploadaudio.cgi?action=delete", kAdmin));
    ASSERT_TRUE(del);
    EXPECT_EQ(del->body, kOk);
    EXPECT_FALSE(file("/mnt/mtd/audio.wav"));
    EXPECT_EQ(file("/mnt/mtd/keep.txt"), "keep");
    EXPECT_TRUE(stored("Audio.UploadFileExist=no"));
    EXPECT_TRUE(stored("Audio.AlarmOutFile=/etc/wav/w1.wav"));
}

TEST_F(UploadHost, TheSizeRefusalLogsTheBodyLimitOfTheCamera)
{
    // The clip's own cap refuses the body; the log still names the camera's upload limit.
    std::string head = std::string("POST /uploadaudio.cgi HTTP/1.1\r\nHost: x\r\n") + kAdmin + "Content-Type: " +
                       multipart_type() + "\r\nContent-Length: 700000\r\n\r\n" +
                       multipart_body(binary_bytes(20000)).substr(0, kHostGathers);
    auto r = http_exchange(host.port(), head, 5000);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, kSizeError);
    EXPECT_TRUE(wait_until([&] {
        return file("/.sim/syslog.log").value_or("").find("Firmware size exceed 16M, len=700000\n") != std::string::npos;
    })) << file("/.sim/syslog.log").value_or("");
}

TEST(UploadAudioFolder, DeleteIsAnsweredWhateverTheClipFolderAndAnUploadNeedsOne)
{
    HostProcess host{{"--product", "MD8563", "--set", "Properties.Hardware.MTDPath=mnt/mtd", "--set",
                      "Audio.AlarmOutFile=/mnt/mtd/audio.wav"}};
    ASSERT_TRUE(host.started()) << host.error();
    auto del = http_exchange(host.port(), http_get("/uploadaudio.cgi?action=delete", kAdmin));
    ASSERT_TRUE(del);
    EXPECT_EQ(del->status, 200);
    EXPECT_EQ(del->body, kOk);
    EXPECT_TRUE(wait_until([&] {
        std::ifstream in(host.root().path("/mnt/mtd/settings.conf"));
        std::stringstream s;
        s << in.rdbuf();
        return ("\n" + s.str()).find("\nAudio.AlarmOutFile=/etc/wav/w1.wav\n") != std::string::npos;
    }));

    auto up = http_exchange(host.port(), http_post("/uploadaudio.cgi", multipart_type(), multipart_body("RIFF"), kAdmin));
    ASSERT_TRUE(up);
    EXPECT_EQ(up->status, 500);
}

TEST(UploadHostTimeout, ABodyThatStopsComingIsRefusedWhenTheReceiveTimeEnds)
{
    HostProcess host{{"--product", "MD8563", "--set", "Properties.Firmware.UpgradeTimeout=1"}};
    ASSERT_TRUE(host.started()) << host.error();
    // More than the host gathers, so that the library itself waits for the end of the body.
    std::string body = multipart_body(binary_bytes(3 * kHostGathers));
    std::string request = http_post("/uploadfile.cgi", multipart_type(), body, kAdmin);
    HttpClient client(host.port(), 10000);
    ASSERT_TRUE(client.send(request.substr(0, request.size() - 20)));  // the rest never comes
    auto r = client.read_response();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 500);
}

}  // namespace
