// The event, PTZ and event-server lists of the setup pages. Most are small scripts that lay the
// columns out with the page's getPaddedString and add an option with document.write; an
// option's value is a record of the item's settings. Setting texts are escaped for where they
// land (a script string the script writes into the page: HTML first, then the string rules);
// event-server passwords are never written.
#include "core/event_lists.h"

#include "camcgi/httpd.h"
#include "core/ej_handlers.h"
#include "core/escape.h"
#include "core/template_engine.h"
#include "platform/nvram.h"
#include "platform/text_match.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace camcgi {

namespace {
constexpr int kMaxPtzDrivers = 20;
constexpr int kPresetMatches = 13;  // the whole text and its twelve fields
constexpr int kPresetNameSize = 32;
constexpr int kPresetNumberSize = 16;
constexpr int kPresetHomeSize = 128;
const char kPresetExpression[] = "(.*)~(.*):(.*):(.*):(.*):(.*):(.*):(.*):(.*):(.*):(.*):(.*)";

bool ieq(const std::string &a, const char *b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

int count_of(const char *key)
{
    return std::atoi(nvram_safe_get("%s", key).c_str());
}

// Text inside a script string that the page writes into the page as HTML.
std::string js(const std::string &text)
{
    return escape_html_in_js(text);
}

std::string padded(const std::string &value, int width, bool nbsp)
{
    return "value += getPaddedString(\"" + js(value) + "\", " + std::to_string(width) + ", true" +
           (nbsp ? ", \"\\u00A0\"" : "") + ");\n";
}

std::string option_line(const std::string &value_text, const std::string &shown)
{
    return "document.write(\"<option value='" + js(value_text) + "'>" + shown + "</option>\");";
}

std::string option_with_value(const std::string &record)
{
    return "document.write(\"<option value='" + js(record) + "'>\" + value + \"</option>\");";
}

// ---- events ----

const char *const kEventFields[] = {
    "Name",          "Enabled",       "Type",           "Weekdays",           "Starttime",   "Duration",
    "HWInputs",      "HW1Inputs",     "SWInput",        "TamperingInput",     "ADInput",     "FaceDetection",
    "CrossLineDetection", "ObjDetection", "NetworkDisconnect", "SDRW",        "SDDetectionInterval",
    "PIRInputs",     "PIRTriggerMode", "RecorderPrefix", "ScheduleInterval",
};

struct ActionFields {
    const char *protocol;
    const char *fields[5];  // ended by null
};
const ActionFields kActionFields[] = {
    {"SMTP", {"EmailTo", "Subject", "Message", "Attached", nullptr}},
    {"FTP", {"Server", nullptr}},
    {"SAMBA", {"Server", nullptr}},
    {"TCP", {"Server", "Message", nullptr}},
    {"HTTP", {"Server", "Message", "CustomParams", "Attached", nullptr}},
    {"HW", {"Output", "Duration", nullptr}},
    {"PTZ", {"Preset", nullptr}},
    {"GUARDTOUR", {"Name", nullptr}},
    {"IR", {"Duration", "Message", nullptr}},
    {"ICR", {"Duration", "Message", nullptr}},
    {"ImgCtrl", {"Duration", nullptr}},
    {"VOICE", {"Duration", nullptr}},
    {"RECORD", {"SDMobilePhoneNotify", nullptr}},
};

struct Capability {
    const char *key;    // the capability that adds the field to the trigger list
    const char *field;
};
const Capability kTriggerCapabilities[] = {
    {"Properties.PIR.PIR", "PIRInputs"},
    {"Properties.Tampering.CameraTampering", "TamperingInput"},
    {"Properties.Audio.Detection", "ADInput"},
    {"Properties.FaceDetection.Detection", "FaceDetection"},
    {"Properties.CrossLine.CrossLine", "CrossLineDetection"},
    {"Properties.ObjectDetection.ObjectDetection", "ObjDetection"},
    {"Properties.SD.SD", "SDRW"},
};

std::string event_field(int e, const char *field)
{
    return nvram_safe_get("Event.E%d.%s", e, field);
}

// The protocols of an event's action slots joined by ",", and their details.
void event_actions(int e, std::string &protocols, std::string &details)
{
    for (int a = 0, slots = count_of("Properties.DynamicParam.MaxEventAction"); a < slots; ++a) {
        std::string protocol = nvram_safe_get("Event.E%d.Actions.A%d.Protocol", e, a);
        if (protocol.empty())
            continue;
        std::string detail = protocol;
        for (const ActionFields &f : kActionFields) {
            if (!ieq(protocol, f.protocol))
                continue;
            for (const char *const *field = f.fields; *field; ++field)
                detail += "~" + nvram_safe_get("Event.E%d.Actions.A%d.%s", e, a, *field);
            break;
        }
        protocols += (protocols.empty() ? "" : ",") + protocol;
        details += (details.empty() ? "" : ",") + detail;
    }
}

std::string trigger_list(int e)
{
    std::string list;
    std::string inputs = nvram_safe_get("Input.NbrOfInputs");
    if (inputs != "0") {
        list = event_field(e, "HWInputs");
        if (std::atoi(inputs.c_str()) > 1)
            list += "," + event_field(e, "HW1Inputs");
    }
    if (nvram_safe_get("Properties.DynamicParam.MaxMotion") != "0")
        list += (list.empty() ? "" : ",") + event_field(e, "SWInput");
    for (const Capability &c : kTriggerCapabilities)
        if (ieq(nvram_safe_get("%s", c.key), "yes"))
            list += "," + event_field(e, c.field);
    return list + "," + event_field(e, "NetworkDisconnect");
}

std::string event_script(int e)
{
    std::string protocols, details;
    event_actions(e, protocols, details);
    std::string record = std::to_string(e);
    for (const char *field : kEventFields)
        record += "," + event_field(e, field);
    record += "," + details;
    std::string type = event_field(e, "Type") == "T" ? "Event" : "Schedule";

    std::string script = "<script>\nvar value = \"\";\n";
    if (ieq(nvram_safe_get("Brand.Brand"), "Morik")) {
        script += padded(event_field(e, "Name"), 19, false) + padded(event_field(e, "Enabled"), 10, false) +
                  padded(type, 10, false) + padded(event_field(e, "Weekdays"), 15, false) +
                  padded(event_field(e, "Starttime"), 12, false) + padded(event_field(e, "Duration"), 15, false) +
                  padded(event_field(e, "HWInputs") + "," + event_field(e, "SWInput"), 16, false) +
                  padded(protocols, 35, false);
    } else {
        script += padded(event_field(e, "Name"), 19, true) + padded(event_field(e, "Enabled"), 8, true) +
                  padded(type, 10, true) + padded(event_field(e, "Weekdays"), 10, true) +
                  padded(event_field(e, "Starttime"), 7, true) + padded(event_field(e, "Duration"), 10, true) +
                  padded(trigger_list(e), 11, true) + padded(event_field(e, "RecorderPrefix"), 15, true) +
                  padded(protocols, 35, true);
    }
    return script + option_with_value(record) + "\n</script>\n";
}

// ---- event servers ----

struct Column {
    const char *field;
    int width;
};

struct ServerKind {
    const char *count_key;
    const char *prefix;         // "EventServers.FTP.F": the server's keys follow its number
    char letter;                // of the server's name in "event_option" lists
    const char *own_selector;
    const char *record[8];      // the record's fields after the number; "" a password, always empty; null ends
    Column columns[4];          // what the kind's own list shows; a null field ends
};
const ServerKind kFtp = {"Properties.DynamicParam.MaxEventServerFTP", "EventServers.FTP.F", 'F', "ftp_option",
                         {"Name", "Address", "Login", "", "Port", "UploadPath", "Passive", nullptr},
                         {{"Name", 25}, {"Address", 25}, {"Port", 15}, {"UploadPath", 25}}};
const ServerKind kTcp = {"Properties.DynamicParam.MaxEventServerTCP", "EventServers.TCP.T", 'T', "tcp_option",
                         {"Name", "Address", "Port", nullptr},
                         {{"Name", 25}, {"Address", 25}, {"Port", 15}, {nullptr, 0}}};
const ServerKind kHttp = {"Properties.DynamicParam.MaxEventServerHTTP", "EventServers.HTTP.H", 'H', "http_option",
                          {"Name", "Address", "Login", "", "Proxy", "ProxyPort", "ProxyLogin", ""},
                          {{"Name", 25}, {"Address", 35}, {"Proxy", 25}, {nullptr, 0}}};
const ServerKind kSamba = {"Properties.DynamicParam.MaxEventServerSAMBA", "EventServers.SAMBA.S", 'S',
                           "samba_option", {"Name", "Address", "Login", "", "Path", nullptr},
                           {{"Name", 25}, {"Address", 25}, {"Path", 25}, {nullptr, 0}}};

std::string server_field(const ServerKind &k, int n, const char *field)
{
    return nvram_safe_get("%s%d.%s", k.prefix, n, field);
}

// The numbers of the servers of a kind that have a name setting.
std::vector<int> servers(const ServerKind &k)
{
    std::vector<int> numbers;
    for (int n = 0, count = count_of(k.count_key); n < count; ++n)
        if (nvram_get("%s%d.Name", k.prefix, n))
            numbers.push_back(n);
    return numbers;
}

std::string server_record(const ServerKind &k, int n)
{
    std::string record = std::to_string(n);
    for (const char *field : k.record) {
        if (!field)
            break;
        record += "," + (*field ? server_field(k, n, field) : std::string());
    }
    return record;
}

std::string server_tag(const ServerKind &k, int n)
{
    return std::string(1, k.letter) + std::to_string(n);
}

// The columns of a server's option as one sum of padded texts.
std::string padded_sum(const ServerKind &k, int n)
{
    std::string sum;
    for (const Column &c : k.columns) {
        if (!c.field)
            break;
        sum += std::string(sum.empty() ? "" : " + ") + "getPaddedString(\"" + js(server_field(k, n, c.field)) +
               "\", " + std::to_string(c.width) + ", true)";
    }
    return sum;
}

// The selector of a server list: the kind's own, "event_option", or another word (nothing).
enum class Selector { own, event, other };
Selector selector_of(const ServerKind &k, const char *word)
{
    if (strcasecmp(word, k.own_selector) == 0)
        return Selector::own;
    return strcasecmp(word, "event_option") == 0 ? Selector::event : Selector::other;
}

// The lists that give each server a script of its own (FTP, TCP, network share); nl is what
// stands between the pieces of a script.
int script_per_server(FILE *out, int argc, char **argv, const ServerKind &k, const std::string &nl)
{
    char *word = nullptr;
    if (ejArgs(argc, argv, "%s", &word) < 1)
        return ej_insufficient_args(out);
    Selector s = selector_of(k, word);
    for (int n : servers(k)) {
        if (s == Selector::own)
            ej_put(out, "<script>" + nl + "var value = " + padded_sum(k, n) + ";" + nl +
                            option_with_value(server_record(k, n)) + nl + "</script>");
        else if (s == Selector::event)
            ej_put(out, "<script>" + nl + option_line(server_tag(k, n), js(server_field(k, n, "Name"))) + nl +
                            "</script>" + nl);
    }
    return 0;
}

// ---- presets and tours ----

struct Preset {
    std::string text, name, number, home;
};

// The preset in slot n when its text matches the preset form; the fields cut to their buffers.
bool preset_at(int n, Preset &p)
{
    p.text = nvram_safe_get("PTZ.PresetPos.P%d.Pos", n);
    regmatch_t m[kPresetMatches];
    if (p.text.empty() || regmatch(p.text.c_str(), kPresetExpression, m, kPresetMatches) != 1)
        return false;
    auto field = [&](int i, int size) {
        std::string buf(static_cast<size_t>(size), '\0');
        g_S_substr(buf.data(), size, p.text.c_str(), static_cast<int>(m[i].rm_so), static_cast<int>(m[i].rm_eo));
        buf.resize(std::strlen(buf.c_str()));
        return buf;
    };
    p.name = field(1, kPresetNameSize);
    p.number = field(3, kPresetNumberSize);
    p.home = field(12, kPresetHomeSize);
    return true;
}

std::string tour_record(int i)
{
    std::string record =
        std::to_string(i) + ":" + nvram_safe_get("GuardTour.G%d.Name", i) + ":" + nvram_safe_get("GuardTour.G%d.Running", i);
    for (int t = 0, stops = count_of("Properties.DynamicParam.MaxPresetOfTour"); t < stops; ++t) {
        std::string preset = nvram_safe_get("GuardTour.G%d.Tour.T%d.PresetNbr", i, t);
        if (!preset.empty())
            record += ":" + std::to_string(t) + "~" + preset + "~" + nvram_safe_get("GuardTour.G%d.Tour.T%d.WaitTime", i, t);
    }
    return record;
}
}  // namespace

extern "C" int event(int, FILE *out, int argc, char **argv)
{
    char *unused = nullptr;
    if (ejArgs(argc, argv, "%s", &unused) < 1)
        return ej_insufficient_args(out);
    for (int e = 0, events = count_of("Properties.DynamicParam.MaxEvent"); e < events; ++e)
        if (!event_field(e, "Name").empty())
            ej_put(out, event_script(e));
    return 0;
}

extern "C" int ftpserver(int, FILE *out, int argc, char **argv)
{
    return script_per_server(out, argc, argv, kFtp, "");
}

extern "C" int tcpserver(int, FILE *out, int argc, char **argv)
{
    return script_per_server(out, argc, argv, kTcp, "");
}

extern "C" int httpserver(int, FILE *out, int argc, char **argv)
{
    char *word = nullptr;
    if (ejArgs(argc, argv, "%s", &word) < 1)
        return ej_insufficient_args(out);
    Selector s = selector_of(kHttp, word);
    std::string page = "<script>\nvar array_http_url = new Array();\n";
    for (int n : servers(kHttp)) {
        std::string number = std::to_string(n);
        page += "array_http_url[" + number + "]=\"" + escape_js_string(server_field(kHttp, n, "Address")) + "\";\n";
        if (s == Selector::own)
            page += "var value" + number + " = " + padded_sum(kHttp, n) + ";\ndocument.write(\"<option value='" +
                    js(server_record(kHttp, n)) + "'>\" + value" + number + " + \"</option>\");\n";
        else if (s == Selector::event)
            page += option_line(server_tag(kHttp, n), js(server_field(kHttp, n, "Name"))) + "\n";
    }
    ej_put(out, page + "</script>\n");
    return 0;
}

extern "C" int sambaserver(int, FILE *out, int argc, char **argv)
{
    return script_per_server(out, argc, argv, kSamba, "\n");
}

extern "C" int tour(int, FILE *out, int argc, char **argv)
{
    char *word = nullptr;
    if (ejArgs(argc, argv, "%s", &word) < 1)
        return ej_insufficient_args(out);
    for (int g = 1, tours = count_of("Properties.DynamicParam.MaxTour"); g <= tours; ++g) {
        int i = g - 1;
        std::string name = nvram_safe_get("GuardTour.G%d.Name", i);
        if (name.empty())
            continue;
        std::string running = nvram_safe_get("GuardTour.G%d.Running", i);
        std::string script = "<script>";
        if (strcasecmp(word, "event") == 0)
            script += "var value = \"" + std::to_string(g) + " " + js(name) + "\";document.write(\"<option value='" +
                      std::to_string(i) + ":" + js(name) + "' " + (ieq(running, "yes") ? "selected" : "") +
                      ">\" + value + \"</option>\");";
        else if (strcasecmp(word, "tour") == 0)
            script += "var value = getPaddedString(\"" + std::to_string(g) + "\", 13, true) + getPaddedString(\"" +
                      js(name) + "\", 21, true) + \"" + js(running) + "\";" + option_with_value(tour_record(i));
        ej_put(out, script + "</script>");
    }
    return 0;
}

extern "C" int preset(int, FILE *out, int argc, char **argv)
{
    char *word = nullptr;
    if (ejArgs(argc, argv, "%s", &word) < 1)
        return ej_insufficient_args(out);
    auto write_option = [](const std::string &value_text) {
        return "document.write(\"<option value=\\\"" + js(value_text) + "\\\">\" + value + \"</option>\");\n";
    };
    for (int n = 0, presets = count_of("Properties.DynamicParam.MaxPreset"); n < presets; ++n) {
        Preset p;
        if (!preset_at(n, p))
            continue;
        std::string script = "<script>\n";
        if (strcasecmp(word, "preset") == 0)
            script += "var value = getPaddedString(\"" + js(p.number) + "\", 15, true) + getPaddedString(\"" + js(p.name) +
                      "\", 15, true) + getPaddedString(\"" + js(p.home) + "\", 15, true);\n" + write_option(p.text);
        else if (strcasecmp(word, "view") == 0)
            script += "var value = \"" + js(p.name) + "\";\n" + write_option(p.name);
        else
            script += "var value = \"" + js(p.number) + " " + js(p.name) + "\";\n" + write_option(p.text);
        ej_put(out, script + "</script>\n");
    }
    return 0;
}

extern "C" int motion(int, FILE *out, int, char **)
{
    for (int m = 0, windows = count_of("Properties.DynamicParam.MaxMotion"); m < windows; ++m) {
        std::string name = nvram_safe_get("Motion.M%d.Name", m);
        if (!name.empty() && ieq(nvram_safe_get("Motion.M%d.WindowType", m), "include"))
            ej_put(out, "<option value=" + std::to_string(m) + ">" + escape_html(name) + "</option>\n");
    }
    return 0;
}

extern "C" int running_tour_index(int, FILE *out, int, char **)
{
    for (int g = 0, tours = count_of("Properties.DynamicParam.MaxTour"); g < tours; ++g) {
        if (ieq(nvram_safe_get("GuardTour.G%d.Running", g), "yes")) {
            ej_put(out, std::to_string(g));
            return 0;
        }
    }
    ej_put(out, "-1");
    return 0;
}

extern "C" int ptz_drivers(int, FILE *out, int, char **)
{
    std::string brand = nvram_safe_get("Brand.Brand");
    std::string chosen = nvram_safe_get("PTZ.SerDrivers.Ser0Driver");
    for (int d = 0; d < kMaxPtzDrivers; ++d) {
        std::string driver = nvram_safe_get("PTZ.PTZDrivers.Driver%d", d);
        if (driver.empty())
            continue;
        std::string shown = ieq(driver, "Qelt") ? brand : ieq(driver, "Qelt-PTZ") ? brand + "-PTZ" : driver;
        ej_put(out, "<option value=\"" + escape_html(driver) + "\" " + (ieq(chosen, driver.c_str()) ? "selected" : "") +
                        ">" + escape_html(shown) + "</option>");
    }
    return CGI_DONE;
}

}  // namespace camcgi
