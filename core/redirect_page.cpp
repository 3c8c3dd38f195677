// The page function of the restart and redirect page: the wait, the address to reconnect to,
// what to do at the end and the texts, all chosen from the tags of the last redirect request.
#include "core/redirect_page.h"

#include "core/ej_handlers.h"
#include "core/escape.h"
#include "core/template_engine.h"
#include "platform/layout_color.h"
#include "platform/link_state.h"
#include "platform/nvram.h"

#include <cstdlib>
#include <span>
#include <string>
#include <strings.h>

namespace camcgi {

namespace {
enum class Wait { restart, upgrade, network, fixed, megamode, streaming, wireless };
enum class Addr { host, network_ip, lan_ip, wlan_ip, pppoe_ip };
enum class Reply { reconnect, close, reload, lan_restart, wlan_ip_change, wired_only, wireless_restart };
enum class Iface { any, wired, not_wired };

struct DecisionRow {
    const char *tag;
    const char *alt_tag;     // the row holds as well for this tag
    const char *unless_tag;  // the row does not hold when this tag is there too
    Iface iface;
    const char *action;      // null: the megapixel-mode tag
    Wait wait;
    int seconds;             // Wait::fixed
    Addr addr;
    Reply reply;
};

// Searched in order; the first row that holds decides.
const DecisionRow kDecisionRows[] = {
    {"[SYSTEM_RESTART]", nullptr, nullptr, Iface::any, "[SYSTEM_RESTART]", Wait::restart, 0, Addr::host, Reply::reconnect},
    {"[BRAND_RESTART]", nullptr, nullptr, Iface::any, "[BRAND_RESTART]", Wait::restart, 0, Addr::host, Reply::reconnect},
    {"[WDRMODE_CHANGE_REBOOT]", nullptr, nullptr, Iface::any, "[CONFIG_CHANGE]", Wait::restart, 0, Addr::host, Reply::reload},
    {"[DDNS_RESTART]", nullptr, nullptr, Iface::any, "[DDNS_RESTART]", Wait::fixed, 31, Addr::host, Reply::reload},
    {"[CONFIG_CHANGE]", nullptr, nullptr, Iface::any, "[CONFIG_CHANGE]", Wait::fixed, 10, Addr::host, Reply::reload},
    {"[MEGAMODE_CHANGE]", "[PROFILEMODE_CHANGE]", nullptr, Iface::any, nullptr, Wait::megamode, 0, Addr::host, Reply::reconnect},
    {"[FACTORY_DEFAULT]", nullptr, nullptr, Iface::any, "[FACTORY_DEFAULT]", Wait::restart, 0, Addr::host, Reply::reconnect},
    {"[HARD_FACTORY_DEFAULT]", nullptr, nullptr, Iface::any, "[HARD_FACTORY_DEFAULT]", Wait::restart, 0, Addr::host, Reply::close},
    {"[RESTORE_PARAM]", nullptr, nullptr, Iface::any, "[RESTORE_PARAM]", Wait::restart, 0, Addr::network_ip, Reply::close},
    {"[FIRMWARE_UPGRADE]", nullptr, nullptr, Iface::any, "[FIRMWARE_UPGRADE]", Wait::upgrade, 0, Addr::host, Reply::reconnect},
    {"[FIRMWARE_UPGRADEFAIL]", nullptr, nullptr, Iface::any, "[FIRMWARE_UPGRADEFAIL]", Wait::upgrade, 0, Addr::host, Reply::reconnect},
    {"[FIRMWARE_CHECKSUMERR]", nullptr, nullptr, Iface::any, "[FIRMWARE_CHECKSUMERR]", Wait::upgrade, 0, Addr::host, Reply::reconnect},
    {"[MAC_RESTART]", nullptr, nullptr, Iface::any, "[MAC_RESTART]", Wait::network, 0, Addr::lan_ip, Reply::close},
    {"[NETWORK_RESTART]", nullptr, nullptr, Iface::any, "[NETWORK_RESTART]", Wait::network, 0, Addr::lan_ip, Reply::lan_restart},
    {"[STREAMING_RESTART]", nullptr, nullptr, Iface::any, "[STREAMING_RESTART]", Wait::streaming, 0, Addr::host, Reply::reload},
    {"[WIRELESS_MODE_CHANGE]", nullptr, nullptr, Iface::not_wired, "[SYSTEM_RESTART]", Wait::restart, 0, Addr::host, Reply::reconnect},
    {"[WIRELESS_MODE_CHANGE]", nullptr, nullptr, Iface::wired, "[MSG_WIREONLY]", Wait::network, 0, Addr::host, Reply::reload},
    {"[WIRELESS_IP_RESTART]", nullptr, "[WIRELESS_RESTART]", Iface::wired, "[MSG_WIREONLY]", Wait::network, 0, Addr::host, Reply::reload},
    {"[WIRELESS_IP_RESTART]", nullptr, "[WIRELESS_RESTART]", Iface::not_wired, "[MSG_CHANGEIP]", Wait::network, 0, Addr::wlan_ip, Reply::wlan_ip_change},
    {"[NETWORK_WIRED_ONLY]", nullptr, nullptr, Iface::any, "[MSG_WIREONLY]", Wait::network, 0, Addr::host, Reply::wired_only},
    {"[WIRELESS_RESTART]", nullptr, nullptr, Iface::not_wired, "[WIRELESS_RESTART]", Wait::wireless, 0, Addr::wlan_ip, Reply::wireless_restart},
    {"[WIRELESS_RESTART]", nullptr, nullptr, Iface::wired, "[MSG_WIREONLY]", Wait::network, 0, Addr::host, Reply::reload},
    {"[HTTPD_PORT_RESTART]", nullptr, nullptr, Iface::any, "[HTTPD_PORT_RESTART]", Wait::network, 0, Addr::host, Reply::reconnect},
    {"[PPPOE_RESTART]", nullptr, nullptr, Iface::any, "[PPPOE_RESTART]", Wait::network, 0, Addr::pppoe_ip, Reply::close},
};

// Megapixel-mode wording by which of motion window, privacy mask and area of interest exist.
const char *const kMegaModeActions[8] = {
    "[MSG_MEGAMODE_CHANGE]",               // none
    "[MSG_MEGAMODE_CHANGE_WITH_A]",        // A
    "[MSG_MEGAMODE_CHANGE_WITH_P]",        // P
    "[MSG_MEGAMODE_CHANGE_WITH_P_AND_A]",  // P A
    "[MSG_MEGAMODE_CHANGE_WITH_M]",        // M
    "[MSG_MEGAMODE_CHANGE_WITH_M_AND_A]",  // M A
    "[MSG_MEGAMODE_CHANGE_WITH_M_AND_P]",  // M P
    "[MSG_MEGAMODE_CHANGE_WITH_M_P_AND_A]",
};

// Platforms whose network restart takes 15 seconds.
const char *const kQuickNetworkPlatforms[] = {"6.N", "6.P", "6.J", "6.L", "6.H", "7.H", "7.G", "8.M", "6.T", "6.W", "6.X", "6.M"};

struct MessageArray {
    const char *name;
    const MsgTable *table;
};
const MessageArray kBeforeUpgradeErrors[] = {
    {"msg_SystReboot", &msg_SystReboot}, {"msg_PleaseWait", &msg_PleaseWait}, {"msg_Seconds", &msg_Seconds},
    {"msg_WirelessReady", &msg_WirelessReady}, {"msg_WirelessErr", &msg_WirelessErr},
    {"msg_FactoryDefault", &msg_FactoryDefault}, {"msg_HardFactoryDefault", &msg_HardFactoryDefault},
    {"msg_RestoreParam", &msg_RestoreParam}, {"msg_ChangeMAC", &msg_ChangeMAC}, {"msg_ChangeIP", &msg_ChangeIP},
    {"msg_FWUpgrade", &msg_FWUpgrade},
};
const MessageArray kUpgradeErrors[] = {{"msg_FWUpgradeErr", &msg_FWUpgradeErr}, {"msg_FWChecksumErr", &msg_FWChecksumErr}};
const MessageArray kAfterUpgradeErrors[] = {
    {"msg_ChangeConfig", &msg_ChangeConfig}, {"msg_WiredOnly", &msg_WiredOnly},
    {"msg_WirelessConfig", &msg_WirelessConfig}, {"msg_ChangePort", &msg_ChangePort},
    {"msg_ChangePPPoE", &msg_ChangePPPoE}, {"msg_ChangeProfileMotion", &msg_ChangeProfileMotion},
    {"msg_ChangeProfileMask", &msg_ChangeProfileMask}, {"msg_ChangeProfileAOI", &msg_ChangeProfileAOI},
    {"msg_ChangeProfileMotionMask", &msg_ChangeProfileMotionMask},
    {"msg_ChangeProfileMotionAOI", &msg_ChangeProfileMotionAOI},
    {"msg_ChangeProfileMaskAOI", &msg_ChangeProfileMaskAOI},
    {"msg_ChangeProfileMotionMaskAOI", &msg_ChangeProfileMotionMaskAOI},
    {"msg_ChangeProfile", &msg_ChangeProfile}, {"msg_Reconnection", &msg_Reconnection},
    {"msg_RemoveLan", &msg_RemoveLan}, {"msg_InsertLan", &msg_InsertLan}, {"msg_IPWizard", &msg_IPWizard},
    {"msg_DeviceTitle", &msg_DeviceTitle}, {"msg_LanMAC", &msg_LanMAC}, {"msg_WirelessMAC", &msg_WirelessMAC},
};
const MessageArray kDdnsResults[] = {
    {"msg_INVALID_NAME", &msg_INVALID_NAME}, {"msg_INVALID_MAC", &msg_INVALID_MAC},
    {"msg_NOTALLOW_MAC", &msg_NOTALLOW_MAC}, {"msg_INVALID_IP", &msg_INVALID_IP},
    {"msg_INVALID_DC", &msg_INVALID_DC}, {"msg_INVALID_OI", &msg_INVALID_OI},
    {"msg_CONFLICT_MAC", &msg_CONFLICT_MAC}, {"msg_EXIST_SAMEMAC", &msg_EXIST_SAMEMAC},
    {"msg_EXIST_DIFFMAC", &msg_EXIST_DIFFMAC}, {"msg_SUCCESS", &msg_SUCCESS},
    {"msg_FAIL_UNKNOW", &msg_FAIL_UNKNOW}, {"msg_SERVER_OFFLINE", &msg_SERVER_OFFLINE},
    {"msg_DDNS_TIMEOUT", &msg_DDNS_TIMEOUT},
};

// The language names in message-table order, for the cookie test of the language script.
const char *const kLanguages[MSG_LANGUAGE_COUNT] = {
    "English", "Croatian", "Czech", "Ex-YU", "Finnish", "French", "German", "Greek",
    "Hungarian", "Japanese", "Korean", "Persian", "Polish", "Portuguese", "Russian", "Spanish",
    "SC", "TC", "Japanese_Morik", "Danish", "Portuguese_Br", "Turkish", "Korean_Teskar",
};

bool has(std::string_view tags, const char *tag)
{
    return tag && tags.find(tag) != std::string_view::npos;
}

bool setting_is(const char *key, const char *value)
{
    return strcasecmp(nvram_safe_get("%s", key).c_str(), value) == 0;
}

int setting_int(const char *key)
{
    return atoi(nvram_safe_get("%s", key).c_str());
}

std::string platform_code()
{
    return nvram_safe_get("Properties.Firmware.SoftwareVersion").substr(0, 3);
}

bool platform_is(const char *code)
{
    return strcasecmp(platform_code().c_str(), code) == 0;
}

int network_wait(std::string_view tags)
{
    if (has(tags, "[WIRELESS_WPS_PBC]"))
        return 120;
    if (setting_int("Properties.Firmware.SoftwareVersion") < 6)
        return 8;
    for (const char *code : kQuickNetworkPlatforms)
        if (platform_is(code))
            return 15;
    return platform_is("6.S") ? 5 : 25;
}

int wait_seconds(const DecisionRow &row, std::string_view tags)
{
    switch (row.wait) {
    case Wait::restart: return setting_int("Properties.Firmware.RestartTime");
    case Wait::upgrade: return setting_int("Properties.Firmware.UpgradeTime");
    case Wait::network: return network_wait(tags);
    case Wait::fixed: return row.seconds;
    case Wait::megamode: return platform_is("6.S") ? 80 : setting_int("Properties.Firmware.RestartTime");
    case Wait::streaming:
        if (nvram_safe_get("Properties.Firmware.SoftwareVersion").find("6.B") != std::string::npos &&
            has(tags, "[CHANGE_CODEC]"))
            return setting_int("Properties.Firmware.RestartTime");
        return network_wait(tags);
    case Wait::wireless: return has(tags, "[WIRELESS_WPS_PBC]") ? network_wait(tags) : 80;
    }
    return 0;
}

// The address as a script string: the page's script evaluates the ip piece.
std::string quoted_setting(const char *key)
{
    return "\"" + escape_js_string(nvram_safe_get("%s", key)) + "\"";
}

std::string address(Addr addr)
{
    switch (addr) {
    case Addr::host: return "host_ip[0]";
    case Addr::network_ip: return quoted_setting("Network.IPAddress");
    case Addr::lan_ip: return quoted_setting("Network.Interface.I0.Manual.IPAddress");
    case Addr::wlan_ip: return quoted_setting("Network.Interface.I1.Manual.IPAddress");
    case Addr::pppoe_ip:
        return setting_is("Network.PPPoE.Enabled", "yes") ? quoted_setting("Network.PPPoE.IPAddress")
                                                          : quoted_setting("Network.Interface.I0.Manual.IPAddress");
    }
    return {};
}

void apply_reply(Reply reply, RedirectDecision &d)
{
    const bool cable = check_lan() == 1;
    switch (reply) {
    case Reply::reconnect: d.response = "reconnect"; break;
    case Reply::close: d.response = "close"; break;
    case Reply::reload: d.response = "reload"; break;
    case Reply::lan_restart:
        d.response = setting_is("Network.Interface.I0.Link.BootProto", "dhcp") ? "close" : "reconnect";
        break;
    case Reply::wlan_ip_change:
        if (cable) {
            d.response = "close";
            d.message = "[MSG_REMOVELANCABLE]";
        } else {
            d.response = setting_is("Network.Interface.I1.Link.BootProto", "dhcp") ? "close" : "reconnect";
        }
        break;
    case Reply::wired_only:
        if (cable) {
            d.response = "reload";
        } else {
            d.response = "close";
            d.message = "[MSG_INSERTLANCABLE]";
        }
        break;
    case Reply::wireless_restart:
        d.response = "close";
        if (cable)
            d.message = "[MSG_REMOVELANCABLE]";
        break;
    }
}

bool row_holds(const DecisionRow &row, std::string_view tags, bool wired)
{
    if (!has(tags, row.tag) && !has(tags, row.alt_tag))
        return false;
    if (has(tags, row.unless_tag))
        return false;
    return row.iface == Iface::any || (row.iface == Iface::wired) == wired;
}

const char *megamode_action()
{
    int index = (nvram_safe_get("Motion.M0.Name").empty() ? 0 : 4) +
                (nvram_safe_get("PrivacyMask.M0.Name").empty() ? 0 : 2) + (nvram_safe_get("AOI.A0.Name").empty() ? 0 : 1);
    return kMegaModeActions[index];
}

void append_arrays(std::string &piece, std::span<const MessageArray> arrays)
{
    for (const MessageArray &a : arrays)
        piece += message_array_script(a.name, *a.table);
}

std::string language_script(std::string_view tags)
{
    std::string piece = "var cookie_language = getCookie(\"zirud_language\");\n";
    piece += "if(cookie_language == '') cookie_language = '" +
             escape_js_string(nvram_safe_get("Properties.System.Language")) + "'; \n";
    piece += "var lng_index = 0;\n";
    for (int i = 0; i < MSG_LANGUAGE_COUNT; ++i) {
        piece += std::string(i == 0 ? "if" : "else if") + "(cookie_language == '" + kLanguages[i] + "')\n";
        piece += "    lng_index = " + std::to_string(i) + ";\n";
    }
    append_arrays(piece, kBeforeUpgradeErrors);
    if (platform_is("6.K"))
        append_arrays(piece, kUpgradeErrors);
    append_arrays(piece, kAfterUpgradeErrors);
    if (setting_is("Brand.Brand", "Sorvane") && has(tags, "[DDNS_RESTART]"))
        append_arrays(piece, kDdnsResults);
    return piece;
}

std::string css_piece()
{
    std::string style = nvram_safe_get("Layout.DefaultLayoutStyle");
    std::string bg = get_layout_color(style.c_str(), "bg");
    std::string font = get_layout_color(style.c_str(), "font");
    const char *family = strcasecmp(style.c_str(), "37") == 0 ? "Calibrii" : "arial";
    return "body {background-color:#" + bg + "}\n.text18 { font-size: 18px; font-family:" + family +
           "; font-weight:bold; color:#" + font + ";}";
}

}  // namespace

RedirectDecision decide_redirect(std::string_view tags)
{
    RedirectDecision d;
    d.response = "reconnect";
    const bool wired = setting_is("Network.InterfaceSelectMode", "wired");
    for (const DecisionRow &row : kDecisionRows) {
        if (!row_holds(row, tags, wired))
            continue;
        d.action = row.action ? row.action : megamode_action();
        d.time = std::to_string(wait_seconds(row, tags));
        d.ip = address(row.addr);
        apply_reply(row.reply, d);
        break;
    }
    return d;
}

std::string message_array_script(const char *name, const MsgTable &table)
{
    std::string s = std::string("var ") + name + " = new Array(22);\n";
    int i = 0;
    for (const MsgEntry *e = table; e->language; ++e, ++i)
        s += std::string(name) + "[" + std::to_string(i) + "]=\"" + escape_js_string(e->text ? e->text : "") + "\";\n";
    return s;
}

// Single values are written for a script string literal of the template, in either quote.
extern "C" int auto_redirect(int, FILE *out, int argc, char **argv)
{
    char *selector = nullptr;
    if (ejArgs(argc, argv, "%s", &selector) < 1)
        return ej_insufficient_args(out);
    std::string_view tags(ej_redirect_tags);
    RedirectDecision d = decide_redirect(tags);
    auto is = [selector](const char *name) { return strcasecmp(selector, name) == 0; };

    if (is("message")) {
        if (setting_is("Properties.Wireless.Wireless", "yes"))
            ej_put(out, d.message + "[MSG_WITHWIRELESS]");
        else
            ej_put(out, "[MSG_WITHOUTWIRELESS]");
    } else if (is("event")) {
        ej_put(out, escape_js_string(tags));
    } else if (is("action")) {
        ej_put(out, d.action);
    } else if (is("time")) {
        ej_put(out, d.time);
    } else if (is("ip")) {
        ej_put(out, d.ip);
    } else if (is("response")) {
        ej_put(out, d.response);
    } else if (is("devicetitle")) {
        ej_put(out, escape_js_string(nvram_safe_get("Brand.ProdShortName")));
    } else if (is("lanMAC")) {
        ej_put(out, escape_js_string(nvram_safe_get("Network.Interface.I0.Active.MACAddress")));
    } else if (is("wirelessMAC")) {
        ej_put(out, escape_js_string(nvram_safe_get("Network.Interface.I1.Active.MACAddress")));
    } else if (is("language")) {
        ej_put(out, language_script(tags));
    } else if (is("css")) {
        ej_put(out, css_piece());
    }
    return 0;
}

}  // namespace camcgi
