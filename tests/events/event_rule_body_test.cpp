#include "events/event_rule_body.h"

#include <gtest/gtest.h>

using namespace camcgi;

namespace {

std::string state(const BodyNumber &n)
{
    return n.state == BodyValue::absent ? "absent" : n.state == BodyValue::refused ? "refused" : std::to_string(n.value);
}

std::string state(const BodyText &t)
{
    return t.state == BodyValue::absent ? "absent" : t.state == BodyValue::refused ? "refused" : "\"" + t.text + "\"";
}

TEST(EventRuleBody, NumbersAreWholeNonNegativeOfAtMostThreeDigits)
{
    struct Case {
        const char *value;
        const char *read;
    } cases[] = {
        {"0", "0"},         {"999", "999"},         {"1000", "refused"}, {"-1", "refused"},
        {"1.5", "refused"}, {"1e2", "refused"},     {"\"1\"", "absent"}, {"true", "absent"},
        {"null", "absent"}, {"[1]", "absent"},      {"18446744073709551615", "refused"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(state(parse_rule_body(std::string("{\"priority\":") + c.value + "}").priority), c.read);
    }
}

TEST(EventRuleBody, MembersAreReadByNameKindAndPlace)
{
    RuleBody b = parse_rule_body(
        "{\"do_action\":[{\"index\":7,\"enable\":1},{\"index\":9}],\"media_action\":[{\"server_id\":4,\"enable\":0,"
        "\"media_id\":3},{\"server_id\":1,\"media_id\":\"2\",\"enable\":1},{\"server_id\":2,\"media_id\":5}],"
        "\"name\":\"Door\",\"act\":\"Add\",\"schedule\":{\"week\":\"1010101\",\"start_time\":\"08:00\"},"
        "\"end_time\":\"09:00\",\"start_time\":\"07:00\"}");
    EXPECT_EQ(state(b.act), "\"Add\"");
    EXPECT_EQ(state(b.name), "\"Door\"");
    EXPECT_EQ(state(b.enable), "absent") << "an element's enable is not the rule's";
    EXPECT_EQ(state(b.action_enable), "1");
    EXPECT_EQ(state(b.action_index), "7");
    EXPECT_EQ(state(b.week), "\"1010101\"");
    EXPECT_EQ(state(b.start_time), "\"08:00\"") << "the schedule object's first";
    EXPECT_EQ(state(b.end_time), "\"09:00\"") << "else the top level's";
    ASSERT_EQ(b.media.size(), 1u) << "elements lacking a member, or with a quoted one, are skipped";
    EXPECT_EQ(b.media[0].server_id, 4);
    EXPECT_EQ(b.media[0].media_id, 3);
    EXPECT_EQ(b.media[0].enable, 0);
}

TEST(EventRuleBody, TextsOverTheirWidthAreRefusedAndBadBodiesHaveNoMembers)
{
    std::string name255(255, 'a');
    EXPECT_EQ(state(parse_rule_body("{\"name\":\"" + name255 + "\"}").name), "\"" + name255 + "\"");
    EXPECT_EQ(state(parse_rule_body("{\"name\":\"" + name255 + "a\"}").name), "refused");
    EXPECT_EQ(state(parse_rule_body("{\"act\":\"abcdefghijk\"}").act), "\"abcdefghijk\"");
    EXPECT_EQ(state(parse_rule_body("{\"act\":\"abcdefghijkl\"}").act), "refused");
    EXPECT_EQ(state(parse_rule_body("{\"week\":\"1111111111111111\"}").week), "refused");
    EXPECT_EQ(state(parse_rule_body("{\"end_time\":\"000000000000\"}").end_time), "refused");
    EXPECT_EQ(state(parse_rule_body("{\"act\":1}").act), "absent");
    for (const char *bad : {"", "{", "{\"act\":\"add\"", "[{\"act\":\"add\"}]", "\"add\"", "{\"act\":\"add\"}x",
                            "{\"act\":\"\xff\"}"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(state(parse_rule_body(bad).act), "absent");
    }
}

TEST(EventRuleBody, TimesAndWeeks)
{
    struct Case {
        const char *text;
        int seconds;  // -1 refused
    } cases[] = {
        {"00:00", 0},  {"08:30", 30600}, {"23:59", 86340}, {"24:00", 86400}, {"24:01", -1}, {"25:00", -1},
        {"12:60", -1}, {"8:30", -1},     {"08:3", -1},     {"08-30", -1},   {"0830", -1},  {"08:30:00", -1},
        {"+8:30", -1}, {"", -1},         {"ab:cd", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(rule_time_seconds(c.text).value_or(-1), c.seconds);
    }
    EXPECT_TRUE(rule_week_ok("1111111"));
    EXPECT_TRUE(rule_week_ok("0000000"));
    for (const char *bad : {"111111", "11111111", "1111112", "111 111", ""})
        EXPECT_FALSE(rule_week_ok(bad)) << bad;
}

}  // namespace
