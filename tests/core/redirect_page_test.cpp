// The restart and redirect page: the decision table, the selectors, the language script and
// the page that the web root's template makes of them.
#include "core/redirect_page.h"
#include "tests/core/js_check.h"
#include "tests/core/page_fixture.h"
#include "test_paths.h"

#include <cstring>
#include <fstream>
#include <sstream>

using namespace camcgi;

namespace {

using Settings = std::map<std::string, std::string>;

const Settings kBase = {
    {"Properties.Firmware.SoftwareVersion", "6.T.2.4.17"},
    {"Properties.Firmware.RestartTime", "60"},
    {"Properties.Firmware.UpgradeTime", "200"},
    {"Properties.System.Language", "English"},
    {"Network.IPAddress", "10.0.0.5"},
    {"Network.Interface.I0.Manual.IPAddress", "192.168.0.20"},
    {"Network.Interface.I1.Manual.IPAddress", "192.168.1.30"},
    {"Network.PPPoE.IPAddress", "100.64.0.9"},
    {"Network.InterfaceSelectMode", "wireless"},
};

class RedirectTest : public PageTest {
protected:
    void SetUp() override { start(kBase); }

    void restart_with(const Settings &extra)
    {
        platform_stop();
        Settings all = kBase;
        for (const auto &[k, v] : extra)
            all[k] = v;
        start(all);
    }

    std::string piece(const std::string &tags, const char *selector)
    {
        snprintf(ej_redirect_tags, sizeof ej_redirect_tags, "%s", tags.c_str());
        return call_page(auto_redirect, {selector});
    }
};

struct DecisionCase {
    const char *tags;
    Settings settings;
    bool cable;
    RedirectDecision want;
};

TEST_F(RedirectTest, DecidesByTheFirstRowThatHolds)
{
    const std::string lan = "\"192.168.0.20\"", wlan = "\"192.168.1.30\"";
    const DecisionCase cases[] = {
        {"[NETWORK_RESTART][SYSTEM_RESTART]", {}, false, {"[SYSTEM_RESTART]", "60", "host_ip[0]", "reconnect", ""}},
        {"[BRAND_RESTART]", {}, false, {"[BRAND_RESTART]", "60", "host_ip[0]", "reconnect", ""}},
        {"[WDRMODE_CHANGE_REBOOT]", {}, false, {"[CONFIG_CHANGE]", "60", "host_ip[0]", "reload", ""}},
        {"[DDNS_RESTART][CONFIG_CHANGE]", {}, false, {"[DDNS_RESTART]", "31", "host_ip[0]", "reload", ""}},
        {"[CONFIG_CHANGE]", {}, false, {"[CONFIG_CHANGE]", "10", "host_ip[0]", "reload", ""}},
        {"[MEGAMODE_CHANGE]",
         {{"Properties.Firmware.SoftwareVersion", "6.s.1.0"}, {"Motion.M0.Name", "m"}, {"AOI.A0.Name", "a"}},
         false, {"[MSG_MEGAMODE_CHANGE_WITH_M_AND_A]", "80", "host_ip[0]", "reconnect", ""}},
        {"[PROFILEMODE_CHANGE]", {}, false, {"[MSG_MEGAMODE_CHANGE]", "60", "host_ip[0]", "reconnect", ""}},
        {"[MEGAMODE_CHANGE]", {{"Motion.M0.Name", "m"}, {"PrivacyMask.M0.Name", "p"}, {"AOI.A0.Name", "a"}}, false,
         {"[MSG_MEGAMODE_CHANGE_WITH_M_P_AND_A]", "60", "host_ip[0]", "reconnect", ""}},
        {"[MEGAMODE_CHANGE]", {{"PrivacyMask.M0.Name", "p"}}, false, {"[MSG_MEGAMODE_CHANGE_WITH_P]", "60", "host_ip[0]", "reconnect", ""}},
        {"[FACTORY_DEFAULT]", {}, false, {"[FACTORY_DEFAULT]", "60", "host_ip[0]", "reconnect", ""}},
        {"[HARD_FACTORY_DEFAULT]", {}, false, {"[HARD_FACTORY_DEFAULT]", "60", "host_ip[0]", "close", ""}},
        {"[RESTORE_PARAM]", {}, false, {"[RESTORE_PARAM]", "60", "\"10.0.0.5\"", "close", ""}},
        {"[FIRMWARE_UPGRADE]", {}, false, {"[FIRMWARE_UPGRADE]", "200", "host_ip[0]", "reconnect", ""}},
        {"[FIRMWARE_UPGRADEFAIL]", {}, false, {"[FIRMWARE_UPGRADEFAIL]", "200", "host_ip[0]", "reconnect", ""}},
        {"[FIRMWARE_CHECKSUMERR]", {}, false, {"[FIRMWARE_CHECKSUMERR]", "200", "host_ip[0]", "reconnect", ""}},
        {"[MAC_RESTART]", {}, false, {"[MAC_RESTART]", "15", lan, "close", ""}},
        {"[NETWORK_RESTART]", {{"Network.Interface.I0.Link.BootProto", "DHCP"}}, false, {"[NETWORK_RESTART]", "15", lan, "close", ""}},
        {"[NETWORK_RESTART]", {{"Network.Interface.I0.Link.BootProto", "static"}}, false, {"[NETWORK_RESTART]", "15", lan, "reconnect", ""}},
        {"[NETWORK_RESTART]", {{"Properties.Firmware.SoftwareVersion", "5.N.1"}}, false, {"[NETWORK_RESTART]", "8", lan, "reconnect", ""}},
        {"[NETWORK_RESTART]", {{"Properties.Firmware.SoftwareVersion", "6.S.1"}}, false, {"[NETWORK_RESTART]", "5", lan, "reconnect", ""}},
        {"[NETWORK_RESTART]", {{"Properties.Firmware.SoftwareVersion", "7.I.1.9.3"}}, false, {"[NETWORK_RESTART]", "25", lan, "reconnect", ""}},
        {"[STREAMING_RESTART][CHANGE_CODEC]", {{"Properties.Firmware.SoftwareVersion", "6.B.2"}}, false, {"[STREAMING_RESTART]", "60", "host_ip[0]", "reload", ""}},
        {"[STREAMING_RESTART]", {{"Properties.Firmware.SoftwareVersion", "6.B.2"}}, false, {"[STREAMING_RESTART]", "25", "host_ip[0]", "reload", ""}},
        {"[WIRELESS_MODE_CHANGE]", {}, false, {"[SYSTEM_RESTART]", "60", "host_ip[0]", "reconnect", ""}},
        {"[WIRELESS_MODE_CHANGE]", {{"Network.InterfaceSelectMode", "Wired"}}, false, {"[MSG_WIREONLY]", "15", "host_ip[0]", "reload", ""}},
        {"[WIRELESS_IP_RESTART]", {{"Network.InterfaceSelectMode", "wired"}}, false, {"[MSG_WIREONLY]", "15", "host_ip[0]", "reload", ""}},
        {"[WIRELESS_IP_RESTART]", {}, true, {"[MSG_CHANGEIP]", "15", wlan, "close", "[MSG_REMOVELANCABLE]"}},
        {"[WIRELESS_IP_RESTART]", {{"Network.Interface.I1.Link.BootProto", "dhcp"}}, false, {"[MSG_CHANGEIP]", "15", wlan, "close", ""}},
        {"[WIRELESS_IP_RESTART]", {}, false, {"[MSG_CHANGEIP]", "15", wlan, "reconnect", ""}},
        {"[NETWORK_WIRED_ONLY]", {}, true, {"[MSG_WIREONLY]", "15", "host_ip[0]", "reload", ""}},
        {"[NETWORK_WIRED_ONLY]", {}, false, {"[MSG_WIREONLY]", "15", "host_ip[0]", "close", "[MSG_INSERTLANCABLE]"}},
        {"[WIRELESS_IP_RESTART][WIRELESS_RESTART]", {}, false, {"[WIRELESS_RESTART]", "80", wlan, "close", ""}},
        {"[WIRELESS_RESTART]", {}, true, {"[WIRELESS_RESTART]", "80", wlan, "close", "[MSG_REMOVELANCABLE]"}},
        {"[WIRELESS_WPS_PBC][WIRELESS_RESTART]", {}, false, {"[WIRELESS_RESTART]", "120", wlan, "close", ""}},
        {"[WIRELESS_RESTART]", {{"Network.InterfaceSelectMode", "wired"}}, false, {"[MSG_WIREONLY]", "15", "host_ip[0]", "reload", ""}},
        {"[HTTPD_PORT_RESTART]", {}, false, {"[HTTPD_PORT_RESTART]", "15", "host_ip[0]", "reconnect", ""}},
        {"[PPPOE_RESTART]", {{"Network.PPPoE.Enabled", "YES"}}, false, {"[PPPOE_RESTART]", "15", "\"100.64.0.9\"", "close", ""}},
        {"[PPPOE_RESTART]", {{"Network.PPPoE.Enabled", "no"}}, false, {"[PPPOE_RESTART]", "15", lan, "close", ""}},
        {"[SOMETHING_ELSE]", {}, true, {"", "", "", "reconnect", ""}},
        {"", {}, false, {"", "", "", "reconnect", ""}},
    };
    for (const DecisionCase &c : cases) {
        restart_with(c.settings);
        set_cable(c.cable);
        RedirectDecision d = decide_redirect(c.tags);
        EXPECT_EQ(d.action, c.want.action) << c.tags;
        EXPECT_EQ(d.time, c.want.time) << c.tags;
        EXPECT_EQ(d.ip, c.want.ip) << c.tags;
        EXPECT_EQ(d.response, c.want.response) << c.tags;
        EXPECT_EQ(d.message, c.want.message) << c.tags;
    }
}

TEST_F(RedirectTest, AddressFromASettingStaysOneScriptString)
{
    set("Network.Interface.I0.Manual.IPAddress", "1.2.3.4\"+alert(1)+\"\\</script>\n");
    std::string ip = decide_redirect("[NETWORK_RESTART]").ip;
    size_t pos = 0;
    auto value = js_read_string(ip, pos);
    ASSERT_TRUE(value) << ip;
    EXPECT_EQ(pos, ip.size()) << ip;
    EXPECT_EQ(*value, "1.2.3.4\"+alert(1)+\"\\</script>\n");
    EXPECT_EQ(js_check_script("var a = " + ip + ";"), "");
}

TEST_F(RedirectTest, SelectorsWriteTheirPieces)
{
    set("Properties.Wireless.Wireless", "yes");
    set("Brand.ProdShortName", "Cam \"one\"");
    set("Network.Interface.I0.Active.MACAddress", "00:11:22:33:44:55");
    set("Network.Interface.I1.Active.MACAddress", "00:11:22:33:44:66");
    set_cable(true);
    const std::string tags = "[WIRELESS_RESTART]";
    EXPECT_EQ(piece(tags, "message"), "[MSG_REMOVELANCABLE][MSG_WITHWIRELESS]");
    EXPECT_EQ(piece(tags, "MESSAGE"), "[MSG_REMOVELANCABLE][MSG_WITHWIRELESS]");
    EXPECT_EQ(piece(tags, "event"), tags);
    EXPECT_EQ(piece(tags, "action"), "[WIRELESS_RESTART]");
    EXPECT_EQ(piece(tags, "Time"), "80");
    EXPECT_EQ(piece(tags, "ip"), "\"192.168.1.30\"");
    EXPECT_EQ(piece(tags, "response"), "close");
    EXPECT_EQ(piece(tags, "devicetitle"), "Cam \\\"one\\\"");
    EXPECT_EQ(piece(tags, "lanmac"), "00:11:22:33:44:55");
    EXPECT_EQ(piece(tags, "wirelessMAC"), "00:11:22:33:44:66");
    EXPECT_EQ(piece(tags, "other"), "");
    EXPECT_EQ(piece(tags, "css"),
              "body {background-color:#FFFFFF}\n.text18 { font-size: 18px; font-family:arial; font-weight:bold; color:#000000;}");
    set("Layout.DefaultLayoutStyle", "37");
    EXPECT_NE(piece(tags, "css").find("font-family:Calibrii;"), std::string::npos);

    int result = 0;
    EXPECT_EQ(call_page(auto_redirect, {}, &result), "Insufficient args\n");
    EXPECT_EQ(result, -1);
}

TEST_F(RedirectTest, MessageWithoutWirelessIgnoresTheCableMessage)
{
    set("Properties.Wireless.Wireless", "no");
    set_cable(false);
    EXPECT_EQ(decide_redirect("[NETWORK_WIRED_ONLY]").message, "[MSG_INSERTLANCABLE]");
    EXPECT_EQ(piece("[NETWORK_WIRED_ONLY]", "message"), "[MSG_WITHOUTWIRELESS]");
}

size_t count(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size())
        ++n;
    return n;
}

TEST_F(RedirectTest, LanguageScriptDeclaresTheMessageArrays)
{
    std::string script = piece("[SYSTEM_RESTART]", "language");
    EXPECT_EQ(script.rfind("var cookie_language = getCookie(\"zirud_language\");\n"
                           "if(cookie_language == '') cookie_language = 'English'; \n"
                           "var lng_index = 0;\n"
                           "if(cookie_language == 'English')\n    lng_index = 0;\n"
                           "else if(cookie_language == 'Croatian')\n    lng_index = 1;\n",
                           0),
              0u);
    EXPECT_NE(script.find("else if(cookie_language == 'Korean_Teskar')\n    lng_index = 22;\nvar msg_SystReboot = new Array(22);\n"),
              std::string::npos);
    EXPECT_EQ(count(script, "var msg_"), 31u);
    EXPECT_EQ(count(script, "= new Array(22);\n"), 31u);
    EXPECT_EQ(count(script, "\nmsg_SystReboot["), 23u);
    EXPECT_NE(script.find("\nmsg_WirelessMAC[22]=\""), std::string::npos);
    EXPECT_EQ(script.find("msg_FWUpgradeErr"), std::string::npos);
    EXPECT_EQ(script.find("msg_FWChecksumErr"), std::string::npos);
    EXPECT_EQ(script.find("msg_INVALID_NAME"), std::string::npos);
    EXPECT_EQ(js_check_script(script), "");

    set("Properties.Firmware.SoftwareVersion", "6.k.1");
    script = piece("[SYSTEM_RESTART]", "language");
    EXPECT_LT(script.find("var msg_FWUpgrade = "), script.find("var msg_FWUpgradeErr = "));
    EXPECT_LT(script.find("var msg_FWChecksumErr = "), script.find("var msg_ChangeConfig = "));

    set("Brand.Brand", "sorvane");
    EXPECT_EQ(piece("[SYSTEM_RESTART]", "language").find("msg_INVALID_NAME"), std::string::npos);
    script = piece("[DDNS_RESTART]", "language");
    EXPECT_LT(script.find("var msg_WirelessMAC = "), script.find("var msg_INVALID_NAME = "));
    EXPECT_EQ(count(script, "var msg_"), 46u);
    EXPECT_EQ(js_check_script(script), "");
}

TEST_F(RedirectTest, MessageArraysStayValidScriptWhateverTheTextsHold)
{
    const char *nasty = "He said \"hi\" and 'bye' \\ </script><script>alert(1)</script>\nnext\r\xE2\x80\xA8<!-- end";
    const MsgTable table = {{"English", nasty}, {"Croatian", "<br/> plain"}, {"Czech", ""}};
    std::string script = message_array_script("msg_Test", table);
    EXPECT_EQ(js_check_script(script), "");
    std::vector<std::string> values;
    for (size_t at = 0; (at = script.find("]=", at)) != std::string::npos;) {
        at += 2;
        auto v = js_read_string(script, at);
        ASSERT_TRUE(v) << script;
        values.push_back(*v);
    }
    EXPECT_EQ(values, (std::vector<std::string>{nasty, "<br/> plain", ""}));
}

TEST_F(RedirectTest, TheWebRootPageIsValidScriptForHostileSettings)
{
    std::ifstream in(std::string(CAMCGI_SOURCE_DIR) + "/www/asp/autoredirect.asp");
    ASSERT_TRUE(in);
    std::stringstream page_template;
    page_template << in.rdbuf();
    write_template("asp/autoredirect.asp", page_template.str());
    const std::string title = "T\"it'le\\ </script><b>\n";
    set("Brand.ProdShortName", title);
    set("Network.Interface.I0.Active.MACAddress", "</SCRIPT>");
    set("Network.Interface.I0.Manual.IPAddress", "\"; alert(1); \"");
    set("Properties.System.Language", "Eng'lish");
    for (const char *tags : {"[NETWORK_RESTART]", "[SYSTEM_RESTART]", "", "[MEGAMODE_CHANGE]"}) {
        ASSERT_EQ(update_redirect(tags), 1000);
        std::string page = served("asp/autoredirect.asp");
        std::vector<std::string> scripts = inline_scripts(page);
        ASSERT_EQ(scripts.size(), 1u) << page;
        EXPECT_EQ(js_check_script(scripts[0]), "") << tags;
        size_t at = scripts[0].find("var device_title = ");
        ASSERT_NE(at, std::string::npos);
        at += strlen("var device_title = ");
        EXPECT_EQ(js_read_string(scripts[0], at).value_or("<bad>"), title);
    }
}

TEST_F(RedirectTest, RedirectKeepsTagsAndSendsThePage)
{
    write_template("asp/autoredirect.asp", "<% auto_redirect(event); %>|<% auto_redirect(time); %>");
    std::string long_tags(2000, 'x');
    EXPECT_EQ(update_redirect(long_tags.c_str()), 1000);
    EXPECT_EQ(strlen(ej_redirect_tags), 1023u);
    EXPECT_EQ(update_redirect(nullptr), 1000);
    EXPECT_STREQ(ej_redirect_tags, "");

    FILE *f = tmpfile();
    fputs("HTTP/1.0 200 OK\r\n\r\n", f);
    EXPECT_EQ(do_redirect(f, "[FACTORY_DEFAULT]"), 0);
    rewind(f);
    char buf[256] = {};
    size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    EXPECT_EQ(std::string(buf, n), "HTTP/1.0 200 OK\r\n\r\n[FACTORY_DEFAULT]|60");
    EXPECT_STREQ(ej_redirect_tags, "[FACTORY_DEFAULT]");
    EXPECT_EQ(served("asp/autoredirect.asp"), "[FACTORY_DEFAULT]|60");
}

}  // namespace
