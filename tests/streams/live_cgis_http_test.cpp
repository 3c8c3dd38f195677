// The live image CGIs through camcgi-host --simulate on the two ways platforms take pictures:
// 6.T (snapshots through the streaming daemon's pipe) and 7.I (encoder snapshots and snapshot
// streams), both on MD8563: profiles 1920x1080, 1280x720 and the MJPEG one 640x480. Pictures
// are checked by ffprobe and streams decoded by ffmpeg.
#include "tests/support/host_process.h"
#include "tests/support/http_client.h"
#include "tests/support/stream_reader.h"
#include "tests/support/text_lines.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char k7I[] = "Properties.Firmware.SoftwareVersion=7.I.1.9.3";
const char kAdmin[] = "Authorization: Basic YWRtaW46YWRtaW4=\r\n";
const char kBusyText[] = "Can not service right now, please try later.";
const char kSnapshotHead[] = "HTTP/1.1 200 OK\r\nServer: httpd\r\nCache-Control: no-store\r\nPragma: no-cache\r\n"
                             "Connection: close\r\nContent-Type: image/jpeg\r\nContent-Length: ";

std::string run(const std::string &command)
{
    std::string out;
    if (FILE *p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

// "WxH" as ffprobe decodes the picture; empty when it cannot.
std::string probed_size(const std::string &picture, const std::string &dir)
{
    std::string file = dir + "/probe.jpg";
    std::ofstream(file, std::ios::binary) << picture;
    std::string out = run("ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=s=x:p=0 '" +
                          file + "' 2>/dev/null");
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// Frames ffmpeg decodes from a stream URL, each as its md5 line; the size of the first.
struct Decoded {
    int frames = 0;
    int distinct = 0;
    std::string size;
};

Decoded decode_stream(uint16_t port, const std::string &target, int frames)
{
    std::string url = "http://admin:admin@127.0.0.1:" + std::to_string(port) + target;
    std::string out = run("ffmpeg -hide_banner -loglevel error -rw_timeout 15000000 -f mjpeg -i '" + url +
                          "' -frames:v " + std::to_string(frames) + " -f framemd5 - 2>&1");
    Decoded d;
    std::istringstream lines(out);
    std::vector<std::string> sums;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("#dimensions 0:", 0) == 0) {
            d.size = line.substr(line.find(':') + 1);
            d.size.erase(0, d.size.find_first_not_of(' '));
            std::replace(d.size.begin(), d.size.end(), ',', 'x');
        }
        if (line.empty() || line[0] == '#')
            continue;
        ++d.frames;
        std::string sum = line.substr(line.rfind(',') + 1);
        if (std::find(sums.begin(), sums.end(), sum) == sums.end())
            sums.push_back(sum);
    }
    d.distinct = static_cast<int>(sums.size());
    return d;
}

class ThreadsLiveCgisHttp : public testing::Test {
protected:
    void TearDown() override
    {
        // A sanitizer report in the host ends it with a failing status.
        if (host_ && host_->started()) {
            EXPECT_EQ(host_->stop(), 0) << host_->output();
        }
    }
    // On MD8563; platform "7.I" when seven is set.
    HostProcess &start(bool seven, std::vector<std::string> settings = {})
    {
        std::vector<std::string> args = {"--product", "MD8563"};
        if (seven)
            settings.push_back(k7I);
        for (std::string &s : settings) {
            args.push_back("--set");
            args.push_back(std::move(s));
        }
        host_ = std::make_unique<HostProcess>(args);
        EXPECT_TRUE(host_->started()) << host_->error();
        return *host_;
    }
    std::optional<HttpResponse> get(const std::string &target)
    {
        return http_exchange(host_->port(), http_get(target, kAdmin), 20000);
    }
    std::string log(const char *name) { return file_text(host_->root().path(std::string("/.sim/") + name)); }
    bool logged(const char *name, const std::string &line)
    {
        return wait_until([&] { return ("\n" + log(name)).find("\n" + line + "\n") != std::string::npos; });
    }
    std::string body_of(const std::string &target)
    {
        auto r = get(target);
        return r ? r->body : std::string("(no reply)");
    }
    // Writes lines to /tmp/message as the camera's other programs do.
    bool post(const std::string &lines)
    {
        return wait_until([&] {
            int fd = ::open(host_->root().path("/tmp/message").c_str(), O_WRONLY | O_NONBLOCK);
            bool ok = fd >= 0 && ::write(fd, lines.data(), lines.size()) == static_cast<ssize_t>(lines.size());
            if (fd >= 0)
                ::close(fd);
            return ok;
        });
    }
    std::unique_ptr<HostProcess> host_;
};

TEST_F(ThreadsLiveCgisHttp, SnapshotThreadPlatformAnswersOneSnapshotOfTheAskedOrHighestProfile)
{
    HostProcess &host = start(false);
    ASSERT_TRUE(host.started());
    struct Case {
        const char *target;
        const char *pipe_line;
        const char *size;
    } cases[] = {
        {"/image.cgi", "/tmp/stream snapshot::2", "640x480"},            // the highest profile
        {"/image.cgi?profile=1", "/tmp/stream snapshot::0", "1920x1080"},
        {"/image.cgi?profile=+1", "/tmp/stream snapshot::2", "640x480"},  // not a plain number
        {"/image.cgi?profile=9", "/tmp/stream snapshot::2", "640x480"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        std::string before = log("messages.log");
        HttpClient client(host.port(), 10000);
        ASSERT_TRUE(client.send(http_get(c.target, kAdmin)));
        auto r = client.read_response();
        ASSERT_TRUE(r);
        ASSERT_EQ(r->head.rfind(kSnapshotHead, 0), 0u) << r->head;
        EXPECT_EQ(r->header("Content-Length"), std::to_string(r->body.size()));
        EXPECT_EQ(probed_size(r->body, host.root().dir()), c.size);
        EXPECT_TRUE(client.wait_closed(5000));
        std::string after = log("messages.log").substr(before.size());
        EXPECT_NE(after.find(std::string(c.pipe_line) + "\n"), std::string::npos) << after;
    }
    struct stat st;
    EXPECT_NE(stat(host.root().path("/tmp/venc_info/snapshot/2.jpg").c_str(), &st), 0) << "moved away, not left";
}

TEST_F(ThreadsLiveCgisHttp, WithoutAReaderOnThePipeTheSnapshotSenderStillWaitsForAPicture)
{
    // No daemon reads /tmp/stream; the 4 s wait passes at once on the camera's clock.
    std::vector<std::string> args = {"--product", "MD8563", "--no-simulated-pipes", "--fast-waits"};
    host_ = std::make_unique<HostProcess>(args, [](const TempRoot &root) {
        std::string mk = "mkdir -p '" + root.path("/tmp/venc_info/snapshot") + "'";
        ASSERT_EQ(system(mk.c_str()), 0);
    });
    HostProcess &host = *host_;
    ASSERT_TRUE(host.started()) << host.error();
    const std::string picture = std::string("\xFF\xD8", 2) + std::string(3000, 'p') + "\xFF\xD9";
    struct Case {
        const char *what;
        bool picture_there;
    } cases[] = {{"a picture comes within the wait", true}, {"none comes", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.picture_there)
            std::ofstream(host.root().path("/tmp/venc_info/snapshot/0.jpg"), std::ios::binary) << picture;
        HttpClient client(host.port(), 10000);
        ASSERT_TRUE(client.send(http_get("/image.cgi?profile=1", kAdmin)));
        auto r = client.read_response();
        if (c.picture_there) {
            ASSERT_TRUE(r);
            EXPECT_EQ(r->head.rfind(kSnapshotHead, 0), 0u) << r->head;
            EXPECT_TRUE(r->body == picture);
        } else {
            EXPECT_FALSE(r) << "closed without a byte";
            EXPECT_TRUE(wait_until([&] {
                return host.output().find("No Snapshot - vm_sFile = /tmp/venc_info/snapshot/0.jpg\n") != std::string::npos;
            }));
        }
    }
}

TEST_F(ThreadsLiveCgisHttp, EncoderSnapshotPlatformFollowsTheSnapshotChoice)
{
    HostProcess &host = start(true, {"Image.I0.Appearance2.Enabled=no"});
    ASSERT_TRUE(host.started());
    struct Case {
        const char *target;
        const char *size;
    } cases[] = {
        {"/image.cgi?profile=1", "1920x1080"},
        {"/image.cgi?profile=2", "640x480"},  // disabled: the highest enabled profile's size
        {"/image.cgi?profilename=PROFILE1", "1920x1080"},
        {"/image.cgi?profilename=none", "640x480"},
        {"/image.cgi?resolution=320x240", "320x240"},
        {"/image.cgi?resolution=800x600", "640x480"},  // not a size of the camera
        {"/image.cgi", "640x480"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        auto r = get(c.target);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status_line, "HTTP/1.1 200 Ok");
        EXPECT_EQ(r->header("Content-Type"), "image/jpeg");
        EXPECT_EQ(probed_size(r->body, host.root().dir()), c.size);
    }
}

TEST_F(ThreadsLiveCgisHttp, VideoCgisStreamTheProfileFfmpegDecodesNewFrames)
{
    struct Case {
        bool seven;
        const char *target;
        const char *size;
    } cases[] = {
        {false, "/video.cgi?timeout=2000x", "640x480"},
        {true, "/video.cgi?resolution=640x480&interval=0", "640x480"},
        {true, "/jpegvideo.cgi?profile=3", "640x480"},
        {true, "/jpegvideo.cgi?resolution=1280X720", "1280x720"},  // case ignored
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        HostProcess &host = start(c.seven, {"Image.I0.Stream3.FPS=30"});
        ASSERT_TRUE(host.started());
        Decoded d = decode_stream(host.port(), c.target, 5);
        EXPECT_EQ(d.frames, 5);
        EXPECT_EQ(d.distinct, 5) << "every frame is new";
        EXPECT_EQ(d.size, c.size);
        EXPECT_EQ(host.stop(), 0) << host.output();
        host_.reset();
    }
}

TEST_F(ThreadsLiveCgisHttp, SnapshotStreamsSendWholeSnapshotsUnderTheirOwnBoundary)
{
    HostProcess &host = start(true);
    ASSERT_TRUE(host.started());
    StreamReader client(host.port());
    ASSERT_TRUE(client.get("/jpegvideo.cgi?resolution=320x240"));
    auto head_end = client.read_until("\r\n\r\n", 0, 10000);
    ASSERT_TRUE(head_end);
    EXPECT_EQ(client.data().substr(0, *head_end),
              "HTTP/1.1 200 OK\r\nServer: httpd\r\nCache-Control: no-store\r\nPragma: no-cache\r\nConnection: close\r\n"
              "Content-Type: multipart/x-mixed-replace;boundary===STILLJPEGBOUNDARY==\r\n\r\n");
    client.drop_front(*head_end);
    for (int i = 0; i < 2; ++i) {
        auto part = client.next_part("==STILLJPEGBOUNDARY==", 10000);
        ASSERT_TRUE(part) << "part " << i;
        EXPECT_EQ(jpeg_dimensions(part->jpeg), std::make_pair(320, 240));
        // The picture goes whole, its 120-byte trailer after the end-of-image marker.
        ASSERT_GT(part->jpeg.size(), 122u);
        EXPECT_EQ(part->jpeg.substr(part->jpeg.size() - 122, 2), "\xFF\xD9");
    }
}

TEST_F(ThreadsLiveCgisHttp, ScriptPushSendsThePreludeThenChunksOfBase64Pictures)
{
    HostProcess &host = start(false);
    ASSERT_TRUE(host.started());
    StreamReader client(host.port());
    ASSERT_TRUE(client.get("/videobase64.cgi?profile=3"));
    auto head_end = client.read_until("\r\n\r\n");
    ASSERT_TRUE(head_end);
    EXPECT_NE(client.data().substr(0, *head_end).find("Content-Type: text/html"), std::string::npos);
    client.drop_front(*head_end);
    ASSERT_TRUE(client.read_at_least(963 + 16));
    EXPECT_EQ(client.data().rfind("<html><head>\r\n<!--", 0), 0u);
    EXPECT_EQ(client.data().substr(963 - 24, 24), "-->\r\n</head>\r\n<body>\r\n\r\n");
    client.drop_front(963);
    auto size_end = client.read_until("\r\n");
    ASSERT_TRUE(size_end);
    size_t chunk = std::stoul(client.data().substr(0, *size_end - 2), nullptr, 16);
    ASSERT_TRUE(client.read_at_least(*size_end + chunk + 2, 10000));
    std::string line = client.data().substr(*size_end, chunk);
    const std::string open = "<script type='text/javascript'>window.parent.updateimg('";
    ASSERT_EQ(line.rfind(open, 0), 0u) << line.substr(0, 80);
    std::string b64 = line.substr(open.size(), line.find('\'', open.size()) - open.size());
    std::string file = host.root().dir() + "/b64.txt";
    std::ofstream(file) << b64;
    std::string picture = run("base64 -d '" + file + "'");
    EXPECT_EQ(probed_size(picture, host.root().dir()), "640x480");
}

TEST_F(ThreadsLiveCgisHttp, StreamCgiHandsAWorkingSocketToTheDaemon)
{
    HostProcess &host = start(false);
    ASSERT_TRUE(host.started());
    struct Case {
        const char *target;
        const char *handoff;  // reserved profile kind type
    } cases[] = {{"/stream.cgi?profile=2", "0 2 4 10"}, {"/stream.cgi?profile=0", "0 1 4 10"},
                 {"/stream.cgi?profile=9", "0 1 4 10"}, {"/stream.cgi", "0 1 4 10"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        size_t before = log("handoffs.log").size();
        HttpClient client(host.port(), 10000);
        ASSERT_TRUE(client.send(http_get(c.target, kAdmin)));
        auto r = client.read_response();
        ASSERT_TRUE(r) << "the daemon answers on the passed socket";
        EXPECT_NE(r->body.find(std::string("handoff ") + c.handoff), std::string::npos) << r->body;
        EXPECT_TRUE(client.wait_closed(5000)) << "no copy of the socket is left open in the host";
        EXPECT_EQ(log("handoffs.log").substr(before), std::string(c.handoff) + "\n");
    }
}

TEST_F(ThreadsLiveCgisHttp, TextCgisAnswerSizesAndSignalStates)
{
    struct Case {
        std::vector<std::string> settings;
        const char *target;
        const char *body;
    };
    const Case cases[] = {
        // A given resolution goes with the empty codec, which knows size names only.
        {{}, "/imagesize.cgi?resolution=CIF", "image width = 352\nimage height = 288"},
        {{"Properties.ImageSource.SensorType=CCD", "ImageSource.I0.Video.DetectedType=ntsc"},
         "/imagesize.cgi?resolution=cif", "image width = 352\nimage height = 240"},
        {{}, "/imagesize.cgi?resolution=640x480", "image width = 320\nimage height = 240"},
        {{}, "/resolution.cgi", "image width = 1920\nimage height = 1080"},  // the default stream's, with its codec
        {{}, "/resolution.cgi?resolution=nonsense", "image width = 320\nimage height = 240"},
        {{}, "/videostatus.cgi?status=1,2", "Video 1 = video\r\nVideo 2 = video\r\n"},
        {{"Properties.ImageSource.Sensor=tw9910", "video_status=0x00"}, "/videostatus.cgi?status=2,1",
         "Video 2 = no video\r\nVideo 1 = no video\r\n"},
        {{"Properties.ImageSource.Sensor=tw9910", "video_status=0x01"}, "/videostatus.cgi?status=1",
         "Video 1 = video\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        HostProcess &host = start(false, c.settings);
        ASSERT_TRUE(host.started());
        auto r = get(c.target);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->header("Content-Type"), "text/plain");
        EXPECT_EQ(r->body, c.body);
        EXPECT_EQ(host.stop(), 0) << host.output();
        host_.reset();
    }
}

TEST_F(ThreadsLiveCgisHttp, RefusalsGetTheBusyPage)
{
    struct Case {
        const char *why;
        bool seven;
        std::vector<std::string> settings;
        const char *target;
        const char *viewer_line;  // posted to /tmp/message first, or null
    };
    const Case cases[] = {
        {"not an MJPEG profile", false, {}, "/video.cgi?profile=1", nullptr},
        {"viewers of the daemon fill the limit", false, {"Image.MaxViewers=2"}, "/video.cgi", "STREAM_VIEWER:2"},
        {"no snapshot streams on a snapshot-thread platform", false, {}, "/jpegvideo.cgi", nullptr},
        {"a resolution the camera lacks", true, {}, "/jpegvideo.cgi?resolution=800x600", nullptr},
        {"a profile beyond the groups", true, {"StreamProfile.MaxGroups=1"}, "/jpegvideo.cgi?profile=3&resolution=",
         nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        HostProcess &host = start(c.seven, c.settings);
        ASSERT_TRUE(host.started());
        if (c.viewer_line) {
            ASSERT_TRUE(post(std::string(c.viewer_line) + "\n"));
            ASSERT_TRUE(wait_until([&] { return body_of("/message.cgi").rfind("VIEWER=2\n", 0) == 0; }));
        }
        auto r = get(c.target);
        ASSERT_TRUE(r);
        EXPECT_NE(r->body.find(kBusyText), std::string::npos) << r->head << r->body.substr(0, 200);
        EXPECT_EQ(host.stop(), 0) << host.output();
        host_.reset();
    }
}

TEST_F(ThreadsLiveCgisHttp, TheTwentyFirstSnapshotStreamClientIsRefused)
{
    HostProcess &host = start(true);
    ASSERT_TRUE(host.started());
    std::vector<std::unique_ptr<StreamReader>> clients;
    for (int i = 0; i < 20; ++i) {
        clients.push_back(std::make_unique<StreamReader>(host.port()));
        ASSERT_TRUE(clients.back()->get("/jpegvideo.cgi?resolution=320x240"));
        ASSERT_TRUE(clients.back()->read_until("\r\n\r\n", 0, 15000)) << "client " << i;
    }
    auto r = get("/jpegvideo.cgi?resolution=320x240");
    ASSERT_TRUE(r);
    EXPECT_NE(r->body.find(kBusyText), std::string::npos) << r->body.substr(0, 200);
    EXPECT_TRUE(wait_until([&] { return host.output().find("[STILL_JPEG] Service is Full (20)") != std::string::npos; }));
}

TEST_F(ThreadsLiveCgisHttp, ViewerCountKeysHoldTheTextAsPosted)
{
    HostProcess &host = start(false);
    ASSERT_TRUE(host.started());
    ASSERT_TRUE(post("STREAM_VIEWER:03\nSTILLIMAGE_VIEWER:2 now\nHTTPSTREAM_VIEWER:x\n"));
    EXPECT_TRUE(wait_until([&] { return body_of("/message.cgi") == "VIEWER=5\nINFO=1:\n"; })) << body_of("/message.cgi");
    EXPECT_EQ(body_of("/getparam.cgi?STREAM_VIEWER"), "STREAM_VIEWER=03\r\n");
    EXPECT_EQ(body_of("/getparam.cgi?STILLIMAGE_VIEWER"), "STILLIMAGE_VIEWER=2 now\r\n");
    EXPECT_EQ(body_of("/getparam.cgi?HTTPSTREAM_VIEWER"), "HTTPSTREAM_VIEWER=x\r\n");
    EXPECT_EQ(file_text(host.root().path("/tmp/stream_cnt")), "03");
    EXPECT_EQ(file_text(host.root().path("/tmp/still_image_cnt")), "2 now");
}

TEST_F(ThreadsLiveCgisHttp, ViewerCountsShowInMessageCgiAndFollowStillImageClients)
{
    HostProcess &host = start(false);
    ASSERT_TRUE(host.started());
    EXPECT_EQ(body_of("/message.cgi"), "VIEWER=0\nINFO=1:\n");
    ASSERT_TRUE(post("INFO:100% sure %s\nHTTPSTREAM_VIEWER:2\n"));
    EXPECT_TRUE(wait_until([&] { return body_of("/message.cgi") == "VIEWER=2\nINFO=2:100% sure %s\n"; }))
        << body_of("/message.cgi");
    {
        StreamReader client(host.port());
        ASSERT_TRUE(client.get("/video.mjpg"));
        ASSERT_TRUE(client.next_part("==BRASKSTILLIMAGEBOUNDARY==", 10000));
        EXPECT_TRUE(wait_until([&] { return body_of("/message.cgi").rfind("VIEWER=3\n", 0) == 0; }))
            << body_of("/message.cgi");
        EXPECT_EQ(file_text(host.root().path("/tmp/still_image_cnt")), "1");
    }
    EXPECT_TRUE(wait_until([&] { return body_of("/message.cgi").rfind("VIEWER=2\n", 0) == 0; }, std::chrono::seconds(40)))
        << "the leaving client is counted out: " << body_of("/message.cgi");
    EXPECT_EQ(file_text(host.root().path("/tmp/still_image_cnt")), "0");
}

}  // namespace
