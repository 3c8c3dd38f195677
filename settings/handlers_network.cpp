// Change handlers that carry network settings to the camera: the network service script, the
// resolver file, the host name, the MAC address and the HTTPS server.
#include "settings/handlers_network.h"

#include "platform/brand_record.h"
#include "platform/command_runner.h"
#include "platform/files.h"
#include "platform/link_state.h"
#include "platform/mac_password.h"
#include "platform/message.h"
#include "platform/nvram.h"
#include "platform/openvpn_config.h"
#include "platform/reboot.h"
#include "platform/syslog.h"
#include "settings/applier_text.h"
#include "settings/handler_common.h"
#include "settings/param_validators.h"
#include "settings/pipe_commands.h"
#include "settings/stand_ins.h"
#include "streams/talkback.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace camcgi {

namespace {

bool wired_only()
{
    return setting_equals("Network.InterfaceSelectMode", "wired");
}

long port_setting(const char *key)
{
    return std::strtol(nvram_safe_get("%s", key).c_str(), nullptr, 10);
}

// Raises the maximum of a port range to its minimum when the range is upside down.
void repair_port_range(const char *min_key, const char *max_key)
{
    long min = port_setting(min_key);
    if (min > port_setting(max_key))
        nvram_set(max_key, std::to_string(min).c_str());
}

// A resolver line per value: a line break would smuggle in lines of its own.
void add_nameserver(std::string &conf, const std::string &server)
{
    if (server.empty() || server.find_first_of("\r\n") != std::string::npos)
        return;
    conf += "nameserver " + server + "\n";
}

}  // namespace

extern "C" {

int handle_mac_restart(void *, const char *)
{
    char brand[BRAND_FIELD_SIZE], product[BRAND_FIELD_SIZE], hardware_id[BRAND_FIELD_SIZE], old_mac[BRAND_FIELD_SIZE];
    read_brand_from_flash(brand, product, hardware_id, old_mac);
    std::string hwid = nvram_safe_get("Properties.System.HardwareID");
    if (setting_equals("Brand.Brand", "Zelm")) {
        nvram_set("Network.UPnP.FriendlyName", hwid.c_str());
        nvram_set("Network.Bonjour.FriendlyName", hwid.c_str());
    }
    std::string mac = nvram_safe_get("Network.Interface.I0.Active.MACAddress");
    nvram_set("Network.eth0.MACAddress", mac.c_str());
    write_brand_to_flash(brand, product, hwid.c_str(), mac.c_str());
    if (is_mac_text(mac))
        run_command("rtl8139_mac " + shell_quote(mac));
    else
        sys_log(LOG_ERR, "MAC_RESTART: not a MAC address, interface left as it is");
    run_command("/scripts/chk_mac_ip.sh");
    generate_pass_from_mac();
    nvram_force_commit();
    run_network_script(NetworkScriptVerb::restart);
    run_command("killall ipd; ipd&");
    return 0;
}

int handle_httpd_port_restart(void *, const char *)
{
    sys_log(LOG_ERR, "HTTPD_RESTART");
    nvram_set_no_modify_flag("Httpd.Restart", "1");
    run_network_script(NetworkScriptVerb::upnp_restart);
    run_delayed_target_service_restart();
    return 0;
}

int handle_network_restart(void *, const char *pending_tags)
{
    sys_log(LOG_ERR, "NETWORK_RESTART");
    if (has_text(pending_tags, "[TARGETSERVICE_RESTART]")) {
        printf("[CGI_LIB] Vok => TARGETSERVICE_RESTART\n");
        run_network_script(NetworkScriptVerb::TargetService_stop);
    }
    nvram_commit();
    run_network_script(NetworkScriptVerb::lan_restart);
    return 0;
}

int handle_wireless_restart(void *, const char *)
{
    if (wired_only())
        return 0;
    nvram_set("Network.Interface.I1.SettingStatus", "");
    sys_log(LOG_ERR, "WIRELESS_RESTART");
    if (stored_is("Network.Wireless.Mode", "ad-hoc"))  // any case, as the applier takes it
        nvram_set("Network.Wireless.BSSID", nvram_safe_get("Network.Interface.I1.Active.MACAddress").c_str());
    nvram_commit();
    run_network_script(NetworkScriptVerb::wlan_restart);
    return 0;
}

int handle_wireless_ip_restart(void *, const char *pending_tags)
{
    if (wired_only())
        return 0;
    if (has_text(pending_tags, "[WIRELESS_RESTART]")) {
        printf("handle_wireless_ip_restart: WIRELESS_RESTART\n");
        return 0;  // the wireless restart brings the address up as well
    }
    nvram_set("Network.Interface.I1.SettingStatus", "");
    sys_log(LOG_ERR, "WIRELESS_IP_RESTART");
    nvram_commit();
    run_network_script(NetworkScriptVerb::wlan_ip_restart);
    return 0;
}

int handle_wireless_mode_change(void *arg, const char *)
{
    if (wired_only())
        return 0;
    sys_log(LOG_ERR, "WIRELESS_MODE_CHANGE");
    REBOOT(arg);
    return 0;
}

int handle_network_wired_only(void *, const char *)
{
    sys_log(LOG_ERR, "NETWORK_WIRED_ONLY network wlan_stop&");
    run_network_script(NetworkScriptVerb::wlan_stop);
    return 0;
}

int handle_ppp_restartoe(void *, const char *)
{
    sys_log(LOG_ERR, "PPPOE_RESTART");
    run_network_script(NetworkScriptVerb::pppoe_restart);
    return 0;
}

int handle_iptables_restart(void *, const char *)
{
    run_network_script(NetworkScriptVerb::iptables_restart);
    return 0;
}

int handle_ddns_restart(void *, const char *)
{
    sys_log(LOG_ERR, "DDNS_RESTART");
    run_network_script(NetworkScriptVerb::ddnsu_restart);
    return 0;
}

int handle_upnp_ssdp_restart(void *, const char *)
{
    sys_log(LOG_ERR, "UPNP_SSDP_RESTART");
    run_network_script(NetworkScriptVerb::upnp_ssdp_restart);
    return 0;
}

int handle_upnp_nat_restart(void *, const char *)
{
    sys_log(LOG_ERR, "UPNP_NAT_RESTART");
    repair_port_range("Network.UPnP.NATTraversal.MinPort", "Network.UPnP.NATTraversal.MaxPort");
    repair_port_range("Network.UPnP.NATTraversal.RtspMinPort", "Network.UPnP.NATTraversal.RtspMaxPort");
    run_network_script(NetworkScriptVerb::upnp_nat_restart);
    return 0;
}

int handle_dns_restart(void *, const char *)
{
    sys_log(LOG_ERR, "DNS_RESTART");
    std::string conf = "search localdomain\n";
    for (const char *key : {"Network.Resolver.NameServer1", "Network.Resolver.NameServer2",
                            "Network.Resolver.NameServer3", "Network.PPPoE.NameServer1"})
        add_nameserver(conf, nvram_safe_get("%s", key));
    if (setting_equals("Network.IPv6.Link.BootProto", "none"))
        add_nameserver(conf, nvram_safe_get("Network.IPv6.NameServer1"));
    // Written whole and renamed into place: the resolver never reads half a file.
    if (!write_file_atomic("/tmp/resolv.conf", conf))
        printf("Error: could not create /tmp/resolve.conf\n");
    return 0;
}

int handle_send_notify(void *, const char *)
{
    sys_log(LOG_ERR, "network send_notify");
    run_network_script(NetworkScriptVerb::send_notify);
    return 0;
}

int handle_https_change(void *, const char *)
{
    sys_log(LOG_ERR, "HTTPS_CHANGE");
    stop_all_audio_tunnel();
    std::string policy = nvram_safe_get("System.BoaGroupPolicy");
    if (setting_equals("HTTPS.Enabled", "no") || policy == "http")
        run_command("killall https&");
    else
        run_command("https&");
    run_network_script(NetworkScriptVerb::iptables_restart);
    nvram_set_no_modify_flag("Httpd.Restart", "1");
    if (setting_equals("Brand.Brand", "Palvon") && policy == "https") {
        SLEEP(2, 0);
        send_stream_command(StreamPipeCommand::teardown_rtsp);
    }
    return 0;
}

int handle_dips_restart(void *, const char *)
{
    sys_log(LOG_ERR, "DIPS_RESTART");
    run_network_script(NetworkScriptVerb::dips_restart);
    return 0;
}

int handle_bonjour_restart(void *, const char *)
{
    sys_log(LOG_ERR, "BONJOUR_RESTART");
    run_network_script(NetworkScriptVerb::bonjour_restart);
    return 0;
}

int handle_hostname_change(void *, const char *)
{
    printf("In handle_hostname_change\n");
    std::string name = nvram_safe_get("Brand.ProdShortName").substr(0, 63);
    for (char &c : name)
        if (c == ' ')
            c = '-';
    send_file_msg("/tmp/hostname", name.c_str());
    run_command("/bin/hostname -F /etc/hostname");
    return 0;
}

int handle_IPv6_change(void *, const char *)
{
    printf("In handle_IPv6_change\n");
    run_network_script(NetworkScriptVerb::ipv6_restart);
    if (setting_equals("Network.PPPoE.Enabled", "yes"))
        run_network_script(NetworkScriptVerb::pppoe_restart_ipv6);
    return 0;
}

int handle_SNMP_change(void *, const char *)
{
    printf("In handle_SNMP_change\n");
    if (!setting_equals("Properties.SNMP.SNMP", "yes"))
        return 0;  // no SNMP agent on this camera
    bool any = setting_equals("Network.SNMP.V1", "yes") || setting_equals("Network.SNMP.V2c", "yes") ||
               setting_equals("Network.SNMP.V3", "yes");
    run_network_script(any ? NetworkScriptVerb::SNMP_restart : NetworkScriptVerb::SNMP_stop);
    return 0;
}

int handle_QoS_change(void *, const char *)
{
    run_network_script(NetworkScriptVerb::restartqos);
    return 0;
}

int handle_CoS_change(void *, const char *)
{
    int lan = check_lan();
    sys_log(LOG_ERR, "COS_CHANGE");
    if (lan != 1 && setting_equals("Properties.Wireless.Wireless", "yes"))
        return 0;  // working over wireless: the wired side is left alone
    run_network_script(NetworkScriptVerb::TargetService_stop);
    run_network_script(NetworkScriptVerb::lan_restart);
    return 0;
}

int handle_openvnp_change(void *, const char *)
{
    printf("In handle_openvnp_change\n");
    g_S_GenerateOpenVPNConfig();
    if (setting_equals("OpenVPN.Enabled", "yes")) {
        nvram_set_no_modify_flag("OpenVPN.Status", "Try to connect");
        run_network_script(NetworkScriptVerb::openvpn_restart);
    } else {
        nvram_set_no_modify_flag("OpenVPN.Status", "");
        run_network_script(NetworkScriptVerb::openvpn_stop);
    }
    return 0;
}

int handle_8021x_change(void *, const char *)
{
    printf("In handle_8021x_change\n");
    run_network_script(setting_equals("Network.8021X.Enabled", "yes") ? NetworkScriptVerb::ieee8021x_restart
                                                                 : NetworkScriptVerb::ieee8021x_stop);
    return 0;
}

int handle_8023x_change(void *, const char *)
{
    printf("In handle_8023x_change\n");
    run_network_script(setting_equals("Network.8023X.Enabled", "yes") ? NetworkScriptVerb::ieee8023x_on
                                                                 : NetworkScriptVerb::ieee8023x_off);
    return 0;
}

int handle_logserver_change(void *, const char *)
{
    printf("handle_logserver_change\n");
    run_network_script(setting_equals("Syslogd.Enable", "yes") ? NetworkScriptVerb::logserver_restart
                                                          : NetworkScriptVerb::logserver_stop);
    return 0;
}

int handle_NetworkSpeed_change(void *, const char *)
{
    run_network_script(NetworkScriptVerb::network_speed_restart);
    return 0;
}

}  // extern "C"

}  // namespace camcgi
