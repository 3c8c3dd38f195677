// Still JPEG and MJPEG through camcgi-host --simulate: the simulated encoder feeds the frame
// source, the library's producers fan frames out, the host's loop drains the rings.
#include "tests/support/host_process.h"
#include "tests/support/http_client.h"
#include "tests/support/stream_reader.h"
#include "tests/support/text_lines.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

const char kBoundary[] = "==BRASKSTILLIMAGEBOUNDARY==";
const char kHeadStart[] = "HTTP/1.1 200 OK\r\nServer: httpd\r\nCache-Control: no-store\r\nPragma: no-cache\r\n"
                          "Connection: close\r\n";

std::vector<std::string> with_settings(std::vector<std::string> settings)
{
    std::vector<std::string> args;
    for (std::string &s : settings) {
        args.push_back("--set");
        args.push_back(std::move(s));
    }
    return args;
}

// Polls the simulated camera's record of platform calls, with a bound.
bool recorded(HostProcess &host, const std::string &text, int timeout_ms = 5000)
{
    return wait_until([&] { return file_text(host.root().path("/.sim/messages.log")).find(text) != std::string::npos; },
                      std::chrono::milliseconds(timeout_ms));
}

size_t count_of(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class ThreadsStillImageHttp : public testing::Test {
protected:
    void TearDown() override
    {
        // A sanitizer report in the host ends it with a failing status.
        if (host_ && host_->started()) {
            EXPECT_EQ(host_->stop(), 0) << host_->output();
        }
    }
    HostProcess &start(std::vector<std::string> settings = {})
    {
        host_ = std::make_unique<HostProcess>(with_settings(std::move(settings)));
        EXPECT_TRUE(host_->started()) << host_->error();
        return *host_;
    }
    std::unique_ptr<HostProcess> host_;
};

TEST_F(ThreadsStillImageHttp, ImageJpgIsOneJpegOfTheProfileSizeAfterTheSingleHead)
{
    HostProcess &host = start();
    ASSERT_TRUE(host.started());
    StreamReader client(host.port());
    ASSERT_TRUE(client.get("/image.jpg"));
    auto head_end = client.read_until("\r\n\r\n");
    ASSERT_TRUE(head_end);
    std::string head = client.data().substr(0, *head_end);
    ASSERT_EQ(head.rfind(std::string(kHeadStart) + "Content-Type: image/jpeg\r\nContent-Length: ", 0), 0u) << head;
    size_t length = std::stoul(head.substr(head.rfind(": ") + 2));
    ASSERT_TRUE(client.wait_closed(5000));  // the connection ends once the picture is sent
    std::string jpeg = client.data().substr(*head_end);
    ASSERT_EQ(jpeg.size(), length);
    EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(jpeg.substr(jpeg.size() - 2), "\xFF\xD9");
    EXPECT_EQ(jpeg_dimensions(jpeg), std::make_pair(640, 480));  // profile 3, the MJPEG one
    EXPECT_GE(sim_frame_number(jpeg), 1);
}

TEST_F(ThreadsStillImageHttp, VideoMjpgSendsTheMultipartHeadThenNewPartsInOrder)
{
    HostProcess &host = start({"Image.I0.Stream3.FPS=30"});
    ASSERT_TRUE(host.started());
    StreamReader client(host.port());
    ASSERT_TRUE(client.get("/video.mjpg"));
    auto head_end = client.read_until("\r\n\r\n");
    ASSERT_TRUE(head_end);
    EXPECT_EQ(client.data().substr(0, *head_end),
              std::string(kHeadStart) + "Content-Type: multipart/x-mixed-replace;boundary=" + kBoundary + "\r\n\r\n");
    client.drop_front(*head_end);
    ASSERT_EQ(client.data().rfind(std::string("--") + kBoundary + "\r\n", 0), 0u) << "the first part follows at once";
    long long last = -1;
    for (int i = 0; i < 10; ++i) {
        auto part = client.next_part(kBoundary);
        ASSERT_TRUE(part) << "part " << i;
        EXPECT_EQ(part->head.rfind("Content-Type: image/jpeg\r\nContent-Length: ", 0), 0u) << part->head;
        EXPECT_EQ(jpeg_dimensions(part->jpeg), std::make_pair(640, 480));
        long long n = sim_frame_number(part->jpeg);
        EXPECT_GT(n, last) << "every part is a newer frame";
        last = n;
        if (i > 0) {
            // Later parts start with CR LF before the boundary line.
            ASSERT_TRUE(client.read_at_least(2));
            EXPECT_EQ(client.data().substr(0, 2), "\r\n");
        }
    }
}

TEST_F(ThreadsStillImageHttp, FfmpegDecodesAHundredNewFrames)
{
    HostProcess &host = start({"Image.I0.Stream3.FPS=30"});
    ASSERT_TRUE(host.started());
    std::string cmd = "ffmpeg -hide_banner -loglevel error -rw_timeout 10000000 -i http://admin:admin@127.0.0.1:" +
                      std::to_string(host.port()) + "/video.mjpg -frames:v 100 -f framemd5 - 2>&1";
    FILE *p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    EXPECT_EQ(pclose(p), 0) << out;
    std::set<std::string> hashes;
    size_t frames = 0;
    for (size_t at = 0; at < out.size();) {
        size_t nl = out.find('\n', at);
        std::string line = out.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        at = nl == std::string::npos ? out.size() : nl + 1;
        if (line.empty() || line[0] == '#')
            continue;
        ++frames;
        EXPECT_NE(line.find(" 460800, "), std::string::npos) << "640x480 YUV 4:2:0: " << line;
        hashes.insert(line.substr(line.rfind(' ') + 1));
    }
    EXPECT_EQ(frames, 100u) << out;
    EXPECT_EQ(hashes.size(), frames) << "each decoded frame differs from the others";
}

TEST_F(ThreadsStillImageHttp, TwoClientsShareOneProducerAndOneLeavingMidFrameLeavesTheOtherServed)
{
    HostProcess &host = start({"Image.I0.Stream3.FPS=30"});
    ASSERT_TRUE(host.started());
    StreamReader a(host.port()), b(host.port());
    ASSERT_TRUE(a.get("/video.mjpg"));
    ASSERT_TRUE(a.next_part(kBoundary));
    ASSERT_TRUE(b.get("/video.mjpg"));
    ASSERT_TRUE(b.next_part(kBoundary));
    // a leaves in the middle of a picture.
    auto head = a.read_until("Content-Length: ");
    ASSERT_TRUE(head);
    ASSERT_TRUE(a.read_at_least(*head + 1000));
    a.close();
    long long last = -1;
    for (int i = 0; i < 15; ++i) {
        auto part = b.next_part(kBoundary);
        ASSERT_TRUE(part) << "part " << i;
        long long n = sim_frame_number(part->jpeg);
        EXPECT_GT(n, last);
        last = n;
    }
    // The host flushes its output within 100 ms.
    ASSERT_TRUE(wait_until([&] { return count_of(host.output(), "pthread_create jpeg_loop_thread (jpeg)") > 0; }));
    std::string out = host.output();
    EXPECT_EQ(count_of(out, "pthread_create jpeg_loop_thread (jpeg)"), 1u) << out;
    EXPECT_TRUE(recorded(host, "write_connection_log Disconnect 127.0.0.1 HTTP (STILL IMAGE)"))
        << "the leaving client is logged";
}

TEST_F(ThreadsStillImageHttp, RefusalsGetTheBusyPage)
{
    struct Case {
        const char *why;
        std::vector<std::string> settings;
        int listed_first;  // clients listed before the refused one
    };
    const Case cases[] = {
        {"viewer limit reached", {"Image.MaxViewers=1"}, 1},
        {"no MJPEG profile", {"Image.I0.Appearance3.Format=h264", "Image.I0.Appearance4.Format=h264"}, 0},
        {"the MJPEG profile disabled", {"Image.I0.Appearance3.Enabled=no"}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        HostProcess &host = start(c.settings);
        ASSERT_TRUE(host.started());
        std::vector<std::unique_ptr<StreamReader>> listed;
        for (int i = 0; i < c.listed_first; ++i) {
            listed.push_back(std::make_unique<StreamReader>(host.port()));
            ASSERT_TRUE(listed.back()->get("/video.mjpg"));
            ASSERT_TRUE(listed.back()->next_part(kBoundary));
        }
        for (const char *target : {"/image.jpg", "/video.mjpg"}) {
            std::optional<HttpResponse> r = http_exchange(
                host.port(), http_get(target, "Authorization: Basic YWRtaW46YWRtaW4=\r\n"));
            ASSERT_TRUE(r) << target;
            EXPECT_EQ(r->status_line, "HTTP/1.0 200 OK") << target;
            EXPECT_EQ(r->header("Content-Type"), "text/html") << target;
            EXPECT_NE(r->body.find("Can not service right now, please try later."), std::string::npos) << r->body;
        }
        EXPECT_EQ(host.stop(), 0) << host.output();
        host_.reset();
    }
}

}  // namespace
