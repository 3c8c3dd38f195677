// Page functions that write standard pieces: the common page head, layout colours, the
// wired link, the megapixel switch, the on-screen text and the wireless scan table.
#include "core/page_snippets.h"

#include "core/ej_handlers.h"
#include "core/escape.h"
#include "core/setting_readers.h"
#include "core/template_engine.h"
#include "platform/command_runner.h"
#include "platform/layout_color.h"
#include "platform/link_state.h"
#include "platform/nvram.h"
#include "platform/sensor_mode.h"
#include "platform/utc_time.h"
#include "platform/wireless_scan.h"

#include <string>
#include <strings.h>

namespace camcgi {

namespace {
bool setting_is(const char *key, const char *value)
{
    return strcasecmp(nvram_safe_get("%s", key).c_str(), value) == 0;
}

// For text inside an HTML attribute that itself sits in a script string literal.
std::string js_html(std::string_view text)
{
    return escape_js_string(escape_html(text));
}

struct ScanColumn {
    int width;
    const char *label;
};
const ScanColumn kScanColumns[] = {
    {120, "MAC "}, {120, "SSID "}, {60, "Mode "}, {50, "Channel "}, {70, "Encryption "}, {90, "Signal Strength "},
};

std::string scan_table_head()
{
    std::string s = "<table>\n<tr>\n";
    for (const ScanColumn &c : kScanColumns)
        s += "<td style=\"font-weight:bold; font-size:11px; color:black;\" bgcolor=\"#696969\" width=\"" +
             std::to_string(c.width) + "\">" + c.label + "</td>\n";
    return s + "</tr>\n";
}

std::string scan_script(const WirelessScanTable &table)
{
    std::string s = "<script>\nvar wlanNetArray=new Array();\n";
    for (int i = 0; i <= table.last; ++i) {
        std::string n = std::to_string(i);
        s += "wlanNetArray[" + n + "]=new Array();\n";
        for (int col = 0; col < 6; ++col)
            s += "wlanNetArray[" + n + "][" + std::to_string(col) + "]=\"" +
                 escape_js_string(table.records[i][col]) + "\";\n";
    }
    return s + "</script>\n";
}

std::string scan_row(const WirelessScanTable &table, int i)
{
    std::string n = std::to_string(i);
    std::string s = "<tr>\n";
    for (int col = 0; col < 6; ++col)
        s += "<td onmouseover=\"return hilite(" + n + ")\" onmouseout=\"return unHilite(" + n +
             ")\" onClick=\"setValues(" + n +
             ")\" style=\"font-weight:normal; font-size:11px; color:black;\" bgcolor=\"#e8e8e8\"><div id=\"row" + n +
             std::to_string(col) + "\">" + escape_html(table.records[i][col]) + "</div></td>\n";
    return s + "</tr>\n";
}
}  // namespace

extern "C" int html_header(int, FILE *out, int, char **)
{
    std::string style = nvram_safe_get("Layout.DefaultLayoutStyle");
    std::string tag = nvram_safe_get("Properties.Firmware.TimeStampTag");
    if (tag.empty())
        tag = std::to_string(static_cast<long long>(get_utc_time()));
    std::string lang = nvram_safe_get("Properties.System.Language");
    std::string title = nvram_safe_get("Brand.WebTitle");
    const bool morik = setting_is("Brand.Brand", "Morik");

    std::string h;
    h += "<head>\n";
    h += "<meta http-equiv=\"Expires\" content=\"Tue, 12 May 1962 1:00:00 GMT\">\n";
    h += "<meta http-equiv=\"Pragma\" content=\"no-cache\">\n";
    h += "<meta http-equiv=\"Cache-Control\" content=\"no-cache\">\n";
    h += "<meta http-equiv=\"Content-type\" CONTENT=\"text/html; charset=UTF-8\">\n";
    h += "<meta http-equiv=\"Content-language\" CONTENT=\"en\">\n";
    if (!morik && !title.empty())
        h += "<title>" + escape_html(title) + "</title>\n";
    const std::string tag_attr = escape_html(tag);
    h += "<script type=\"text/javascript\" src=\"/js/function.js?" + tag_attr + "\"></script>\n";
    h += "<script type=\"text/javascript\" src=\"/js/function_ocx.js?" + tag_attr + "\"></script>\n";
    h += "<script type=\"text/javascript\" src=\"/js/variable_" + escape_html(style) + ".js?" + tag_attr +
         "\"></script>\n";
    h += "<script>\n";
    h += "  var cookie_language = getCookie(\"zirud_language\");\n";
    if (morik) {
        h += "    cookie_language = \"Japanese_Morik\";\n";
    } else {
        h += "  if (cookie_language == \"\"){\n";
        h += "\t cookie_language = \"" + escape_js_string(lang) + "\";\n";
        h += "    setCookie(\"zirud_language\", cookie_language);}\n";
    }
    h += "  document.write(\"<scr\"+\"ipt type=\\\"text/javascript\\\" src=\\\"/js/language_\" + cookie_language + "
         "\".js?" + js_html(tag) + "\\\"></scr\"+\"ipt>\");\n";
    h += "  if (cookie_language == \"Persian\")\n";
    h += "    document.write(\"<link rel='stylesheet' type='text/css' href='/css/style_Persian.css'>\");\n";
    h += "  else\n";
    h += "    document.write(\"<link rel='stylesheet' type='text/css' href='/css/style_" + js_html(style) + ".css'>\");\n";
    h += "</script>\n";
    h += "</head>";
    ej_put(out, h);
    return 0;
}

extern "C" int css_color(int, FILE *out, int argc, char **argv)
{
    char *which = nullptr;
    if (ejArgs(argc, argv, "%s", &which) < 1)
        return ej_insufficient_args(out);
    if (strcasecmp(which, "bg") != 0 && strcasecmp(which, "font") != 0)
        return -1;
    std::string item = strcasecmp(which, "bg") == 0 ? "bg" : "font";
    ej_put(out, "#" + get_layout_color(nvram_safe_get("Layout.DefaultLayoutStyle").c_str(), item.c_str()));
    return 1000;
}

extern "C" int lan_status(int, FILE *out, int, char **)
{
    ej_put(out, std::to_string(check_lan()));
    return 0;
}

extern "C" int mega_mode(int, FILE *out, int, char **)
{
    ej_put(out, isMegaMode() == 1 ? "yes" : "no");
    return 1000;
}

extern "C" int osdstr(int, FILE *out, int, char **)
{
    if (setting_is("Properties.Image.SupportUTF8Str", "yes"))
        ej_put(out, setting_char_refs(nvram_safe_get("Image.I0.Text.UTF8String"), true));
    else
        ej_html_entities(out);
    return 1000;
}

extern "C" int ap(int, FILE *out, int, char **)
{
    std::string iface = shell_quote(nvram_safe_get("Network.Interface.I1.Interface"));
    run_command("ifconfig " + iface + " up");
    WirelessScanTable table;
    std::string scan = "iwlist " + iface + " scanning";
    update_iwlist_scanning(scan);  // the page always shows a fresh scan
    process_iwlist_scanning(scan, table);

    ej_put(out, scan_table_head());
    if (table.last >= 0)
        ej_put(out, scan_script(table));
    for (int i = 0; i <= table.last; ++i)
        ej_put(out, scan_row(table, i));
    ej_put(out, "</table>");
    return 0;
}

}  // namespace camcgi
