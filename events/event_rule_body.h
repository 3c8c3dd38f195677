// The JSON body of event_rule.cgi's changes, read by member name and kind, and the checks of its
// schedule texts.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace camcgi {

// absent: not there, or not of the member's kind (a quoted number); refused: of its kind but
// over its width or out of its form (a number that is not a whole one of at most 3 digits).
enum class BodyValue { absent, refused, ok };

struct BodyNumber {
    BodyValue state = BodyValue::absent;
    int value = 0;
    bool ok() const { return state == BodyValue::ok; }
};

struct BodyText {
    BodyValue state = BodyValue::absent;
    std::string text;
    bool ok() const { return state == BodyValue::ok; }
};

// One media_action element with all three of its members.
struct RuleMediaElement {
    int server_id;
    int media_id;
    int enable;
};

struct RuleBody {
    BodyText act, name, week, start_time, end_time;
    BodyNumber rule_id, enable, priority, cooldown_time, trigger_mode, periodic;
    BodyNumber action_enable, action_index;  // the first do_action object's
    std::vector<RuleMediaElement> media;
};

// The members of a body already stripped of white space; a body that is not a JSON object has
// none. The schedule texts are the schedule object's, else the top level's.
RuleBody parse_rule_body(std::string_view body);

// "HH:MM" as seconds of the day: hours 00 to 24, minutes 00 to 59, 24 only as "24:00".
std::optional<int> rule_time_seconds(std::string_view text);
// Seven characters, each "0" or "1".
bool rule_week_ok(std::string_view text);

}  // namespace camcgi
