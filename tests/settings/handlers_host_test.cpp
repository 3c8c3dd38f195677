// Change handlers behind the development host: a set request over loopback, then the recorded
// commands and files under the host's root.
#include "tests/support/host_process.h"
#include "tests/support/http_client.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

const char kAdmin[] = "Authorization: Basic YWRtaW46YWRtaW4=\r\n";  // admin:admin, the default account

class HostHandlers : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(host.started()) << host.error(); }

    std::optional<HttpResponse> get(const std::string &target)
    {
        return http_exchange(host.port(), http_get(target, kAdmin));
    }
    // Requests run one at a time, so once this answers the last request's handlers are done.
    void wait_for_handlers() { ASSERT_TRUE(get("/getparam.cgi?Telnetd.Enabled")); }

    std::string file(const std::string &system_path)
    {
        std::ifstream in(host.root().path(system_path), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    Lines commands()
    {
        Lines lines;
        std::istringstream in(file("/.sim/commands.log"));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    HostProcess host{{"--set", "Properties.System.RebootSchedule=yes"}};
};

TEST_F(HostHandlers, SetRequestRunsItsHandlersInTableOrderAfterTheReplyAndNothingWhenUnchanged)
{
    const std::string set = "/config.cgi?action=update&RebootSch.Enable=yes&Telnetd.Enabled=yes&Telnetd.Port=2323"
                            "&Network.Resolver.NameServer1=10.0.0.53";
    auto r = get(set);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body.substr(0, 4), "OK\r\n");
    wait_for_handlers();
    Lines expected = {"kill -9 $(ps | grep telnetd | awk '{print $1}')", "telnetd -p '2323'&", "killall reboot_sch",
                      "reboot_sch&"};
    EXPECT_EQ(commands(), expected);
    EXPECT_EQ(file("/tmp/resolv.conf"), "search localdomain\nnameserver 10.0.0.53\n");

    ASSERT_TRUE(get(set));
    wait_for_handlers();
    EXPECT_EQ(commands(), expected);
}

TEST_F(HostHandlers, UpnpPortRangeIsRepairedBeforeTheRestart)
{
    auto r = get("/config.cgi?action=update&Network.UPnP.NATTraversal.MinPort=40000");
    ASSERT_TRUE(r);
    wait_for_handlers();
    EXPECT_EQ(commands(), Lines{"network upnp_nat_restart &"});
    auto max = get("/getparam.cgi?Network.UPnP.NATTraversal.MaxPort");
    ASSERT_TRUE(max);
    EXPECT_EQ(max->body.substr(0, 39), "Network.UPnP.NATTraversal.MaxPort=40000");
}

}  // namespace
