// Appliers for network, web-server, LED and access-mode settings.
#include "platform/command_runner.h"
#include "platform/link_state.h"
#include "platform/message.h"
#include "platform/nvram.h"
#include "platform/syslog.h"
#include "settings/applier_text.h"
#include "settings/appliers.h"
#include "settings/pipe_commands.h"
#include "settings/pipeline.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace camcgi {

namespace {

constexpr char kNetworkRestart[] = "[NETWORK_RESTART]";
constexpr char kWirelessIpRestart[] = "[WIRELESS_IP_RESTART]";
constexpr char kTargetServiceRestart[] = "[TARGETSERVICE_RESTART]";

// The legacy keys describe the interface that carries the camera now; the interface keys each
// interface. One row per key: the restart tag and the key mirrored, by wired link state.
struct NetworkKeyRow {
    const char *key;
    const char *tag_link_up;      // restart tag when check_lan answers 1
    const char *tag_otherwise;
    bool target_service;          // "[TARGETSERVICE_RESTART]" after the restart tag
    bool target_service_on_dhcp;  // "[TARGETSERVICE_RESTART]" before it when value is "yes"
    const char *mirror_link_up;   // key stored with the value when check_lan answers 1
    const char *mirror_link_down; // ... when it answers 0
    const char *mirror_unknown;   // ... when it answers anything else
};

constexpr NetworkKeyRow kNetworkKeys[] = {
    {"Network.IPAddress", kNetworkRestart, kWirelessIpRestart, true, false, "Network.Interface.I0.Manual.IPAddress",
     "Network.Interface.I1.Manual.IPAddress", "Network.Interface.I1.Manual.IPAddress"},
    {"Network.SubnetMask", kNetworkRestart, kWirelessIpRestart, true, false, "Network.Interface.I0.Manual.SubnetMask",
     "Network.Interface.I1.Manual.SubnetMask", "Network.Interface.I1.Manual.SubnetMask"},
    {"Network.DefaultRouter", kNetworkRestart, kWirelessIpRestart, false, false,
     "Network.Interface.I0.Manual.DefaultRouter", "Network.Interface.I1.Manual.DefaultRouter",
     "Network.Interface.I1.Manual.DefaultRouter"},
    {"Network.BootProto", kNetworkRestart, kWirelessIpRestart, false, true, "Network.Interface.I0.Link.BootProto",
     "Network.Interface.I1.Link.BootProto", "Network.Interface.I1.Link.BootProto"},
    {"Network.Interface.I0.Manual.IPAddress", kNetworkRestart, kNetworkRestart, true, false, "Network.IPAddress",
     nullptr, nullptr},
    {"Network.Interface.I0.Manual.SubnetMask", kNetworkRestart, kNetworkRestart, true, false, "Network.SubnetMask",
     nullptr, nullptr},
    {"Network.Interface.I0.Manual.DefaultRouter", kNetworkRestart, kNetworkRestart, false, false,
     "Network.DefaultRouter", nullptr, nullptr},
    {"Network.Interface.I0.Link.BootProto", kNetworkRestart, kNetworkRestart, false, true, "Network.BootProto",
     nullptr, nullptr},
    {"Network.Interface.I1.Manual.IPAddress", kWirelessIpRestart, kWirelessIpRestart, true, false, nullptr,
     "Network.IPAddress", nullptr},
    {"Network.Interface.I1.Manual.SubnetMask", kWirelessIpRestart, kWirelessIpRestart, true, false, nullptr,
     "Network.SubnetMask", nullptr},
    {"Network.Interface.I1.Manual.DefaultRouter", kWirelessIpRestart, kWirelessIpRestart, false, false, nullptr,
     "Network.DefaultRouter", nullptr},
    {"Network.Interface.I1.Link.BootProto", kWirelessIpRestart, kWirelessIpRestart, false, true, nullptr,
     "Network.BootProto", nullptr},
};

const NetworkKeyRow *network_key_row(const char *key)
{
    for (const NetworkKeyRow &row : kNetworkKeys)
        if (same_nocase(key, row.key))
            return &row;
    return nullptr;
}

// A setting's text as a number; -1 when it is empty.
int number_or_minus_one(const std::string &text)
{
    if (text.empty())
        return -1;
    errno = 0;
    long n = std::strtol(text.c_str(), nullptr, 10);
    if (errno == ERANGE || n > INT_MAX)
        return INT_MAX;
    if (n < INT_MIN)
        return INT_MIN;
    return static_cast<int>(n);
}

}  // namespace

extern "C" {

int set_network(const char *key, const char *value)
{
    const NetworkKeyRow *row = network_key_row(key);
    if (!row || !value)
        return 0;  // another key under the row's prefixes: nothing depends on it
    int lan = check_lan();
    int rc = 0;
    if (row->target_service_on_dhcp && same_nocase(value, "yes"))
        rc = add_param_cgi_response(kTargetServiceRestart);
    rc = add_param_cgi_response(lan == 1 ? row->tag_link_up : row->tag_otherwise);
    if (row->target_service)
        rc = add_param_cgi_response(kTargetServiceRestart);
    const char *mirror = lan == 1 ? row->mirror_link_up : lan == 0 ? row->mirror_link_down : row->mirror_unknown;
    if (mirror)
        nvram_set(mirror, value);
    return rc;
}

int set_network_interface(const char *key, const char *value)
{
    if (!same_nocase(key, "Network.InterfaceSelectMode"))
        return 0;
    return add_param_cgi_response(same_nocase(value, "wired") ? "[NETWORK_WIRED_ONLY]" : "[WIRELESS_RESTART]");
}

int set_wireless(const char *key, const char *value)
{
    int rc = add_param_cgi_response("[WIRELESS_RESTART]");
    if (same_nocase(key, "Network.Wireless.Mode") && same_nocase(value, "ad-hoc"))
        rc = add_param_cgi_response("[WIRELESS_MODE_CHANGE]");
    return rc;
}

int set_pppoe(const char *key, const char *)
{
    if (!same_nocase(key, "Network.PPPoE.Enabled") && !stored_is("Network.PPPoE.Enabled", "yes"))
        return 0;  // PPPoE is off: its other settings take effect when it is switched on
    return add_param_cgi_response("[PPPOE_RESTART]");
}

int set_httpport(const char *, const char *)
{
    add_param_cgi_response("[SEND_NOTIFY]");
    return add_param_cgi_response("[HTTPD_PORT_RESTART]");
}

int set_https(const char *key, const char *)
{
    add_param_cgi_response("[HTTPS_CHANGE]");
    int rc = add_param_cgi_response("[CONFIG_CHANGE]");
    if (same_nocase(key, "System.BoaGroupPolicy"))
        rc = add_param_cgi_response("[BOAGROUPPOLICY_CHANGE]");
    if (same_nocase(key, "HTTPS.CipherName"))
        rc = add_param_cgi_response("[SYSTEM_RESTART]");
    return rc;
}

int set_ddns(const char *, const char *)
{
    int rc = add_param_cgi_response("[DDNS_RESTART]");
    nvram_set_no_modify_flag("Network.DNSUpdate.Status", "");
    return rc;
}

int set_upnp_nat(const char *, const char *)
{
    nvram_set("Network.UPnP.NATTraversal.ExternalIPAddress", "");
    return add_param_cgi_response("[UPNP_NAT_RESTART]");
}

int set_mac(const char *key, const char *value)
{
    bool hardware_id = same_nocase(key, "Properties.System.HardwareID");
    if (!hardware_id && !same_nocase(key, "Network.Interface.I0.Active.MACAddress"))
        return 0;
    if (hardware_id && !same_nocase(nvram_safe_get("Properties.System.HardwareID").c_str(), value ? value : ""))
        nvram_set("Network.DNSUpdate.ZelmDNSName", "");
    return add_param_cgi_response("[MAC_RESTART]");
}

int set_boaprotviewer(const char *, const char *value)
{
    bool anonymous_now = stored_is("System.ConnectMode", "none");
    if (same_nocase(value, "password") && anonymous_now)
        nvram_set("System.ConnectMode", "both_auth");
    else if (same_nocase(value, "anonymous") && !anonymous_now)
        nvram_set("System.ConnectMode", "none");
    return 0;
}

int set_led(const char *key, const char *value)
{
    bool on = same_nocase(value, "on");
    if (same_nocase(key, "NetworkLED.Usage"))
        return send_gpio_ctrl(GpioCtrlCommand::EthernetLED, on);
    if (!same_nocase(key, "StatusLED.Usage"))
        return 0;
    const char *command = on ? "sysctl -w dev.wifi0.softled=1" : "sysctl -w dev.wifi0.softled=0";
    run_command(std::string(command) + "&");
    sys_log(LOG_DEBUG, "%s", command);
    return send_gpio_ctrl(GpioCtrlCommand::WirelessLED, on);
}

int set_fastcloud(const char *key, const char *value)
{
    if (!same_nocase(key, "Fast.Cloud"))
        return 0;
    int old_value = number_or_minus_one(nvram_safe_get("Fast.Cloud"));
    int new_value = number_or_minus_one(value ? value : "");
    g_S_SendPropertyChangePipe("Fast.Cloud", old_value, new_value);
    return 0;
}

}  // extern "C"

}  // namespace camcgi
