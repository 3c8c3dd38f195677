// event_rule.cgi through camcgi-host on a BK3110 with signed sessions: rules listed by GET and
// changed by a POSTed JSON body, the stored rule read back through configd.cgi and the event
// daemon's lines from the simulated pipes.
#include "tests/kirop/kirop_camera.h"
#include "tests/support/http_client.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>

namespace {
using nlohmann::json;
using ordered = nlohmann::ordered_json;

const char kPath[] = "/cgi/admin/event_rule.cgi";
const char kEmptyList[] = "[\r\n\r\n]\r\n";
const char kSuccess[] = "{\r\n \"result\":{\r\n  \"code\":0\r\n  }\r\n}";
const char kRefusal[] = "resultcode=unauthorized\r\n\n\r\n";

ordered add_body()
{
    return ordered{{"act", "add"},
                   {"name", "Door"},
                   {"enable", 1},
                   {"priority", 1},
                   {"cooldown_time", 10},
                   {"trigger_mode", 0},
                   {"schedule", {{"week", "1111100"}, {"start_time", "08:30"}, {"end_time", "10:45"}}},
                   {"do_action", ordered::array({{{"enable", 1}, {"index", 7}}})},
                   {"media_action", ordered::array({{{"server_id", 1}, {"media_id", 2}, {"enable", 1}}})}};
}

std::string failure(const std::string &message)
{
    return "{\r\n \"result\":{\r\n  \"code\":-1,\r\n  \"message\":" + json(message).dump() + "\r\n  }\r\n}";
}

struct Rules {
    KiropCamera cam;
    explicit Rules(std::vector<std::string> extra = {}) : cam(std::move(extra)) {}

    std::string post(const std::string &body)
    {
        std::optional<HttpResponse> r = cam.admin().post(kPath, body);
        if (!r)
            return "<no reply>";
        return r->status == 200 ? r->body : "<status " + std::to_string(r->status) + ">";
    }
    std::string post(const char *body) { return post(std::string(body)); }
    std::string post(const ordered &body) { return post(body.dump()); }
    std::string list() { return cam.body(std::string(kPath) + "?act=list"); }
    std::string stored(const std::string &field, int rule = 1)
    {
        return cam.stored("Event.E" + std::to_string(rule) + "." + field);
    }
};

TEST(EventRuleCgi, AddListModifyDeleteWithTheExactBytes)
{
    Rules r({"--set", "Storage.S0.Name=sd", "--set", "SMTP.Name="});
    ASSERT_TRUE(r.cam.ready()) << r.cam.error();
    EXPECT_EQ(r.list(), kEmptyList);

    size_t from = r.cam.mark("messages.log");
    // Blanks and line breaks between members are dropped, and those inside a name too.
    std::string spaced = add_body().dump(2);
    spaced.replace(spaced.find("\"Door\""), 6, "\"Do or\"");
    EXPECT_EQ(r.post(spaced), kSuccess);
    EXPECT_TRUE(r.cam.logged("messages.log", "/tmp/event eventReset", from)) << "the change handlers have run";

    struct Key {
        const char *field, *value;
    } keys[] = {
        {"Name", "Door"},         {"Enabled", "yes"},         {"Priority", "high"},
        {"Delay", "10"},          {"Type", "T"},              {"SWInput", "M0"},
        {"HWInputs", "x"},        {"FaceDetection", "x"},     {"SDDetectionInterval", "10"},
        {"Weekdays", "1111100"},  {"Starttime", "8:30"},      {"Duration", "2:15"},
        {"AllTime", "no"},        {"Schedule", "yes"},        {"Actions.A3.Protocol", "HW"},
        {"Actions.A3.Duration", "7"}, {"Actions.A9.Protocol", "RECORD"}, {"Actions.A9.RecorderNo", "2"},
        {"Actions.A2.Duration", "5"}, {"Actions.A11.Message", "night"},
    };
    for (const Key &k : keys)
        EXPECT_EQ(r.stored(k.field), k.value) << k.field;

    const std::string entry =
        "{\r\n\"rule_id\":1,\r\n\"name\":\"Door\",\r\n\"enable\":\"yes\",\r\n\"priority\":1,\r\n"
        "\"cooldown_time\":10,\r\n\"trigger_mode\":0,\r\n\"periodic\":0,\r\n"
        "\"schedule\":{\r\n\"week\":\"1111100\",\r\n\"start_time\":\"0830\",\r\n\"end_time\":\"1045\"\r\n},\r\n"
        "\"do_action\":[\r\n{\r\n\"index\":7,\r\n\"enable\":1\r\n}\r\n],\r\n"
        "\"media_action\":[\r\n{\r\n\"server_id\":1,\r\n\"media_id\":2,\r\n\"enable\":1\r\n}\r\n]\r\n}";
    EXPECT_EQ(r.list(), "[\r\n" + entry + "\r\n]\r\n");

    // A second rule of the same name is refused; another name takes rule 2.
    EXPECT_EQ(r.post(add_body()), failure("Event Name has been used before."));
    ordered second = add_body();
    second["name"] = "Window";
    second["media_action"] = ordered::array();
    EXPECT_EQ(r.post(second), kSuccess);
    json both = json::parse(r.list());
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[1]["rule_id"], 2);
    EXPECT_EQ(both[1]["media_action"], json::array({{{"server_id", 1}, {"media_id", 0}, {"enable", 0}}}))
        << "the SD card server exists, its slot is off";

    // A modify sending only rule_id and name renames and changes nothing else.
    EXPECT_EQ(r.post(R"({"act":"modify","rule_id":1,"name":"Gate"})"), kSuccess);
    json renamed = json::parse(r.list())[0];
    EXPECT_EQ(renamed["name"], "Gate");
    json before = json::parse(entry);
    before["name"] = "Gate";
    EXPECT_EQ(renamed, before);

    from = r.cam.mark("messages.log");
    EXPECT_EQ(r.post(R"({"act":"Delete","rule_id":1})"), kSuccess);
    EXPECT_TRUE(r.cam.logged("messages.log", "/tmp/event eventReset", from));
    json left = json::parse(r.list());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]["name"], "Window");
    EXPECT_EQ(r.post(R"({"act":"delete","rule_id":1})"), failure("The event rule has not existed."));
    EXPECT_EQ(r.post(R"({"act":"modify","rule_id":1,"name":"Gate"})"), failure("The event rule has not existed."));
}

TEST(EventRuleCgi, AddChecksInOrderAndStoresNothingRefused)
{
    Rules r({"--set", "Properties.FaceDetection.Detection=no"});
    ASSERT_TRUE(r.cam.ready()) << r.cam.error();
    using Change = std::function<void(ordered &)>;
    auto drop = [](const char *member) { return Change([member](ordered &b) { b.erase(member); }); };
    auto set = [](const char *member, ordered v) { return Change([member, v](ordered &b) { b[member] = v; }); };
    auto in_schedule = [](const char *member, ordered v) {
        return Change([member, v](ordered &b) { v.is_null() ? (void)b["schedule"].erase(member) : (void)(b["schedule"][member] = v); });
    };
    struct Case {
        Change change;
        const char *message;
    } cases[] = {
        {drop("name"), "Event Name should be filled."},
        {set("name", ""), "Event Name should be filled."},
        {set("name", "Do\"or"), "The Name must be English or Number or following characters : ~!@#$^()_-+={}[].."},
        {set("name", std::string(256, 'a')), "The length of the Name must be between(include) 1 and 255."},
        {drop("enable"), "Enable missing."},
        {set("enable", "1"), "Enable missing."},
        {set("enable", 2), "Error enable."},
        {[](ordered &b) { b["enable"] = 2; b.erase("priority"); }, "Error enable."},
        {drop("priority"), "Priority missing."},
        {set("priority", 3), "Error priority."},
        {drop("cooldown_time"), "Cooldown_time missing."},
        {set("cooldown_time", 1000), "Cooldown_time missing."},
        {drop("trigger_mode"), "Trigger_mode missing."},
        {set("trigger_mode", 7), "Error trigger_mode."},
        {set("trigger_mode", 5), "Error trigger_mode."},
        {set("trigger_mode", 1), "Periodic missing."},
        {in_schedule("week", nullptr), "Week missing."},
        {in_schedule("week", "111111"), "Error week."},
        {in_schedule("week", "1111112"), "Error week."},
        {in_schedule("start_time", nullptr), "Start_time missing."},
        {in_schedule("start_time", "8:30"), "Error start_time."},
        {in_schedule("end_time", nullptr), "End_time missing."},
        {in_schedule("end_time", "24:30"), "Error end_time."},
        {in_schedule("end_time", "08:29"), "The end_time must more than start_time."},
        {drop("do_action"), "Do_action enable missing."},
        {set("do_action", ordered::array({{{"enable", 1}}})), "Do_action index missing."},
    };
    for (const Case &c : cases) {
        ordered body = add_body();
        c.change(body);
        SCOPED_TRACE(body.dump());
        EXPECT_EQ(r.post(body), failure(c.message));
    }
    EXPECT_EQ(r.list(), kEmptyList);
    EXPECT_EQ(r.stored("Name"), "(none)");
}

TEST(EventRuleCgi, TriggersWindowsAndElementsAsStored)
{
    Rules r({"--set", "Properties.DynamicParam.MaxEvent=9"});
    ASSERT_TRUE(r.cam.ready()) << r.cam.error();
    struct Case {
        std::function<void(ordered &)> change;
        std::vector<std::pair<const char *, const char *>> keys;
    } cases[] = {
        {[](ordered &b) { b["trigger_mode"] = 1; b["periodic"] = 2; },
         {{"Type", "S"}, {"SWInput", ""}, {"ScheduleInterval", "120"}, {"Actions.A11.Message", "(none)"}}},
        {[](ordered &b) { b["trigger_mode"] = 5; }, {{"Type", "T"}, {"FaceDetection", "FD"}, {"SWInput", ""}}},
        {[](ordered &b) { b["trigger_mode"] = 6; }, {{"TamperingInput", "Tamp"}, {"HWInputs", "x"}}},
        {[](ordered &b) { b["schedule"]["start_time"] = "08:00"; b["schedule"]["end_time"] = "08:00"; },
         {{"Starttime", "8:0"}, {"Duration", "0:0"}, {"AllTime", "no"}}},
        {[](ordered &b) { b["schedule"]["start_time"] = "00:00"; b["schedule"]["end_time"] = "24:00"; },
         {{"Starttime", "0:0"}, {"Duration", "24:0"}, {"AllTime", "yes"}}},
        {[](ordered &b) {
             b["do_action"] = ordered::array({{{"enable", 0}, {"index", 0}}});
             b["media_action"] = ordered::array({{{"server_id", 4}, {"media_id", 3}, {"enable", 0}},
                                                 {{"server_id", 5}, {"media_id", 4}, {"enable", 1}},
                                                 {{"server_id", 9}, {"media_id", 4}, {"enable", 1}}});
         },
         {{"Actions.A3.Protocol", ""}, {"Actions.A3.Duration", "5"}, {"Actions.A4.Protocol", ""},
          {"Actions.A4.Server", ""}, {"Actions.A4.RecorderNo", "3"}, {"Actions.A7.Protocol", "FTP"},
          {"Actions.A7.Server", "F1"}, {"Actions.A7.RecorderNo", "4"}, {"Actions.A9.Protocol", "(none)"},
          {"Actions.A11.Message", "night"}, {"Actions.A2.Duration", "5"}}},
    };
    int rule = 0;
    for (const Case &c : cases) {
        ordered body = add_body();
        body["name"] = "Rule" + std::to_string(++rule);
        body["media_action"] = ordered::array();
        c.change(body);
        SCOPED_TRACE(body.dump());
        ASSERT_EQ(r.post(body), kSuccess);
        for (const auto &[field, value] : c.keys)
            EXPECT_EQ(r.stored(field, rule), value) << field;
    }
}

TEST(EventRuleCgi, ModifyChecksOneBoundAgainstTheStoredOther)
{
    Rules r;
    ASSERT_TRUE(r.cam.ready()) << r.cam.error();
    ordered body = add_body();
    body["schedule"]["start_time"] = "08:00";
    body["schedule"]["end_time"] = "12:00";
    ASSERT_EQ(r.post(body), kSuccess);
    struct Case {
        const char *bounds;
        const char *reply_message;  // null: success
        const char *start, *duration, *all_time;
    } cases[] = {
        {R"("end_time":"24:00")", nullptr, "8:0", "16:0", "no"},
        {R"("start_time":"00:00")", nullptr, "0:0", "24:0", "yes"},
        {R"("start_time":"24:01")", "Error start_time.", "0:0", "24:0", "yes"},
        {R"("end_time":"23:00","start_time":"23:30")", "The end_time must more than start_time.", "0:0", "24:0", "yes"},
        {R"("schedule":{"start_time":"10:00"})", nullptr, "10:0", "14:0", "no"},
        {R"("end_time":"09:59")", "The end_time must more than start_time.", "10:0", "14:0", "no"},
        {R"("week":"1")", "Error week.", "10:0", "14:0", "no"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bounds);
        std::string reply = r.post(std::string(R"({"act":"modify","rule_id":1,"name":"Door",)") + c.bounds + "}");
        EXPECT_EQ(reply, c.reply_message ? failure(c.reply_message) : kSuccess);
        EXPECT_EQ(r.stored("Starttime"), c.start);
        EXPECT_EQ(r.stored("Duration"), c.duration);
        EXPECT_EQ(r.stored("AllTime"), c.all_time);
    }
    EXPECT_EQ(r.post(R"({"act":"modify","rule_id":1,"name":"Door","media_action":[{"server_id":3,"media_id":1,"enable":1}]})"),
              kSuccess);
    EXPECT_EQ(r.stored("Actions.A5.Protocol"), "SMTP");
    EXPECT_EQ(r.stored("Enabled"), "yes") << "an element's enable is not the rule's";
}

TEST(EventRuleCgi, ModifyAgainstAStoredWindowFarOutOfRange)
{
    Rules r({"--set", "Event.E1.Name=Door", "--set", "Event.E1.Starttime=-99999999:0", "--set",
             "Event.E1.Duration=-99999999:0"});
    ASSERT_TRUE(r.cam.ready()) << r.cam.error();
    // The stored end lies far before any sent start, however many digits its text has.
    EXPECT_EQ(r.post(R"({"act":"modify","rule_id":1,"name":"Door","start_time":"00:00"})"),
              failure("The end_time must more than start_time."));
    EXPECT_EQ(r.stored("Duration"), "-99999999:0");
    EXPECT_EQ(r.post(R"({"act":"modify","rule_id":1,"name":"Door","end_time":"10:00"})"), kSuccess);
    EXPECT_EQ(r.stored("Starttime"), "-99999999:0");
    EXPECT_EQ(r.stored("Duration"), "10009:0") << "from the stored start, held to 9999 hours before midnight";
}

TEST(EventRuleCgi, ListsStoredValuesAsValidJson)
{
    Rules r({"--set", "Event.E1.Name=a\"b\\c\x01\xff", "--set", "Event.E1.Type=s", "--set", "Event.E1.SWInput=M0",
             "--set", "Event.E1.ScheduleInterval=90", "--set", "Event.E1.Delay=abc", "--set",
             "Event.E1.Starttime=0:0", "--set", "Event.E1.Duration=24:0", "--set", "Event.E1.Priority=HIGHEST",
             "--set", "Event.E1.Actions.A3.Duration=99999999999", "--set", "Event.E2.Name=two", "--set",
             "Event.E2.HWInputs=1", "--set", "Event.E2.Starttime=8:30", "--set", "Event.E2.Duration=2", "--set",
             "Event.E2.Weekdays=\"", "--set", "Event.E2.Actions.A4.Protocol=ftp", "--set",
             "Event.E2.Actions.A4.RecorderNo=-3x"});
    ASSERT_TRUE(r.cam.ready()) << r.cam.error();
    std::string raw = r.list();
    json l = json::parse(raw, nullptr, false);
    ASSERT_FALSE(l.is_discarded()) << raw;
    ASSERT_EQ(l.size(), 2u) << raw;
    EXPECT_EQ(l[0]["name"], "a\"b\\c\x01\xef\xbf\xbd");
    EXPECT_EQ(l[0]["trigger_mode"], 1) << "the periodic test comes first";
    EXPECT_EQ(l[0]["periodic"], 1);
    EXPECT_EQ(l[0]["cooldown_time"], 0);
    EXPECT_EQ(l[0]["priority"], 2);
    EXPECT_EQ(l[0]["schedule"]["start_time"], "0000");
    EXPECT_EQ(l[0]["schedule"]["end_time"], "0000");
    EXPECT_EQ(l[0]["do_action"][0]["index"], 2147483647);
    EXPECT_EQ(l[0]["media_action"], json::array()) << "no slot on, no server";
    EXPECT_EQ(l[1]["trigger_mode"], 2);
    EXPECT_EQ(l[1]["schedule"]["week"], "\"");
    EXPECT_EQ(l[1]["schedule"]["start_time"], "0830");
    EXPECT_EQ(l[1]["schedule"]["end_time"], "0830") << "a duration without two fields ends at the start";
    EXPECT_EQ(l[1]["media_action"], json::array({{{"server_id", 4}, {"media_id", -3}, {"enable", 1}}}));
}

TEST(EventRuleCgi, BodiesAndActsThatAreNoChange)
{
    Rules r;
    ASSERT_TRUE(r.cam.ready()) << r.cam.error();
    EXPECT_EQ(r.cam.body(kPath), failure("Command not found."));
    EXPECT_EQ(r.cam.body(std::string(kPath) + "?act=add"), failure("Command not found."));
    EXPECT_EQ(r.post("{\"act\":\"add\""), failure("Command not found.")) << "a body that does not parse";
    EXPECT_EQ(r.post(R"({"name":"Door"})"), failure("Command not found."));
    EXPECT_EQ(r.post(R"({"act":"list"})"), failure("Act:list error."));
    EXPECT_EQ(r.post(R"({"act":"removeeverything"})"), failure("Act:removeeverything error."));
    EXPECT_EQ(r.post(""), "<status 400>");
    ordered big = add_body();
    big["pad"] = std::string(5000, 'x');
    EXPECT_EQ(r.post(big), "<status 413>");
    // 4,095 bytes is the largest body taken.
    ordered limit = add_body();
    limit["pad"] = "";
    limit["pad"] = std::string(4095 - limit.dump().size(), 'x');
    ASSERT_EQ(limit.dump().size(), 4095u);
    limit["pad"] = limit["pad"].get<std::string>() + "x";
    EXPECT_EQ(r.post(limit), "<status 413>");
    EXPECT_EQ(r.list(), kEmptyList);
    limit["pad"] = std::string(limit["pad"].get<std::string>().size() - 1, 'x');
    EXPECT_EQ(r.post(limit), kSuccess);
    EXPECT_EQ(json::parse(r.list()).size(), 1u);
    EXPECT_EQ(r.post(R"({"act":"delete","rule_id":1})"), kSuccess);
    // A body shorter than its stated length is never applied.
    std::string body = add_body().dump();
    std::string request = "POST " + r.cam.admin().signed_path(kPath) + " HTTP/1.1\r\nHost: camera\r\n" +
                          uid_cookie_line(r.cam.admin().session()) + "Content-Length: " +
                          std::to_string(body.size() + 10) + "\r\n\r\n" + body;
    HttpClient c(r.cam.host().port());
    ASSERT_TRUE(c.send(request));
    ::shutdown(c.fd(), SHUT_WR);
    std::optional<HttpResponse> cut = c.read_response();
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->status, 400);
    EXPECT_EQ(r.list(), kEmptyList);
}

TEST(EventRuleCgi, AddNeedsAFreeRuleAndModifyChecksAsAdd)
{
    Rules r;
    ASSERT_TRUE(r.cam.ready()) << r.cam.error();
    for (const char *name : {"Door", "Window", "Gate"}) {
        ordered body = add_body();
        body["name"] = name;
        ASSERT_EQ(r.post(body), kSuccess) << name;
    }
    ordered fourth = add_body();
    fourth["name"] = "Yard";
    EXPECT_EQ(r.post(fourth), failure("Only 4 Event can set.")) << "MaxEvent 4 holds rules 1 to 3";

    const std::string before = r.list();
    struct Case {
        const char *body;
        const char *message;
    } cases[] = {
        {R"({"act":"modify","rule_id":2})", "Event Name should be filled."},
        {R"({"act":"modify","rule_id":"2","name":"Window"})", "The event rule has not existed."},
        {R"({"act":"modify","rule_id":4,"name":"Window"})", "The event rule has not existed."},
        {R"({"act":"modify","rule_id":2,"name":"DOOR"})", "Event Name has been used before."},
        {R"({"act":"modify","rule_id":2,"name":"Win/dow"})",
         "The Name must be English or Number or following characters : ~!@#$^()_-+={}[].."},
        {R"({"act":"modify","rule_id":2,"name":"Window","enable":2,"priority":9})", "Error enable."},
        {R"({"act":"modify","rule_id":2,"name":"Window","priority":3,"trigger_mode":9})", "Error priority."},
        {R"({"act":"modify","rule_id":2,"name":"Window","cooldown_time":-1})", "Cooldown_time missing."},
        {R"({"act":"modify","rule_id":2,"name":"Window","trigger_mode":7,"week":"1"})", "Error trigger_mode."},
        {R"({"act":"modify","rule_id":2,"name":"Window","end_time":"8:00"})", "Error end_time."},
        {R"({"act":"modify","rule_id":2,"name":"Window","do_action":[{"enable":1000}]})",
         "Do_action enable missing."},
        {R"({"act":"modifymodify","rule_id":2,"name":"Window"})", "Act:modifymodify error."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(r.post(c.body), failure(c.message));
    }
    EXPECT_EQ(r.list(), before) << "a refused modify changes nothing";

    // A freed rule is the one the next add takes.
    EXPECT_EQ(r.post(R"({"act":"delete","rule_id":2})"), kSuccess);
    EXPECT_EQ(r.post(fourth), kSuccess);
    json l = json::parse(r.list());
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[1]["rule_id"], 2);
    EXPECT_EQ(l[1]["name"], "Yard");
}

TEST(EventRuleCgi, ViewersAndUnsignedRequestsAreRefused)
{
    Rules r;
    ASSERT_TRUE(r.cam.ready()) << r.cam.error();
    EXPECT_EQ(r.cam.viewer().get(std::string(kPath) + "?act=list")->body, kRefusal);
    EXPECT_EQ(r.cam.viewer().post(kPath, add_body().dump())->body, kRefusal);
    EXPECT_EQ(r.cam.admin().get_as_is(std::string(kPath) + "?act=list")->body, kRefusal);
    EXPECT_EQ(r.list(), kEmptyList);
}

}  // namespace
