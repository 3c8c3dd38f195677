#include "events/event_rule_body.h"

#include <nlohmann/json.hpp>

namespace camcgi {
namespace {
using nlohmann::json;

constexpr int kNumberMax = 999;  // three digits

// Widths without the ending NUL.
constexpr size_t kActMax = 11;
constexpr size_t kNameMax = 255;
constexpr size_t kWeekMax = 15;
constexpr size_t kTimeMax = 11;

const json *member(const json &object, const char *name)
{
    if (!object.is_object())
        return nullptr;
    auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

BodyNumber number_of(const json &object, const char *name)
{
    BodyNumber n;
    const json *v = member(object, name);
    if (!v || !v->is_number())
        return n;
    n.state = BodyValue::refused;
    if (v->is_number_unsigned()) {
        if (v->get<json::number_unsigned_t>() <= kNumberMax)
            n = {BodyValue::ok, static_cast<int>(v->get<json::number_unsigned_t>())};
    } else if (v->is_number_integer()) {
        json::number_integer_t i = v->get<json::number_integer_t>();
        if (i >= 0 && i <= kNumberMax)
            n = {BodyValue::ok, static_cast<int>(i)};
    }
    return n;
}

BodyText text_of(const json &object, const char *name, size_t max)
{
    BodyText t;
    const json *v = member(object, name);
    if (!v || !v->is_string())
        return t;
    t.text = v->get<std::string>();
    t.state = t.text.size() <= max ? BodyValue::ok : BodyValue::refused;
    return t;
}

BodyText schedule_text(const json &body, const char *name, size_t max)
{
    const json *schedule = member(body, "schedule");
    if (schedule && member(*schedule, name))
        return text_of(*schedule, name, max);
    return text_of(body, name, max);
}

bool digit(char c)
{
    return c >= '0' && c <= '9';
}
}  // namespace

RuleBody parse_rule_body(std::string_view text)
{
    RuleBody b;
    json body = json::parse(text.begin(), text.end(), nullptr, false);
    if (body.is_discarded() || !body.is_object())
        return b;
    b.act = text_of(body, "act", kActMax);
    b.name = text_of(body, "name", kNameMax);
    b.rule_id = number_of(body, "rule_id");
    b.enable = number_of(body, "enable");
    b.priority = number_of(body, "priority");
    b.cooldown_time = number_of(body, "cooldown_time");
    b.trigger_mode = number_of(body, "trigger_mode");
    b.periodic = number_of(body, "periodic");
    b.week = schedule_text(body, "week", kWeekMax);
    b.start_time = schedule_text(body, "start_time", kTimeMax);
    b.end_time = schedule_text(body, "end_time", kTimeMax);

    const json *action = member(body, "do_action");
    if (action && action->is_array() && !action->empty()) {
        b.action_enable = number_of(action->front(), "enable");
        b.action_index = number_of(action->front(), "index");
    }
    const json *media = member(body, "media_action");
    if (media && media->is_array())
        for (const json &e : *media) {
            BodyNumber server = number_of(e, "server_id"), medium = number_of(e, "media_id"), on = number_of(e, "enable");
            if (server.ok() && medium.ok() && on.ok())
                b.media.push_back({server.value, medium.value, on.value});
        }
    return b;
}

std::optional<int> rule_time_seconds(std::string_view t)
{
    if (t.size() != 5 || t[2] != ':' || !digit(t[0]) || !digit(t[1]) || !digit(t[3]) || !digit(t[4]))
        return std::nullopt;
    int hours = (t[0] - '0') * 10 + (t[1] - '0'), minutes = (t[3] - '0') * 10 + (t[4] - '0');
    if (hours > 24 || minutes > 59 || (hours == 24 && minutes != 0))
        return std::nullopt;
    return hours * 3600 + minutes * 60;
}

bool rule_week_ok(std::string_view text)
{
    if (text.size() != 7)
        return false;
    for (char c : text)
        if (c != '0' && c != '1')
            return false;
    return true;
}

}  // namespace camcgi
