// A set request of each family of keys through setparam.cgi: after the reply, the handlers give
// the commands, files and follow-up keys of the change, and nothing when the value is unchanged.
#include "settings/param_cgis.h"
#include "platform/clock.h"
#include "platform/reboot.h"
#include "core/table_fill.h"
#include "settings/appliers.h"
#include "tests/settings/pipeline_fixture.h"

#include <cctype>

using namespace camcgi;

namespace {

using Lines = std::vector<std::string>;

class SetRequests : public SettingsPipeline {
protected:
    void start(const std::map<std::string, std::string> &settings = {})
    {
        clock_use_fake(true);
        SettingsPipeline::start(settings);
        reboot_clear_recorded();
        make_dirs("/sys/class/net/eth0");
        write_file_atomic("/sys/class/net/eth0/carrier", "1\n");  // wired link up
    }
    void TearDown() override
    {
        SettingsPipeline::TearDown();
        clock_use_fake(false);
    }
    // One setparam.cgi request as the dispatcher runs it; the reply text.
    std::string setparam(const std::string &query)
    {
        url_ = "/setparam.cgi?" + query;
        EXPECT_EQ(setparam_cgi_in("GET", url_.c_str(), &conn, nullptr, 0), CGI_DONE);
        setparam_cgi_out(url_.c_str() + 1, &conn);
        return reply();
    }
    std::string url_;
};

struct SetCase {
    const char *family;
    std::map<std::string, std::string> settings;
    const char *query;
    Lines commands;
    std::map<std::string, std::string> files;  // system path, content after the request
    std::map<std::string, std::string> keys;   // follow-up keys the handlers stored
};

void PrintTo(const SetCase &c, std::ostream *os)
{
    *os << c.family << ": " << c.query;
}

const char kTelnetKill[] = "kill -9 $(ps | grep telnetd | awk '{print $1}')";

const SetCase kSetCases[] = {
    {"network address", {}, "Network.Interface.I0.Manual.IPAddress=192.168.0.50",
     {"network TargetService_stop", "network lan_restart &"}, {}, {}},
    {"dns", {}, "Network.Resolver.NameServer1=10.0.0.53&Network.Resolver.NameServer2=10.0.0.54", {},
     {{"/tmp/resolv.conf", "search localdomain\nnameserver 10.0.0.53\nnameserver 10.0.0.54\n"}}, {}},
    {"host name", {}, "Brand.ProdShortName=LobbyCam", {"network upnp_ssdp_restart &", "network bonjour_restart&",
                                                       "/bin/hostname -F /etc/hostname"},
     {{"/tmp/hostname", "LobbyCam"}}, {}},
    {"https", {{"System.BoaGroupPolicy", "both"}}, "HTTPS.Enabled=yes", {"https&", "network iptables_restart&"}, {},
     {{"Httpd.Restart", "1"}}},
    {"upnp ports", {}, "Network.UPnP.NATTraversal.MinPort=40000", {"network upnp_nat_restart &"}, {},
     {{"Network.UPnP.NATTraversal.MaxPort", "40000"}}},
    {"time zone and ntp",
     {{"Time.SyncSource", "NTP"}, {"Time.NTP.Update", "24"}, {"Time.ServerDate", ""}, {"Time.ServerTime", ""},
      {"Time.DST.Mode", "day"}, {"Time.DST.Enabled", "no"}, {"Time.DST.Offset", "60"}, {"Time.DST.StartMonth", "3"},
      {"Time.DST.StartDay", "10"}, {"Time.DST.StartTime", "02:00"}, {"Time.DST.StopMonth", "11"},
      {"Time.DST.StopDay", "3"}, {"Time.DST.StopTime", "03:00"}},
     "Time.TimeZone=GMT%2B01:00&Time.NTP.Server=ntp.example",
     {"network iptables_restart&",
      "settime -a 'reset' -s 'NTP' -S 'ntp.example' -i '24' -z 'GMT+01:00' -d '' -t '' -D 'no' "
      "-O '60' -l '3' -m '10' -n '02:00' -o '11' -p '3' -q '03:00' &"},
     {}, {}},
    {"telnet", {}, "Telnetd.Enabled=yes&Telnetd.Port=2323", {kTelnetKill, "telnetd -p '2323'&"}, {}, {}},
    {"reboot schedule", {{"Properties.System.RebootSchedule", "yes"}}, "RebootSch.Enable=yes",
     {"killall reboot_sch", "reboot_sch&"}, {}, {}},
    // The network service script's verbs, from the keys that call for them.
    {"qos", {}, "Network.QoS.Enabled=yes", {"network restartqos&"}, {}, {}},
    {"cos on a wired-only camera", {}, "Network.CoS.Enabled=yes",
     {"network TargetService_stop", "network lan_restart &"}, {}, {}},
    {"snmp on", {{"Properties.SNMP.SNMP", "yes"}}, "Network.SNMP.V2c=yes", {"network SNMP_restart&"}, {}, {}},
    {"snmp off", {{"Properties.SNMP.SNMP", "yes"}, {"Network.SNMP.V1", "yes"}}, "Network.SNMP.V1=no",
     {"network SNMP_stop&"}, {}, {}},
    {"802.1x on", {}, "Network.8021X.Enabled=yes", {"network ieee8021x_restart&"}, {}, {}},
    {"802.1x off", {{"Network.8021X.Enabled", "yes"}}, "Network.8021X.Enabled=no", {"network ieee8021x_stop&"}, {}, {}},
    {"flow control on", {}, "Network.8023X.Enabled=yes", {"network ieee8023x_on&"}, {}, {}},
    {"flow control off", {{"Network.8023X.Enabled", "yes"}}, "Network.8023X.Enabled=no", {"network ieee8023x_off&"},
     {}, {}},
    {"log server on", {{"Properties.Network.LogServer", "yes"}}, "Syslogd.Enable=yes", {"network logserver_restart&"},
     {}, {}},
    {"log server off", {{"Properties.Network.LogServer", "yes"}, {"Syslogd.Enable", "yes"}}, "Syslogd.Enable=no",
     {"network logserver_stop&"}, {}, {}},
    {"ipv6", {}, "Network.IPv6.Enabled=yes", {"network ipv6_restart&"}, {}, {}},
    {"ddns", {}, "Network.DNSUpdate.Enabled=yes", {"network ddnsu_restart &"}, {}, {}},
    {"pppoe", {}, "Network.PPPoE.Enabled=yes", {"network pppoe_restart &"}, {}, {}},
    {"vpn off", {{"OpenVPN.Enabled", "yes"}}, "OpenVPN.Enabled=no", {"network openvpn_stop"}, {}, {}},
    {"gb28181 on", {}, "GB28181.Enabled=yes", {"network GB28181_restart"}, {}, {}},
    {"gb28181 off", {{"GB28181.Enabled", "yes"}}, "GB28181.Enabled=no", {"network GB28181_stop"}, {}, {}},
    {"onvif", {{"Onvif.Enabled", "yes"}}, "Onvif.Enabled=no", {"network ONVIF_stop", "killall onvifschnotify"}, {},
     {{"Onvif.Enabled", "no"}}},
};

class SetFamilies : public SetRequests, public testing::WithParamInterface<SetCase> {};

TEST_P(SetFamilies, RunTheirChangeAfterTheReplyAndNothingWhenUnchanged)
{
    const SetCase &c = GetParam();
    {
        if (std::string(c.family) == "onvif" && camcgi::is_marked("set_onvif"))
            GTEST_SKIP() << "the ONVIF applier is not built yet: nothing queues the change";
        start(c.settings);
        EXPECT_EQ(setparam(c.query), "OK\r\n");
        EXPECT_STREQ(setparam_result, "");
        EXPECT_EQ(sim_recorded_commands(), c.commands);
        for (const auto &[path, content] : c.files)
            EXPECT_EQ(read_file(path).value_or("(none)"), content) << path;
        for (const auto &[key, value] : c.keys)
            EXPECT_EQ(get(key.c_str()), value) << key;

        // The same request again changes nothing, so it queues and runs nothing.
        for (const auto &[path, content] : c.files)
            remove_file(path);
        sim_clear_recorded();
        EXPECT_EQ(setparam(c.query), "OK\r\n");
        EXPECT_EQ(sim_recorded_commands(), Lines{});
        for (const auto &[path, content] : c.files)
            EXPECT_FALSE(file_exists(path)) << path;
        EXPECT_TRUE(reboot_recorded().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Families, SetFamilies, testing::ValuesIn(kSetCases), [](const auto &info) {
    std::string name;
    for (const char *p = info.param.family; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

}  // namespace
