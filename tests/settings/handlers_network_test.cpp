#include "platform/brand_record.h"
#include "tests/settings/handler_fixture.h"

#include <cstring>

namespace {

using Lines = std::vector<std::string>;

const std::map<std::string, std::string> kWireless = {{"Network.InterfaceSelectMode", "wireless"}};

const std::vector<TagCase> kNetworkCases = {
    {"lan", {}, {"[NETWORK_RESTART]"}, {"network lan_restart &"}},
    {"lan with target service", {}, {"[NETWORK_RESTART]", "[TARGETSERVICE_RESTART]"},
     {"network TargetService_stop", "network lan_restart &"}},
    {"wireless", kWireless, {"[WIRELESS_RESTART]"}, {"network wlan_restart &"}},
    {"wireless address", kWireless, {"[WIRELESS_IP_RESTART]"}, {"network wlan_ip_restart &"}},
    {"wireless and its address", kWireless, {"[WIRELESS_IP_RESTART]", "[WIRELESS_RESTART]"}, {"network wlan_restart &"}},
    {"wired only: no wireless restart", {{"Network.InterfaceSelectMode", "wired"}},
     {"[WIRELESS_RESTART]", "[WIRELESS_IP_RESTART]", "[WIRELESS_MODE_CHANGE]"}, {}},
    {"wired-only mode chosen", {}, {"[NETWORK_WIRED_ONLY]"}, {"network wlan_stop&"}},
    {"pppoe", {}, {"[PPPOE_RESTART]"}, {"network pppoe_restart &"}},
    {"packet filter", {}, {"[IPTABLES_RESTART]"}, {"network iptables_restart&"}},
    {"ddns", {}, {"[DDNS_RESTART]"}, {"network ddnsu_restart &"}},
    {"upnp discovery", {}, {"[UPNP_SSDP_RESTART]"}, {"network upnp_ssdp_restart &"}},
    {"address notice", {}, {"[SEND_NOTIFY]"}, {"network send_notify&"}},
    {"address notice under a network restart", {}, {"[SEND_NOTIFY]", "[NETWORK_RESTART]"}, {"network lan_restart &"}},
    {"dips", {}, {"[DIPS_RESTART]"}, {"network dips_restart&"}},
    {"bonjour", {}, {"[BONJOUR_RESTART]"}, {"network bonjour_restart&"}},
    {"ipv6", {{"Network.PPPoE.Enabled", "no"}}, {"[IPV6_CHANGE]"}, {"network ipv6_restart&"}},
    {"ipv6 over pppoe", {{"Network.PPPoE.Enabled", "yes"}}, {"[IPV6_CHANGE]"},
     {"network ipv6_restart&", "network pppoe_restart&"}},
    {"snmp without an agent", {{"Network.SNMP.V1", "yes"}}, {"[SNMP_CHANGE]"}, {}},
    {"snmp on", {{"Properties.SNMP.SNMP", "yes"}, {"Network.SNMP.V2c", "yes"}}, {"[SNMP_CHANGE]"},
     {"network SNMP_restart&"}},
    {"snmp off", {{"Properties.SNMP.SNMP", "yes"}, {"Network.SNMP.V1", "no"}}, {"[SNMP_CHANGE]"},
     {"network SNMP_stop&"}},
    {"qos", {}, {"[QOS_CHANGE]"}, {"network restartqos&"}},
    {"cos over wireless", {{"Properties.Wireless.Wireless", "yes"}}, {"[COS_CHANGE]"}, {}},
    {"cos, wired-only camera", {}, {"[COS_CHANGE]"}, {"network TargetService_stop", "network lan_restart &"}},
    {"vpn off", {{"OpenVPN.Enabled", "no"}}, {"[OPENVPN_CHANGE]"}, {"network openvpn_stop"}},
    {"802.1x on", {{"Network.8021X.Enabled", "yes"}}, {"[IEEE8021X_CHANGE]"}, {"network ieee8021x_restart&"}},
    {"802.1x off", {}, {"[IEEE8021X_CHANGE]"}, {"network ieee8021x_stop&"}},
    {"flow control on", {{"Network.8023X.Enabled", "yes"}}, {"[IEEE8023X_CHANGE]"}, {"network ieee8023x_on&"}},
    {"flow control off", {}, {"[IEEE8023X_CHANGE]"}, {"network ieee8023x_off&"}},
    {"log server on", {{"Syslogd.Enable", "yes"}}, {"[LOGSERVER_CHANGE]"}, {"network logserver_restart&"}},
    {"log server off", {}, {"[LOGSERVER_CHANGE]"}, {"network logserver_stop&"}},
    {"link speed", {}, {"[NETWORKSPEED_CHANGE]"}, {"network network_speed_restart&"}},
};

TEST_F(ChangeHandlers, NetworkTagsRunTheirVerbsAndNothingElse)
{
    expect_tag_cases(kNetworkCases);
}

TEST_F(ChangeHandlers, HandlersRunInTableOrderWhateverTheQueueOrder)
{
    start({{"Brand.ProdShortName", "Cam"}});
    run_tags({"[NETWORKSPEED_CHANGE]", "[IEEE8021X_CHANGE]", "[HOSTNAME_CHANGE]", "[DNS_RESTART]",
              "[UPNP_NAT_RESTART]", "[NETWORK_RESTART]", "[HTTPD_PORT_RESTART]"});
    Lines expected = {"network upnp_restart&", "sh /tmp/targetservicerestart.sh&", "network lan_restart &",
                      "network upnp_nat_restart &", "/bin/hostname -F /etc/hostname",
                      "network ieee8021x_stop&", "network network_speed_restart&"};
    EXPECT_EQ(sim_recorded_commands(), expected);
    EXPECT_EQ(command_log(), expected);
    EXPECT_TRUE(file_exists("/tmp/resolv.conf"));
}

TEST_F(ChangeHandlers, WebServerPortChangeRestartsTargetServiceTwoSecondsLater)
{
    start();
    run_tags({"[HTTPD_PORT_RESTART]"});
    EXPECT_EQ(sim_recorded_commands(), (Lines{"network upnp_restart&", "sh /tmp/targetservicerestart.sh&"}));
    EXPECT_EQ(read_file("/tmp/targetservicerestart.sh").value_or(""), "sleep 2\nnetwork TargetService_restart\n");
    EXPECT_EQ(get("Httpd.Restart"), "1");
}

TEST_F(ChangeHandlers, WirelessRestartClearsStatusAndTakesAdHocBssid)
{
    start({{"Network.InterfaceSelectMode", "wireless"}, {"Network.Interface.I1.SettingStatus", "ok"}, {"Network.Wireless.Mode", "ad-hoc"},
           {"Network.Interface.I1.Active.MACAddress", "00:0e:8e:01:02:03"}});
    run_tags({"[WIRELESS_RESTART]"});
    EXPECT_EQ(get("Network.Interface.I1.SettingStatus"), "");
    EXPECT_EQ(get("Network.Wireless.BSSID"), "00:0e:8e:01:02:03");
}

TEST_F(ChangeHandlers, WirelessModeChangeReboots)
{
    start(kWireless);
    run_tags({"[WIRELESS_MODE_CHANGE]"});
    EXPECT_EQ(reboot_recorded(), Lines{"reboot"});
    EXPECT_EQ(sim_recorded_commands(), Lines{"reboot"});
}

TEST_F(ChangeHandlers, UpsideDownPortRangesAreRaisedBeforeTheRestart)
{
    start({{"Network.UPnP.NATTraversal.MinPort", "32000"}, {"Network.UPnP.NATTraversal.MaxPort", "31000"},
           {"Network.UPnP.NATTraversal.RtspMinPort", "554"}, {"Network.UPnP.NATTraversal.RtspMaxPort", "600"}});
    run_tags({"[UPNP_NAT_RESTART]"});
    EXPECT_EQ(get("Network.UPnP.NATTraversal.MaxPort"), "32000");
    EXPECT_EQ(get("Network.UPnP.NATTraversal.RtspMaxPort"), "600");
    EXPECT_EQ(sim_recorded_commands(), Lines{"network upnp_nat_restart &"});

    next_case({{"Network.UPnP.NATTraversal.MinPort", "1000"}, {"Network.UPnP.NATTraversal.MaxPort", "2000"},
           {"Network.UPnP.NATTraversal.RtspMinPort", "9000"}, {"Network.UPnP.NATTraversal.RtspMaxPort", "8000"}});
    run_tags({"[UPNP_NAT_RESTART]"});
    EXPECT_EQ(get("Network.UPnP.NATTraversal.MaxPort"), "2000");
    EXPECT_EQ(get("Network.UPnP.NATTraversal.RtspMaxPort"), "9000");
}

TEST_F(ChangeHandlers, ResolverFileListsTheSetServersInOrder)
{
    struct Case {
        const char *name;
        std::map<std::string, std::string> settings;
        const char *conf;
    } cases[] = {
        {"none", {}, "search localdomain\n"},
        {"all",
         {{"Network.Resolver.NameServer1", "10.0.0.1"}, {"Network.Resolver.NameServer3", "10.0.0.3"},
          {"Network.PPPoE.NameServer1", "10.0.0.9"}, {"Network.IPv6.Link.BootProto", "none"},
          {"Network.IPv6.NameServer1", "fd00::1"}},
         "search localdomain\nnameserver 10.0.0.1\nnameserver 10.0.0.3\nnameserver 10.0.0.9\nnameserver fd00::1\n"},
        {"ipv6 server only with a manual address",
         {{"Network.Resolver.NameServer2", "10.0.0.2"}, {"Network.IPv6.Link.BootProto", "dhcp"},
          {"Network.IPv6.NameServer1", "fd00::1"}},
         "search localdomain\nnameserver 10.0.0.2\n"},
        {"a line break adds no line",
         {{"Network.Resolver.NameServer1", "10.0.0.1\nsearch evil.example"}, {"Network.Resolver.NameServer2", "10.0.0.2"}},
         "search localdomain\nnameserver 10.0.0.2\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        next_case(c.settings);
        put_file("/tmp/resolv.conf", "nameserver 192.0.2.99\nnameserver 192.0.2.98\n");
        run_tags({"[DNS_RESTART]"});
        EXPECT_EQ(read_file("/tmp/resolv.conf").value_or("(none)"), c.conf);
        EXPECT_TRUE(sim_recorded_commands().empty());
    }
}

TEST_F(ChangeHandlers, HostNameIsTheShortNameWithDashes)
{
    std::string long_name(70, 'x');
    struct Case {
        std::string short_name, host_name;
    } cases[] = {{"IP Camera  Pro", "IP-Camera--Pro"}, {long_name, long_name.substr(0, 63)}, {"$(reboot)", "$(reboot)"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.short_name);
        next_case({{"Brand.ProdShortName", c.short_name}});
        run_tags({"[HOSTNAME_CHANGE]"});
        EXPECT_EQ(read_file("/tmp/hostname").value_or("(none)"), c.host_name);
        EXPECT_EQ(sim_recorded_commands(), Lines{"/bin/hostname -F /etc/hostname"});  // the name never reaches a shell
    }
}

TEST_F(ChangeHandlers, HttpsChangeStartsOrStopsTheServerByPolicy)
{
    struct Case {
        const char *enabled, *policy, *server;
    } cases[] = {
        {"no", "both", "killall https&"},
        {"yes", "both", "https&"},
        {"yes", "https", "https&"},
        {"yes", "http", "killall https&"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.enabled) + " " + c.policy);
        next_case({{"HTTPS.Enabled", c.enabled}, {"System.BoaGroupPolicy", c.policy}});
        run_tags({"[HTTPS_CHANGE]"});
        EXPECT_EQ(sim_recorded_commands(), (Lines{c.server, "network iptables_restart&"}));
        EXPECT_EQ(get("Httpd.Restart"), "1");
    }
}

TEST_F(ChangeHandlers, HttpsOnlyPalvonCameraDropsRtspSessionsTwoSecondsLater)
{
    start({{"Brand.Brand", "Palvon"}, {"HTTPS.Enabled", "yes"}, {"System.BoaGroupPolicy", "https"}});
    open_pipe("/tmp/stream");
    int64_t before = monotonic_ms();
    run_tags({"[HTTPS_CHANGE]"});
    EXPECT_EQ(monotonic_ms() - before, 2000);
    EXPECT_EQ(pipe_text("/tmp/stream"), "teardown_rtsp\n");

    next_case({{"Brand.Brand", "Palvon"}, {"HTTPS.Enabled", "yes"}, {"System.BoaGroupPolicy", "both"}});
    open_pipe("/tmp/stream");
    before = monotonic_ms();
    run_tags({"[HTTPS_CHANGE]"});
    EXPECT_EQ(monotonic_ms() - before, 0);
    EXPECT_EQ(pipe_text("/tmp/stream"), "");
}

TEST_F(ChangeHandlers, MacChangeRewritesTheBrandRecordAndRestartsTheNetwork)
{
    start({{"Brand.Brand", "Zelm"}, {"Properties.System.HardwareID", "HW-77"},
           {"Network.Interface.I0.Active.MACAddress", "00:0E:8E:AA:BB:CC"}});
    ASSERT_EQ(write_brand_to_flash("Zelm", "ZN-100", "old", "00:00:00:00:00:01"), 0);
    run_tags({"[MAC_RESTART]"});
    EXPECT_EQ(sim_recorded_commands(), (Lines{"rtl8139_mac '00:0E:8E:AA:BB:CC'", "/scripts/chk_mac_ip.sh",
                                              "network restart&", "killall ipd; ipd&"}));
    char brand[BRAND_FIELD_SIZE], product[BRAND_FIELD_SIZE], hwid[BRAND_FIELD_SIZE], mac[BRAND_FIELD_SIZE];
    ASSERT_EQ(read_brand_from_flash(brand, product, hwid, mac), 0);
    EXPECT_STREQ(brand, "Zelm");
    EXPECT_STREQ(product, "ZN-100");
    EXPECT_STREQ(hwid, "HW-77");
    EXPECT_STREQ(mac, "00:0E:8E:AA:BB:CC");
    EXPECT_EQ(get("Network.eth0.MACAddress"), "00:0E:8E:AA:BB:CC");
    EXPECT_EQ(get("Network.UPnP.FriendlyName"), "HW-77");
    EXPECT_EQ(get("Network.Bonjour.FriendlyName"), "HW-77");
    EXPECT_EQ(get("user.password_from_mac").size(), 24u) << "the MAC-derived account's password is made";
}

TEST_F(ChangeHandlers, MacThatIsNotAnAddressNeverReachesTheShell)
{
    // The second is refused as the schema's MAC validator refuses it.
    for (const char *mac : {"00:11:22:33:44:5;reboot", "00-11-22-33-44-55"}) {
        SCOPED_TRACE(mac);
        next_case({{"Network.Interface.I0.Active.MACAddress", mac}, {"Network.UPnP.FriendlyName", "cam"}});
        run_tags({"[MAC_RESTART]"});
        EXPECT_EQ(sim_recorded_commands(), (Lines{"/scripts/chk_mac_ip.sh", "network restart&", "killall ipd; ipd&"}));
        EXPECT_EQ(get("Network.UPnP.FriendlyName"), "cam");  // only brand Zelm names itself by hardware id
    }
}

TEST_F(ChangeHandlers, VpnOnMarksItConnecting)
{
    start({{"OpenVPN.Enabled", "yes"}});
    run_tags({"[OPENVPN_CHANGE]"});
    EXPECT_EQ(sim_recorded_commands(), Lines{"network openvpn_restart"});
    EXPECT_EQ(get("OpenVPN.Status"), "Try to connect");
}

TEST_F(ChangeHandlers, CosOverWiredLinkRestartsTheLan)
{
    start({{"Properties.Wireless.Wireless", "yes"}});
    put_file("/sys/class/net/eth0/carrier", "1\n");
    run_tags({"[COS_CHANGE]"});
    EXPECT_EQ(sim_recorded_commands(), (Lines{"network TargetService_stop", "network lan_restart &"}));
}

}  // namespace
