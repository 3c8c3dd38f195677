// Indexed groups: adding at the first free index, removing whole instances and the repairs
// that follow, guard tour stops; and param.cgi add and remove through camcgi-host.
#include "settings/param_cgis.h"
#include "settings/dynamic_params.h"
#include "settings/set_buffers.h"
#include "tests/settings/pipeline_fixture.h"
#include "tests/support/host_process.h"
#include "tests/support/http_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace camcgi;

namespace {

using testing::HasSubstr;
using testing::Not;

TEST(DynamicParamNames, RemovableNamesMatchWholeWithTheirDigitCounts)
{
    struct Case {
        const char *name;
        bool removable;
    } cases[] = {
        {"PTZ.PresetPos.P0", true},           {"PTZ.PresetPos.P255", true},
        {"PTZ.PresetPos.P1000", false},       {"PTZ.PresetPos.P", false},
        {"GuardTour.G3", true},               {"GuardTour.G12.Tour.T100", true},
        {"GuardTour.G123.Tour.T1", false},    {"GuardTour.G1.Tour.T1000", false},
        {"Motion.M0", true},                  {"CrossLine.C7", true},
        {"ObjectDetection.O12", true},        {"FaceDetection.F999", true},
        {"VMDWindow.Detect.V1", true},        {"VMDWindow.NonDetect.V22", true},
        {"PrivacyMask.M12", true},            {"PrivacyMask.M123", false},
        {"AOI.A3", true},                     {"Event.E123", true},
        {"Event.E1234", false},               {"Event.E12.Actions.A123", true},
        {"Event.E123.Actions.A1", false},     {"Event.E1.Actions.A", false},
        {"EventServers.FTP.F0", true},        {"EventServers.TCP.T1", true},
        {"EventServers.HTTP.H2", true},       {"EventServers.SAMBA.S3", true},
        {"EventServers.FTP.T0", false},       {"StreamProfile.S4", true},
        {"Event.E1.Name", false},             {"Event.E1,", false},
        {"event.E1", false},                  {" Event.E1", false},
        {"Event.E1 ", false},                 {"Event", false},
        {"", false},                          {"Network.eth0", false},
        {"Event.E-1", false},                 {"System.BoaPort", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(is_removable_name(c.name), c.removable) << c.name;
}

class DynamicParams : public SettingsPipeline {
protected:
    void start_with(std::map<std::string, std::string> settings = {})
    {
        std::map<std::string, std::string> all = {
            {"Properties.DynamicParam.MaxEvent", "3"},       {"Properties.DynamicParam.MaxEventAction", "2"},
            {"Properties.DynamicParam.MaxEventServerFTP", "2"}, {"Properties.DynamicParam.MaxPreset", "8"},
            {"Properties.DynamicParam.MaxTour", "2"},        {"Properties.DynamicParam.MaxPresetOfTour", "4"},
            {"Properties.DynamicParam.MaxMotion", "2"},      {"Properties.DynamicParam.MaxPrivacyMask", "4"},
        };
        for (auto &[k, v] : settings)
            all[k] = v;
        start(all);
        clear_set_buffers();
    }
    static bool has(const char *key) { return nvram_get("%s", key).has_value(); }
    static void put(const char *key, const char *value) { nvram_set(key, value); }
    static std::string result() { return setparam_result; }
};

TEST_F(DynamicParams, AddTakesTheFirstFreeIndexWithRequestValuesAndDefaults)
{
    start_with();
    put("Event.E0.Name", "front");
    put("Event.E2.Name", "back");
    fields("Event.E.Name=door&Event.E.Enabled=yes&Event.E.Actions.A1.Protocol=FTP&Event.E.Actions.A1.Server=F0");
    EXPECT_EQ(add_dymanic_param("Event", 0, &conn), CGI_DONE);
    EXPECT_EQ(result(), "E1 OK\n");
    EXPECT_EQ(get("Event.E1.Name"), "door");
    EXPECT_EQ(get("Event.E1.Enabled"), "yes");
    EXPECT_EQ(get("Event.E1.SWInput"), "x");  // the field's default
    EXPECT_EQ(get("Event.E1.Actions.A1.Protocol"), "FTP");
    EXPECT_EQ(get("Event.E1.Actions.A1.Server"), "F0");
    EXPECT_FALSE(has("Event.E1.Actions.A0.Protocol"));  // child fields without a value are not written
    EXPECT_FALSE(has("Event.E1.Actions.A1.Name"));
    EXPECT_THAT(tags(), HasSubstr("[EVENT_RESTART]"));
}

TEST_F(DynamicParams, AddRefusesWhenFullOrUnknownOrWithoutAMaximum)
{
    start_with({{"Properties.DynamicParam.MaxEventServerFTP", "0"}});
    put("Event.E0.Name", "a");
    put("Event.E1.Name", "b");
    put("Event.E2.Name", "c");
    fields("Event.E.Name=d");
    EXPECT_EQ(add_dymanic_param("Event", 0, &conn), CGI_FAIL);
    EXPECT_EQ(result(), "");  // full: no error line
    EXPECT_FALSE(has("Event.E3.Name"));
    EXPECT_EQ(get("Event.E0.Name"), "a");

    fields("EventServers.FTP.F.Name=x");
    EXPECT_EQ(add_dymanic_param("EventServers.FTP", 0, &conn), CGI_FAIL);
    EXPECT_FALSE(has("EventServers.FTP.F0.Name"));
    EXPECT_EQ(result(), "");

    EXPECT_EQ(add_dymanic_param("Nothing", 0, &conn), CGI_FAIL);
    EXPECT_EQ(add_dymanic_param("Event.E0", 0, &conn), CGI_FAIL);  // patterns match whole groups
    EXPECT_EQ(result(), "# Error: Error setting '' to 'Nothing'!\n# Error: Error setting '' to 'Event.E0'!\n");
}

TEST_F(DynamicParams, AddWithAnInvalidFieldStillAddsTheInstance)
{
    start_with();
    fields("EventServers.FTP.F.Name=up&EventServers.FTP.F.Port=99999&EventServers.FTP.F.Passive=maybe");
    EXPECT_EQ(add_dymanic_param("EventServers.FTP", 0, &conn), CGI_DONE);
    EXPECT_EQ(result(), "# Error: Error setting 'EventServers.FTP.F0.Port' to '99999'!\n"
                        "# Error: Error setting 'EventServers.FTP.F0.Passive' to 'maybe'!\n"
                        "F0 OK\n");
    EXPECT_EQ(get("EventServers.FTP.F0.Name"), "up");
    EXPECT_FALSE(has("EventServers.FTP.F0.Port"));
    EXPECT_EQ(get("EventServers.FTP.F0.Address"), " ");
}

TEST_F(DynamicParams, AddToAChildGroupUsesTheParentsInstance)
{
    start_with();
    put("GuardTour.G1.Name", "round");
    put("GuardTour.G1.Tour.T0.PresetNbr", "2");
    fields("GuardTour.G1.Tour.T.PresetNbr=5");
    EXPECT_EQ(add_dymanic_param("GuardTour.G1.Tour", 0, &conn), CGI_DONE);
    EXPECT_EQ(result(), "T1 OK\n");
    EXPECT_EQ(get("GuardTour.G1.Tour.T1.PresetNbr"), "5");
    EXPECT_EQ(get("GuardTour.G1.Tour.T1.WaitTime"), "10");
}

TEST_F(DynamicParams, ABadItemRefusesTheWholeListAndRemovesNothing)
{
    start_with();
    put("Event.E0.Name", "a");
    put("Motion.M0.Name", "m");
    for (const char *list : {"Event.E0,Motion.M1x", "Event.E0,,Motion.M0", "Event.E0,", "Motion.M0,Event.E0.Name", ""})
        EXPECT_EQ(remove_dynamic_param(list), CGI_FAIL) << list;
    EXPECT_EQ(remove_dynamic_param(nullptr), CGI_FAIL);
    EXPECT_EQ(get("Event.E0.Name"), "a");
    EXPECT_EQ(get("Motion.M0.Name"), "m");
    EXPECT_EQ(tags(), "");
}

TEST_F(DynamicParams, RemoveQueuesTheTagsOfWhatWasRemovedInOrder)
{
    start_with();
    for (const char *key : {"AOI.A0.Name", "Motion.M1.Name", "CrossLine.C0.Name", "ObjectDetection.O0.Name",
                            "FaceDetection.F0.Name", "VMDWindow.NonDetect.V0.Name", "Event.E2.Name"})
        put(key, "x");
    clear_tags();
    EXPECT_EQ(remove_dynamic_param("Event.E2,VMDWindow.NonDetect.V0,FaceDetection.F0,ObjectDetection.O0,"
                                   "CrossLine.C0,Motion.M1,AOI.A0"),
              CGI_DONE);
    EXPECT_EQ(tags(), "[AOI_RESTART][MOTION_RESTART][MOTION_INTERVAL_RESTART][CROSSLINE_CHANGE]"
                      "[OBJDETECTION_CHANGE][FACEDETECTION_CHANGE][PEMURIVMD_CHANGE][EVENT_RESTART][RECORDER_CHANGE]");
    EXPECT_FALSE(has("Event.E2.Name"));
    EXPECT_FALSE(has("AOI.A0.Name"));

    // Names that hold nothing remove nothing and queue nothing.
    clear_tags();
    EXPECT_EQ(remove_dynamic_param("Motion.M0,AOI.A1"), CGI_DONE);
    EXPECT_EQ(tags(), "");
}

TEST_F(DynamicParams, RemovingP1LeavesP10AndCompactsTheToursThatUsedIt)
{
    start_with();
    for (const char *p : {"PTZ.PresetPos.P0.Pos", "PTZ.PresetPos.P1.Pos", "PTZ.PresetPos.P2.Pos", "PTZ.PresetPos.P10.Pos"})
        put(p, "1,2,3");
    put("GuardTour.G0.Name", "round");
    put("GuardTour.G0.Tour.T0.PresetNbr", "1");
    put("GuardTour.G0.Tour.T1.PresetNbr", "2");
    put("GuardTour.G0.Tour.T2.PresetNbr", "3");
    put("GuardTour.G0.Tour.T0.WaitTime", "5");
    put("GuardTour.G0.Tour.T1.WaitTime", "6");
    put("GuardTour.G0.Tour.T2.WaitTime", "7");
    put("Event.E0.Name", "ev");
    put("Event.E0.Actions.A0.Protocol", "ptz");
    put("Event.E0.Actions.A0.Preset", "1");
    put("Event.E0.Actions.A1.Protocol", "PTZ");
    put("Event.E0.Actions.A1.Preset", "2");

    EXPECT_EQ(remove_dynamic_param("PTZ.PresetPos.P1"), CGI_DONE);
    EXPECT_FALSE(has("PTZ.PresetPos.P1.Pos"));
    EXPECT_TRUE(has("PTZ.PresetPos.P10.Pos"));
    EXPECT_EQ(get("GuardTour.G0.Tour.T0.PresetNbr"), "1");
    EXPECT_EQ(get("GuardTour.G0.Tour.T1.PresetNbr"), "3");
    EXPECT_FALSE(has("GuardTour.G0.Tour.T2.PresetNbr"));
    EXPECT_EQ(get("GuardTour.G0.Tour.T1.WaitTime"), "6");  // wait times stay in their slots
    EXPECT_EQ(get("GuardTour.G0.Tour.T2.WaitTime"), "7");
    EXPECT_EQ(get("Event.E0.Actions.A0.Protocol"), "");  // pointed at the removed preset
    EXPECT_EQ(get("Event.E0.Actions.A1.Protocol"), "PTZ");
}

TEST_F(DynamicParams, EventSyncSwitchesOffActionsAndInputsWithoutATarget)
{
    start_with({{"SMTP.MailServer1", ""}, {"Motion.Type", "block"}});
    put("EventServers.FTP.F1.Name", "ftp");
    put("GuardTour.G1.Name", "tour");
    put("Motion.M0.Name", "m");
    put("Event.E0.Name", "a");
    put("Event.E0.SWInput", "M1");
    put("Event.E1.Name", "b");
    put("Event.E1.SWInput", "M0");
    const std::map<std::string, std::pair<std::string, std::string>> actions = {
        {"Event.E0.Actions.A0", {"smtp", ""}},          {"Event.E0.Actions.A1", {"FTP", "F1"}},
        {"Event.E1.Actions.A0", {"ftp", "F0"}},         {"Event.E1.Actions.A1", {"GuardTour", "G1"}},
    };
    for (auto &[action, target] : actions) {
        put((action + ".Protocol").c_str(), target.first.c_str());
        put((action + ".Server").c_str(), target.second.c_str());
        put((action + ".Name").c_str(), target.second.c_str());
    }
    put("Event.E2.Actions.A0.Protocol", "SMTP");  // a rule without a name is left alone

    sync_event_action();
    EXPECT_EQ(get("Event.E0.SWInput"), "x");
    EXPECT_EQ(get("Event.E1.SWInput"), "M0");
    EXPECT_EQ(get("Event.E0.Actions.A0.Protocol"), "");
    EXPECT_EQ(get("Event.E0.Actions.A1.Protocol"), "FTP");
    EXPECT_EQ(get("Event.E1.Actions.A0.Protocol"), "");
    EXPECT_EQ(get("Event.E1.Actions.A1.Protocol"), "GuardTour");
    EXPECT_EQ(get("Event.E2.Actions.A0.Protocol"), "SMTP");
}

TEST_F(DynamicParams, TourStopsKeepOnlyItemsWithinTheirBounds)
{
    start_with({{"Properties.DynamicParam.MaxPreset", "3"}});
    put("GuardTour.G2.Tour.T5.PresetNbr", "1");
    EXPECT_EQ(add_preset_to_tour("2:1_10,0_5,3_86400,4_86401,2,x_1,2_-1,2_"), CGI_DONE);
    EXPECT_EQ(get("GuardTour.G2.Tour.T0.PresetNbr"), "1");
    EXPECT_EQ(get("GuardTour.G2.Tour.T0.WaitTime"), "10");
    EXPECT_EQ(get("GuardTour.G2.Tour.T1.PresetNbr"), "3");
    EXPECT_EQ(get("GuardTour.G2.Tour.T1.WaitTime"), "86400");
    EXPECT_FALSE(has("GuardTour.G2.Tour.T2.PresetNbr"));
    EXPECT_FALSE(has("GuardTour.G2.Tour.T5.PresetNbr"));  // the old stops are replaced whole

    EXPECT_EQ(add_preset_to_tour("2"), CGI_FAIL);
    EXPECT_FALSE(has("GuardTour.G2.Tour.T0.PresetNbr"));
    EXPECT_EQ(add_preset_to_tour(nullptr), CGI_FAIL);
}

TEST_F(DynamicParams, ParamCgiAddAndRemoveAnswerOkOrTheAddLine)
{
    start_with();
    const std::string add = "param.cgi?action=add&group=Motion&Motion.M.Name=hall";
    fields(add.substr(add.find('?') + 1));
    param_cgi_out(add.c_str(), &conn);
    EXPECT_EQ(reply(), "M0 OK\n");
    EXPECT_EQ(get("Motion.M0.Name"), "hall");

    const std::string remove = "param.cgi?action=remove&group=Motion.M0";
    fields(remove.substr(remove.find('?') + 1));
    param_cgi_out(remove.c_str(), &conn);
    EXPECT_EQ(reply(), "OK\r\n");
    EXPECT_FALSE(has("Motion.M0.Name"));
}

const char kAdmin[] = "Authorization: Basic YWRtaW46YWRtaW4=\r\n";  // admin:admin

TEST(DynamicParamsHttp, AnEventAddedThroughParamCgiIsListedAndThenRemoved)
{
    HostProcess host({"--set", "Properties.DynamicParam.MaxEvent=4", "--set", "Properties.DynamicParam.MaxEventAction=2"});
    ASSERT_TRUE(host.started()) << host.error();
    auto body = [&](const std::string &target) {
        std::optional<HttpResponse> r = http_exchange(host.port(), http_get(target, kAdmin));
        return r ? r->body : "<no response>";
    };
    EXPECT_EQ(body("/param.cgi?action=add&group=Event&Event.E.Name=door&Event.E.Actions.A0.Protocol=SMTP"), "E0 OK\n");
    EXPECT_EQ(body("/param.cgi?action=add&group=Event&Event.E.Name=gate"), "E1 OK\n");
    std::string listed = body("/param.cgi?action=list&group=Event");
    EXPECT_THAT(listed, HasSubstr("Event.E0.Name=door\r\n"));
    EXPECT_THAT(listed, HasSubstr("Event.E0.Actions.A0.Protocol=SMTP\r\n"));
    EXPECT_THAT(listed, HasSubstr("Event.E1.Name=gate\r\n"));

    EXPECT_EQ(body("/param.cgi?action=remove&group=Event.E0"), "OK\r\n");
    EXPECT_EQ(body("/param.cgi?action=remove&group=Event.E1,Bad.Name"), "OK\r\n");  // refused, nothing removed
    listed = body("/param.cgi?action=list&group=Event");
    EXPECT_THAT(listed, Not(HasSubstr("Event.E0.")));
    EXPECT_THAT(listed, HasSubstr("Event.E1.Name=gate\r\n"));
}

}  // namespace
