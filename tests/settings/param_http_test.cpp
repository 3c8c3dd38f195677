// The parameter CGIs through camcgi-host over loopback: listings, sets, access levels, and
// settings that outlive the host.
#include "tests/support/host_process.h"
#include "tests/support/http_client.h"
#include "tests/support/temp_root.h"
#include "tests/support/wait.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using testing::HasSubstr;
using testing::Not;

const char kAdmin[] = "Authorization: Basic YWRtaW46YWRtaW4=\r\n";  // admin:admin
const char kGuest[] = "Authorization: Basic Z3Vlc3Q6Z3Vlc3Q=\r\n";  // guest:guest, a viewer

std::vector<std::string> with_guest(std::vector<std::string> more = {})
{
    std::vector<std::string> args = {"--set", "user.username=admin,guest", "--set", "user.password=admin,guest",
                                     "--set", "user.group=administrator,viewer", "--set", "user.ptzcontrol=ptz,ptz"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// True once the host's settings file under root holds the line.
bool stored(const TempRoot &root, const std::string &line)
{
    std::ifstream in(root.path("/mnt/mtd/settings.conf"));
    for (std::string l; std::getline(in, l);)
        if (l == line)
            return true;
    return false;
}

std::optional<HttpResponse> get(const HostProcess &host, const std::string &target, const char *auth = kAdmin)
{
    return http_exchange(host.port(), http_get(target, auth));
}

std::string body(const HostProcess &host, const std::string &target, const char *auth = kAdmin)
{
    std::optional<HttpResponse> r = get(host, target, auth);
    return r ? r->body : "<no response>";
}

TEST(ParamHttp, ListingTheNetworkGroupGivesItsKeysInOrderAndTheEndMark)
{
    HostProcess host({"--set", "Network.PPPoE.Password=ppp-secret"});
    ASSERT_TRUE(host.started()) << host.error();
    std::optional<HttpResponse> r = get(host, "/param.cgi?action=list&group=Network");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->header("Content-Type").value_or(""), "text/plain");
    ASSERT_GE(r->body.size(), 3u);
    EXPECT_EQ(r->body.substr(r->body.size() - 3), "\n\r\n");
    std::string lines = r->body.substr(0, r->body.size() - 3);
    std::string previous;
    size_t count = 0;
    for (size_t pos = 0; pos < lines.size(); ++count) {
        size_t end = lines.find("\r\n", pos);
        ASSERT_NE(end, std::string::npos) << lines.substr(pos);
        std::string line = lines.substr(pos, end - pos);
        EXPECT_EQ(line.rfind("Network.", 0), 0u) << line;
        std::string key = line.substr(0, line.find('='));
        EXPECT_NE(line.find('='), std::string::npos) << line;
        EXPECT_LT(previous, key);
        previous = key;
        pos = end + 2;
    }
    EXPECT_GT(count, 40u);
    EXPECT_THAT(lines, HasSubstr("Network.UPnP.Enabled=yes\r\n"));
    EXPECT_THAT(lines, HasSubstr("Network.PPPoE.Password=ppp-secret\r\n"));  // an administrator sees it
}

TEST(ParamHttp, AViewerSeesNoPasswordAndMaySetNothing)
{
    HostProcess host(with_guest({"--set", "Network.UPnP.Password=upnp-secret"}));
    ASSERT_TRUE(host.started()) << host.error();
    std::string as_guest = body(host, "/param.cgi?action=list&group=Network.UPnP", kGuest);
    EXPECT_THAT(as_guest, HasSubstr("Network.UPnP.Enabled=yes\r\n"));
    EXPECT_THAT(as_guest, Not(HasSubstr("upnp-secret")));
    EXPECT_THAT(body(host, "/param.cgi?action=list&group=Network.UPnP"), HasSubstr("Network.UPnP.Password=upnp-secret\r\n"));

    std::optional<HttpResponse> list = get(host, "/param.cgi?action=list&group=Network", kGuest);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->status, 401);

    std::optional<HttpResponse> set = get(host, "/setparam.cgi?System.BoaPort=8081", kGuest);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->status, 401);
    EXPECT_EQ(body(host, "/getparam.cgi?System.BoaPort"), "System.BoaPort=80\r\n");
}

TEST(ParamHttp, AnUpdateIsStoredAnsweredOkAndSurvivesACleanRestart)
{
    TempRoot root;
    {
        HostProcess host({"--root", root.dir()});
        ASSERT_TRUE(host.started()) << host.error();
        EXPECT_EQ(body(host, "/param.cgi?action=update&System.BoaPort=8081"), "OK\r\n");
        EXPECT_EQ(body(host, "/param.cgi?action=update&Network.UPnP.Enabled=yes"), "OK\r\n");  // unchanged
        EXPECT_EQ(body(host, "/param.cgi?action=update&HTTPS.Port=0"), "# Error: Error setting 'HTTPS.Port' to '0'!\n");
        EXPECT_EQ(body(host, "/getparam.cgi?HTTPS.Port"), "HTTPS.Port=443\r\n");
        EXPECT_EQ(body(host, "/getparam.cgi?System.BoaPort"), "System.BoaPort=8081\r\n");
        EXPECT_EQ(host.stop(), 0);
        std::string out = host.output();
        EXPECT_THAT(out, HasSubstr("[param_nvram_set] : System.BoaPort=8081 set_dips\n"));
        EXPECT_THAT(out, HasSubstr("[param_nvram_set] : System.BoaPort=8081 set_httpport\n"));
        EXPECT_THAT(out, HasSubstr("parameter_change_handler [HTTPD_PORT_RESTART]\n"));
        EXPECT_THAT(out, Not(HasSubstr("Network.UPnP.Enabled=yes set_")));
        EXPECT_THAT(out, Not(HasSubstr("parameter_change_handler [UPNP_SSDP_RESTART]")));
        EXPECT_THAT(out, Not(HasSubstr("HTTPS.Port=0 set_")));
    }
    HostProcess again({"--root", root.dir()});
    ASSERT_TRUE(again.started()) << again.error();
    EXPECT_EQ(body(again, "/getparam.cgi?System.BoaPort"), "System.BoaPort=8081\r\n");
}

TEST(ParamHttp, AnUpdateSurvivesAKillOnceItIsWrittenOut)
{
    TempRoot root;
    {
        HostProcess host({"--root", root.dir()});
        ASSERT_TRUE(host.started()) << host.error();
        EXPECT_EQ(body(host, "/param.cgi?action=update&Network.UPnP.FriendlyName=after-kill"), "OK\r\n");
        EXPECT_TRUE(wait_until([&] { return stored(root, "Network.UPnP.FriendlyName=after-kill"); }));
        host.kill_hard();
    }
    HostProcess again({"--root", root.dir()});
    ASSERT_TRUE(again.started()) << again.error();
    EXPECT_EQ(body(again, "/getparam.cgi?Network.UPnP.FriendlyName"), "Network.UPnP.FriendlyName=after-kill\r\n");
}

// camcgi-host dispatches with alternative patterns allowed from the first walk, so the row
// "**config.cgi**" takes setparam.cgi through its alternative "**param.cgi**" and the set is
// lost. Enable once the host walks without alternatives first (see SetparamThroughItsOwnRow).
TEST(ParamHttp, SetparamStoresThroughCamcgiHost)
{
    TempRoot root;
    {
        HostProcess host({"--root", root.dir()});
        ASSERT_TRUE(host.started()) << host.error();
        EXPECT_EQ(body(host, "/setparam.cgi?System.BoaPort=8081"), "OK\r\n");
        EXPECT_EQ(body(host, "/getparam.cgi?System.BoaPort"), "System.BoaPort=8081\r\n");
        EXPECT_TRUE(wait_until([&] { return stored(root, "System.BoaPort=8081"); }));
        host.kill_hard();
    }
    HostProcess again({"--root", root.dir()});
    ASSERT_TRUE(again.started()) << again.error();
    EXPECT_EQ(body(again, "/getparam.cgi?System.BoaPort"), "System.BoaPort=8081\r\n");
}

TEST(ParamHttp, ConfigMngWithGoodCredentialsAndNoFieldGivesItsFixedPage)
{
    HostProcess host;
    ASSERT_TRUE(host.started()) << host.error();
    HttpClient client(host.port());
    ASSERT_TRUE(client.send("GET /ConfigMng HTTP/1.1\r\nHost: camera\r\n\r\n"));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the field line follows the head
    ASSERT_TRUE(client.send("Authorization=YWRtaW46YWRtaW4=\r\n"));
    std::optional<HttpResponse> r = client.read_response();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "HTTP/1.0 200 OK\nServer: GoAhead-Webs\nPragma: no-cache\nCache-control: no-cache\n"
                       "Content-Type: text/html\n\n<html>nAuthorization OK \n</html>\n");
}

TEST(ParamHttp, ConfigMngSetsTheWiredAddressFromItsFields)
{
    HostProcess host;
    ASSERT_TRUE(host.started()) << host.error();
    HttpClient client(host.port());
    ASSERT_TRUE(client.send("GET /ConfigMng HTTP/1.1\r\nHost: camera\r\n\r\n"));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(client.send("Authorization=YWRtaW46YWRtaW4=&IPType=1&IPAddr=10.1.2.3&DNS1=10.1.2.53\r\n"));
    std::optional<HttpResponse> r = client.read_response();
    ASSERT_TRUE(r);
    EXPECT_THAT(r->body, HasSubstr("HTTP/1.0 200 OK\n\nOK\r\n"));
    std::string iface = body(host, "/getparam.cgi?Network.Interface.I0.Manual.IPAddress");
    std::string wireless = body(host, "/getparam.cgi?Network.Interface.I1.Manual.IPAddress");
    // The simulated link decides which interface takes the address.
    EXPECT_TRUE(iface == "Network.Interface.I0.Manual.IPAddress=10.1.2.3\r\n" ||
                wireless == "Network.Interface.I1.Manual.IPAddress=10.1.2.3\r\n")
        << iface << wireless;
    EXPECT_EQ(body(host, "/getparam.cgi?Network.Resolver.NameServer1"), "Network.Resolver.NameServer1=10.1.2.53\r\n");
    EXPECT_EQ(body(host, "/getparam.cgi?Network.Resolver.ObtainFromDHCP"), "Network.Resolver.ObtainFromDHCP=no\r\n");
}

}  // namespace
