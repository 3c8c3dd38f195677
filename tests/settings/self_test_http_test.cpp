// The self-test tool through camcgi-host --simulate with an administrator's credentials: the
// test program and the tools answered by reply files, the arguments each network test hands
// on, the result replies, the second flavour's deciphered password, and a viewer refused.
#include "platform/command_runner.h"
#include "platform/crypto.h"
#include "platform/web_alert.h"
#include "tests/support/host_process.h"
#include "tests/support/http_client.h"
#include "tests/support/kirop_client.h"
#include "tests/support/wait.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testing::HasSubstr;
using Words = std::vector<std::string>;

const std::string kAdmin = "Authorization: Basic " + b64_encode("admin:admin") + "\r\n";

std::string alert(const std::string &text, int code)
{
    return "alert_result(\"" + js_string_escape(text) + "\", " + std::to_string(code) + ");\n";
}

// One scripted command: its leading words, exit status and standard output.
struct Reply {
    std::string words;
    int status;
    std::string output;
};

std::vector<std::string> settings_args(const std::map<std::string, std::string> &settings,
                                       std::vector<std::string> more = {})
{
    for (const auto &[key, value] : settings) {
        more.push_back("--set");
        more.push_back(key + "=" + value);
    }
    return more;
}

class Camera {
public:
    Camera(const std::map<std::string, std::string> &settings, const std::vector<Reply> &replies,
           std::vector<std::string> more = {})
        : host_(settings_args(settings, std::move(more)), [&](const TempRoot &root) {
              std::filesystem::create_directories(root.path("/.sim/replies"));
              for (size_t i = 0; i < replies.size(); ++i) {
                  std::ofstream out(root.path("/.sim/replies/" + std::to_string(100 + i)));
                  out << replies[i].words << "\n" << replies[i].status << "\n" << replies[i].output;
              }
          })
    {
    }
    bool started() const { return host_.started(); }
    const std::string &error() const { return host_.error(); }
    uint16_t port() const { return host_.port(); }
    const TempRoot &root() const { return host_.root(); }

    std::optional<HttpResponse> get(const std::string &query, const std::string &auth = kAdmin)
    {
        return http_exchange(host_.port(), http_get("/test.cgi?" + query, auth));
    }
    std::string body(const std::string &query)
    {
        std::optional<HttpResponse> r = get(query);
        return r ? r->body : "<no response>";
    }
    // The recorded command lines, each split into its words.
    std::vector<Words> commands() const
    {
        std::vector<Words> found;
        std::ifstream in(host_.root().path("/.sim/commands.log"));
        for (std::string line; std::getline(in, line);)
            found.push_back(shell_words(line));
        return found;
    }
    std::vector<Words> commands_of(const std::string &program) const
    {
        std::vector<Words> found;
        for (const Words &w : commands())
            if (!w.empty() && w[0] == program)
                found.push_back(w);
        return found;
    }
    std::string file(const std::string &system_path) const
    {
        std::ifstream in(host_.root().path(system_path));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    HostProcess host_;
};

TEST(SelfTestHttp, ResultRepliesDecidedByTheFirstLineThatHoldsARule)
{
    struct Case {
        const char *server;
        int status;
        const char *output;
        std::string body;
    } cases[] = {
        {"error-first", 0, "connecting\nError: no route to host\nSuccess\n", alert("Error: no route to host", -1)},
        {"success-first", 0, "Success\nLogin incorrect\n", alert("Success", 34)},
        {"login", 0, "220 ready\n  530 Login incorrect.  \n", alert("Login or password incorrect", 71)},
        {"address", 0, "  IP Address: 10.0.0.9  \nSuccess\n", "IP Address: 10.0.0.9"},
        {"port", 0, "the port 80 is be used\n", alert("The port is be used", 76)},
        {"escaped", 0, "Error: \"quoted\" </script>\n", alert("Error: \"quoted\" </script>", -1)},
        {"undecided", 0, "hello\nworld\n", alert("Error : Connection Error!", 36)},
        {"silent", 1, "", alert("Error : Connection Error!", 36)},
        {"unstartable", -1, "", alert("Test function fail", 37)},
    };
    std::vector<Reply> replies;
    for (const Case &c : cases)
        replies.push_back({std::string("test_ap -a ntp -s ") + c.server, c.status, c.output});
    Camera cam({}, replies);
    ASSERT_TRUE(cam.started()) << cam.error();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.server);
        std::optional<HttpResponse> r = cam.get(std::string("action=NTP&server=") + c.server);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(r->header("Content-Type").value_or(""), "application/x-javascript");
        EXPECT_EQ(r->body, c.body);
    }
    EXPECT_EQ(cam.body("action=irisoff"), "");
    EXPECT_EQ(cam.body("action=IRISOFF"), "Wrong Action :IRISOFF");
    EXPECT_EQ(cam.body("x=1"), "Wrong Action :");
    EXPECT_EQ(cam.body("action=dump_file"), "No file \n");
    EXPECT_EQ(cam.body("action=sip_status"), "No file /tmp/sip.log\n");
}

// Marks of a wired camera with QoS and CoS on: the DSCP and priority given.
std::map<std::string, std::string> marks(const char *dscp, const char *priority)
{
    return {{"Properties.Network.QoS", "yes"},       {"Network.QoS.Enabled", "yes"},
            {"Network.QoS.Class3.DSCP", dscp},        {"Properties.Network.CoS", "yes"},
            {"Network.CoS.Enabled", "yes"},           {"Network.CoS.Class3.Priority", priority},
            {"Properties.Wireless.Wireless", "no"},   {"Storage.S1.MountDir", "/mnt/share"},
            {"Storage.S1.Folder", "cam 1"}};
}

struct ArgsCase {
    const char *query;
    Words words;
};

void expect_test_ap_words(Camera &cam, const std::vector<ArgsCase> &cases)
{
    for (const ArgsCase &c : cases) {
        SCOPED_TRACE(c.query);
        size_t before = cam.commands_of("test_ap").size();
        EXPECT_EQ(cam.body(c.query), alert("Error : Connection Error!", 36));  // nothing scripted answers
        std::vector<Words> runs = cam.commands_of("test_ap");
        ASSERT_EQ(runs.size(), before + 1);
        Words got = runs.back();
        if (got.size() == c.words.size() + 2 && got[c.words.size()] == "-A") {
            // The SMTP snapshot: a private copy of the encoder's picture, deleted after the run.
            EXPECT_THAT(got.back(), HasSubstr(".jpg"));
            EXPECT_FALSE(std::filesystem::exists(got.back())) << got.back();
            got.resize(c.words.size());
        }
        EXPECT_EQ(got, c.words);
    }
}

TEST(SelfTestHttp, ArgumentsOfTheConnectionTestsWithDscp0AndPriority5)
{
    Camera cam(marks("0", "5"), {});
    ASSERT_TRUE(cam.started()) << cam.error();
    expect_test_ap_words(cam, {
        {"action=tcpport", {"test_ap", "-a", "tcp_port", "-p", "-1"}},
        {"action=udpport&port=554", {"test_ap", "-a", "udp_port", "-p", "554"}},
        {"action=ip&ipaddress=10.0.0.1", {"test_ap", "-a", "ip", "-s", "10.0.0.1"}},
        {"action=tcp&server=s", {"test_ap", "-a", "tcp", "-s", "s", "-O", "5", "-p", "21"}},
        {"action=ftp&server=%24(reboot)%3B%20x&user=u&pass=pw&to=a%5Cb%5Cc&passive=1&protocol=ftp",
         {"test_ap", "-a", "ftp", "-s", "$(reboot); x", "-p", "21", "-u", "u", "-P", "********", "-t", "a\\b\\c",
          "-i", "1", "-o", "ftp", "-O", "5"}},
        {"action=smtp&server=m&user=u&pass=pw&from=f&to=t&subject=s%20j&ssl=no",
         {"test_ap", "-a", "smtp", "-s", "m", "-p", "25", "-f", "f", "-t", "t", "-S", "s j", "-o", "no", "-Q", "0",
          "-O", "5"}},
        {"action=smtp&auth=YES&server=m&port=587&user=u&pass=pw",
         {"test_ap", "-a", "smtp", "-s", "m", "-p", "587", "-u", "u", "-P", "********", "-f", "", "-t", "", "-S", "",
          "-o", "", "-Q", "0", "-O", "5"}},
        {"action=networkshare", {"test_ap", "-a", "networkshare", "-s", "/mnt/share", "-t", "cam 1"}},
    });
    EXPECT_EQ(cam.commands_of("test_ap").size(), 8u);
    // No password reaches the logs.
    EXPECT_EQ(cam.file("/.sim/commands.log").find("pw"), std::string::npos);

    EXPECT_EQ(cam.body("action=pubip"), "\r\n");
    EXPECT_EQ(cam.commands_of("test_ap").back(), (Words{"test_ap", "-a", "pubip", "&"}));
}

TEST(SelfTestHttp, ArgumentsWithDscp46AndPriority0AndTheProgramsOwnReply)
{
    Camera cam(marks("46", "0"), {{"test_ap -a samba -s nas -u u -P secret", 0, "NT_STATUS_ACCESS_DENIED\n"},
                                  {"test_ap -a http -s web -u u -P pw -B proxy -C 3128 -D pu -E ppw", 0,
                                   "send_http_message fail\n"}});
    ASSERT_TRUE(cam.started()) << cam.error();
    // The scripted reply matches only on the plain password: test_ap got it as sent.
    EXPECT_EQ(cam.body("action=samba&server=nas&user=u&pass=secret&to=share"), alert("Permission denied", 73));
    EXPECT_EQ(cam.commands_of("test_ap").back(),
              (Words{"test_ap", "-a", "samba", "-s", "nas", "-u", "u", "-P", "********", "-t", "share", "-Q46", "-O",
                     "0"}));
    EXPECT_EQ(cam.body("action=http&server=web&user=u&pass=pw&proxy=proxy&proxyport=3128&proxyuser=pu&proxypass=ppw"),
              alert("Test fail", 69));
    EXPECT_EQ(cam.commands_of("test_ap").back(),
              (Words{"test_ap", "-a", "http", "-s", "web", "-u", "u", "-P", "********", "-B", "proxy", "-C", "3128",
                     "-D", "pu", "-E", "********", "-c", "", "-S", "", "-Q", "46"}));
}

TEST(SelfTestHttp, DipChecksOfTheNetworkScript)
{
    Camera cam({}, {{"network dip_test", 0, "checking\nping 100% ok\n"}, {"network dips_test", 0, "waiting\n"}});
    ASSERT_TRUE(cam.started()) << cam.error();
    EXPECT_EQ(cam.body("action=dip"), alert("Success", 34));
    EXPECT_EQ(cam.body("action=dips"), alert("Error : Connection Error!", 36));
}

TEST(SelfTestHttp, DipThatDecidesNothingAnswersNothing)
{
    Camera cam({}, {{"network dip_test", 0, "waiting\n"}, {"network dips_test", 0, "  unknown host 100%  \n"}});
    ASSERT_TRUE(cam.started()) << cam.error();
    EXPECT_EQ(cam.body("action=DIP"), "");
    EXPECT_EQ(cam.body("action=dips"), alert("unknown host 100%", -1));
}

TEST(SelfTestHttp, AccessPointsInterfacesAndIpv6FromScriptedTools)
{
    Camera cam({{"Properties.Wireless.Wireless", "yes"}, {"Network.Interface.I1.Interface", "wlan0"},
                {"Network.PPPoE.Enabled", "yes"}},
               {{"ip -6 addr show dev eth0", 0,
                 "2: eth0: <UP>\n    inet6 2001:db8::5/64 scope global\n    inet6 fe80::1/64 scope link\n"},
                {"ip -6 addr show dev wlan0", 0, "    inet6 fe80::2/64 scope link\n"},
                {"ip -6 addr show dev ppp0", 0, ""},
                {"route -A inet6", 0,
                 "Kernel IPv6 routing table\n2001:db8::/64  ::  U 256 0 0 eth0\n::/0      fe80::fe  UG 1 0 0 eth0\n"},
                {"ifconfig wlan0", 0, "wlan0 Link encap:Ethernet\n"}},
               {"--set", "Network.Wireless.Mode=managed"});
    ASSERT_TRUE(cam.started()) << cam.error();
    std::filesystem::create_directories(cam.root().path("/tmp"));
    std::ofstream(cam.root().path("/tmp/resolv.conf")) << "nameserver 2001:db8::53\nnameserver 8.8.8.8\n";
    EXPECT_EQ(cam.body("action=ipv6_info"),
              "Interface=Wire\r\nAddress=2001:db8::5/64 scope global\r\nAddress=fe80::1/64 scope link\r\n"
              "Interface=Wireless\r\nAddress=fe80::2/64 scope link\r\n\r\n"
              "Interface=Gateway\r\nAddress=fe80::fe\r\nInterface=DNS\r\nAddress=2001:db8::53\r\n"
              "Interface=PPPoE\r\n");
    EXPECT_EQ(cam.body("action=ifconfig%20ath0"), "wlan0 Link encap:Ethernet\n\n\n");

    const std::string blocks =
        "MAC:00:1A:2B:3C:4D:01\r\nSSID:CameraLab\r\nMODE:Master\r\nCHANNEL:6\r\nENCRYPTION:WPA2\r\nSIGNAL:-44\r\n"
        "WPAMETHOD:PSK\r\nCIPHERMODE:AES\r\n"
        "MAC:00:1A:2B:3C:4D:02\r\nSSID:Guest\r\nMODE:Master\r\nCHANNEL:11\r\nENCRYPTION:none\r\nSIGNAL:-69\r\n"
        "WPAMETHOD:\r\nCIPHERMODE:\r\n\r\n";
    EXPECT_EQ(cam.body("action=get_ap_info"), blocks);
    EXPECT_EQ(cam.commands_of("iwlist").size(), 1u);
    EXPECT_EQ(cam.body("action=ap_info"), blocks);          // the last scan, not a new one
    EXPECT_EQ(cam.body("action=GET_AP_INFO"), blocks);      // not exactly the word: no new scan either
    EXPECT_EQ(cam.commands_of("iwlist").size(), 1u);
    EXPECT_EQ(cam.body("action=get_ap_info"), blocks);
    EXPECT_EQ(cam.commands_of("iwlist"), (std::vector<Words>{{"iwlist", "wlan0", "scanning"}, {"iwlist", "wlan0", "scanning"}}));
}

TEST(SelfTestHttp, DirectModeListsNoAccessPointsAndIpv6EndsWhenAToolCannotRun)
{
    Camera cam({{"Network.Wireless.Mode", "Direct"}, {"Network.Interface.I1.Interface", "wlan0"}},
               {{"ip -6 addr show dev eth0", -1, ""}});
    ASSERT_TRUE(cam.started()) << cam.error();
    EXPECT_EQ(cam.body("action=get_ap_info"), "\r\n");
    EXPECT_TRUE(cam.commands_of("iwlist").empty());
    EXPECT_EQ(cam.body("action=ipv6_info"), "");
    EXPECT_EQ(cam.body("action=check_spook"), "OK\n");  // the simulated streaming daemon reads its pipe
    EXPECT_EQ(cam.body("action=restart_GB28181"), "OK");
    EXPECT_EQ(cam.commands().back(), (Words{"network", "GB28181_restart"}));
}

TEST(SelfTestHttp, LedLinesAroundTheWirelessLedCommandAndTheSensorQuery)
{
    Camera cam({{"Properties.Wireless.Wireless", "yes"}, {"AE_HIST", "7,8,9"}}, {});
    ASSERT_TRUE(cam.started()) << cam.error();
    EXPECT_EQ(cam.body("action=ledon"), "");
    EXPECT_EQ(cam.body("action=get_hist"), "7,8,9");
    const std::vector<std::string> lines = {"/tmp/gpio_ctrl EthernetLED Enabled", "/tmp/gpio_ctrl WirelessLED Enabled",
                                            "/tmp/sensor_pipe SENSOR:statistics:get"};
    std::vector<std::string> seen;
    EXPECT_TRUE(wait_until([&] {
        seen.clear();
        std::istringstream in(cam.file("/.sim/messages.log"));
        for (std::string line; std::getline(in, line);)
            if (line.rfind("/tmp/gpio_ctrl", 0) == 0 || line.rfind("/tmp/sensor_pipe", 0) == 0)
                seen.push_back(line);
        return seen == lines;
    })) << testing::PrintToString(seen);
    EXPECT_EQ(cam.commands_of("sysctl"), (std::vector<Words>{{"sysctl", "-w", "dev.wifi0.softled=1"}}));
}

TEST(SelfTestHttp, AViewerIsRefusedAndRunsNothing)
{
    Camera cam({{"user.username", "admin,v"}, {"user.password", "admin,vpw"}, {"user.group", "administrator,viewer"},
                {"user.ptzcontrol", ","}},
               {});
    ASSERT_TRUE(cam.started()) << cam.error();
    std::optional<HttpResponse> r = cam.get("action=atetesting&cmd=reboot", "Authorization: Basic " + b64_encode("v:vpw") + "\r\n");
    ASSERT_TRUE(r);
    EXPECT_NE(r->status, 200);
    EXPECT_TRUE(cam.commands().empty());
    EXPECT_EQ(cam.body("action=atetesting&cmd=reboot"), alert("success", -1));
    EXPECT_EQ(cam.commands().size(), 1u);
}

TEST(SelfTestHttp, SecondFlavourDeciphersThePasswordWithTheSessionKey)
{
    Camera cam({}, {{"test_ap -a smtp -s m -p 25 -u admin -P secret", 0, "Success\n"},
                    {"test_ap -a ftp -s f -p 21 -u u -P secret", 0, "Success\n"}},
               {"--product", "BK3110"});
    ASSERT_TRUE(cam.started()) << cam.error();
    KiropClient client(cam.port());
    ASSERT_TRUE(client.login("admin", "admin"));
    std::string hex = client.encipher("secret");
    std::optional<HttpResponse> r =
        client.get("/testd.cgi?action=smtp&server=m&auth=yes&user=admin&pass=" + query_escape(hex));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, alert("Success", 34));
    r = client.post("/testd.cgi", "action=ftp&server=f&user=u&pass=" + hex);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, alert("Success", 34));
}

}  // namespace
