// Faults met using camcgi-host, each through the host over loopback as a user meets them.
#include "tests/support/host_process.h"
#include "tests/support/http_client.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

const char kAdmin[] = "Authorization: Basic YWRtaW46YWRtaW4=\r\n";  // the default account admin:admin

std::optional<HttpResponse> get(const HostProcess &host, const std::string &target)
{
    return http_exchange(host.port(), http_get(target, kAdmin));
}

std::string body(const HostProcess &host, const std::string &target)
{
    std::optional<HttpResponse> r = get(host, target);
    return r ? r->body : "<no response>";
}

std::string file_text(const HostProcess &host, const std::string &system_path)
{
    std::ifstream in(host.root().path(system_path));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool file_has(const HostProcess &host, const std::string &system_path, const std::string &part)
{
    return file_text(host, system_path).find(part) != std::string::npos;
}

class Faults : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(host.started()) << host.error(); }
    HostProcess host;
};

TEST_F(Faults, APageOrFileThatCannotBeOpenedIs404)
{
    for (const char *target : {"/nosuch.asp", "/js/nosuch.js", "/asp/nosuch.asp?x=1"}) {
        std::optional<HttpResponse> r = get(host, target);
        ASSERT_TRUE(r) << target;
        EXPECT_EQ(r->status, 404) << target;
    }
    std::optional<HttpResponse> page = get(host, "/index.asp");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_FALSE(page->body.empty());
    std::optional<HttpResponse> script = get(host, "/js/function.js");
    ASSERT_TRUE(script);
    EXPECT_EQ(script->status, 200);
    EXPECT_EQ(script->body, file_text(host, "/www/js/function.js"));
}

TEST(FaultsSecondFlavour, AFileThatCannotBeOpenedIs404There)
{
    HostProcess host({"--product", "BK3110"});  // the Brask brand: the second flavour and its newui tree
    ASSERT_TRUE(host.started()) << host.error();
    for (const char *target : {"/newui/css/nosuch.css", "/newui/css/style.css"}) {
        std::optional<HttpResponse> r = http_exchange(host.port(), http_get(target));
        ASSERT_TRUE(r) << target;
        EXPECT_EQ(r->status, std::string(target).find("nosuch") != std::string::npos ? 404 : 200) << target;
    }
}

TEST_F(Faults, AProductNameWithBlanksIsStoredAndMadeAHostName)
{
    EXPECT_EQ(body(host, "/setparam.cgi?Brand.ProdShortName=Front%20Door"), "OK\r\n");
    EXPECT_EQ(body(host, "/getparam.cgi?Brand.ProdShortName"), "Brand.ProdShortName=Front Door\r\n");
    EXPECT_TRUE(wait_until([&] { return file_text(host, "/tmp/hostname") == "Front-Door"; }))
        << file_text(host, "/tmp/hostname");
    // What cannot become a host name is still refused.
    EXPECT_EQ(body(host, "/param.cgi?action=update&Brand.ProdShortName=Front%2FDoor"),
              "# Error: Error setting 'Brand.ProdShortName' to 'Front/Door'!\n");
    EXPECT_EQ(body(host, "/getparam.cgi?Brand.ProdShortName"), "Brand.ProdShortName=Front Door\r\n");
}

TEST(FaultsWireless, AnAdHocModeInAnyCaseTakesTheWirelessAddressAsBssid)
{
    HostProcess host({"--set", "Network.InterfaceSelectMode=wireless", "--set",
                      "Network.Interface.I1.Active.MACAddress=00:11:22:33:44:55"});
    ASSERT_TRUE(host.started()) << host.error();
    EXPECT_EQ(body(host, "/setparam.cgi?Network.Wireless.Mode=Ad-Hoc"), "OK\r\n");
    EXPECT_EQ(body(host, "/getparam.cgi?Network.Wireless.BSSID"), "Network.Wireless.BSSID=00:11:22:33:44:55\r\n");
}

TEST_F(Faults, TheSimulatedCameraReadsItsPipesAndAMissedLineIsLogged)
{
    EXPECT_EQ(body(host, "/setparam.cgi?NetworkLED.Usage=off"), "OK\r\n");
    EXPECT_TRUE(wait_until([&] { return file_has(host, "/.sim/messages.log", "/tmp/gpio_ctrl EthernetLED Disabled\n"); }))
        << file_text(host, "/.sim/messages.log");

    // With the daemon's pipe gone the line is lost, and the system log says so.
    ASSERT_EQ(::unlink(host.root().path("/tmp/gpio_ctrl").c_str()), 0);
    EXPECT_EQ(body(host, "/setparam.cgi?NetworkLED.Usage=on"), "OK\r\n");
    EXPECT_TRUE(wait_until([&] {
        return file_has(host, "/.sim/syslog.log", "send_pipe_msg: no reader took 'EthernetLED Enabled' on /tmp/gpio_ctrl");
    })) << file_text(host, "/.sim/syslog.log");
    EXPECT_FALSE(file_has(host, "/.sim/messages.log", "EthernetLED Enabled"));
}

TEST_F(Faults, WithoutAProductTheHostRunsTheDefaultCamera)
{
    EXPECT_EQ(body(host, "/getparam.cgi?Brand.ProdNbr"), "Brand.ProdNbr=MD8563\r\n");
    EXPECT_EQ(body(host, "/param.cgi?action=add&group=Event&Event.E.Name=door"), "E0 OK\n");
    EXPECT_EQ(body(host, "/getparam.cgi?Event.E0.Name"), "Event.E0.Name=door\r\n");
}

TEST_F(Faults, TheHostsLinesReachAPipeAsTheyAreWritten)
{
    EXPECT_EQ(body(host, "/setparam.cgi?NetworkLED.Usage=off"), "OK\r\n");
    EXPECT_TRUE(wait_until([&] {
        return host.output().find("[param_nvram_set] : NetworkLED.Usage=off set_led\n") != std::string::npos;
    })) << "while the host runs";
}

}  // namespace
