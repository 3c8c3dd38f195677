#include "events/snapshot_cgi.h"

#include "events/event_checks.h"
#include "events/event_model.h"
#include "events/event_params.h"
#include "events/xml_event_blocks.h"
#include "events/xml_reply.h"
#include "kirop/cgi_pattern.h"
#include "kirop/whole_numbers.h"
#include "platform/nvram.h"
#include "platform/syslog.h"
#include "settings/param_queue.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <strings.h>
#include <syslog.h>

using namespace camcgi;

namespace {
constexpr char kCgiName[] = "adv_snapshot_cont.cgi";
// No network-lost trigger here.
const char *const kFields[kTriggerTotal] = {"byMotion", "bySound",         "byPeriodic",  "bySystemBoot", nullptr,
                                            "byIn1",    "byFaceDetection", "byTampering", "byCrossLine"};

struct Request {
    const char *enable, *continuous, *schedule, *item_size, *to_ftp, *to_smtp, *to_http;
    const char *items[kItemCount];
    const char *triggers[kTriggerTotal];
    ServerFields servers;
    bool any = false;
};

Request read_request()
{
    Request r{};
    const char **plain[] = {&r.enable, &r.continuous, &r.schedule, &r.item_size, &r.to_ftp, &r.to_smtp, &r.to_http};
    const char *names[] = {"enable", "continuous", "schedule", "itemSize", "toFTP", "toSmtp", "toHttp"};
    for (size_t i = 0; i < std::size(names); ++i)
        *plain[i] = get_cgi(names[i]);
    read_items(r.items);
    read_triggers(kFields, r.triggers);
    r.servers = read_server_fields();
    r.any = any_server_field(r.servers);
    for (const char **p : plain)
        r.any = r.any || *p;
    for (const char *i : r.items)
        r.any = r.any || i;
    for (const char *t : r.triggers)
        r.any = r.any || t;
    return r;
}

struct Outcome {
    bool refused = false;
    int rule = -1;
    std::optional<std::string> schedule;  // the switch, once settled
};

// The profile of a new medium: the stored snapshot medium's, else the first free one.
int medium_profile()
{
    int profile = 0;
    for (int n = 1; n <= max_recorder(); ++n)
        if (strcasecmp(nvram_safe_get("Recorder.R%d.Name", n).c_str(), vg_sSnapshotMediaName) == 0) {
            profile = std::atoi(nvram_safe_get("Recorder.R%d.ProfileNo", n).c_str());
            break;
        }
    return profile > 0 ? profile : g_F_n_FindSnapshotProfile();
}

// -1 refused, else the recorder number the rule sends; *changed when the medium was queued.
int handle_medium(const Request &r, int rule, bool *changed)
{
    if (rule >= 0)
        return std::atoi(nvram_safe_get("Event.E%d.RecorderNo", rule).c_str());
    // A read without fields takes no slot that another medium uses.
    FoundEntry slot = find_or_create_medium(vg_sSnapshotMediaName);
    if (!r.any && slot.created && nvram_safe_get("Recorder.R%d.Enable", slot.index) == "yes")
        return 0;
    int n = g_F_n_HandleMediaParam(-1, vg_sSnapshotMediaName, "snapshot", medium_profile(), "", "1", "1", nullptr,
                                   nullptr, nullptr, 0, 1000, nullptr);
    if (n > 0)
        *changed = true;
    return n;
}

// Null when refused.
const char *schedule_switch(const Request &r, int rule)
{
    if (r.schedule && !r.continuous)
        return is_switch(r.schedule) ? r.schedule : nullptr;
    if (r.schedule && r.continuous)
        return is_switch(r.schedule) && is_switch(r.continuous) && !(is_on(r.schedule) && is_on(r.continuous))
                   ? r.schedule
                   : nullptr;
    if (!r.continuous)
        return rule >= 0 && nvram_safe_get("Event.E%d.Schedule", rule) == "yes" ? "1" : "0";
    return is_switch(r.continuous) ? r.continuous : nullptr;
}

Outcome perform(const Request &r)
{
    Outcome o;
    auto refuse = [&o] {
        o.refused = true;
        return o;
    };
    o.rule = find_rule(vg_sSnapshotActionName);
    kirop_begin_set();
    drop_store_writes();
    int servers = handle_servers(r.servers, false);
    if (servers < 0)
        return refuse();
    bool changed = servers > 0;
    int recorder = handle_medium(r, o.rule, &changed);
    if (recorder < 0)
        return refuse();
    const char *sw = schedule_switch(r, o.rule);
    if (!sw)
        return refuse();
    o.schedule = sw;
    if (r.item_size && !whole_number(r.item_size))
        return refuse();

    RuleFields f = sent_rule_fields(r, vg_sSnapshotActionName, o.rule, sw, recorder);
    bool rule_changed = false;
    int i = handle_event_fields(f, &rule_changed);
    if (i < 0)
        return refuse();
    if (rule_changed)
        o.rule = i;
    // The switch is kept even when the request changes nothing else of the rule.
    if (r.continuous && o.rule >= 0 &&
        strcasecmp(nvram_safe_get("Event.E%d.SContinuous", o.rule).c_str(), r.continuous) != 0)
        defer_store_write("Event.E" + std::to_string(o.rule) + ".SContinuous", r.continuous);
    if (!rule_changed && !changed) {
        commit_store_writes();
        return o;
    }
    // A value the schema refuses is a refused request, not a change made: nothing of it stays.
    if (!apply_checked({"EventServers.FTP", "EventServers.HTTP", "Event"})) {
        o.refused = true;
        o.rule = find_rule(vg_sSnapshotActionName);
    }
    return o;
}

void reply(httpd_fd *conn, const Request &r, const Outcome &o)
{
    int i = o.rule;
    auto rule = [i](const char *field) { return i >= 0 ? nvram_safe_get("Event.E%d.%s", i, field) : std::string(); };
    auto echoed = [&o](const char *sent, bool stored) {
        return o.refused && sent ? std::string(sent) : std::to_string(stored);
    };
    XmlReply x;
    if (r.any)
        x.result(o.refused ? "invalidParameter" : "ok");
    XmlElement config = x.element(x.root(), "config");
    add_server_blocks(x, config, r.servers, o.refused);

    XmlElement snapshot = x.element(config, "snapshot");
    x.text(snapshot, "enable", sent_or(r.enable, rule("Enabled") == "yes"));
    std::string kept = rule("SContinuous");
    x.text(snapshot, "continuous",
           sent_or(r.continuous, kept.empty() ? rule("Schedule") != "yes" : std::atol(kept.c_str())));
    XmlElement schedule = x.element(snapshot, "schedule");
    x.text(schedule, "enable", o.schedule ? *o.schedule : std::to_string(rule("Schedule") == "yes"));
    x.text(schedule, "profileName", rule("Name"));
    add_items(x, schedule, r.items, r.item_size, rule_items(i));
    add_triggers(x, snapshot, i, r.triggers, o.refused, false);
    XmlElement to = x.element(snapshot, "snapTo");
    x.text(to, "toFtp", echoed(r.to_ftp, rule("Actions.A4.Protocol") == "FTP"));
    x.text(to, "toSmtp", echoed(r.to_smtp, rule("Actions.A5.Protocol") == "SMTP"));
    x.text(to, "toHttp", echoed(r.to_http, rule("Actions.A8.Protocol") == "HTTP"));
    x.send(conn);
}
}  // namespace

extern "C" int g_F_n_AdvSnapshotCGIIn(const char *method, const char *url, httpd_fd *conn, const char *,
                                      int content_length)
{
    return kirop_parse(method, url, conn, content_length, kCgiName);
}

extern "C" void g_S_AdvSnapshotCGIOut(const char *, httpd_fd *conn)
{
    // This CGI's own log line has no blank before the colon.
    if (!getparam_result) {
        sys_log(LOG_ERR, "%s: getparam_result fail", kCgiName);
        init_cgi(nullptr);
        return;
    }
    kirop_output_start(kCgiName);
    Request r = read_request();
    Outcome o = perform(r);
    if (o.refused) {
        drop_store_writes();
        g_S_InitParamQueue();
    }
    reply(conn, r, o);
    kirop_end();
}
