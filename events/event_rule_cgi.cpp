#include "events/event_rule_cgi.h"

#include "core/upload.h"
#include "events/event_rule_body.h"
#include "events/json_reply.h"
#include "kirop/cgi_pattern.h"
#include "platform/nvram.h"
#include "settings/dynamic_params.h"
#include "settings/param_queue.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <utility>
#include <vector>

using namespace camcgi;

namespace {
constexpr char kCgiName[] = "event_rule.cgi";
constexpr int kBodyReadMs = 2000;
constexpr int kDaySeconds = 86400;

constexpr char kMsgNoRoom[] = "Only 4 Event can set.";
constexpr char kMsgNameEmpty[] = "Event Name should be filled.";
constexpr char kMsgNameUsed[] = "Event Name has been used before.";
constexpr char kMsgNoRule[] = "The event rule has not existed.";
constexpr char kMsgCooldownMissing[] = "Cooldown_time missing.";
constexpr char kMsgTriggerMissing[] = "Trigger_mode missing.";
constexpr char kMsgErrorTrigger[] = "Error trigger_mode.";
constexpr char kMsgPeriodicMissing[] = "Periodic missing.";
constexpr char kMsgErrorStart[] = "Error start_time.";
constexpr char kMsgErrorEnd[] = "Error end_time.";
constexpr char kMsgActionEnableMissing[] = "Do_action enable missing.";
constexpr char kMsgActionIndexMissing[] = "Do_action index missing.";

constexpr const char *kPriorities[] = {"normal", "high", "highest"};

// The rule keys each trigger_mode sets: on for its own mode, off for every other one.
struct TriggerKey {
    const char *key;
    int mode;  // -1: never on
    const char *on;
    const char *off;
};
constexpr TriggerKey kTriggerKeys[] = {
    {"Type", 1, "S", "T"},
    {"SWInput", 0, "M0", ""},
    {"HWInputs", 2, "1", "x"},
    {"SysReboot", 3, "SR", "x"},
    {"NetworkDisconnect", 4, "ND", "x"},
    {"FaceDetection", 5, "FD", "x"},
    {"TamperingInput", 6, "Tamp", "x"},
    {"CrossLineDetection", -1, "", "x"},
    {"ADInput", -1, "", "x"},
    {"ObjDetection", -1, "", "x"},
    {"PIRInputs", -1, "", "x"},
    {"SDRW", -1, "", "x"},
    {"PIRTriggerMode", -1, "", ""},
    {"SDDetectionInterval", -1, "", "10"},
};
constexpr int kTriggerModeMax = 6;
constexpr int kFaceDetectionMode = 5;

// The action slot a media_action element's server_id edits; ftp names the FTP server it sends to.
struct ElementSlot {
    int server_id;
    int slot;
    const char *protocol;
    const char *ftp;
};
constexpr ElementSlot kElementSlots[] = {
    {1, 9, "RECORD", nullptr}, {2, 15, "NETWORKSHARE", nullptr}, {3, 5, "SMTP", nullptr}, {4, 4, "FTP", "F0"},
    {5, 7, "FTP", "F1"},       {6, 10, "FTP", "F2"},             {7, 12, "FTP", "F3"},    {8, 13, "FTP", "F4"},
};

// The slots this API does not edit, written with their defaults beside every element an add uses.
struct SlotDefault {
    const char *field;
    const char *value;
};
constexpr SlotDefault kOtherSlots[] = {
    {"A0.Protocol", ""},  {"A0.Preset", ""},       {"A1.Protocol", ""},  {"A1.Name", ""},
    {"A2.Protocol", ""},  {"A2.Duration", "5"},    {"A6.Protocol", ""},  {"A6.Duration", ""},
    {"A6.Message", ""},   {"A8.Protocol", ""},     {"A8.Server", ""},    {"A8.Message", ""},
    {"A8.CustomParams", ""}, {"A11.Protocol", ""}, {"A11.Duration", "0"}, {"A11.Message", "night"},
    {"A14.Protocol", ""},
};

bool face_detection_supported()
{
    return strcasecmp(nvram_safe_get("Properties.FaceDetection.Detection").c_str(), "yes") == 0;
}

// The writes of one change, queued and applied only once every check has passed.
class RuleWrites {
public:
    explicit RuleWrites(int rule) : base_("Event.E" + std::to_string(rule) + ".") {}
    void put(const std::string &field, const std::string &value) { writes_.emplace_back(base_ + field, value); }
    void put_slot(int slot, const char *field, const std::string &value)
    {
        put("Actions.A" + std::to_string(slot) + "." + field, value);
    }
    void apply() const
    {
        kirop_begin_set();
        for (const auto &[key, value] : writes_)
            g_S_AddStrParam(key.c_str(), value.c_str());
        kirop_apply_set("Event");
    }

private:
    std::string base_;
    std::vector<std::pair<std::string, std::string>> writes_;
};

std::string hm(int seconds)
{
    return std::to_string(seconds / 3600) + ":" + std::to_string(seconds % 3600 / 60);
}

// Stored hours and minutes held to four digits either way, so sums and differences stay in an int.
long stored_field(std::string_view text)
{
    return std::clamp(json_stored_number(text), -9999L, 9999L);
}

// "h:m" as stored, in seconds, when it splits at ":" into two fields; else fallback.
int stored_hm(const std::string &text, int fallback)
{
    size_t colon = text.find(':');
    if (colon == std::string::npos || text.find(':', colon + 1) != std::string::npos)
        return fallback;
    return static_cast<int>(stored_field(std::string_view(text).substr(0, colon)) * 3600 +
                            stored_field(std::string_view(text).substr(colon + 1)) * 60);
}

bool name_used(const std::string &name, int except)
{
    for (int i = 1; i <= event_rule_count_limit(); ++i) {
        if (i == except)
            continue;
        std::string other = nvram_safe_get("Event.E%d.Name", i);
        if (!other.empty() && strcasecmp(other.c_str(), name.c_str()) == 0)
            return true;
    }
    return false;
}

// The name checks of add and modify; an empty text when the name passes.
std::string name_refusal(const BodyText &name, int except)
{
    if (name.state == BodyValue::absent || name.text.empty())
        return kMsgNameEmpty;
    if (name.state == BodyValue::refused)
        return length_message("Name", 1, 255);
    if (name.text.find('\0') != std::string::npos || !json_charset_ok(name.text.c_str(), kJsonNameSet))
        return kMsgNameCharset;
    if (name_used(name.text, except))
        return kMsgNameUsed;
    return {};
}

void put_trigger(RuleWrites &w, int mode)
{
    for (const TriggerKey &t : kTriggerKeys)
        w.put(t.key, t.mode == mode ? t.on : t.off);
}

void put_elements(RuleWrites &w, const std::vector<RuleMediaElement> &elements, bool with_other_slots)
{
    for (const RuleMediaElement &e : elements) {
        const ElementSlot *s = nullptr;
        for (const ElementSlot &row : kElementSlots)
            if (row.server_id == e.server_id)
                s = &row;
        if (!s)
            continue;  // names no server
        bool on = e.enable == 1;
        w.put_slot(s->slot, "Protocol", on ? s->protocol : "");
        if (s->ftp)
            w.put_slot(s->slot, "Server", on ? s->ftp : "");
        w.put_slot(s->slot, "RecorderNo", std::to_string(e.media_id));
        if (with_other_slots)
            for (const SlotDefault &d : kOtherSlots)
                w.put("Actions." + std::string(d.field), d.value);
    }
}

// A member that must be there (required) or is of its kind but out of its form gives its
// missing message.
bool missing(const BodyNumber &n, bool required)
{
    return n.state == BodyValue::refused || (required && n.state == BodyValue::absent);
}

// The members add requires and modify takes when sent, checked in their order; an empty text
// when all pass.
std::string check_members(const RuleBody &b, bool face, bool required, RuleWrites &w)
{
    if (required && b.enable.state == BodyValue::absent)
        return kMsgEnableMissing;
    if (b.enable.state != BodyValue::absent) {
        if (!b.enable.ok() || b.enable.value > 1)
            return kMsgErrorEnable;
        w.put("Enabled", b.enable.value == 1 ? "yes" : "no");
    }
    if (required && b.priority.state == BodyValue::absent)
        return kMsgPriorityMissing;
    if (b.priority.state != BodyValue::absent) {
        if (!b.priority.ok() || b.priority.value > 2)
            return kMsgErrorPriority;
        w.put("Priority", kPriorities[b.priority.value]);
    }
    if (missing(b.cooldown_time, required))
        return kMsgCooldownMissing;
    if (b.cooldown_time.ok())
        w.put("Delay", std::to_string(b.cooldown_time.value));
    if (required && b.trigger_mode.state == BodyValue::absent)
        return kMsgTriggerMissing;
    if (b.trigger_mode.state != BodyValue::absent) {
        if (!b.trigger_mode.ok() || b.trigger_mode.value > kTriggerModeMax ||
            (b.trigger_mode.value == kFaceDetectionMode && !face))
            return kMsgErrorTrigger;
        put_trigger(w, b.trigger_mode.value);
    }
    if (missing(b.periodic, required && b.trigger_mode.value == 1))
        return kMsgPeriodicMissing;
    if (b.periodic.ok())
        w.put("ScheduleInterval", std::to_string(b.periodic.value * 60));
    if (required && b.week.state == BodyValue::absent)
        return kMsgWeekMissing;
    if (b.week.state != BodyValue::absent) {
        if (!b.week.ok() || !rule_week_ok(b.week.text))
            return kMsgErrorWeek;
        w.put("Weekdays", b.week.text);
    }
    return {};
}

// The rule's window from the sent bounds and, for one not sent, the stored one.
std::string check_window(const RuleBody &b, bool required, int stored_start, int stored_end, RuleWrites &w)
{
    bool start_sent = b.start_time.state != BodyValue::absent, end_sent = b.end_time.state != BodyValue::absent;
    std::optional<int> start = stored_start, end = stored_end;
    if (required && !start_sent)
        return kMsgStartMissing;
    if (start_sent && !(start = b.start_time.ok() ? rule_time_seconds(b.start_time.text) : std::nullopt))
        return kMsgErrorStart;
    if (required && !end_sent)
        return kMsgEndMissing;
    if (end_sent && !(end = b.end_time.ok() ? rule_time_seconds(b.end_time.text) : std::nullopt))
        return kMsgErrorEnd;
    if (!start_sent && !end_sent)
        return {};
    if (*end < *start)
        return kMsgEndBeforeStart;
    if (start_sent)
        w.put("Starttime", hm(*start));
    w.put("AllTime", *end - *start == kDaySeconds ? "yes" : "no");
    w.put("Duration", hm(*end - *start));
    return {};
}

// The do_action members: required by add, taken when sent by modify.
std::string check_action(const RuleBody &b, bool required, RuleWrites &w)
{
    if (missing(b.action_enable, required))
        return kMsgActionEnableMissing;
    if (missing(b.action_index, required))
        return kMsgActionIndexMissing;
    if (b.action_enable.ok())
        w.put_slot(3, "Protocol", b.action_enable.value == 1 ? "HW" : "");
    if (b.action_index.ok())
        w.put_slot(3, "Duration", b.action_index.value < 1 ? "5" : std::to_string(b.action_index.value));
    return {};
}

std::string add_rule(const RuleBody &b, bool face)
{
    int rule = 0;
    for (int i = 1; i <= event_rule_count_limit() && !rule; ++i)
        if (!event_rule_exists(i))
            rule = i;
    if (!rule)
        return json_failure(kMsgNoRoom);
    RuleWrites w(rule);
    std::string m = name_refusal(b.name, rule);
    if (m.empty())
        m = check_members(b, face, true, w);
    if (m.empty())
        m = check_window(b, true, 0, 0, w);
    if (m.empty())
        m = check_action(b, true, w);
    if (!m.empty())
        return json_failure(m);
    put_elements(w, b.media, true);
    w.put("Name", b.name.text);
    w.put("Schedule", "yes");
    w.apply();
    return json_success();
}

std::string modify_rule(const RuleBody &b, bool face)
{
    if (!b.rule_id.ok() || !event_rule_exists(b.rule_id.value))
        return json_failure(kMsgNoRule);
    int rule = b.rule_id.value;
    RuleWrites w(rule);
    int start = stored_hm(nvram_safe_get("Event.E%d.Starttime", rule), 0);
    int end = start + stored_hm(nvram_safe_get("Event.E%d.Duration", rule), 0);
    std::string m = name_refusal(b.name, rule);
    if (m.empty()) {
        w.put("Name", b.name.text);
        m = check_members(b, face, false, w);
    }
    if (m.empty())
        m = check_window(b, false, start, end, w);
    if (m.empty())
        m = check_action(b, false, w);
    if (!m.empty())
        return json_failure(m);
    put_elements(w, b.media, false);
    w.apply();
    return json_success();
}

std::string delete_rule_reply(const RuleBody &b)
{
    if (!b.rule_id.ok() || !event_rule_exists(b.rule_id.value))
        return json_failure(kMsgNoRule);
    if (remove_dynamic_param(("Event.E" + std::to_string(b.rule_id.value)).c_str()) != CGI_DONE)
        return json_failure(kMsgNoRule);
    return json_success();
}

std::string_view body_of(const httpd_fd *conn)
{
    if (!conn || !conn->upload_buffer)
        return {};
    return static_cast<const char *>(conn->upload_buffer);
}

std::string post_reply(const httpd_fd *conn, bool face)
{
    RuleBody b = parse_rule_body(body_of(conn));
    if (b.act.state == BodyValue::absent || b.act.text.empty())
        return json_failure(kMsgCommandNotFound);
    const char *act = b.act.text.c_str();
    if (b.act.ok() && strcasecmp(act, "add") == 0)
        return add_rule(b, face);
    if (b.act.ok() && strcasecmp(act, "modify") == 0)
        return modify_rule(b, face);
    if (b.act.ok() && strcasecmp(act, "delete") == 0)
        return delete_rule_reply(b);
    return json_failure(act_error_message(b.act.text));
}

std::string get_reply()
{
    const char *act = get_cgi("act");
    if (!act || strcasecmp(act, "list") != 0)
        return json_failure(kMsgCommandNotFound);
    return event_rule_list();
}

void release_body(httpd_fd *conn)
{
    if (!conn)
        return;
    std::free(conn->upload_buffer);
    conn->upload_buffer = nullptr;
    conn->cgi_file_size = 0;
}

int refuse_body(httpd_fd *conn, int status, const char *reason, const char *text)
{
    my_send_error(conn->fd, status, reason, nullptr, text);
    return CGI_ERROR_PAGE_SENT;
}
}  // namespace

extern "C" int g_F_n_EventruleCGIIn(const char *method, const char *url, httpd_fd *conn, const char *,
                                    int content_length)
{
    if (method && strcasecmp(method, "get") == 0)
        return kirop_parse(method, url, conn, content_length, kCgiName);
    if (!method || strcasecmp(method, "post") != 0 || !conn)
        return CGI_DONE;
    if (content_length < 1)
        return refuse_body(conn, 400, "Bad Request", "The request has no body.");
    if (content_length > kEventRuleBodyMax)
        return refuse_body(conn, 413, "Request Entity Too Large", "The request body is longer than 4095 bytes.");
    char body[kEventRuleBodyMax + 1] = {};
    // A body cut short, or one with a NUL that would hide its rest, is never applied.
    if (g_F_n_GetBufferFromSocket(conn->fd, body, content_length, kBodyReadMs) != content_length ||
        std::memchr(body, '\0', static_cast<size_t>(content_length)))
        return refuse_body(conn, 400, "Bad Request", "The request body could not be read in full.");
    char *copy = static_cast<char *>(std::calloc(static_cast<size_t>(content_length) + 1, 1));
    if (!copy)
        return CGI_NO_MEMORY;
    g_S_DeleteSpace(body, copy);
    conn->upload_buffer = copy;
    conn->cgi_file_size = static_cast<int>(std::strlen(copy));
    return CGI_DONE;
}

extern "C" void g_S_EventruleCGIOut(const char *, httpd_fd *conn)
{
    bool face = face_detection_supported();
    if (!kirop_output_start(kCgiName)) {
        release_body(conn);
        return;
    }
    json_send(nullptr, "");
    std::string reply;
    const char *method = conn ? conn->method : "";
    if (strcasecmp(method, "get") == 0)
        reply = get_reply();
    else if (strcasecmp(method, "post") == 0)
        reply = post_reply(conn, face);
    if (!reply.empty())
        json_send(conn, reply);
    kirop_end();
    release_body(conn);
}
