// event_rule.cgi's JSON body as a client sends it, white space already removed, and the schedule
// texts it carries.
#include "events/event_rule_body.h"

#include <cstdint>
#include <string>

using namespace camcgi;

namespace {
void check_number(const BodyNumber &n)
{
    if (n.ok() && (n.value < 0 || n.value > 999))
        __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string body(reinterpret_cast<const char *>(data), size);
    RuleBody b = parse_rule_body(body);
    for (const BodyNumber *n : {&b.rule_id, &b.enable, &b.priority, &b.cooldown_time, &b.trigger_mode, &b.periodic,
                                &b.action_enable, &b.action_index})
        check_number(*n);
    for (const RuleMediaElement &e : b.media)
        if (e.server_id < 0 || e.server_id > 999 || e.media_id < 0 || e.media_id > 999 || e.enable < 0 ||
            e.enable > 999)
            __builtin_trap();
    for (const BodyText *t : {&b.start_time, &b.end_time}) {
        std::optional<int> s = rule_time_seconds(t->text);
        if (s && (*s < 0 || *s > 24 * 3600))
            __builtin_trap();
    }
    if (rule_week_ok(b.week.text) && b.week.text.size() != 7)
        __builtin_trap();
    return 0;
}
