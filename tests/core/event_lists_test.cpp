// The event, PTZ and event-server lists as small templates expand them.
#include "core/event_lists.h"

#include "tests/core/js_check.h"
#include "tests/core/page_fixture.h"

#include <gmock/gmock.h>

#include <optional>
#include <string>

namespace {

using testing::HasSubstr;
using testing::Not;

class EventListsTest : public PageTest {
protected:
    void SetUp() override
    {
        start({{"Properties.DynamicParam.MaxEvent", "3"}, {"Properties.DynamicParam.MaxEventAction", "3"},
               {"Properties.DynamicParam.MaxMotion", "0"}, {"Input.NbrOfInputs", "0"}, {"Properties.SD.SD", "yes"},
               {"Properties.DynamicParam.MaxTour", "2"}, {"Properties.DynamicParam.MaxPresetOfTour", "4"},
               {"Properties.DynamicParam.MaxPreset", "4"}});
    }

    void set_event(int e, std::initializer_list<std::pair<const char *, const char *>> fields)
    {
        for (const auto &[field, value] : fields)
            set(("Event.E" + std::to_string(e) + "." + field).c_str(), value);
    }

    // Every inline script of the page well formed, and the strings given to document.write.
    std::vector<std::string> written(const std::string &page)
    {
        std::vector<std::string> texts;
        for (const std::string &script : inline_scripts(page)) {
            EXPECT_EQ(js_check_script(script), "") << script;
            for (size_t at = 0; (at = script.find("document.write(", at)) != std::string::npos;) {
                at += 15;
                std::optional<std::string> text = js_read_string(script, at);
                EXPECT_TRUE(text) << script;
                texts.push_back(text.value_or(""));
            }
        }
        return texts;
    }
};

const char kDoorScript[] =
    "<script>\nvar value = \"\";\n"
    "value += getPaddedString(\"Door\", 19, true, \"\\u00A0\");\n"
    "value += getPaddedString(\"yes\", 8, true, \"\\u00A0\");\n"
    "value += getPaddedString(\"Schedule\", 10, true, \"\\u00A0\");\n"
    "value += getPaddedString(\"1111111\", 10, true, \"\\u00A0\");\n"
    "value += getPaddedString(\"08:00\", 7, true, \"\\u00A0\");\n"
    "value += getPaddedString(\"10:00\", 10, true, \"\\u00A0\");\n"
    "value += getPaddedString(\",sd0,n0\", 11, true, \"\\u00A0\");\n"
    "value += getPaddedString(\"rec\", 15, true, \"\\u00A0\");\n"
    "value += getPaddedString(\"FTP,smtp\", 35, true, \"\\u00A0\");\n"
    "document.write(\"<option value='0,Door,yes,t,1111111,08:00,10:00,h0,h1,s0,,,,,,n0,sd0,,,,rec,,"
    "FTP~F0,smtp~a@b.c~Hi~m~yes'>\" + value + \"</option>\");\n</script>\n";

TEST_F(EventListsTest, EventsWithTheirTriggersActionsAndRecord)
{
    set_event(0, {{"Name", "Door"}, {"Enabled", "yes"}, {"Type", "t"}, {"Weekdays", "1111111"}, {"Starttime", "08:00"},
                  {"Duration", "10:00"}, {"HWInputs", "h0"}, {"HW1Inputs", "h1"}, {"SWInput", "s0"},
                  {"NetworkDisconnect", "n0"}, {"SDRW", "sd0"}, {"RecorderPrefix", "rec"},
                  {"Actions.A0.Protocol", "FTP"}, {"Actions.A0.Server", "F0"}, {"Actions.A2.Protocol", "smtp"},
                  {"Actions.A2.EmailTo", "a@b.c"}, {"Actions.A2.Subject", "Hi"}, {"Actions.A2.Message", "m"},
                  {"Actions.A2.Attached", "yes"}});
    set_event(1, {{"Enabled", "yes"}, {"SDRW", "skipped"}});  // no name: not an event
    set_event(2, {{"Name", "Night"}, {"Type", "T"}, {"SDRW", "sd2"}, {"NetworkDisconnect", "n2"}});

    // Without inputs and motion every trigger list starts with ",", each event's own.
    std::string page = expand("<% event(x); %>");
    ASSERT_EQ(page.rfind(kDoorScript, 0), 0u) << page;
    std::string night = page.substr(std::string(kDoorScript).size());
    EXPECT_THAT(night, HasSubstr("getPaddedString(\"Event\", 10,"));
    EXPECT_THAT(night, HasSubstr("getPaddedString(\",sd2,n2\", 11,"));
    EXPECT_THAT(night, HasSubstr("getPaddedString(\"\", 35,"));
    EXPECT_THAT(night, HasSubstr("'2,Night,,T,"));
    EXPECT_THAT(page, Not(HasSubstr("skipped")));

    set("Input.NbrOfInputs", "2");
    set("Properties.DynamicParam.MaxMotion", "4");
    set("Properties.Tampering.CameraTampering", "yes");
    set_event(0, {{"TamperingInput", "t0"}});
    EXPECT_THAT(expand("<% event(x); %>"), HasSubstr("getPaddedString(\"h0,h1,s0,t0,sd0,n0\", 11,"));
    set("Input.NbrOfInputs", "1");
    EXPECT_THAT(expand("<% event(x); %>"), HasSubstr("getPaddedString(\"h0,s0,t0,sd0,n0\", 11,"));
}

TEST_F(EventListsTest, TheMorikEditionShowsInputsAndMotionInOneColumn)
{
    set("Brand.Brand", "MORIK");
    set_event(0, {{"Name", "Door"}, {"Enabled", "no"}, {"Type", "T"}, {"Weekdays", "0111110"}, {"Starttime", "7:0"},
                  {"Duration", "1:0"}, {"HWInputs", "h0"}, {"SWInput", "s0"}, {"Actions.A1.Protocol", "HW"},
                  {"Actions.A1.Output", "1"}, {"Actions.A1.Duration", "5"}});
    EXPECT_EQ(expand("<% event(x); %>"),
              "<script>\nvar value = \"\";\n"
              "value += getPaddedString(\"Door\", 19, true);\n"
              "value += getPaddedString(\"no\", 10, true);\n"
              "value += getPaddedString(\"Event\", 10, true);\n"
              "value += getPaddedString(\"0111110\", 15, true);\n"
              "value += getPaddedString(\"7:0\", 12, true);\n"
              "value += getPaddedString(\"1:0\", 15, true);\n"
              "value += getPaddedString(\"h0,s0\", 16, true);\n"
              "value += getPaddedString(\"HW\", 35, true);\n"
              "document.write(\"<option value='0,Door,no,T,0111110,7:0,1:0,h0,,s0,,,,,,,,,,,,,HW~1~5'>\" + value + "
              "\"</option>\");\n</script>\n");
}

TEST_F(EventListsTest, ServerListsNeverShowAPassword)
{
    start({{"Properties.DynamicParam.MaxEventServerFTP", "2"}, {"Properties.DynamicParam.MaxEventServerTCP", "1"},
           {"Properties.DynamicParam.MaxEventServerHTTP", "3"}, {"Properties.DynamicParam.MaxEventServerSAMBA", "1"},
           {"EventServers.FTP.F0.Name", "Up"}, {"EventServers.FTP.F0.Address", "ftp.example"},
           {"EventServers.FTP.F0.Login", "bob"}, {"EventServers.FTP.F0.Password", "secret"},
           {"EventServers.FTP.F0.Port", "21"}, {"EventServers.FTP.F0.UploadPath", ""},
           {"EventServers.FTP.F0.Passive", "yes"},
           {"EventServers.TCP.T0.Name", "Log"}, {"EventServers.TCP.T0.Address", "10.0.0.9"},
           {"EventServers.TCP.T0.Port", "9000"},
           {"EventServers.HTTP.H0.Name", "Hook"}, {"EventServers.HTTP.H0.Address", "http://h/x"},
           {"EventServers.HTTP.H0.Login", "u"}, {"EventServers.HTTP.H0.Password", "secret"},
           {"EventServers.HTTP.H0.Proxy", "proxy"}, {"EventServers.HTTP.H0.ProxyPort", "8080"},
           {"EventServers.HTTP.H0.ProxyLogin", "pl"}, {"EventServers.HTTP.H0.ProxyPassword", "secret"},
           {"EventServers.HTTP.H2.Name", "Second"}, {"EventServers.HTTP.H2.Address", "http://s"},
           {"EventServers.SAMBA.S0.Name", "Share"}, {"EventServers.SAMBA.S0.Address", "nas"},
           {"EventServers.SAMBA.S0.Login", "s"}, {"EventServers.SAMBA.S0.Password", "secret"},
           {"EventServers.SAMBA.S0.Path", "/rec"}});
    const struct {
        const char *call, *page;
    } cases[] = {
        {"ftpserver(ftp_option)",
         "<script>var value = getPaddedString(\"Up\", 25, true) + getPaddedString(\"ftp.example\", 25, true) + "
         "getPaddedString(\"21\", 15, true) + getPaddedString(\"\", 25, true);"
         "document.write(\"<option value='0,Up,ftp.example,bob,,21,,yes'>\" + value + \"</option>\");</script>"},
        {"ftpserver(EVENT_OPTION)", "<script>document.write(\"<option value='F0'>Up</option>\");</script>"},
        {"ftpserver(tcp_option)", ""},
        {"tcpserver(tcp_option)",
         "<script>var value = getPaddedString(\"Log\", 25, true) + getPaddedString(\"10.0.0.9\", 25, true) + "
         "getPaddedString(\"9000\", 15, true);"
         "document.write(\"<option value='0,Log,10.0.0.9,9000'>\" + value + \"</option>\");</script>"},
        {"tcpserver(event_option)", "<script>document.write(\"<option value='T0'>Log</option>\");</script>"},
        {"httpserver(http_option)",
         "<script>\nvar array_http_url = new Array();\narray_http_url[0]=\"http://h/x\";\n"
         "var value0 = getPaddedString(\"Hook\", 25, true) + getPaddedString(\"http://h/x\", 35, true) + "
         "getPaddedString(\"proxy\", 25, true);\n"
         "document.write(\"<option value='0,Hook,http://h/x,u,,proxy,8080,pl,'>\" + value0 + \"</option>\");\n"
         "array_http_url[2]=\"http://s\";\n"
         "var value2 = getPaddedString(\"Second\", 25, true) + getPaddedString(\"http://s\", 35, true) + "
         "getPaddedString(\"\", 25, true);\n"
         "document.write(\"<option value='2,Second,http://s,,,,,,'>\" + value2 + \"</option>\");\n</script>\n"},
        {"httpserver(event_option)",
         "<script>\nvar array_http_url = new Array();\narray_http_url[0]=\"http://h/x\";\n"
         "document.write(\"<option value='H0'>Hook</option>\");\narray_http_url[2]=\"http://s\";\n"
         "document.write(\"<option value='H2'>Second</option>\");\n</script>\n"},
        {"httpserver(other)",
         "<script>\nvar array_http_url = new Array();\narray_http_url[0]=\"http://h/x\";\narray_http_url[2]=\"http://s\";\n"
         "</script>\n"},
        {"sambaserver(samba_option)",
         "<script>\nvar value = getPaddedString(\"Share\", 25, true) + getPaddedString(\"nas\", 25, true) + "
         "getPaddedString(\"/rec\", 25, true);\n"
         "document.write(\"<option value='0,Share,nas,s,,/rec'>\" + value + \"</option>\");\n</script>"},
        {"sambaserver(event_option)", "<script>\ndocument.write(\"<option value='S0'>Share</option>\");\n</script>\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(expand(std::string("<% ") + c.call + "; %>"), c.page) << c.call;

    set("Properties.DynamicParam.MaxEventServerHTTP", "0");
    EXPECT_EQ(expand("<% httpserver(http_option); %>"), "<script>\nvar array_http_url = new Array();\n</script>\n");
    set("Properties.DynamicParam.MaxEventServerFTP", "-1");
    EXPECT_EQ(expand("<% ftpserver(ftp_option); %>"), "");
}

TEST_F(EventListsTest, ToursAndTheRunningOne)
{
    set("GuardTour.G0.Name", "Day");
    set("GuardTour.G0.Running", "no");
    set("GuardTour.G0.Tour.T0.PresetNbr", "3");
    set("GuardTour.G0.Tour.T0.WaitTime", "10");
    set("GuardTour.G0.Tour.T1.WaitTime", "99");  // a stop without a preset is no stop
    set("GuardTour.G0.Tour.T2.PresetNbr", "5");
    set("GuardTour.G0.Tour.T2.WaitTime", "20");
    set("GuardTour.G1.Name", "Night");
    set("GuardTour.G1.Running", "YES");
    EXPECT_EQ(expand("<% tour(tour); %>"),
              "<script>var value = getPaddedString(\"1\", 13, true) + getPaddedString(\"Day\", 21, true) + \"no\";"
              "document.write(\"<option value='0:Day:no:0~3~10:2~5~20'>\" + value + \"</option>\");</script>"
              "<script>var value = getPaddedString(\"2\", 13, true) + getPaddedString(\"Night\", 21, true) + \"YES\";"
              "document.write(\"<option value='1:Night:YES'>\" + value + \"</option>\");</script>");
    EXPECT_EQ(expand("<% tour(Event); %>"),
              "<script>var value = \"1 Day\";document.write(\"<option value='0:Day' >\" + value + \"</option>\");"
              "</script><script>var value = \"2 Night\";"
              "document.write(\"<option value='1:Night' selected>\" + value + \"</option>\");</script>");
    EXPECT_EQ(expand("<% tour(other); %>"), "<script></script><script></script>");
    EXPECT_EQ(expand("<% running_tour_index(); %>"), "1");
    set("GuardTour.G1.Running", "no");
    EXPECT_EQ(expand("<% running_tour_index(); %>"), "-1");
    set("Properties.DynamicParam.MaxTour", "0");
    EXPECT_EQ(expand("<% running_tour_index(); %>|<% tour(tour); %>"), "-1|");
}

TEST_F(EventListsTest, PresetsByTheirFields)
{
    const std::string gate = "Gate~x:7:0:0:0:0:0:0:0:0:true";
    set("PTZ.PresetPos.P0.Pos", gate);
    set("PTZ.PresetPos.P2.Pos", "not a preset");
    set("PTZ.PresetPos.P3.Pos", std::string(40, 'N') + "~y:9:0:0:0:0:0:0:0:0:false");
    set("PTZ.PresetPos.P4.Pos", "Beyond~y:9:0:0:0:0:0:0:0:0:false");  // past the preset count
    std::string long_name(31, 'N');  // the name field holds 32 bytes
    EXPECT_EQ(expand("<% preset(preset); %>"),
              "<script>\nvar value = getPaddedString(\"7\", 15, true) + getPaddedString(\"Gate\", 15, true) + "
              "getPaddedString(\"true\", 15, true);\n"
              "document.write(\"<option value=\\\"" + gate + "\\\">\" + value + \"</option>\");\n</script>\n"
              "<script>\nvar value = getPaddedString(\"9\", 15, true) + getPaddedString(\"" + long_name +
              "\", 15, true) + getPaddedString(\"false\", 15, true);\n"
              "document.write(\"<option value=\\\"" + std::string(40, 'N') +
              "~y:9:0:0:0:0:0:0:0:0:false\\\">\" + value + \"</option>\");\n</script>\n");
    EXPECT_EQ(expand("<% preset(view); %>"),
              "<script>\nvar value = \"Gate\";\ndocument.write(\"<option value=\\\"Gate\\\">\" + value + "
              "\"</option>\");\n</script>\n<script>\nvar value = \"" + long_name +
              "\";\ndocument.write(\"<option value=\\\"" + long_name + "\\\">\" + value + \"</option>\");\n</script>\n");
    EXPECT_THAT(expand("<% preset(any); %>"),
                HasSubstr("<script>\nvar value = \"7 Gate\";\ndocument.write(\"<option value=\\\"" + gate +
                          "\\\">\" + value + \"</option>\");\n</script>\n"));
}

TEST_F(EventListsTest, MotionWindowsAndPtzDrivers)
{
    set("Properties.DynamicParam.MaxMotion", "3");
    set("Motion.M0.Name", "Hall");
    set("Motion.M0.WindowType", "Include");
    set("Motion.M1.Name", "Door");
    set("Motion.M1.WindowType", "exclude");
    set("Motion.M2.WindowType", "include");
    EXPECT_EQ(expand("<% motion(); %>"), "<option value=0>Hall</option>\n");

    set("Brand.Brand", "Zelm");
    set("PTZ.PTZDrivers.Driver0", "qelt-ptz");
    set("PTZ.PTZDrivers.Driver2", "Qelt");
    set("PTZ.PTZDrivers.Driver19", "pelco");
    set("PTZ.PTZDrivers.Driver20", "beyond");
    set("PTZ.SerDrivers.Ser0Driver", "PELCO");
    EXPECT_EQ(expand("<% ptz_drivers(); %>"),
              "<option value=\"qelt-ptz\" >Zelm-PTZ</option><option value=\"Qelt\" >Zelm</option>"
              "<option value=\"pelco\" selected>pelco</option>");
}

TEST_F(EventListsTest, NamesThatCouldEndTheScriptStayText)
{
    const std::string name = "a\"b'c</script><i>";
    set_event(0, {{"Name", name.c_str()}});
    set("PTZ.PresetPos.P0.Pos", name + "~x:7:0:0:0:0:0:0:0:0:true");
    set("GuardTour.G0.Name", name);
    set("Properties.DynamicParam.MaxEventServerFTP", "1");
    set("EventServers.FTP.F0.Name", name);
    std::string page = expand("<% event(x); %><% preset(view); %><% preset(preset); %><% tour(event); %>"
                              "<% tour(tour); %><% ftpserver(ftp_option); %><% ftpserver(event_option); %>");
    std::vector<std::string> texts = written(page);
    ASSERT_EQ(texts.size(), 7u);
    const std::string html = "a&quot;b&#39;c&lt;/script&gt;&lt;i&gt;";
    for (const std::string &text : texts) {
        EXPECT_THAT(text, HasSubstr(html));
        EXPECT_EQ(text.find("</script"), std::string::npos) << text;
        EXPECT_EQ(text.rfind("<option value=", 0), 0u) << text;
    }
    EXPECT_EQ(texts[1], "<option value=\"" + html + "\">");

    // Plain names come out byte for byte.
    set_event(0, {{"Name", "Cam 1: a/b~c,d"}});
    EXPECT_THAT(expand("<% event(x); %>"), HasSubstr("getPaddedString(\"Cam 1: a/b~c,d\", 19,"));
}

TEST_F(EventListsTest, TheArgumentTakersSayWhenTheArgumentIsMissing)
{
    set("Properties.DynamicParam.MaxEventServerHTTP", "1");
    set("EventServers.HTTP.H0.Name", "Hook");
    for (EjFunction fn : {event, preset, tour, ftpserver, tcpserver, httpserver, sambaserver}) {
        int result = 0;
        EXPECT_EQ(call_page(fn, {}, &result), "Insufficient args\n");
        EXPECT_EQ(result, -1);
    }
}

}  // namespace
