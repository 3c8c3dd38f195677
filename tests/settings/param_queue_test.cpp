// The second flavour's parameter queue: queuing, the schema walk with the newest node per key,
// the HTTPS and mail-server rules, indexed instances and removals.
#include "settings/dynamic_params.h"
#include "settings/param_queue.h"
#include "settings/set_buffers.h"
#include "tests/settings/pipeline_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

class ParamQueue : public SettingsPipeline {
protected:
    void start_with(std::map<std::string, std::string> settings = {})
    {
        start(settings);
        g_S_InitParamQueue();
        camcgi::clear_set_buffers();
    }
    void TearDown() override
    {
        g_S_InitParamQueue();
        SettingsPipeline::TearDown();
    }
    // "key=value" of every queued node, newest first; the links checked both ways.
    static std::vector<std::string> queued()
    {
        std::vector<std::string> out;
        const SetParamQueueNode *newer = nullptr;
        for (const SetParamQueueNode *n = vg_tSetParamQueue; n; newer = n, n = n->next) {
            EXPECT_EQ(n->prev, newer) << n->key;
            out.push_back(std::string(n->key) + "=" + n->value);
        }
        return out;
    }
    // What g_S_UpdateParam printed on standard output.
    static std::string update_printing()
    {
        testing::internal::CaptureStdout();
        g_S_UpdateParam();
        return testing::internal::GetCapturedStdout();
    }
    static std::string errors() { return setparam_result; }
};

TEST_F(ParamQueue, NodesQueueNewestFirstAndOversizedTextsAreRefusedNotCut)
{
    start_with();
    ASSERT_STREQ(g_S_AddStrParam("a.b", "1"), "1");
    EXPECT_EQ(g_S_AddIntParam("c.d", -5), 2);
    ASSERT_STREQ(g_S_AddStrParam("a.b", "2"), "2");
    EXPECT_THAT(queued(), ElementsAre("a.b=2", "c.d=-5", "a.b=1"));

    const std::string key127(127, 'k'), value1023(1023, 'v');
    EXPECT_NE(g_S_AddStrParam(key127.c_str(), value1023.c_str()), nullptr);
    EXPECT_EQ(g_S_AddStrParam((key127 + "k").c_str(), "x"), nullptr);
    EXPECT_EQ(g_S_AddStrParam("e.f", (value1023 + "v").c_str()), nullptr);
    EXPECT_EQ(g_S_AddIntParam((key127 + "k").c_str(), 1), -1);
    EXPECT_EQ(g_S_AddStrParam(nullptr, "x"), nullptr);
    EXPECT_EQ(g_S_AddStrParam("e.f", nullptr), nullptr);
    ASSERT_EQ(queued().size(), 4u);
    EXPECT_EQ(queued()[0], key127 + "=" + value1023);

    // Unlinking keeps both directions whole, wherever the node stands.
    g_S_RemoveParam(vg_tSetParamQueue->next);  // a.b=2
    g_S_RemoveParam(vg_tSetParamQueue);        // the long one, the head
    g_S_RemoveParam(vg_tSetParamQueue->next);  // a.b=1, the tail
    g_S_RemoveParam(nullptr);
    EXPECT_THAT(queued(), ElementsAre("c.d=-5"));

    add_param_cgi_response("[BONJOUR_RESTART]");
    camcgi::append_set_error(setparam_result, "a.b", "x");
    g_S_InitParamQueue();
    EXPECT_THAT(queued(), IsEmpty());
    EXPECT_STREQ(param_cgi_response, "");
    EXPECT_THAT(errors(), HasSubstr("a.b"));  // the error lines are the caller's to clear
}

TEST_F(ParamQueue, TheNewestNodeOfEachSchemaKeyIsAppliedWhateverItsCase)
{
    start_with({{"Time.NTP.Update", "24"}});
    g_S_AddStrParam("Time.NTP.Update", "12");
    g_S_AddStrParam("time.ntp.UPDATE", "48");
    g_S_AddStrParam("No.Such.Key", "x");
    g_S_AddStrParam("network.bonjour.enabled", "no");
    EXPECT_THAT(update_printing(), Not(HasSubstr("Vok"))) << "nothing refused, nothing printed";
    EXPECT_EQ(get("Time.NTP.Update"), "48");
    EXPECT_EQ(get("Network.Bonjour.Enabled"), "no");
    EXPECT_FALSE(nvram_get("No.Such.Key"));
    EXPECT_FALSE(nvram_get("time.ntp.UPDATE"));
    EXPECT_THAT(tags(), HasSubstr("[BONJOUR_RESTART]"));  // the appliers ran
    // The older node of the key and the key the schema does not know stay queued, unreported.
    EXPECT_THAT(queued(), ElementsAre("No.Such.Key=x", "Time.NTP.Update=12"));
    EXPECT_EQ(errors(), "");

    g_S_InitParamQueue();
    EXPECT_EQ(update_printing(), "");
    EXPECT_EQ(errors(), "");
}

TEST_F(ParamQueue, ARefusedValueLeavesTheStoredOneAndAnErrorLineWithoutPasswords)
{
    start_with({{"Time.NTP.Update", "24"}, {"Network.PPPoE.Password", "old-secret"}});
    g_S_AddStrParam("Time.NTP.Update", "9999");
    g_S_AddStrParam("Network.PPPoE.Password", "new\x01secret");
    g_S_AddStrParam("Network.PPPoE.Username", "24");
    std::string printed = update_printing();
    EXPECT_EQ(get("Time.NTP.Update"), "24");
    EXPECT_EQ(get("Network.PPPoE.Password"), "old-secret");
    EXPECT_EQ(get("Network.PPPoE.Username"), "24");
    EXPECT_THAT(errors(), HasSubstr("# Error: Error setting 'Time.NTP.Update' to '9999'!\n"));
    EXPECT_THAT(errors(), HasSubstr("# Error: Error setting 'Network.PPPoE.Password' to '********'!\n"));
    EXPECT_THAT(printed, HasSubstr("\nVok ==>g_S_UpdateParam: " + errors() + "\n"));
    EXPECT_THAT(printed, Not(HasSubstr("secret")));
    EXPECT_THAT(queued(), IsEmpty());  // refused nodes are consumed too
}

TEST_F(ParamQueue, HttpsSwitchedOnStaysOnOnlyWithAUsablePortOrANewOne)
{
    struct Case {
        const char *what;
        std::map<std::string, std::string> settings;
        std::vector<std::pair<const char *, const char *>> queue;
        const char *enabled, *port;
    } cases[] = {
        {"the web server's own port", {{"HTTPS.Port", "80"}}, {{"HTTPS.Enabled", "yes"}}, "no", "80"},
        {"in lower case", {{"HTTPS.Port", "80"}}, {{"https.enabled", "YES"}}, "no", "80"},
        {"with a new port", {{"HTTPS.Port", "80"}}, {{"HTTPS.Enabled", "yes"}, {"HTTPS.Port", "8443"}}, "yes", "8443"},
        {"with a refused new port", {{"HTTPS.Port", "80"}}, {{"HTTPS.Enabled", "yes"}, {"HTTPS.Port", "x"}}, "no", "80"},
        {"a usable port", {{"HTTPS.Port", "443"}}, {{"HTTPS.Enabled", "yes"}}, "yes", "443"},
        {"already on", {{"HTTPS.Port", "80"}, {"HTTPS.Enabled", "yes"}}, {{"HTTPS.Enabled", "yes"}}, "yes", "80"},
    };
    start_with({{"System.BoaPort", "80"}});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        nvram_set("HTTPS.Enabled", "no");
        for (const auto &[key, value] : c.settings)
            nvram_set(key.c_str(), value.c_str());
        g_S_InitParamQueue();
        for (auto [key, value] : c.queue)
            g_S_AddStrParam(key, value);
        g_S_UpdateParam();
        EXPECT_EQ(get("HTTPS.Enabled"), c.enabled);
        EXPECT_EQ(get("HTTPS.Port"), c.port);
    }
}

TEST_F(ParamQueue, EmptyingTheMailServerSwitchesOffMailActions)
{
    start_with({{"Properties.DynamicParam.MaxEvent", "1"}, {"Properties.DynamicParam.MaxEventAction", "2"},
                {"Event.E0.Name", "door"}, {"Event.E0.Actions.A0.Protocol", "SMTP"},
                {"Event.E0.Actions.A1.Protocol", "smtp"}, {"SMTP.MailServer1", "mail.example.com"}});
    g_S_AddStrParam("SMTP.MailServer1", "");
    g_S_UpdateParam();
    EXPECT_EQ(get("SMTP.MailServer1"), "");
    EXPECT_EQ(get("Event.E0.Actions.A0.Protocol"), "");
    EXPECT_EQ(get("Event.E0.Actions.A1.Protocol"), "");
}

TEST_F(ParamQueue, IndexedKeysApplyBelowTheMaximumAndStayQueued)
{
    start_with({{"Properties.DynamicParam.MaxEventServerFTP", "2"}, {"Properties.DynamicParam.MaxEvent", "2"},
                {"Properties.DynamicParam.MaxEventAction", "2"}});
    g_S_AddStrParam("EventServers.FTP.F0.Name", "srv0");   // no instance yet: it is made
    g_S_AddStrParam("eventservers.ftp.f1.port", "2121");   // any case, stored under the schema's
    g_S_AddStrParam("EventServers.FTP.F2.Name", "beyond");  // at the maximum
    g_S_AddStrParam("EventServers.FTP.F0.Passive", "maybe");
    g_S_AddStrParam("Event.E1.Actions.A1.Protocol", "FTP");  // a child instance
    size_t before = queued().size();

    g_S_UpdateDynamicParam("Event");  // another group: none of the FTP keys
    EXPECT_FALSE(nvram_get("EventServers.FTP.F0.Name"));
    EXPECT_EQ(get("Event.E1.Actions.A1.Protocol"), "FTP");

    g_S_UpdateDynamicParam("eventservers.FTP");
    EXPECT_EQ(get("EventServers.FTP.F0.Name"), "srv0");
    EXPECT_EQ(get("EventServers.FTP.F1.Port"), "2121");
    EXPECT_FALSE(nvram_get("EventServers.FTP.F2.Name"));
    EXPECT_FALSE(nvram_get("eventservers.ftp.f1.port"));
    EXPECT_THAT(errors(), HasSubstr("'EventServers.FTP.F0.Passive' to 'maybe'"));
    EXPECT_EQ(queued().size(), before);

    // The schema walk does not know these keys: they stay for the next init.
    g_S_UpdateParam();
    EXPECT_EQ(queued().size(), before);
    g_S_AddStrParam("EventServers.FTP.F1.Name", "srv1");
    g_S_UpdateDynamicParam(nullptr);  // every group
    EXPECT_EQ(get("EventServers.FTP.F1.Name"), "srv1");
}

TEST_F(ParamQueue, RemovalIsTheFirstFlavoursWithoutTheEventPage)
{
    start_with({{"Properties.DynamicParam.MaxEvent", "3"}, {"Event.E0.Name", "a"}, {"Event.E1.Name", "b"},
                {"Event.E2.Name", "c"}});
    ASSERT_TRUE(make_dirs("/www/asp"));
    ASSERT_TRUE(write_file_atomic("/www/asp/event.asp", "<html>events</html>\n"));

    EXPECT_EQ(g_F_n_RemoveDynamicParam("Event.E0,Event"), CGI_FAIL);
    EXPECT_EQ(get("Event.E0.Name"), "a");

    EXPECT_EQ(g_F_n_RemoveDynamicParam("Event.E0"), CGI_DONE);
    EXPECT_FALSE(nvram_get("Event.E0.Name"));
    EXPECT_THAT(tags(), HasSubstr("[EVENT_RESTART]"));
    EXPECT_FALSE(file_exists("/tmp/www/asp/event.asp"));

    EXPECT_EQ(remove_dynamic_param("Event.E1"), CGI_DONE);
    EXPECT_FALSE(nvram_get("Event.E1.Name"));
    EXPECT_TRUE(file_exists("/tmp/www/asp/event.asp"));
    EXPECT_EQ(get("Event.E2.Name"), "c");
}
}  // namespace
