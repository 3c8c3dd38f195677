// The small administration CGIs through camcgi-host (and, where a daemon's pipe is read, the
// host's server in this process): the binding answer, the short and empty answers, the command
// CGI, the fixed version reply, WPS and the cloud-recording client's settings.
#include "tests/settings/admin_host.h"
#include "tests/support/fifo_reader.h"
#include "tests/support/inproc_host.h"

#include "host/library_dispatch.h"
#include "platform/nvram.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using testing::HasSubstr;
using testing::MatchesRegex;
using testing::Not;

const char kViewerAuth[] = "Authorization: Basic dmlld2VyOnZpZXdlcg==\r\n";  // viewer:viewer

class SmallCgis : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(cam.started()) << cam.error(); }

    AdminHost cam{{"--product", "MD8563", "--set", "user.username=admin,viewer", "--set", "user.password=admin,viewer",
                   "--set", "user.group=administrator,viewer", "--set", "user.ptzcontrol=,"}};
};

TEST_F(SmallCgis, TheBindingAnswerIsThisCamerasKeyedHashOfUpTo64HexDigits)
{
    const std::string digits64 = "00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF";
    std::string answer = cam.get("/bind.cgi?string=" + digits64, "")->body;
    EXPECT_THAT(answer, MatchesRegex("[0-9a-f]{64}")) << "no account needed";
    EXPECT_EQ(cam.body("/bind.cgi?string=" + digits64), answer) << "the same digits, the same answer";
    EXPECT_EQ(cam.body("/bind.cgi?string=" + digits64 + "77"), answer) << "digits past 64 are not read";

    std::string two = cam.body("/bind.cgi?string=Ab");
    EXPECT_EQ(two, cam.body("/bind.cgi?string=ab" + std::string(62, '0'))) << "the other 31 bytes stay zero";
    EXPECT_EQ(two, cam.body("/bind.cgi?string=ab%21cd")) << "reading stops at a byte that is no digit";
    EXPECT_NE(two, answer);
    EXPECT_EQ(cam.body("/bind.cgi"), "");

    AdminHost other;
    ASSERT_TRUE(other.started()) << other.error();
    EXPECT_NE(other.body("/bind.cgi?string=" + digits64), answer) << "each camera has a key of its own";
    EXPECT_THAT(cam.body("/param.cgi?action=list"), Not(HasSubstr("BindKey")));
}

TEST_F(SmallCgis, ShortAndEmptyAnswers)
{
    EXPECT_EQ(cam.body("/sm.srv"), "OK\r\n");
    for (const char *target : {"/video.sdp", "/media.sdp", "/restart_stream.cgi", "/mpeg4_statistics.cgi?x=1"}) {
        SCOPED_TRACE(target);
        std::optional<HttpResponse> r = cam.get(target, kViewerAuth);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(r->header("Content-Type"), "text/plain");
        EXPECT_EQ(r->body, "");
    }
    EXPECT_EQ(cam.get("/message.cgi", "")->body, "VIEWER=0\nINFO=1:\n");

    const std::string version =
        "HTTP/1.0 200 OK\r\nContent-Length: 5\r\nCache-Control: no-cache\r\nContent-Type: text/html\r\n\r\n4.40\n";
    ASSERT_EQ(version.size(), 93u);
    for (const char *target : {"/version.shtml", "/any/folder/version.shtml"}) {
        std::optional<HttpResponse> r = cam.get(target, "");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->head + r->body, version) << target;
    }

    HttpClient client(cam.port());
    ASSERT_TRUE(client.send(http_get("/changehttpport.cgi")));
    EXPECT_TRUE(client.wait_closed(5000));
    EXPECT_EQ(cam.setting("Httpd.Restart"), "1");
}

TEST_F(SmallCgis, TheCommandCgiRunsTheAdministratorsCommandAndAnswersOk)
{
    EXPECT_EQ(cam.body("/cmd.cgi"), "OK\r\n");
    EXPECT_TRUE(cam.log("commands.log").empty());
    EXPECT_EQ(cam.body("/cmd.cgi?cmd=echo%20hello%20%3E%20/tmp/x"), "OK\r\n");
    EXPECT_EQ(cam.log("commands.log"), std::vector<std::string>{"echo hello > /tmp/x"});
    EXPECT_EQ(cam.get("/cmd.cgi?cmd=reboot", kViewerAuth)->status, 401);
    EXPECT_EQ(cam.log("commands.log").size(), 1u);
}

TEST(Wps, StartsPushButtonSetupOnlyWhereTheCameraHasIt)
{
    AdminHost without;
    ASSERT_TRUE(without.started()) << without.error();
    EXPECT_EQ(without.get("/wps.cgi")->status, 500);
    EXPECT_TRUE(without.log("commands.log").empty());

    AdminHost cam({"--product", "MD8563", "--set", "Properties.Wireless.WPS=yes", "--set",
                   "Network.Interface.I1.SettingStatus=done"});
    ASSERT_TRUE(cam.started()) << cam.error();
    EXPECT_EQ(cam.body("/wps.cgi?redirect=none"), "");
    EXPECT_EQ(cam.log("commands.log"), std::vector<std::string>{"network wlan_wps_start&"});
    EXPECT_EQ(cam.setting("Network.Interface.I1.SettingStatus"), "");
    EXPECT_THAT(cam.body("/wps.cgi"), HasSubstr("redirect_action")) << "the restart page";
}

// The cloud-recording client reads its pipe itself: played here by the test, in this process.
class Kvd : public testing::Test {
protected:
    void SetUp() override
    {
        InprocOptions options;
        options.product = "MD8563";
        options.settings = {{"user.username", "admin,viewer"}, {"user.password", "admin,viewer"},
                            {"user.group", "administrator,viewer"}, {"user.ptzcontrol", ","}};
        host = std::make_unique<InprocHost>(library_dispatch(Flavour::first), options);
        std::filesystem::create_directories(host->root().path("/tmp/rtsp_clt"));
        pipe = std::make_unique<FifoReader>(host->root().path("/tmp/rtsp_clt/ctrl"));
        ASSERT_TRUE(pipe->ok());
    }
    std::optional<HttpResponse> get(const std::string &target, const char *auth = kAdminAuth)
    {
        return http_exchange(host->port(), http_get(target, auth));
    }
    bool marker() const { return std::filesystem::exists(host->root().path("/tmp/rtsp_clt/live")); }

    std::unique_ptr<InprocHost> host;
    std::unique_ptr<FifoReader> pipe;
};

TEST_F(Kvd, SettingsOfTheRightFormAreStoredTheMarkerFollowsEnableAndTheClientIsTold)
{
    EXPECT_EQ(get("/kvd.cgi?enable=yes&ip=rec.example&port=8554&camid=cam-7&time=60&timeout=10&profilenum=2")->body,
              "OK\r\n");
    EXPECT_EQ(pipe->take(), "kvd_reconfig\n");
    EXPECT_TRUE(marker());
    EXPECT_EQ(nvram_safe_get("KVD.ServerIP"), "rec.example");
    EXPECT_EQ(nvram_safe_get("KVD.ServerPort"), "8554");
    EXPECT_EQ(nvram_safe_get("KVD.ProfileNum"), "2");

    EXPECT_EQ(get("/kvd.cgi?enable=no")->body, "OK\r\n");
    EXPECT_FALSE(marker());
    EXPECT_EQ(pipe->take(), "kvd_reconfig\n");
    EXPECT_EQ(nvram_safe_get("KVD.ServerIP"), "rec.example") << "a key not given stays";

    for (const char *bad : {"port=0", "port=x", "ip=a%20b", "camid=a%0Ab", "enable=maybe", "time=-1", "profilenum=1x"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(get(std::string("/kvd.cgi?timeout=99&") + bad)->body, "FAIL\r\n");
        EXPECT_EQ(nvram_safe_get("KVD.Timeout"), "10") << "nothing of a refused request is stored";
    }
    EXPECT_EQ(pipe->take(), "");
    EXPECT_EQ(get("/kvd.cgi?enable=yes", kViewerAuth)->status, 401) << "where recordings go is an administrator's choice";
    EXPECT_FALSE(marker());
}

}  // namespace
