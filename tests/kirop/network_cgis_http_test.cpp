// The Kirop network CGIs through camcgi-host on a BK3110 with signed sessions: what they store,
// what they answer and what the camera's network services are told.
#include "tests/support/host_process.h"
#include "tests/support/kirop_client.h"
#include "tests/support/text_lines.h"
#include "tests/support/wait.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

std::vector<std::string> bk3110(std::vector<std::string> extra = {})
{
    std::vector<std::string> args = {"--product", "BK3110", "--set", "user.username=admin,viewer", "--set",
                                     "user.password=adminpw,viewerpw", "--set", "user.group=administrator,viewer",
                                     "--set", "user.ptzcontrol=ptz,"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

class KiropNetwork : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.started()) << host.error();
        ASSERT_TRUE(admin.login("admin", "adminpw"));
    }
    KiropLines ask(const std::string &target)
    {
        std::optional<HttpResponse> r = admin.get(target);
        EXPECT_TRUE(r && r->status == 200);
        KiropLines lines = kirop_lines(r ? r->body : "");
        EXPECT_TRUE(lines.terminated) << (r ? r->body : "");
        return lines;
    }
    // The stored value as config/configd.cgi lists it.
    std::string stored(const std::string &key)
    {
        std::optional<HttpResponse> r = admin.get("/config/configd.cgi?action=list&group=" + key);
        return r ? listed_value(r->body, key) : "(no reply)";
    }
    std::vector<std::string> commands() { return lines_of(file_text(host.root().path("/.sim/commands.log"))); }

    HostProcess host{bk3110()};
    KiropClient admin{host.port()};
};

TEST_F(KiropNetwork, NetworkAnswersItsNineteenLinesWithPasswordsUnderTheSessionKey)
{
    std::string target = "/config/network.cgi?dhcp=off&ip=192.168.0.77&netmask=255.255.0.0&gateway=192.168.0.254"
                         "&dns1=8.8.8.8&dns2=1.1.1.1&pppoe=ON&pppoeuser=net%20user&pppoepass=" +
                         admin.encipher("pppoe-secret") +
                         "&ddns=on&ddnsprovider=dyndns&ddnshost=cam.example.org&ddnsuser=duser&ddnspass=" +
                         admin.encipher("ddns-secret") +
                         "&upnp=off&httpport=8081&httpexternalport=40000&rtspport=8554&rtspexternalport=41000";
    std::optional<HttpResponse> r = admin.get(target);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->header("Content-Type").value_or(""), "text/plain");
    EXPECT_THAT(r->body, Not(HasSubstr("secret")));
    KiropLines lines = kirop_lines(r->body);
    EXPECT_THAT(lines.keys(), ElementsAre("dhcp", "ip", "netmask", "gateway", "dns1", "dns2", "pppoe", "pppoeuser",
                                          "pppoepass", "ddns", "ddnsprovider", "ddnshost", "ddnsuser", "ddnspass",
                                          "upnp", "httpport", "httpexternalport", "rtspport", "rtspexternalport"));
    EXPECT_EQ(lines.value("dhcp"), "off");
    EXPECT_EQ(lines.value("ip"), "192.168.0.77");
    EXPECT_EQ(lines.value("netmask"), "255.255.0.0");
    EXPECT_EQ(lines.value("gateway"), "192.168.0.254");
    EXPECT_EQ(lines.value("dns1"), "8.8.8.8");
    EXPECT_EQ(lines.value("dns2"), "1.1.1.1");
    EXPECT_EQ(lines.value("pppoe"), "on");
    EXPECT_EQ(lines.value("pppoeuser"), "net user") << "no user-name validator here";
    EXPECT_EQ(admin.decipher(lines.value("pppoepass").value_or("")), "pppoe-secret");
    EXPECT_EQ(lines.value("ddns"), "on");
    EXPECT_EQ(lines.value("ddnsprovider"), "dyndns");
    EXPECT_EQ(lines.value("ddnshost"), "cam.example.org");
    EXPECT_EQ(lines.value("ddnsuser"), "duser");
    EXPECT_EQ(admin.decipher(lines.value("ddnspass").value_or("")), "ddns-secret");
    EXPECT_EQ(lines.value("upnp"), "off");
    EXPECT_EQ(lines.value("httpport"), "8081");
    EXPECT_EQ(lines.value("httpexternalport"), "40000");
    EXPECT_EQ(lines.value("rtspport"), "8554");
    EXPECT_EQ(lines.value("rtspexternalport"), "41000");
    EXPECT_EQ(stored("System.AlternateBoaPort"), "8081");
    EXPECT_EQ(stored("Network.UPnP.NATTraversal.MaxPort"), "40000");
    EXPECT_EQ(stored("Network.UPnP.NATTraversal.RtspMaxPort"), "41000");
    EXPECT_EQ(stored("Network.DNSUpdate.Server"), "members.dyndns.org");
    EXPECT_THAT(commands(), Contains("network lan_restart &"));
    EXPECT_THAT(file_text(host.root().path("/.sim/syslog.log")), Not(HasSubstr("secret")));

    // A password that is not a cipher text, or a user name with a line break, changes nothing.
    lines = ask("/config/network.cgi?pppoepass=not-hex%21&pppoeuser=a%0D%0Ab&ddnsuser=x%0Ay");
    EXPECT_EQ(admin.decipher(lines.value("pppoepass").value_or("")), "pppoe-secret");
    EXPECT_EQ(lines.value("pppoeuser"), "net user");
    EXPECT_EQ(lines.value("ddnsuser"), "duser");
}

TEST_F(KiropNetwork, ManualAddressesAreQueuedOnlyOffDhcp)
{
    struct Case {
        const char *what;
        const char *query;
        const char *dhcp, *ip;
    } cases[] = {
        {"dhcp on ignores the address", "dhcp=on&ip=192.168.0.51", "on", "192.168.0.100"},
        {"an address alone on DHCP is ignored", "ip=192.168.0.52", "on", "192.168.0.100"},
        {"dhcp off in the same request takes it", "dhcp=off&ip=192.168.0.53", "off", "192.168.0.53"},
        {"an address alone off DHCP is taken", "ip=192.168.0.54", "off", "192.168.0.54"},
        {"another dhcp word leaves the mode", "dhcp=maybe&ip=192.168.0.55", "off", "192.168.0.55"},
        {"an address the schema refuses", "ip=300.1.1.1", "off", "192.168.0.55"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        KiropLines lines = ask(std::string("/config/network.cgi?") + c.query);
        EXPECT_EQ(lines.value("dhcp"), c.dhcp);
        EXPECT_EQ(lines.value("ip"), c.ip);
    }
    EXPECT_EQ(stored("Network.Interface.I0.Link.BootProto"), "none");
    EXPECT_EQ(stored("Network.Resolver.ObtainFromDHCP"), "no");
}

TEST(KiropNetworkWireless, WithTheWiredLinkDownTheWirelessInterfaceIsConfigured)
{
    HostProcess host(bk3110(), [](const TempRoot &root) {
        std::filesystem::create_directories(root.path("/sys/class/net/eth0"));
        std::ofstream(root.path("/sys/class/net/eth0/carrier")) << "0\n";
    });
    ASSERT_TRUE(host.started()) << host.error();
    KiropClient admin(host.port());
    ASSERT_TRUE(admin.login("admin", "adminpw"));
    KiropLines lines = kirop_lines(admin.get("/config/network.cgi?dhcp=off&ip=192.168.1.60")->body);
    EXPECT_EQ(lines.value("dhcp"), "off");
    EXPECT_EQ(lines.value("ip"), "192.168.1.60");
    EXPECT_EQ(lines.value("gateway"), "");

    std::ofstream(host.root().path("/sys/class/net/eth0/carrier")) << "1\n";
    lines = kirop_lines(admin.get("/config/network.cgi")->body);
    EXPECT_EQ(lines.value("ip"), "192.168.0.100") << "the wired interface kept its address";
}

TEST_F(KiropNetwork, SingleTopicCgisValidateUsersAndPasswords)
{
    KiropLines lines = ask("/config/pppoe.cgi?pppoe=on&user=isp-user&pass=" + admin.encipher("isp-pass"));
    EXPECT_THAT(lines.keys(), ElementsAre("pppoe", "user", "pass"));
    EXPECT_EQ(lines.value("pppoe"), "on");
    EXPECT_EQ(lines.value("user"), "isp-user");
    EXPECT_EQ(admin.decipher(lines.value("pass").value_or("")), "isp-pass");
    struct Case {
        const char *what;
        std::string query;
    } refused[] = {
        {"a user with a blank", "user=isp%20user"},
        {"a user of 31", "user=" + std::string(31, 'u')},
        {"a password with a blank", "pass=" + admin.encipher("isp pass")},
        {"a password that is not a cipher text", "pass=not-hex%21"},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.what);
        lines = ask("/config/pppoe.cgi?" + c.query);
        EXPECT_EQ(lines.value("user"), "isp-user");
        EXPECT_EQ(admin.decipher(lines.value("pass").value_or("")), "isp-pass");
        lines = ask("/config/ddns.cgi?user=dyn-user&pass=" + admin.encipher("dyn-pass"));
        lines = ask("/config/ddns.cgi?" + c.query);
        EXPECT_EQ(lines.value("user"), "dyn-user");
        EXPECT_EQ(admin.decipher(lines.value("pass").value_or("")), "dyn-pass");
    }

    // A session without the key of the password's sender sees no password.
    KiropClient other(host.port());
    ASSERT_TRUE(other.login("admin", "adminpw"));
    std::string body = other.get("/config/pppoe.cgi")->body;
    EXPECT_THAT(body, Not(HasSubstr("isp-pass")));
    EXPECT_EQ(other.decipher(kirop_lines(body).value("pass").value_or("")), "isp-pass");

    lines = ask("/config/upnp.cgi?upnpav=OFF&upnpcp=on");
    EXPECT_THAT(lines.keys(), ElementsAre("upnpav", "upnpcp"));
    EXPECT_EQ(lines.value("upnpav"), "off");
    EXPECT_EQ(lines.value("upnpcp"), "on");
    lines = ask("/config/httpport.cgi?httpport=8088");
    EXPECT_THAT(lines.keys(), ElementsAre("httpport"));
    EXPECT_EQ(lines.value("httpport"), "8088");
    EXPECT_EQ(stored("System.AlternateBoaPort"), "8088");
    EXPECT_EQ(ask("/config/httpport.cgi?httpport=70000").value("httpport"), "8088");
}

TEST_F(KiropNetwork, ProviderWordsStandForHostNamesBothWays)
{
    struct Case {
        const char *provider, *stored, *answered;
    } cases[] = {
        {"dyndns", "members.dyndns.org", "dyndns"},
        {"BraskDDNS", "ddns.braskcam.net", "braskddns"},
        {"ddns.example.net", "ddns.example.net", "ddns.example.net"},
        {"MEMBERS.DYNDNS.COM", "MEMBERS.DYNDNS.COM", "dyndns"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.provider);
        KiropLines lines = ask(std::string("/config/ddns.cgi?ddns=on&provider=") + c.provider + "&host=cam.example.org");
        EXPECT_THAT(lines.keys(), ElementsAre("ddns", "provider", "host", "user", "pass"));
        EXPECT_EQ(lines.value("provider"), c.answered);
        EXPECT_EQ(lines.value("host"), "cam.example.org");
        EXPECT_EQ(stored("Network.DNSUpdate.Server"), c.stored);
    }
}

TEST_F(KiropNetwork, HttpsStoresItsCertificateFieldsWithTheCertificateChecks)
{
    KiropLines lines = ask("/config/https.cgi?https_enable=yes&https_only=yes&certificate_country=DE"
                           "&certificate_state=Bavaria&certificate_locality=Munich&certificate_organization=Brask"
                           "&certificate_organization_unit=Video&certificate_common_name=cam.example.org"
                           "&certificate_validity=365");
    EXPECT_THAT(lines.keys(), ElementsAre("https_enable", "https_only", "certificate_country", "certificate_state",
                                          "certificate_locality", "certificate_organization",
                                          "certificate_organization_unit", "certificate_common_name",
                                          "certificate_validity"));
    EXPECT_EQ(lines.value("https_enable"), "yes");
    EXPECT_EQ(lines.value("https_only"), "yes");
    EXPECT_EQ(stored("System.BoaGroupPolicy"), "https");
    EXPECT_EQ(lines.value("certificate_country"), "DE");
    EXPECT_EQ(lines.value("certificate_common_name"), "cam.example.org");
    EXPECT_EQ(lines.value("certificate_validity"), "365");

    struct Case {
        const char *what, *query, *field, *kept;
    } refused[] = {
        {"a country of three", "certificate_country=DEU", "certificate_country", "DE"},
        {"a country of one", "certificate_country=D", "certificate_country", "DE"},
        {"a state of 64", nullptr, "certificate_state", "Bavaria"},
        {"a unit with a line break", "certificate_organization_unit=a%0Ab", "certificate_organization_unit", "Video"},
        {"a validity of 0", "certificate_validity=0", "certificate_validity", "365"},
        {"a validity of 65536", "certificate_validity=65536", "certificate_validity", "365"},
        {"another https_only word", "https_only=maybe", "https_only", "yes"},
        {"an https_enable the schema refuses", "https_enable=on", "https_enable", "yes"},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.what);
        std::string query = c.query ? c.query : "certificate_state=" + std::string(64, 's');
        EXPECT_EQ(ask("/config/https.cgi?" + query).value(c.field), c.kept);
    }
    EXPECT_EQ(ask("/config/https.cgi?https_only=no").value("https_only"), "no");
    EXPECT_EQ(stored("System.BoaGroupPolicy"), "both");
}

TEST_F(KiropNetwork, AViewerIsRefused)
{
    KiropClient viewer(host.port());
    ASSERT_TRUE(viewer.login("viewer", "viewerpw"));
    std::optional<HttpResponse> r = viewer.get("/config/network.cgi?dhcp=on");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "resultcode=unauthorized\r\n\n\r\n");
    EXPECT_EQ(stored("Network.Interface.I0.Link.BootProto"), "no");
}

}  // namespace
