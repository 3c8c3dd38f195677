#include "events/event_model.h"
#include "events/event_rule_cgi.h"
#include "events/json_reply.h"

#include "platform/nvram.h"

#include <cstdio>
#include <optional>
#include <strings.h>

namespace camcgi {
namespace {
constexpr char kLineEnd[] = "\r\n";
constexpr long kDaySeconds = 86400;

// The first row whose key holds its token gives the rule's trigger_mode; none gives 0.
struct ListedTrigger {
    const char *key;
    const char *token;
    int mode;
};
constexpr ListedTrigger kListedTriggers[] = {
    {"Type", "S", 1},           {"SWInput", "M0", 0},          {"HWInputs", "1", 2},         {"SysReboot", "SR", 3},
    {"NetworkDisconnect", "ND", 4}, {"FaceDetection", "FD", 5}, {"TamperingInput", "Tamp", 6},
};

// The rule's action slot for each server, the Protocol that switches it on, and the key whose
// text says the server exists.
struct ServerSlot {
    int server_id;
    int slot;
    const char *protocol;
    const char *exists_key;
};
constexpr ServerSlot kServerSlots[] = {
    {1, 9, "RECORD", "Storage.S0.Name"},
    {2, 15, "NETWORKSHARE", "Storage.S1.Name"},
    {3, 5, "SMTP", "SMTP.Name"},
    {4, 4, "FTP", "EventServers.FTP.F0.Name"},
    {5, 7, "FTP", "EventServers.FTP.F1.Name"},
    {6, 10, "FTP", "EventServers.FTP.F2.Name"},
    {7, 12, "FTP", "EventServers.FTP.F3.Name"},
    {8, 13, "FTP", "EventServers.FTP.F4.Name"},
};

std::string rule_key(int i, const char *field)
{
    return nvram_safe_get("Event.E%d.%s", i, field);
}

bool same(const std::string &a, const char *b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

std::string member(const char *name, const std::string &value, bool last = false)
{
    return "\"" + std::string(name) + "\":" + value + (last ? "" : ",") + kLineEnd;
}

std::string number(long n)
{
    return std::to_string(n);
}

int priority_code(const std::string &stored)
{
    if (same(stored, "high"))
        return 1;
    if (same(stored, "highest"))
        return 2;
    return 0;
}

int trigger_code(int i)
{
    for (const ListedTrigger &t : kListedTriggers)
        if (same(rule_key(i, t.key), t.token))
            return t.mode;
    return 0;
}

// "h:m" as seconds, when the text splits at ":" into exactly two fields.
std::optional<long> hm_seconds(const std::string &text)
{
    size_t colon = text.find(':');
    if (colon == std::string::npos || text.find(':', colon + 1) != std::string::npos)
        return std::nullopt;
    return json_stored_number(std::string_view(text).substr(0, colon)) * 3600L +
           json_stored_number(std::string_view(text).substr(colon + 1)) * 60L;
}

// Hours and minutes of the day, two digits each, as a clock shows the seconds since midnight.
std::string clock_text(long seconds)
{
    long s = ((seconds % kDaySeconds) + kDaySeconds) % kDaySeconds;
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02ld%02ld", s / 3600, s / 60 % 60);
    return buf;
}

std::string media_elements(int i)
{
    std::string out;
    for (const ServerSlot &s : kServerSlots) {
        std::string protocol = nvram_safe_get("Event.E%d.Actions.A%d.Protocol", i, s.slot);
        bool on = same(protocol, s.protocol);
        if (!on && nvram_safe_get("%s", s.exists_key).empty())
            continue;
        if (!out.empty())
            out += std::string(",") + kLineEnd;
        out += std::string("{") + kLineEnd;
        out += member("server_id", number(s.server_id));
        out += member("media_id", number(json_stored_number(nvram_safe_get("Event.E%d.Actions.A%d.RecorderNo", i, s.slot))));
        out += member("enable", on ? "1" : "0", true);
        out += "}";
    }
    return out;
}

std::string rule_entry(int i)
{
    std::string e = std::string("{") + kLineEnd;
    e += member("rule_id", number(i));
    e += member("name", json_string(rule_key(i, "Name")));
    e += member("enable", json_string(rule_key(i, "Enabled")));
    e += member("priority", number(priority_code(rule_key(i, "Priority"))));
    e += member("cooldown_time", number(json_stored_number(rule_key(i, "Delay"))));
    e += member("trigger_mode", number(trigger_code(i)));
    e += member("periodic", number(json_stored_number(rule_key(i, "ScheduleInterval")) / 60));

    long start = hm_seconds(rule_key(i, "Starttime")).value_or(0);
    long end = start + hm_seconds(rule_key(i, "Duration")).value_or(0);
    e += std::string("\"schedule\":{") + kLineEnd;
    e += member("week", json_string(rule_key(i, "Weekdays")));
    e += member("start_time", json_string(clock_text(start)));
    e += member("end_time", json_string(clock_text(end)), true);
    e += std::string("},") + kLineEnd;

    e += std::string("\"do_action\":[") + kLineEnd + "{" + kLineEnd;
    e += member("index", number(json_stored_number(nvram_safe_get("Event.E%d.Actions.A3.Duration", i))));
    e += member("enable", same(nvram_safe_get("Event.E%d.Actions.A3.Protocol", i), "HW") ? "1" : "0", true);
    e += std::string("}") + kLineEnd + "]," + kLineEnd;

    e += std::string("\"media_action\":[") + kLineEnd + media_elements(i) + kLineEnd + "]" + kLineEnd + "}";
    return e;
}
}  // namespace

int event_rule_count_limit()
{
    int max = max_event();
    return max < 2 ? 0 : max - 1;
}

bool event_rule_exists(int i)
{
    return i >= 1 && i <= event_rule_count_limit() && !rule_key(i, "Name").empty();
}

std::string event_rule_list()
{
    std::vector<std::string> entries;
    for (int i = 1; i <= event_rule_count_limit(); ++i)
        if (event_rule_exists(i))
            entries.push_back(rule_entry(i));
    return json_list(entries);
}

}  // namespace camcgi
