#include "events/do_cgi.h"

#include "events/event_model.h"
#include "events/event_params.h"
#include "events/xml_event_blocks.h"
#include "events/xml_reply.h"
#include "kirop/cgi_pattern.h"
#include "platform/nvram.h"
#include "settings/param_queue.h"
#include "settings/pipeline.h"

#include <string>

using namespace camcgi;

namespace {
constexpr char kCgiName[] = "adv_do.cgi";
const char *const kFields[kTriggerTotal] = {"out1ByMotion", "out1BySound",         "out1ByPeriodic",
                                            "out1BySystemBoot", "out1ByNetworkLost", "out1ByIn1",
                                            "out1ByFaceDetection", "out1ByTampering", "out1ByCrossLine"};

struct Outcome {
    const char *code = nullptr;  // null: no result element
    int rule = -1;
};

Outcome perform(const char *to_out1, const char *const triggers[kTriggerTotal])
{
    Outcome o;
    o.rule = find_rule(vg_sDoActionName);
    kirop_begin_set();
    drop_store_writes();
    RuleFields f;
    f.name = vg_sDoActionName;
    f.rule = o.rule;
    f.enable = to_out1;
    f.schedule = "0";
    std::copy(triggers, triggers + kTriggerTotal, f.triggers);
    f.to_output = "1";
    bool changed = false;
    int i = handle_event_fields(f, &changed);
    if (i < 0) {
        o.code = "invalidParameter";
        g_S_InitParamQueue();
        return o;
    }
    if (!changed) {
        g_S_UpdateDynamicParam("Event");
        page_reload();
        return o;
    }
    // A value the schema refuses is a refused request, not a change made: nothing of it stays.
    if (!apply_checked({"Event"}, false)) {
        o.code = "invalidParameter";
        return o;
    }
    page_reload();
    o.code = "ok";
    o.rule = i;
    return o;
}

void reply(httpd_fd *conn, const char *to_out1, const char *const triggers[kTriggerTotal], const Outcome &o)
{
    XmlReply x;
    if (o.code)
        x.result(o.code);
    XmlElement out1 = x.element(x.element(x.element(x.root(), "config"), "digitalOutput"), "toOut1");
    bool enabled = o.rule >= 0 && nvram_safe_get("Event.E%d.Enabled", o.rule) == "yes";
    x.text(out1, "enable", sent_or(to_out1, enabled));
    bool refused = o.code && std::string(o.code) == "invalidParameter";
    add_triggers(x, out1, o.rule, triggers, refused, true);
    x.send(conn);
}
}  // namespace

extern "C" int g_F_n_AdvDoCGIIn(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    return kirop_parse(method, url, conn, content_length, kCgiName);
}

extern "C" void g_S_AdvDoCGIOut(const char *, httpd_fd *conn)
{
    if (!kirop_output_start(kCgiName))
        return;
    const char *to_out1 = get_cgi("toOut1");
    const char *triggers[kTriggerTotal];
    read_triggers(kFields, triggers);
    Outcome o = perform(to_out1, triggers);
    reply(conn, to_out1, triggers, o);
    kirop_end();
}
