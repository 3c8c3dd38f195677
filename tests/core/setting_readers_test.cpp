// Page functions that write settings and the standard page pieces.
#include "core/setting_readers.h"

#include "core/page_snippets.h"
#include "tests/core/js_check.h"
#include "tests/core/page_fixture.h"

using namespace camcgi;

namespace {

class ReadersTest : public PageTest {};

struct ReaderCase {
    EjFunction fn;
    std::vector<std::string> args;
    std::string page;
};

TEST_F(ReadersTest, ReadersWriteByTheSetting)
{
    set("K", "on");
    set("L", "a  b c");
    set("E", "");
    const ReaderCase cases[] = {
        {nvram_match, {"K", "on", "yes"}, "yes"},
        {nvram_match, {"K", "ON", "yes"}, ""},
        {nvram_match, {"Absent", "", "yes"}, ""},
        {nvram_match, {"E", "", "empty"}, "empty"},
        {nvram_invmatch, {"K", "on", "differs"}, ""},
        {nvram_invmatch, {"K", "off", "differs"}, "differs"},
        {nvram_invmatch, {"Absent", "on", "differs"}, "differs"},
        {nvram_choice, {"K", "on", "one", "two"}, "one"},
        {nvram_choice, {"Absent", "on", "one", "two"}, "two"},
        {nvram_list, {"L", "0"}, "a"},
        {nvram_list, {"L", "1"}, "b"},
        {nvram_list, {"L", "2"}, "c"},
        {nvram_list, {"L", "3"}, ""},
        {nvram_list, {"L", "-1"}, ""},
        {nvram_list, {"Absent", "0"}, ""},
        {ej_nvram_get, {"K"}, "on"},
        {ej_nvram_get, {"Absent"}, ""},
        {label, {"ignored", "3+lng"}, "<script>document.write(language[3+lng]);</script>"},
    };
    for (const ReaderCase &c : cases)
        EXPECT_EQ(call_page(c.fn, c.args), c.page) << c.args[0] << "," << c.args[1];
}

TEST_F(ReadersTest, TooFewArgumentsAreReported)
{
    const std::pair<EjFunction, size_t> needs[] = {
        {ej_nvram_get, 1}, {nvram_match, 3}, {nvram_invmatch, 3}, {nvram_choice, 4},
        {nvram_list, 2}, {label, 2}, {css_color, 1},
    };
    for (const auto &[fn, n] : needs) {
        int result = 0;
        EXPECT_EQ(call_page(fn, std::vector<std::string>(n - 1, "K"), &result), "Insufficient args\n") << n;
        EXPECT_EQ(result, -1);
    }
}

TEST_F(ReadersTest, SettingValuesBecomeCharacterReferences)
{
    set("V", "a\"b<c");
    EXPECT_EQ(call_page(ej_nvram_get, {"V"}), "a&#34;b&#60;c");
    set("V", "\xC3\xA9");
    EXPECT_EQ(call_page(ej_nvram_get, {"V"}), "&#195;&#169;");
    set("V", "x'y\\z&>\n\t");
    EXPECT_EQ(call_page(ej_nvram_get, {"V"}), "x&#39;y&#92;z&#38;&#62;&#10;&#9;");
    set("V", std::string(2000, 'w'));
    EXPECT_EQ(call_page(ej_nvram_get, {"V"}), std::string(1023, 'w'));
    set("L", "ok </script>\"x");
    EXPECT_EQ(call_page(nvram_list, {"L", "1"}), "&#60;/script&#62;&#34;x");
    set("L", std::string(300, 'q') + " next");
    EXPECT_EQ(call_page(nvram_list, {"L", "0"}), std::string(255, 'q'));
    EXPECT_EQ(call_page(nvram_list, {"L", "1"}), "next");
}

class SnippetsTest : public PageTest {};

TEST_F(SnippetsTest, HtmlHeaderWritesTheCommonHead)
{
    set("Layout.DefaultLayoutStyle", "2");
    set("Properties.Firmware.TimeStampTag", "T1");
    set("Properties.System.Language", "German");
    set("Brand.WebTitle", "Cam <1>");
    const std::string want =
        "<head>\n"
        "<meta http-equiv=\"Expires\" content=\"Tue, 12 May 1962 1:00:00 GMT\">\n"
        "<meta http-equiv=\"Pragma\" content=\"no-cache\">\n"
        "<meta http-equiv=\"Cache-Control\" content=\"no-cache\">\n"
        "<meta http-equiv=\"Content-type\" CONTENT=\"text/html; charset=UTF-8\">\n"
        "<meta http-equiv=\"Content-language\" CONTENT=\"en\">\n"
        "<title>Cam &lt;1&gt;</title>\n"
        "<script type=\"text/javascript\" src=\"/js/function.js?T1\"></script>\n"
        "<script type=\"text/javascript\" src=\"/js/function_ocx.js?T1\"></script>\n"
        "<script type=\"text/javascript\" src=\"/js/variable_2.js?T1\"></script>\n"
        "<script>\n"
        "  var cookie_language = getCookie(\"zirud_language\");\n"
        "  if (cookie_language == \"\"){\n"
        "\t cookie_language = \"German\";\n"
        "    setCookie(\"zirud_language\", cookie_language);}\n"
        "  document.write(\"<scr\"+\"ipt type=\\\"text/javascript\\\" src=\\\"/js/language_\" + cookie_language + "
        "\".js?T1\\\"></scr\"+\"ipt>\");\n"
        "  if (cookie_language == \"Persian\")\n"
        "    document.write(\"<link rel='stylesheet' type='text/css' href='/css/style_Persian.css'>\");\n"
        "  else\n"
        "    document.write(\"<link rel='stylesheet' type='text/css' href='/css/style_2.css'>\");\n"
        "</script>\n"
        "</head>";
    EXPECT_EQ(call_page(html_header, {}), want);
}

TEST_F(SnippetsTest, HtmlHeaderVariants)
{
    clock_use_fake(true, 1712345678);
    set("Properties.Firmware.TimeStampTag", "");
    std::string head = call_page(html_header, {});
    size_t uses = 0;
    for (size_t at = 0; (at = head.find("?1712345678", at)) != std::string::npos; ++at)
        ++uses;
    EXPECT_EQ(uses, 4u);
    EXPECT_EQ(head.find("<title>"), std::string::npos);  // no title set

    set("Brand.Brand", "morik");
    set("Brand.WebTitle", "Title");
    head = call_page(html_header, {});
    EXPECT_EQ(head.find("<title>"), std::string::npos);
    EXPECT_NE(head.find("  var cookie_language = getCookie(\"zirud_language\");\n"
                        "    cookie_language = \"Japanese_Morik\";\n"
                        "  document.write("),
              std::string::npos);
    EXPECT_EQ(head.find("setCookie"), std::string::npos);

    // Settings that land in the head's script stay inside their strings.
    set("Brand.Brand", "");
    set("Layout.DefaultLayoutStyle", "x'><script>\\");
    set("Properties.System.Language", "\";alert(1);\"");
    head = call_page(html_header, {});
    std::vector<std::string> scripts = inline_scripts(head);
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(js_check_script(scripts[0]), "");
    EXPECT_EQ(head.find("x'>"), std::string::npos);
}

TEST_F(SnippetsTest, LayoutLinkAndModePieces)
{
    int result = 0;
    EXPECT_EQ(call_page(css_color, {"BG"}, &result), "#FFFFFF");
    EXPECT_EQ(result, 1000);
    EXPECT_EQ(call_page(css_color, {"font"}), "#000000");
    EXPECT_EQ(call_page(css_color, {"border"}, &result), "");
    EXPECT_EQ(result, -1);

    set_cable(true);
    EXPECT_EQ(call_page(lan_status, {}), "1");
    set_cable(false);
    EXPECT_EQ(call_page(lan_status, {}), "0");

    set("Properties.Image.ProfileMode", "5 MEGA");
    EXPECT_EQ(call_page(mega_mode, {}), "yes");
    set("Properties.Image.ProfileMode", "720P");
    EXPECT_EQ(call_page(mega_mode, {}, &result), "no");
    EXPECT_EQ(result, 1000);
}

TEST_F(SnippetsTest, OnScreenText)
{
    set("Properties.Image.SupportUTF8Str", "no");
    set("Image.I0.Text.String", "AB");
    EXPECT_EQ(call_page(osdstr, {}), "&#65;&#66;");
    set("Image.I0.Text.String", "|01|02");
    EXPECT_EQ(call_page(osdstr, {}), "");
    set("Properties.Image.SupportUTF8Str", "Yes");
    set("Image.I0.Text.UTF8String", "Caf\xC3\xA9 \"<x>\"");
    EXPECT_EQ(call_page(osdstr, {}), "Caf\xC3\xA9 &#34;&#60;x&#62;&#34;");
}

const char kScan[] =
    "wlan0     Scan completed :\n"
    "          Cell 01 - Address: 00:1A:2B:3C:4D:01\n"
    "                    Channel:6\n"
    "                    Quality=66/70  Signal level=-44 dBm\n"
    "                    Encryption key:on\n"
    "                    ESSID:\"Lab\"</script><img src=x onerror=alert(1)>\\\"\n"
    "                    Mode:Master\n"
    "                    IE: IEEE 802.11i/WPA2 Version 1\n";

TEST_F(SnippetsTest, WirelessScanTable)
{
    set("Network.Interface.I1.Interface", "wlan0; reboot");
    SimCommandReply reply;
    reply.output = kScan;
    sim_script_command("iwlist ", reply);
    std::string page = call_page(ap, {});

    EXPECT_EQ(sim_recorded_commands(),
              (std::vector<std::string>{"ifconfig 'wlan0; reboot' up", "iwlist 'wlan0; reboot' scanning"}));
    EXPECT_EQ(page.rfind("<table>\n<tr>\n<td style=\"font-weight:bold; font-size:11px; color:black;\" "
                         "bgcolor=\"#696969\" width=\"120\">MAC </td>\n",
                         0),
              0u);
    EXPECT_NE(page.find("width=\"90\">Signal Strength </td>\n</tr>\n<script>\nvar wlanNetArray=new Array();\n"
                        "wlanNetArray[0]=new Array();\nwlanNetArray[0][0]=\"00:1A:2B:3C:4D:01\";\n"),
              std::string::npos);
    EXPECT_NE(page.find("wlanNetArray[0][2]=\"Master\";\nwlanNetArray[0][3]=\"6\";\n"
                        "wlanNetArray[0][4]=\"WPA2\";\nwlanNetArray[0][5]=\"-44 dBm\";\n</script>\n<tr>\n"),
              std::string::npos);
    EXPECT_NE(page.find("<td onmouseover=\"return hilite(0)\" onmouseout=\"return unHilite(0)\" onClick=\"setValues(0)\" "
                        "style=\"font-weight:normal; font-size:11px; color:black;\" bgcolor=\"#e8e8e8\"><div id=\"row00\">"
                        "00:1A:2B:3C:4D:01</div></td>\n"),
              std::string::npos);
    EXPECT_EQ(page.substr(page.size() - 14), "</tr>\n</table>");

    // The SSID comes from the air: it stays text in the cell and one string in the script.
    EXPECT_NE(page.find("<div id=\"row01\">Lab&quot;&lt;/script&gt;&lt;img src=x onerror=alert(1)&gt;\\</div>"),
              std::string::npos);
    std::vector<std::string> scripts = inline_scripts(page);
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(js_check_script(scripts[0]), "");
    size_t at = scripts[0].find("wlanNetArray[0][1]=") + strlen("wlanNetArray[0][1]=");
    EXPECT_EQ(js_read_string(scripts[0], at).value_or("<bad>"), "Lab\"</script><img src=x onerror=alert(1)>\\");
}

TEST_F(SnippetsTest, EmptyScanWritesTheHeadOnly)
{
    std::string page = call_page(ap, {});
    EXPECT_EQ(page.find("<script>"), std::string::npos);
    EXPECT_EQ(page.substr(page.size() - 14), "</tr>\n</table>");
    EXPECT_EQ(page.find("<tr>\n<td onmouseover"), std::string::npos);
}

}  // namespace
