#include "platform/nvram.h"
#include "platform/syslog.h"
#include "settings/appliers.h"
#include "settings/pipeline.h"
#include "tests/settings/applier_fixture.h"

#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The legacy address keys, both interfaces' keys, and the settings the appliers read.
const std::map<std::string, std::string> kNetworkSettings = {
    {"Network.IPAddress", "192.168.1.10"},
    {"Network.SubnetMask", "255.255.255.0"},
    {"Network.DefaultRouter", "192.168.1.1"},
    {"Network.BootProto", "no"},
    {"Network.Interface.I0.Manual.IPAddress", "192.168.1.10"},
    {"Network.Interface.I0.Manual.SubnetMask", "255.255.255.0"},
    {"Network.Interface.I0.Manual.DefaultRouter", "192.168.1.1"},
    {"Network.Interface.I0.Link.BootProto", "no"},
    {"Network.Interface.I1.Manual.IPAddress", "10.0.0.10"},
    {"Network.Interface.I1.Manual.SubnetMask", "255.0.0.0"},
    {"Network.Interface.I1.Manual.DefaultRouter", "10.0.0.1"},
    {"Network.Interface.I1.Link.BootProto", "no"},
    {"Network.Interface.I0.Active.MACAddress", "00:11:22:33:44:55"},
    {"Network.PPPoE.Enabled", "no"},
    {"Network.PPPoE.Password", "old"},
    {"Network.DNSUpdate.Status", "updated"},
    {"Network.DNSUpdate.ZelmDNSName", "cam.example"},
    {"Network.UPnP.NATTraversal.ExternalIPAddress", "203.0.113.7"},
    {"Properties.System.HardwareID", "HW-1"},
    {"System.ConnectMode", "none"},
    {"System.BoaProtViewer", "anonymous"},
    {"Fast.Cloud", ""},
};

class NetworkAppliers : public SimulatedCamera {
protected:
    void SetUp() override
    {
        start(kNetworkSettings);
        ASSERT_TRUE(make_dirs("/sys/class/net/eth0"));
    }
    void TearDown() override
    {
        if (gpio_ >= 0)
            ::close(gpio_);
        SimulatedCamera::TearDown();
    }
    void wired_link(const char *carrier) { ASSERT_TRUE(write_file_atomic("/sys/class/net/eth0/carrier", carrier)); }

    // The keys set_network may touch, as stored now.
    static std::map<std::string, std::string> address_keys()
    {
        std::map<std::string, std::string> now;
        for (const auto &[key, value] : kNetworkSettings)
            if (key.rfind("Network.", 0) == 0 && key.find("PPPoE") == std::string::npos)
                now[key] = nvram_safe_get("%s", key.c_str());
        return now;
    }

    // Plays the GPIO daemon.
    void listen_gpio()
    {
        ASSERT_EQ(::mkfifo(root.path("/tmp/gpio_ctrl").c_str(), 0600), 0);
        gpio_ = ::open(root.path("/tmp/gpio_ctrl").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(gpio_, 0);
    }
    std::string gpio_received()
    {
        std::string out;
        char buf[256];
        ssize_t n;
        while ((n = ::read(gpio_, buf, sizeof buf)) > 0)
            out.append(buf, static_cast<size_t>(n));
        return out;
    }

    int gpio_ = -1;
};

TEST_F(NetworkAppliers, AddressKeysFollowTheLinkAndQueueItsRestart)
{
    const struct {
        const char *carrier;  // wired link state the kernel reports
        const char *key;
        const char *value;
        const char *tags;
        const char *mirrored;  // key that takes the value too, or null
    } cases[] = {
        {"1\n", "Network.IPAddress", "192.168.1.20", "[NETWORK_RESTART][TARGETSERVICE_RESTART]",
         "Network.Interface.I0.Manual.IPAddress"},
        {"0\n", "Network.IPAddress", "10.0.0.20", "[WIRELESS_IP_RESTART][TARGETSERVICE_RESTART]",
         "Network.Interface.I1.Manual.IPAddress"},
        {"1\n", "Network.SubnetMask", "255.255.0.0", "[NETWORK_RESTART][TARGETSERVICE_RESTART]",
         "Network.Interface.I0.Manual.SubnetMask"},
        {"0\n", "Network.SubnetMask", "255.255.0.0", "[WIRELESS_IP_RESTART][TARGETSERVICE_RESTART]",
         "Network.Interface.I1.Manual.SubnetMask"},
        {"1\n", "Network.DefaultRouter", "192.168.1.254", "[NETWORK_RESTART]",
         "Network.Interface.I0.Manual.DefaultRouter"},
        {"0\n", "Network.DefaultRouter", "10.0.0.254", "[WIRELESS_IP_RESTART]",
         "Network.Interface.I1.Manual.DefaultRouter"},
        {"1\n", "Network.BootProto", "yes", "[TARGETSERVICE_RESTART][NETWORK_RESTART]",
         "Network.Interface.I0.Link.BootProto"},
        {"0\n", "network.bootproto", "YES", "[TARGETSERVICE_RESTART][WIRELESS_IP_RESTART]",
         "Network.Interface.I1.Link.BootProto"},
        {"1\n", "Network.Interface.I0.Manual.IPAddress", "192.168.1.30", "[NETWORK_RESTART][TARGETSERVICE_RESTART]",
         "Network.IPAddress"},
        {"0\n", "Network.Interface.I0.Manual.IPAddress", "192.168.1.30", "[NETWORK_RESTART][TARGETSERVICE_RESTART]",
         nullptr},
        {"1\n", "Network.Interface.I0.Manual.SubnetMask", "255.255.0.0", "[NETWORK_RESTART][TARGETSERVICE_RESTART]",
         "Network.SubnetMask"},
        {"1\n", "Network.Interface.I0.Manual.DefaultRouter", "192.168.1.2", "[NETWORK_RESTART]",
         "Network.DefaultRouter"},
        {"0\n", "Network.Interface.I0.Link.BootProto", "yes", "[TARGETSERVICE_RESTART][NETWORK_RESTART]", nullptr},
        {"0\n", "Network.Interface.I1.Manual.IPAddress", "10.0.0.30", "[WIRELESS_IP_RESTART][TARGETSERVICE_RESTART]",
         "Network.IPAddress"},
        {"1\n", "Network.Interface.I1.Manual.IPAddress", "10.0.0.30", "[WIRELESS_IP_RESTART][TARGETSERVICE_RESTART]",
         nullptr},
        {"0\n", "Network.Interface.I1.Manual.SubnetMask", "255.255.0.0",
         "[WIRELESS_IP_RESTART][TARGETSERVICE_RESTART]", "Network.SubnetMask"},
        {"1\n", "Network.Interface.I1.Manual.DefaultRouter", "10.0.0.2", "[WIRELESS_IP_RESTART]", nullptr},
        {"0\n", "Network.Interface.I1.Manual.DefaultRouter", "10.0.0.2", "[WIRELESS_IP_RESTART]",
         "Network.DefaultRouter"},
        {"0\n", "Network.Interface.I1.Link.BootProto", "no", "[WIRELESS_IP_RESTART]", "Network.BootProto"},
        {"1\n", "Network.BootProto", "no", "[NETWORK_RESTART]", "Network.Interface.I0.Link.BootProto"},
        {"1\n", "Network.Interface.I0.Active.MACAddress", "00:11:22:33:44:66", "", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " with carrier " + c.carrier);
        wired_link(c.carrier);
        clear_tags();
        auto before = address_keys();
        set_network(c.key, c.value);
        EXPECT_EQ(tags(), c.tags);
        auto expected = before;
        if (c.mirrored)
            expected[c.mirrored] = c.value;
        EXPECT_EQ(address_keys(), expected) << "only the mirrored key changes; the key itself is the pipeline's";
    }
}

TEST_F(NetworkAppliers, LegacyKeysGoWirelessWhenTheLinkStateIsUnknown)
{
    // No carrier file: the state cannot be read and counts as down.
    clear_tags();
    set_network("Network.IPAddress", "10.0.0.40");
    EXPECT_EQ(tags(), "[WIRELESS_IP_RESTART][TARGETSERVICE_RESTART]");
    EXPECT_EQ(nvram_safe_get("Network.Interface.I1.Manual.IPAddress"), "10.0.0.40");
    EXPECT_EQ(nvram_safe_get("Network.Interface.I0.Manual.IPAddress"), "192.168.1.10");
}

TEST_F(NetworkAppliers, ServiceAppliersQueueTheirTags)
{
    const struct {
        nvram_applier_fn set;
        const char *key;
        const char *value;
        const char *tags;
    } cases[] = {
        {set_network_interface, "Network.InterfaceSelectMode", "WIRED", "[NETWORK_WIRED_ONLY]"},
        {set_network_interface, "Network.InterfaceSelectMode", "wireless", "[WIRELESS_RESTART]"},
        {set_network_interface, "Network.InterfaceSelectModeX", "wired", ""},
        {set_wireless, "Network.Wireless.ESSID", "cam", "[WIRELESS_RESTART]"},
        {set_wireless, "Network.Wireless.Mode", "Ad-Hoc", "[WIRELESS_RESTART][WIRELESS_MODE_CHANGE]"},
        {set_wireless, "Network.Wireless.Mode", "managed", "[WIRELESS_RESTART]"},
        {set_pppoe, "Network.PPPoE.Enabled", "no", "[PPPOE_RESTART]"},
        {set_pppoe, "Network.PPPoE.Password", "new", ""},
        {set_httpport, "System.BoaPort", "8080", "[SEND_NOTIFY][HTTPD_PORT_RESTART]"},
        {set_https, "HTTPS.Port", "8443", "[HTTPS_CHANGE][CONFIG_CHANGE]"},
        {set_https, "System.BoaGroupPolicy", "1", "[HTTPS_CHANGE][CONFIG_CHANGE][BOAGROUPPOLICY_CHANGE]"},
        {set_https, "HTTPS.CipherName", "high", "[HTTPS_CHANGE][CONFIG_CHANGE][SYSTEM_RESTART]"},
        {set_mac, "Network.Interface.I0.Active.MACAddress", "00:11:22:33:44:66", "[MAC_RESTART]"},
    };
    for (const auto &c : cases) {
        clear_tags();
        c.set(c.key, c.value);
        EXPECT_EQ(tags(), c.tags) << c.key << " = " << c.value;
    }

    nvram_set("Network.PPPoE.Enabled", "YES");
    clear_tags();
    set_pppoe("Network.PPPoE.Password", "new");
    EXPECT_EQ(tags(), "[PPPOE_RESTART]") << "with PPPoE on, any of its settings restarts it";
}

TEST_F(NetworkAppliers, StatusKeysAreClearedWithTheirRestart)
{
    set_ddns("Network.DNSUpdate.Enabled", "yes");
    EXPECT_EQ(tags(), "[DDNS_RESTART]");
    EXPECT_EQ(nvram_get("Network.DNSUpdate.Status").value_or("<missing>"), "");

    clear_tags();
    set_upnp_nat("Network.UPnP.NATTraversal.Enabled", "yes");
    EXPECT_EQ(tags(), "[UPNP_NAT_RESTART]");
    EXPECT_EQ(nvram_get("Network.UPnP.NATTraversal.ExternalIPAddress").value_or("<missing>"), "");

    clear_tags();
    set_mac("Properties.System.HardwareID", "hw-1");
    EXPECT_EQ(tags(), "[MAC_RESTART]");
    EXPECT_EQ(nvram_safe_get("Network.DNSUpdate.ZelmDNSName"), "cam.example") << "same identity, another case";
    set_mac("Properties.System.HardwareID", "HW-2");
    EXPECT_EQ(nvram_get("Network.DNSUpdate.ZelmDNSName").value_or("<missing>"), "");
}

TEST_F(NetworkAppliers, ViewerAccessModeFollowsTheViewerSetting)
{
    const struct {
        const char *mode_before;
        const char *value;
        const char *mode_after;
    } cases[] = {
        {"none", "password", "both_auth"},
        {"None", "PASSWORD", "both_auth"},
        {"both_auth", "password", "both_auth"},
        {"both_auth", "anonymous", "none"},
        {"none", "anonymous", "none"},
        {"both_auth", "other", "both_auth"},
    };
    for (const auto &c : cases) {
        nvram_set("System.ConnectMode", c.mode_before);
        clear_tags();
        EXPECT_EQ(set_boaprotviewer("System.BoaProtViewer", c.value), 0);
        EXPECT_EQ(nvram_safe_get("System.ConnectMode"), c.mode_after) << c.mode_before << " + " << c.value;
        EXPECT_EQ(tags(), "");
    }
}

TEST_F(NetworkAppliers, LedsSwitchThroughTheGpioDaemon)
{
    listen_gpio();
    syslog_ring_clear();
    set_led("NetworkLED.Usage", "on");
    set_led("networkled.usage", "off");
    EXPECT_EQ(gpio_received(), "EthernetLED Enabled\nEthernetLED Disabled\n");
    EXPECT_TRUE(command_log().empty());

    set_led("StatusLED.Usage", "ON");
    set_led("StatusLED.Usage", "off");
    // A value that is not "on" selects the fixed off command; it never reaches the shell.
    set_led("StatusLED.Usage", "on; reboot");
    EXPECT_EQ(gpio_received(), "WirelessLED Enabled\nWirelessLED Disabled\nWirelessLED Disabled\n");
    EXPECT_EQ(command_log(), (std::vector<std::string>{"sysctl -w dev.wifi0.softled=1&",
                                                       "sysctl -w dev.wifi0.softled=0&",
                                                       "sysctl -w dev.wifi0.softled=0&"}));

    set_led("PowerLED.Usage", "on");
    EXPECT_EQ(gpio_received(), "");
    EXPECT_EQ(command_log().size(), 3u);
    EXPECT_EQ(tags(), "");
}

// Through the store point, so the appliers see the stored value before the new one replaces it.
TEST_F(NetworkAppliers, StorePointHandsAppliersTheOldValue)
{
    param_nvram_set("Fast.Cloud", "2");
    param_nvram_set("Fast.Cloud", "7");
    param_nvram_set("Fast.Cloud", "");
    EXPECT_EQ(message_recorded_calls(), (std::vector<std::string>{"g_S_SendPropertyChangePipe Fast.Cloud -1 2",
                                                                  "g_S_SendPropertyChangePipe Fast.Cloud 2 7",
                                                                  "g_S_SendPropertyChangePipe Fast.Cloud 7 -1"}));
    EXPECT_EQ(nvram_get("Fast.Cloud").value_or("<missing>"), "");

    param_nvram_set("Properties.System.HardwareID", "HW-9");
    EXPECT_EQ(nvram_get("Network.DNSUpdate.ZelmDNSName").value_or("<missing>"), "") << "compared with the old id";
    EXPECT_EQ(nvram_safe_get("Properties.System.HardwareID"), "HW-9");

    wired_link("1\n");
    clear_tags();
    param_nvram_set("Network.IPAddress", "192.168.1.50");
    EXPECT_EQ(tags(), "[NETWORK_RESTART][TARGETSERVICE_RESTART]");
    EXPECT_EQ(nvram_safe_get("Network.IPAddress"), "192.168.1.50");
    EXPECT_EQ(nvram_safe_get("Network.Interface.I0.Manual.IPAddress"), "192.168.1.50");
}

TEST_F(NetworkAppliers, UnchangedValuesDoNothing)
{
    wired_link("1\n");
    listen_gpio();
    nvram_set("NetworkLED.Usage", "on");
    nvram_set("StatusLED.Usage", "off");
    nvram_set("Network.InterfaceSelectMode", "wired");
    auto before = address_keys();
    clear_tags();
    message_clear_recorded();
    for (const auto &[key, value] : kNetworkSettings)
        param_nvram_set(key.c_str(), value.c_str());
    param_nvram_set("NetworkLED.Usage", "on");
    param_nvram_set("StatusLED.Usage", "off");
    param_nvram_set("Network.InterfaceSelectMode", "wired");
    EXPECT_EQ(tags(), "");
    EXPECT_EQ(address_keys(), before);
    EXPECT_EQ(nvram_safe_get("System.ConnectMode"), "none");
    EXPECT_EQ(nvram_safe_get("Network.DNSUpdate.Status"), "updated");
    EXPECT_EQ(gpio_received(), "");
    EXPECT_TRUE(command_log().empty());
    EXPECT_TRUE(message_recorded_calls().empty());
}

}  // namespace
