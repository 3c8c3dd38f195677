#include "events/videoclip_cgi.h"

#include "events/event_checks.h"
#include "events/event_model.h"
#include "events/event_params.h"
#include "events/xml_event_blocks.h"
#include "events/xml_reply.h"
#include "kirop/cgi_pattern.h"
#include "kirop/whole_numbers.h"
#include "platform/nvram.h"
#include "settings/param_queue.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

using namespace camcgi;

namespace {
constexpr char kCgiName[] = "videoclip.cgi";
// No network-lost trigger here.
const char *const kFields[kTriggerTotal] = {"byMotion", "bySound",         "byPeriodic",  "bySystemBoot", nullptr,
                                            "byIn1",    "byFaceDetection", "byTampering", "byCrossLine"};

struct Request {
    const char *enable, *profile, *prerecord, *maxrecord, *file_format, *continuous, *schedule, *item_size, *to_ftp,
        *to_smtp, *to_http;
    const char *items[kItemCount];
    const char *triggers[kTriggerTotal];
    ServerFields servers;
};

Request read_request()
{
    Request r{};
    const char **plain[] = {&r.enable,     &r.profile,  &r.prerecord, &r.maxrecord, &r.file_format, &r.continuous,
                            &r.schedule,   &r.item_size, &r.to_ftp,   &r.to_smtp,   &r.to_http};
    const char *names[] = {"vclipEnable", "profileID", "prerecord", "maxrecord", "fileFormat", "continuous",
                           "schedule",    "itemSize",  "toFTP",     "toSmtp",    "toHttp"};
    for (size_t i = 0; i < std::size(names); ++i)
        *plain[i] = get_cgi(names[i]);
    read_items(r.items);
    read_triggers(kFields, r.triggers);
    r.servers = read_server_fields();
    return r;
}

struct Outcome {
    bool refused = false;
    bool result = false;  // the reply carries a result element
    int rule = -1;
    std::optional<std::string> schedule;  // the switch, once settled
};

long num(const std::string &v) { return std::atol(v.c_str()); }

bool is_video_medium(int n)
{
    std::string type = nvram_safe_get("Recorder.R%d.Type", n);
    return nvram_safe_get("Recorder.R%d.Enable", n) == "yes" && (type == "mp4" || type == "avi");
}

bool other_video_medium_uses(long profile, int own)
{
    for (int n = 1; n <= max_recorder(); ++n)
        if (n != own && is_video_medium(n) && num(nvram_safe_get("Recorder.R%d.ProfileNo", n)) == profile)
            return true;
    return false;
}

// Null when refused. The two switches are complementary: continuous alone sets the other one.
const char *schedule_switch(const Request &r, int rule)
{
    if (r.schedule && !r.continuous)
        return is_switch(r.schedule) ? r.schedule : nullptr;
    if (r.schedule && r.continuous)
        return is_switch(r.schedule) && is_switch(r.continuous) && is_on(r.schedule) != is_on(r.continuous)
                   ? r.schedule
                   : nullptr;
    if (!r.continuous)
        return rule >= 0 && nvram_safe_get("Event.E%d.Schedule", rule) == "yes" ? "1" : "0";
    if (!is_switch(r.continuous))
        return nullptr;
    return is_on(r.continuous) ? "0" : "1";
}

Outcome perform(const Request &r)
{
    Outcome o;
    auto refuse = [&o] {
        o.refused = true;
        o.result = true;
        return o;
    };
    o.rule = find_rule(vg_sVideoClipActionName);
    kirop_begin_set();
    drop_store_writes();
    int servers = handle_servers(r.servers, true);
    if (servers < 0)
        return refuse();
    bool changed = servers > 0;

    int medium = o.rule >= 0 ? std::atoi(nvram_safe_get("Event.E%d.RecorderNo", o.rule).c_str()) : 0;
    long profile = 0;
    std::string format;
    if (r.profile) {
        std::optional<long> p = whole_number(r.profile);
        if (!p || other_video_medium_uses(*p, medium))
            return refuse();
        // Beyond int stays beyond every profile rather than wrapping onto one.
        profile = std::min<long>(*p, INT_MAX);
    } else if (o.rule >= 0 && medium > 0) {
        profile = num(nvram_safe_get("Recorder.R%d.ProfileNo", medium));
        format = nvram_safe_get("Recorder.R%d.Type", medium);
        if (profile == 0 || other_video_medium_uses(profile, medium))
            profile = g_F_n_FindRecordProfile();
    } else {
        profile = g_F_n_FindRecordProfile();
    }
    std::optional<std::string> sent_format = video_format(r.file_format, format);
    if (!sent_format)
        return refuse();
    format = *sent_format;

    int recorder = o.rule >= 0 ? medium : 0;
    const char *prefix = r.servers.ftp[9];
    if (r.prerecord || r.profile || prefix || r.maxrecord || r.file_format) {
        std::optional<long> pre = whole_number(r.prerecord), whole = whole_number(r.maxrecord);
        std::string post = pre && whole ? std::to_string(*whole - *pre) : "";
        int slot = g_F_n_HandleMediaParam(-1, vg_sVidepClipMediaName, format.c_str(), static_cast<int>(profile), prefix,
                                          r.prerecord, post.empty() ? nullptr : post.c_str(), r.file_format, "3072",
                                          r.profile, 0, 1000, nullptr);
        if (slot < 0)
            return refuse();
        if (slot > 0) {
            changed = true;
            recorder = slot;
        }
    }
    const char *sw = schedule_switch(r, o.rule);
    if (!sw)
        return refuse();
    o.schedule = sw;
    if (r.item_size && !whole_number(r.item_size))
        return refuse();

    RuleFields f = sent_rule_fields(r, vg_sVideoClipActionName, o.rule, sw, recorder);
    bool rule_changed = false;
    int i = handle_event_fields(f, &rule_changed);
    if (i < 0)
        return refuse();
    if (!rule_changed && !changed)
        return o;
    if (rule_changed)
        o.rule = i;
    o.result = true;
    // A value the schema refuses is a refused request, not a change made: nothing of it stays.
    if (!apply_checked({"EventServers.FTP", "EventServers.HTTP", "Event"})) {
        o.refused = true;
        o.rule = find_rule(vg_sVideoClipActionName);
    }
    return o;
}

void reply(httpd_fd *conn, const Request &r, const Outcome &o)
{
    int i = o.rule;
    auto rule = [i](const char *field) { return i >= 0 ? nvram_safe_get("Event.E%d.%s", i, field) : std::string(); };
    int medium = i >= 0 ? std::atoi(rule("RecorderNo").c_str()) : 0;
    auto med = [medium](const char *field) {
        return medium > 0 ? nvram_safe_get("Recorder.R%d.%s", medium, field) : std::string();
    };
    auto echoed = [&o](const char *sent, bool stored) {
        return o.refused && sent ? std::string(sent) : std::to_string(stored);
    };
    XmlReply x;
    XmlElement config = x.element(x.root(), "config");
    if (o.result)
        x.element(config, "result").add("code", o.refused ? "invalidParameter" : "ok");
    XmlElement clip = x.element(config, "videoclip");
    x.text(clip, "vclipEnable", sent_or(r.enable, rule("Enabled") == "yes"));
    x.text(clip, "profileID", sent_or(r.profile, num(med("ProfileNo"))));
    x.text(clip, "prerecord", sent_or(r.prerecord, num(med("PreTriggerSize"))));
    x.text(clip, "maxrecord", sent_or(r.maxrecord, num(med("BestEffortDuration"))));
    x.text(clip, "fileFormat", sent_or(r.file_format, medium > 0 && med("Type") != "avi"));
    x.text(clip, "continuous", sent_or(r.continuous, rule("Schedule") != "yes"));
    XmlElement schedule = x.element(clip, "schedule");
    x.text(schedule, "enable", o.schedule ? *o.schedule : std::to_string(rule("Schedule") == "yes"));
    x.text(schedule, "profileName", rule("Name"));
    add_items(x, schedule, r.items, r.item_size, rule_items(i));
    add_triggers(x, clip, i, r.triggers, o.refused, false);
    XmlElement to = x.element(clip, "videoClipTo");
    x.text(to, "toFtp", echoed(r.to_ftp, rule("Actions.A4.Protocol") == "FTP"));
    x.text(to, "toSmtp", echoed(r.to_smtp, rule("Actions.A5.Protocol") == "SMTP"));
    x.text(to, "toHttp", echoed(r.to_http, rule("Actions.A8.Protocol") == "HTTP"));
    add_server_blocks(x, clip, r.servers, o.refused);
    x.send(conn);
}
}  // namespace

extern "C" int g_F_n_VideoClipCGIIn(const char *method, const char *url, httpd_fd *conn, const char *,
                                    int content_length)
{
    return kirop_parse(method, url, conn, content_length, kCgiName);
}

extern "C" void g_S_VideoClipCGIOut(const char *, httpd_fd *conn)
{
    if (!kirop_output_start(kCgiName))
        return;
    Request r = read_request();
    Outcome o = perform(r);
    if (o.refused) {
        drop_store_writes();
        g_S_InitParamQueue();
    }
    reply(conn, r, o);
    kirop_end();
}
