// The IP filter through camcgi-host: which entries take in a caller (a table, through the deny
// policy), the rules that keep the caller from shutting itself out, the answers and the
// firewall restart.
#include "tests/settings/admin_host.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using testing::HasSubstr;

const char kKill[] = "kill -9 $(ps -w | grep '[i]ptables_restart' | awk '{print $1}')";
const char kRestart[] = "network iptables_restart&";

class IpFilter : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(cam.started()) << cam.error(); }
    std::string filter(const std::string &query) { return cam.body("/ipfilter.cgi?" + query); }
    std::string list() { return cam.setting("Network.Filter.Input.AcceptAddresses"); }

    AdminHost cam{{"--product", "MD8563", "--set", "Properties.IPv6.IPv6=yes", "--set", "user.username=admin,ops",
                   "--set", "user.password=admin,ops", "--set", "user.group=administrator,administrator"}};
};

TEST_F(IpFilter, AnEntryTakesInTheCallerByAddressNetworkZoneOrPrefix)
{
    struct Case {
        const char *entry, *caller;
        bool match;
    } cases[] = {
        {"192.168.1.10", "192.168.1.10", true},     {"192.168.1.10", "192.168.1.100", false},
        {"192.168.1.0/24", "192.168.1.77", true},   {"192.168.1.0/24", "192.168.2.1", false},
        {"10.0.0.0/8", "10.200.3.4", true},         {"0.0.0.0/0", "8.8.8.8", true},
        {"192.168.1.10/32", "192.168.1.10", true},  {"192.168.1.10/32", "192.168.1.11", false},
        {"192.168.1.0/24", "fe80::1", false},       {"FE80::1", "fe80::1", true},
        {"fe80::1%eth0", "fe80::1", true},          {"fe80::10", "fe80::1", false},
        {"2001:db8::5/128", "2001:db8::5", true},   {"2001:db8::/32", "2001:db8::5", true},
        {"2001:db8::/32", "2001:db9::5", false},    {"2001:db8::/32", "10.0.0.1", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.entry) + " for " + c.caller);
        ASSERT_EQ(filter("enable=no"), "OK\r\n");
        ASSERT_EQ(filter("action=removeall"), "OK\r\n");
        EXPECT_EQ(filter(std::string("action=add&enable=yes&policy=deny&ipaddress=") + c.entry + "&ConIP=" + c.caller),
                  c.match ? "FAIL\r\n" : "OK\r\n");
    }
}

TEST_F(IpFilter, TurningTheFilterOnNeverShutsOutTheCaller)
{
    EXPECT_EQ(filter("action=add&enable=no&policy=allow&ipaddress=10.0.0.1"), "OK\r\n") << "off, anything goes";
    EXPECT_EQ(filter("enable=yes"), "FAIL\r\n") << "allow without the caller";
    EXPECT_EQ(cam.setting("Network.Filter.Enabled"), "no");
    EXPECT_EQ(filter("action=add&enable=yes&ipaddress=127.0.0.0/8"), "OK\r\n");
    EXPECT_EQ(list(), "10.0.0.1 127.0.0.0/8");
    EXPECT_EQ(cam.setting("Network.Filter.Enabled"), "yes");

    EXPECT_EQ(filter("action=add&ipaddress=10.0.0.1"), "OK\r\n") << "an entry already listed";
    EXPECT_EQ(filter("action=add&ipaddress=10.0.0.9%2010.0.0.9"), "OK\r\n");
    EXPECT_EQ(list(), "10.0.0.1 127.0.0.0/8 10.0.0.9 10.0.0.9") << "both new ones are added";

    EXPECT_EQ(filter("action=removeall"), "FAIL\r\n");
    EXPECT_EQ(filter("action=remove&ipaddress=127.0.0.0/8"), "FAIL\r\n") << "the network that holds the caller";
    EXPECT_EQ(filter("action=remove&ipaddress=10.0.0.1%2010.0.0.9"), "OK\r\n");
    EXPECT_EQ(list(), "10.0.0.1 127.0.0.0/8 10.0.0.9 10.0.0.9") << "each entry is compared with the whole value";
    EXPECT_EQ(filter("action=remove&ipaddress=10.0.0.9"), "OK\r\n");
    EXPECT_EQ(list(), "10.0.0.1 127.0.0.0/8");

    EXPECT_EQ(filter("action=add&policy=deny&ipaddress=10.0.0.2"), "FAIL\r\n") << "deny would hit the caller's network";
    EXPECT_EQ(filter("action=add&policy=deny&ipaddress=10.0.0.2&ConIP=192.0.2.1"), "OK\r\n")
        << "ConIP names the caller";
    EXPECT_EQ(filter("action=removeall"), "OK\r\n") << "under deny an empty list shuts no one out";
}

TEST_F(IpFilter, UnderAllowTheCallerNeverRemovesItsOwnAddress)
{
    ASSERT_EQ(filter("action=add&enable=yes&policy=allow&ipaddress=127.0.0.0/8%20127.0.0.1%2010.0.0.1"), "OK\r\n");
    const size_t restarts = cam.log("commands.log").size();
    EXPECT_EQ(filter("action=remove&ipaddress=127.0.0.1"), "FAIL\r\n") << "even with its network still listed";
    EXPECT_EQ(list(), "127.0.0.0/8 127.0.0.1 10.0.0.1");
    EXPECT_EQ(cam.log("commands.log").size(), restarts) << "a refusal restarts nothing";
    EXPECT_EQ(filter("action=remove&ipaddress=127.0.0.0/8"), "OK\r\n") << "its own address still takes it in";
    EXPECT_EQ(filter("action=remove&ipaddress=127.0.0.1"), "FAIL\r\n");
    ASSERT_EQ(filter("action=remove&ipaddress=10.0.0.1"), "OK\r\n");
    EXPECT_EQ(filter("action=remove&ipaddress=127.0.0.1"), "FAIL\r\n") << "the last entry is the caller's";

    // Under deny, or with the filter off, the caller's address may go.
    ASSERT_EQ(filter("action=add&enable=no&policy=deny&ipaddress=10.0.0.2"), "OK\r\n");
    ASSERT_EQ(filter("enable=yes"), "FAIL\r\n") << "deny with the caller listed";
    EXPECT_EQ(filter("action=remove&ipaddress=127.0.0.1"), "OK\r\n") << "filter off";
    ASSERT_EQ(filter("enable=yes"), "OK\r\n");
    EXPECT_EQ(filter("action=remove&ipaddress=127.0.0.1"), "OK\r\n") << "deny: nothing to remove, nothing refused";
    EXPECT_EQ(list(), "10.0.0.2");
}

TEST_F(IpFilter, BadWordsAddressesAndLongListsAreRefusedAndRestartNothing)
{
    for (const char *query : {"enable=YES", "policy=Allow", "action=add&ipaddress=10.0.0.300",
                              "action=add&ipaddress=10.0.0.0/33", "action=add&ipaddress=10.0.0.1%20%2010.0.0.2",
                              "action=add&ipaddress=host.example", "action=add&ipaddress=", "action=remove"}) {
        SCOPED_TRACE(query);
        EXPECT_EQ(filter(query), "FAIL\r\n");
    }
    std::string addresses = "10.0.0.1";
    for (int i = 1; i < 88; ++i)  // 791 characters once decoded
        addresses += "%2010.0.0.1";
    EXPECT_EQ(filter("action=add&ipaddress=" + addresses), "OK\r\n");
    EXPECT_EQ(filter("action=add&ipaddress=10.0.0.2%2010.0.0.3"), "FAIL\r\n") << "the list would reach 800 characters";
    EXPECT_EQ(cam.log("commands.log"), (std::vector<std::string>{kKill, kRestart}));
}

TEST_F(IpFilter, ListAnswersTheThreeSettingsAndRestartsNothing)
{
    ASSERT_EQ(filter("action=add&policy=deny&ipaddress=10.1.1.1"), "OK\r\n");
    EXPECT_EQ(cam.log("commands.log"), (std::vector<std::string>{kKill, kRestart}));
    EXPECT_EQ(filter("action=list"), "Enabled=\"no\"\nPolicy=\"deny\"\nAcceptAddresses=\"10.1.1.1\"\n\r\n");
    EXPECT_EQ(filter("action=other"), "OK\r\n");
    EXPECT_EQ(cam.log("commands.log").size(), 4u) << "any action but list restarts the firewall";
}

TEST_F(IpFilter, ARedirectAnswersWithThePageOrTheBlockSelfMessage)
{
    std::optional<HttpResponse> page = cam.get("/ipfilter.cgi?action=add&ipaddress=10.2.2.2&redirect=asp/datetime.asp");
    ASSERT_TRUE(page);
    EXPECT_THAT(page->body, HasSubstr("<span id=\"addresses\">10.2.2.2</span>")) << "the page made anew";
    std::optional<HttpResponse> refused =
        cam.get("/ipfilter.cgi?action=add&enable=yes&policy=allow&redirect=asp/datetime.asp&lng=English");
    ASSERT_TRUE(refused);
    EXPECT_THAT(refused->body, HasSubstr("You can not block yourself"));

    // An administrator who is not the super user gets no super user's page, and changes nothing.
    std::optional<HttpResponse> above = cam.get("/ipfilter.cgi?action=add&ipaddress=10.3.3.3&redirect=asp/user.asp",
                                                "Authorization: Basic b3BzOm9wcw==\r\n");
    ASSERT_TRUE(above);
    EXPECT_EQ(above->status, 401);
    EXPECT_EQ(list(), "10.2.2.2");
}

}  // namespace
