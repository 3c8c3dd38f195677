// The Kirop stream entries through camcgi-host --simulate on a BK3110 (profile 1 H.264
// 1920x1080, profile 2 MJPEG 640x360), with signed sessions: hand-offs as the simulated
// streaming daemon records them, snapshots from the simulated encoder, talk-back to its
// stand-in, the two text CGIs.
#include "tests/support/host_process.h"
#include "tests/support/http_client.h"
#include "tests/support/kirop_client.h"
#include "tests/support/session_signing.h"
#include "tests/support/stream_reader.h"
#include "tests/support/text_lines.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/socket.h>
#include <memory>
#include <string>
#include <vector>

namespace {

const char kHeadStart[] = "HTTP/1.1 200 OK\r\nServer: httpd\r\nCache-Control: no-store\r\nPragma: no-cache\r\n"
                          "Connection: close\r\nContent-Type: image/jpeg\r\nContent-Length: ";

std::vector<std::string> host_args(std::vector<std::string> settings)
{
    std::vector<std::string> args = {"--product", "BK3110", "--set", "user.username=admin,Viewer", "--set",
                                     "user.password=adminpw,viewerpw", "--set", "user.group=administrator,viewer",
                                     "--set", "user.ptzcontrol=ptz,"};
    for (std::string &s : settings) {
        args.push_back("--set");
        args.push_back(std::move(s));
    }
    return args;
}

// Width and height from a JPEG's first frame header; "" when there is none.
std::string jpeg_size(const std::string &j)
{
    if (j.size() < 4 || static_cast<unsigned char>(j[0]) != 0xFF || static_cast<unsigned char>(j[1]) != 0xD8)
        return "";
    for (size_t i = 2; i + 9 < j.size();) {
        if (static_cast<unsigned char>(j[i]) != 0xFF)
            return "";
        unsigned marker = static_cast<unsigned char>(j[i + 1]);
        size_t length = static_cast<unsigned char>(j[i + 2]) << 8 | static_cast<unsigned char>(j[i + 3]);
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            unsigned h = static_cast<unsigned char>(j[i + 5]) << 8 | static_cast<unsigned char>(j[i + 6]);
            unsigned w = static_cast<unsigned char>(j[i + 7]) << 8 | static_cast<unsigned char>(j[i + 8]);
            return std::to_string(w) + "x" + std::to_string(h);
        }
        i += 2 + length;
    }
    return "";
}

int open_descriptors(pid_t pid)
{
    int n = 0;
    if (DIR *d = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str())) {
        while (dirent *e = readdir(d))
            n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

int threads_of(pid_t pid)
{
    int n = 0;
    if (DIR *d = opendir(("/proc/" + std::to_string(pid) + "/task").c_str())) {
        while (dirent *e = readdir(d))
            n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

struct HandoffCase {
    const char *target;
    const char *expected;
};

class ThreadsKiropStreams : public testing::Test {
protected:
    template <size_t N>
    void expect_outcomes(const HandoffCase (&cases)[N])
    {
        for (const HandoffCase &c : cases) {
            SCOPED_TRACE(c.target);
            EXPECT_EQ(outcome(c.target), c.expected);
        }
    }
    void TearDown() override
    {
        if (host_ && host_->started()) {
            EXPECT_EQ(host_->stop(), 0) << host_->output();
        }
    }
    bool start(std::vector<std::string> settings = {})
    {
        host_ = std::make_unique<HostProcess>(host_args(std::move(settings)));
        if (!host_->started())
            return false;
        client_ = std::make_unique<KiropClient>(host_->port(), 10000);
        return client_->login("admin", "adminpw");
    }
    std::string log(const char *name) { return file_text(host_->root().path(std::string("/.sim/") + name)); }
    // A signed request on a connection of its own: everything the host sends until it closes.
    std::optional<std::string> raw(const std::string &path_and_query)
    {
        HttpClient c(host_->port(), 10000);
        if (!c.send(http_get(client_->signed_path(path_and_query), uid_cookie_line(client_->session()))))
            return std::nullopt;
        return c.read_until_closed(10000);
    }
    // The hand-off the daemon recorded for a signed request ("0 2 0 3"), "404" for a 404 with
    // nothing handed off, or what else came.
    std::string outcome(const std::string &path_and_query)
    {
        size_t before = log("handoffs.log").size();
        std::optional<std::string> got = raw(path_and_query);
        if (!got)
            return "(left open)";
        if (got->rfind("HTTP/1.1 404", 0) == 0)
            return log("handoffs.log").size() == before ? "404" : "404 and a hand-off";
        std::string recorded = log("handoffs.log").substr(before);
        if (recorded.empty() || recorded.back() != '\n')
            return "(no hand-off) " + got->substr(0, 60);
        recorded.pop_back();
        if (got->find("handoff " + recorded) == std::string::npos)
            return "(the daemon did not answer on the socket) " + recorded;
        return recorded;
    }
    std::unique_ptr<HostProcess> host_;
    std::unique_ptr<KiropClient> client_;
};


TEST_F(ThreadsKiropStreams, VideoHandOffsCarryProfileKindAndType)
{
    ASSERT_TRUE(start({"Network.MJPG.M2.URLEntry=mystream"})) << (host_ ? host_->error() : "");
    HandoffCase cases[] = {
        {"/video/video.cgi", "0 1 0 0"},
        {"/video/video.cgi?profileid=2", "0 2 0 0"},
        {"/video/video.cgi?profileid=x", "0 1 0 0"},
        {"/video/video.cgi?profileid=99999999999", "0 1 0 0"},  // not a number: no overflow
        {"/video/video.cgi?profileid=3", "404"},
        {"/video/video.cgi?profileid=0", "404"},
        {"/video/QRVS-H264.cgi?profileid=2", "0 1 0 1"},  // profile 2 is MJPEG: the first H.264
        {"/video/QRVS-H264.cgi", "0 1 0 1"},
        {"/video/QRVS-H265.cgi", "404"},
        {"/video/mjpg.cgi", "0 2 0 3"},
        {"/video/mjpg.cgi?profileid=2", "0 2 0 3"},
        {"/mystream", "0 2 0 3"},
        {"/audio/QRAS.cgi", "404"},  // audio input off
        {"/audio/audio.cgi", "404"},
        {"/audio/QRAS-ULAW.cgi", "404"},
        {"/audio/QRAS-AAC.cgi", "404"},
    };
    expect_outcomes(cases);
}

TEST_F(ThreadsKiropStreams, AudioHandOffsFollowTheCodecWords)
{
    ASSERT_TRUE(start({"AudioSource.A0.InputEnable=yes", "Audio.A0.ProfileNum=2", "Audio.A0.Profile1Codec=G711",
                       "Audio.A0.Profile2Codec=aac"}));
    HandoffCase cases[] = {
        {"/audio/QRAS.cgi", "0 0 2 7"},
        {"/audio/QRAS-ULAW.cgi", "0 0 2 7"},
        {"/audio/QRAS-AAC.cgi", "0 0 2 9"},
        {"/audio/audio.cgi?profileid=2", "0 0 2 9"},
        {"/audio/audio.cgi?profileid=9", "0 0 2 7"},  // two audio profiles: profile 1
    };
    expect_outcomes(cases);
}

TEST_F(ThreadsKiropStreams, AnUnknownCodecWordClosesOrRefusesWithoutAHandOff)
{
    ASSERT_TRUE(start({"AudioSource.A0.InputEnable=yes", "Audio.A0.Profile1Codec=opus"}));
    size_t before = log("handoffs.log").size();
    std::optional<std::string> pcm = raw("/audio/QRAS.cgi");
    ASSERT_TRUE(pcm) << "the connection is closed";
    EXPECT_EQ(*pcm, "");
    EXPECT_EQ(outcome("/audio/audio.cgi"), "404");
    EXPECT_EQ(log("handoffs.log").size(), before);
}

TEST_F(ThreadsKiropStreams, MjpegOfAnH264ProfileIsTheSnapshotFolderPush)
{
    ASSERT_TRUE(start());
    HttpClient c(host_->port(), 10000);
    ASSERT_TRUE(c.send(http_get(client_->signed_path("/video/mjpg.cgi?profileid=1"), uid_cookie_line(client_->session()))));
    std::string got;
    // The push's head, then its first whole picture.
    ASSERT_TRUE(wait_until([&] {
        char buf[65536];
        ssize_t n = recv(c.fd(), buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0)
            got.append(buf, static_cast<size_t>(n));
        size_t head = got.find("\r\n\r\n");
        return head != std::string::npos && got.find("\xFF\xD9", head) != std::string::npos;
    })) << got.substr(0, 300);
    EXPECT_NE(got.substr(0, got.find("\r\n\r\n")).find("Content-Type: multipart/x-mixed-replace"), std::string::npos)
        << got.substr(0, 300);
    size_t soi = got.find("\xFF\xD8");
    ASSERT_NE(soi, std::string::npos);
    EXPECT_EQ(jpeg_dimensions(std::string_view(got).substr(soi)), std::make_pair(1920, 1080));
    EXPECT_EQ(log("handoffs.log"), "");
}

TEST_F(ThreadsKiropStreams, WithoutTheSnapshotOfferPushAndSnapshotsAre404)
{
    ASSERT_TRUE(start({"Image.I0.RateControl1.MaxFPS=60"}));
    EXPECT_EQ(outcome("/video/mjpg.cgi?profileid=1"), "404");
    EXPECT_EQ(outcome("/image/jpeg.cgi"), "404");
    EXPECT_EQ(outcome("/video/mjpg.cgi"), "0 2 0 3") << "MJPEG profiles are still handed off";
}

TEST_F(ThreadsKiropStreams, SnapshotsCarryTheWorkersHeadAPictureOfTheProfileAndTheCookie)
{
    ASSERT_TRUE(start());
    struct {
        const char *target;
        const char *size;
    } cases[] = {{"/image/jpeg.cgi?profileid=1", "1920x1080"},
                 {"/image/jpeg.cgi?profileid=0", "640x360"},
                 {"/image/jpeg.cgi?profileid=7", "640x360"},
                 {"/image/jpeg.cgi", "640x360"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.target);
        std::optional<std::string> got = raw(c.target);
        ASSERT_TRUE(got);
        size_t end = got->find("\r\n\r\n");
        ASSERT_NE(end, std::string::npos) << *got;
        std::string head = got->substr(0, end + 4);
        std::string picture = got->substr(end + 4);
        EXPECT_EQ(head, kHeadStart + std::to_string(picture.size()) + "\r\nSet-Cookie: uid=" +
                            client_->session().uid + "; path=/; HttpOnly\r\n\r\n");
        EXPECT_EQ(jpeg_size(picture), c.size);
    }
}

TEST_F(ThreadsKiropStreams, SecondJpegTakesBasicAndDmsRefusesUnsignedRequests)
{
    ASSERT_TRUE(start());
    std::optional<std::string> missing = raw("/image/dms.cgi");
    ASSERT_TRUE(missing);
    EXPECT_EQ(*missing, "") << "at 30 fps the picture is profile 4's, which this camera lacks";
    host_->stop();
    ASSERT_TRUE(start({"Image.I0.RateControl1.MaxFPS=25", "Image.I0.RateControl2.MaxFPS=25"}));
    HttpClient basic(host_->port(), 10000);
    ASSERT_TRUE(basic.send(http_get("/image2/jpeg.cgi?profileid=2", "Authorization: Basic YWRtaW46YWRtaW5wdw==\r\n")));
    std::optional<std::string> got = basic.read_until_closed(10000);
    ASSERT_TRUE(got);
    ASSERT_EQ(got->rfind(kHeadStart, 0), 0u) << got->substr(0, 200);
    EXPECT_EQ(jpeg_size(got->substr(got->find("\r\n\r\n") + 4)), "640x360");
    EXPECT_EQ(got->find("Set-Cookie"), std::string::npos);

    std::optional<HttpResponse> unsigned_dms = http_exchange(host_->port(), http_get("/image/dms.cgi"), 10000);
    ASSERT_TRUE(unsigned_dms);
    EXPECT_EQ(unsigned_dms->header("Content-Type").value_or(""), "text/plain");
    EXPECT_EQ(jpeg_size(unsigned_dms->body), "");
    // Below 30 fps the picture is profile 2's.
    std::optional<std::string> dms = raw("/image/dms.cgi");
    ASSERT_TRUE(dms);
    EXPECT_EQ(jpeg_size(dms->substr(dms->find("\r\n\r\n") + 4)), "640x360");
}

TEST_F(ThreadsKiropStreams, SpeakerPassesTheUploadOnAfterItsFourBytes)
{
    ASSERT_TRUE(start());
    for (const char *path : {"/dev/speaker.cgi", "/dev/speaker2.cgi"}) {
        SCOPED_TRACE(path);
        HttpClient c(host_->port(), 10000);
        std::string body = "\x01\x02\x03\x04" + std::string(20000, 'a');
        std::string request = "POST " + client_->signed_path(path) + " HTTP/1.1\r\nHost: camera\r\n" +
                              uid_cookie_line(client_->session()) +
                              "Content-Type: audio/QRAS\r\nContent-Length: 1000000\r\n\r\n" + body;
        size_t before = log("playback.pcm").size();
        ASSERT_TRUE(c.send(request));
        // The talk-back path takes the rest of the body: it reaches the simulated speaker.
        EXPECT_TRUE(wait_until([&] { return log("playback.pcm").size() > before; }, std::chrono::seconds(10)));
    }
}

TEST_F(ThreadsKiropStreams, TextCgisAnswerTheirLinesAnd404s)
{
    ASSERT_TRUE(start({"Network.RTSP.R2.URLEntry=second"}));
    std::optional<HttpResponse> talk = client_->get("/common/dgtalkie_info.cgi");
    ASSERT_TRUE(talk);
    EXPECT_EQ(talk->body, "dgtalkie=no\r\nsupports=\r\n\n\r\n");

    struct {
        const char *target;
        int status;
        const char *body;
    } cases[] = {
        {"/config/rtspurl.cgi?profileid=1", 200, "profileid=1\r\nurlentry=\r\n\n\r\n"},
        {"/config/rtspurl.cgi?profileid=1&urlentry=live1.sdp", 200, "profileid=1\r\nurlentry=live1.sdp\r\n\n\r\n"},
        {"/config/rtspurl.cgi?profileid=2&urlentry=other", 200, "profileid=2\r\nurlentry=other\r\n\n\r\n"},
        {"/config/rtspurl.cgi?profileid=3", 404, nullptr},
        {"/config/rtspurl.cgi", 404, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.target);
        std::optional<HttpResponse> r = client_->get(c.target);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.status);
        if (c.body) {
            EXPECT_EQ(r->body, c.body);
        }
    }
    std::optional<HttpResponse> viewer;
    {
        KiropClient v(host_->port(), 10000);
        ASSERT_TRUE(v.login("Viewer", "viewerpw"));
        viewer = v.get("/config/rtspurl.cgi?profileid=1&urlentry=mine");
    }
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->body.find("urlentry=mine"), std::string::npos) << "administrators only";
}

TEST_F(ThreadsKiropStreams, AThousandSnapshotsAndHandOffsLeaveDescriptorsAndThreadsAsTheyWere)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(raw("/image/jpeg.cgi"));  // the first snapshot starts what stays
    ASSERT_TRUE(raw("/video/video.cgi"));
    int fds = open_descriptors(host_->pid());
    int threads = threads_of(host_->pid());
    for (int i = 0; i < 500; ++i) {
        ASSERT_TRUE(raw("/image/jpeg.cgi?profileid=2")) << i;
        ASSERT_TRUE(raw("/video/QRVS-H264.cgi")) << i;
    }
    EXPECT_TRUE(wait_until([&] { return open_descriptors(host_->pid()) <= fds; }))
        << open_descriptors(host_->pid()) << " descriptors, " << fds << " before";
    EXPECT_TRUE(wait_until([&] { return threads_of(host_->pid()) <= threads; }))
        << threads_of(host_->pid()) << " threads, " << threads << " before";
}

}  // namespace
