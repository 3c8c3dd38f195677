// The self-test tool in-process, with the image daemons played: the result rules, the action
// words, and the device tests' pipe lines, commands, probes and answers.
#include "platform/web_alert.h"
#include "settings/self_test.h"
#include "settings/stand_ins.h"
#include "tests/settings/sensor_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

using namespace camcgi;

namespace {

std::string alert(const std::string &text, int code)
{
    return "alert_result(\"" + js_string_escape(text) + "\", " + std::to_string(code) + ");\n";
}

TEST(SelfTestRules, EachLineIsDecidedByTheFirstRuleThatHolds)
{
    struct Case {
        const char *line;
        bool decided;
        std::string text;
        int code;
    } cases[] = {
        {"Unknown error Success", true, "Test fail", 69},
        {"send_http_message fail", true, "Test fail", 69},
        {"Error connecting to host", true, "Connection timeout", 70},
        {"x Connection timeout", true, "Connection timeout", 70},
        {"NT_STATUS_LOGON_FAILURE", true, "Login or password incorrect", 71},
        {"530 Login incorrect.", true, "Login or password incorrect", 71},
        {"NT_STATUS_BAD_NETWORK_NAME", true, "Directory not found", 72},
        {"Error: Permission denied", true, "Permission denied", 73},
        {"Unable to connect Permission denied", true, "Permission denied", 73},
        {"Unable to connect", true, "Error : Connection Error!", 36},
        {"Connect to SMTP server fail!", true, "Connect to SMTP server fail", 74},
        {"This address is in use", true, "This address is in use", 75},
        {"The port 80 is be used", true, "The port is be used", 76},
        {"port 80 is free", false, "", 0},
        {"Unable to resolve host x", true, "Unable to resolve host", 77},
        {"Operation not permitted", true, "Operation not permitted", 78},
        {"IP Address: 10.1.2.3", true, "IP Address: 10.1.2.3", 0},
        {"IP Filter didn't allow you to test the IP address", true,
         "IP Filter didn't allow you to test the IP address", 79},
        {"ftp: Error : 550 no such file", true, "Error : 550 no such file", -1},
        {"Error", false, "", 0},
        {"error: lower case", false, "", 0},
        {"Success", true, "Success", 34},
        {"login incorrect", false, "", 0},
        {"", false, "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        TestLineAnswer a = test_line_answer(c.line);
        EXPECT_EQ(a.decided, c.decided);
        EXPECT_EQ(a.text, c.text);
        EXPECT_EQ(a.code, c.code);
    }
    EXPECT_TRUE(test_line_answer("IP Address: 1.2.3.4").echo);
    std::string long_error = "Error: " + std::string(200, 'x');
    EXPECT_EQ(test_line_answer(long_error).text, long_error.substr(0, 107));  // the group's 100 after "Error: "
}

class SelfTest : public ImageDaemons {
protected:
    // One test.cgi request with the query's fields: what the client receives after the head.
    std::string run(const std::string &query, const char *url = "/test.cgi?")
    {
        int sv[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        httpd_fd conn{};
        conn.fd = sv[0];
        conn.stream = ::fdopen(::dup(sv[0]), "w");
        std::snprintf(conn.url, sizeof conn.url, "%s", url);
        std::string q = query;
        init_cgi(q.data());
        test_cgi_out("/test.cgi", &conn);
        std::fclose(conn.stream);
        ::close(sv[0]);
        std::string body;
        char buf[4096];
        for (ssize_t n; (n = ::read(sv[1], buf, sizeof buf)) > 0;)
            body.append(buf, static_cast<size_t>(n));
        ::close(sv[1]);
        return body;
    }
    static void script(const std::string &words, int status, const std::string &output,
                       std::vector<std::pair<std::string, std::string>> files = {})
    {
        sim_script_words(words, {status, output, std::move(files)});
    }
};

TEST_F(SelfTest, ActionWordsIgnoreCaseExceptTheFiveExactOnes)
{
    camera({{"Network.Interface.I1.Interface", "wlan0"}});
    struct Case {
        const char *query;
        std::string body;
        Lines messages;
    } cases[] = {
        {"action=ICRON", "", {"trigger_icr night"}},
        {"action=icroff", "", {"trigger_icr day"}},
        {"action=ImgCtrlOn", "", {"trigger_imgctrl bw"}},
        {"action=imgctrloff", "", {"trigger_imgctrl color"}},
        {"action=IRON", "", {"trigger_ir on"}},
        {"action=iroff", "", {"trigger_ir off"}},
        {"action=Open_VideoOut", "", {"test_videoout 1"}},
        {"action=close_videoout", "", {"test_videoout 0"}},
        {"action=GET_ICR_GAIN", "0", {"get_icr_gain"}},
        {"action=IRISOFF", "Wrong Action :IRISOFF", {}},
        {"action=DcIrisOff", "Wrong Action :DcIrisOff", {}},
        {"action=PIRISOFF", "Wrong Action :PIRISOFF", {}},
        {"action=AP_INFO", "Wrong Action :AP_INFO", {}},
        {"action=IFCONFIG%20ATH0", "Wrong Action :IFCONFIG ATH0", {}},
        {"action=nothing", "Wrong Action :nothing", {}},
        {"", "Wrong Action :", {}},
        {"action=QUERY_LENS_CALIBRATE", "", {}},
        {"action=SIP_STATUS", "No file /tmp/sip.log\n", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(run(c.query), c.body);
        EXPECT_EQ(sent().messages, c.messages);
    }
    // The word names the tool; the interface is always the stored one.
    script("iwconfig wlan0", 0, "wlan0  IEEE 802.11\nMode:Managed\n");
    EXPECT_EQ(run("action=IWCONFIG%20ath0"), "\n");  // no lower-case "iwconfig" in it: nothing runs
    EXPECT_EQ(run("action=iwconfig%20ath0"), "wlan0  IEEE 802.11\n\nMode:Managed\n\n\n");
    EXPECT_EQ(run("action=" + std::string(600, 'w')).size(), 511u);
}

TEST_F(SelfTest, InterfaceNamesThatAreNotNamesRunNothing)
{
    camera({{"Network.Interface.I1.Interface", "-a;reboot"}, {"Properties.Wireless.Wireless", "yes"}});
    EXPECT_EQ(run("action=ifconfig%20ath0"), "\n");
    EXPECT_EQ(run("action=get_ap_info"), "\r\n");
    EXPECT_TRUE(sent().commands.empty());
}

TEST_F(SelfTest, LedsSensorQueriesAndAutofocus)
{
    camera({{"Properties.Wireless.Wireless", "yes"}, {"AE_HIST", "1,2,3"}, {"color_temp", "5600"},
            {"Iris.AdjustOk", "yes"}});
    EXPECT_EQ(run("action=LEDON"), "");
    Sent on = sent();
    EXPECT_EQ(on.gpio, (Lines{"EthernetLED Enabled", "WirelessLED Enabled"}));
    EXPECT_EQ(on.commands, (Lines{"'sysctl' '-w' 'dev.wifi0.softled=1'"}));
    run("action=ledoff");
    Sent off = sent();
    EXPECT_EQ(off.gpio, (Lines{"EthernetLED Disabled", "WirelessLED Disabled"}));
    EXPECT_EQ(off.commands, (Lines{"'sysctl' '-w' 'dev.wifi0.softled=0'"}));

    EXPECT_EQ(run("action=get_hist"), "1,2,3");
    EXPECT_EQ(sent().sensor, (Lines{"SENSOR:statistics:get"}));
    EXPECT_EQ(run("action=get_color_temp"), "5600");
    EXPECT_EQ(sent().sensor, (Lines{"SENSOR:awb:get"}));
    EXPECT_EQ(run("action=get_iris_status"), "yes");

    std::string ten;
    for (int i = 0; i < 10; ++i)
        ten += "\n0";
    EXPECT_EQ(run("action=af&count=25"), ten);
    EXPECT_EQ(run("action=af"), "\n0");
    EXPECT_EQ(run("action=af&count=0"), "");
    EXPECT_EQ(run("action=af&count=many"), "");
    EXPECT_EQ(sent().messages.size(), 11u);
}

TEST_F(SelfTest, StreamingDaemonPublicAddressAndWirelessPage)
{
    camera({{"testap.pubip", "1.2.3.4"}});  // the daemons' pipes, /tmp/stream among them, have readers
    EXPECT_EQ(run("action=check_spook"), "OK\n");
    EXPECT_EQ(run("action=pubip"), "\r\n");
    EXPECT_EQ(get("testap.pubip"), "");
    EXPECT_EQ(sent().commands, (Lines{"'test_ap' '-a' 'pubip' &"}));
    EXPECT_EQ(run("action=ap"), "location.reload();");
}

TEST_F(SelfTest, LedsOfAWiredCameraRunNoSysctl)
{
    camera({{"Properties.Wireless.Wireless", "no"}});
    run("action=ledon");
    Sent s = sent();
    EXPECT_EQ(s.gpio, (Lines{"EthernetLED Enabled", "WirelessLED Enabled"}));
    EXPECT_TRUE(s.commands.empty());
}

TEST_F(SelfTest, AudioGainCommands)
{
    struct Case {
        const char *name;
        Settings settings;
        const char *action;
        Lines commands;
    } cases[] = {
        {"line MPEG4 -60", {{"Properties.Hardware.Version", "mpeg4"}, {"AudioSource.A0.InputGain", "-60"}}, "line-in",
         {"mixer2 -g 0 -r line&"}},
        {"line MPEG4 30", {{"Properties.Hardware.Version", "MPEG4"}, {"AudioSource.A0.InputGain", "30"}}, "line-in",
         {"mixer2 -g 100 -r line&"}},
        {"line MPEG4 -50 truncates", {{"Properties.Hardware.Version", "MPEG4"}, {"AudioSource.A0.InputGain", "-50"}},
         "line-in", {"mixer2 -g 11 -r line&"}},
        {"line other", {{"Properties.Hardware.Version", "H264"}, {"AudioSource.A0.InputGain", "-20"}}, "line-in",
         {"mixer2 -g -20 -r line&"}},
        {"mic v6", {{"Properties.Firmware.SoftwareVersion", "6.K.1.2"}, {"AudioSource.A0.InputGain", "-20"}}, "mic-in",
         {"mixer2 -g -20 -r mic&"}},
        {"mic v5 H264",
         {{"Properties.Firmware.SoftwareVersion", "5.A.1"}, {"Properties.Hardware.Version", "h264"},
          {"AudioSource.A0.InputGain", "10"}},
         "mic-in", {"mixer2 -X 10 -r mic&"}},
        {"mic v5 table",
         {{"Properties.Firmware.SoftwareVersion", "5.A.1"}, {"Properties.Hardware.Version", "MPEG4"},
          {"AudioSource.A0.InputGain", "-40"}},
         "mic-in", {"mixer2 -X 6 -r mic&"}},
        {"mic v5 not in table",
         {{"Properties.Firmware.SoftwareVersion", "5.A.1"}, {"Properties.Hardware.Version", "MPEG4"},
          {"AudioSource.A0.InputGain", "10"}},
         "mic-in", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        camera(c.settings);
        run(std::string("action=") + c.action);
        EXPECT_EQ(sent().commands, c.commands);
    }
}

TEST_F(SelfTest, ResetButtonProbePerPlatform)
{
    struct Case {
        const char *version;
        const char *words;  // the probe's command and what it prints
        const char *output;
        int status;
        const char *answer;
    } cases[] = {
        {"6.K.1", "gpio -q 1", "gpio1: val(off)\n", 0, "hwreset=1"},
        {"6.L.1", "gpio -q 1", "gpio1: val(on)\n", 0, "hwreset=0"},
        {"6.J.1", "gpio -q 1", "nothing here\n", 0, "hwreset=1"},
        {"6.K.1", "gpio -q 1", "", -1, "hwreset=1"},
        {"8.M.1", "gpio -q 3", "val(on)\n", 0, "hwreset=1"},
        {"6.H.1", "gpio -q 1", "val(on)\n", 0, "hwreset=1"},
        {"6.W.1", "gpio -q 49", "val(on)\n", 0, "hwreset=1"},
        {"6.U.1", "gpio -q 33", "val(off)\n", 0, "hwreset=0"},
        {"7.G.1", "gpio -q 88", "on val(on)\n", 0, "hwreset=1"},
        {"6.T.1", "himd 0x5101C004", "5101c000 00000:  00 01\n", 0, "hwreset=1"},
        {"6.T.1", "himd 0x5101C004", "5101c000 00000: 00 01\n", 0, "hwreset=0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + c.output);
        camera({{"Properties.Firmware.SoftwareVersion", c.version}});
        script(c.words, c.status, c.output);
        EXPECT_EQ(run("action=queryhwreset"), c.answer);
        ASSERT_EQ(sent().commands.size(), 1u);
    }
    for (const char *active : {"yes", "no"}) {
        camera({{"Properties.Firmware.SoftwareVersion", "6.Z.1"}, {"Properties.HardwareReset.Active", active}});
        EXPECT_EQ(run("action=QueryHwReset"), std::string("hwreset=") + (active[0] == 'y' ? "1" : "0"));
        EXPECT_TRUE(sent().commands.empty());
    }
}

TEST_F(SelfTest, BurnInLensAndSwiper)
{
    camera({{"Properties.Firmware.SoftwareVersion", "6.M.1"}, {"Motor.LensType", "10x"}});
    EXPECT_EQ(run("action=burnin&cmd=ON"), alert("burin mode on", -1));
    EXPECT_EQ(run("action=burnin&cmd=off"), alert("burin mode off", -1));
    EXPECT_EQ(run("action=burnin"), alert("burin cmd error. cmd=on/off", -1));
    EXPECT_EQ(sent().commands, (Lines{"sensors_control -s burnin 1", "sensors_control -s burnin 0"}));

    run("action=lens_calibrate");
    EXPECT_EQ(sent().commands, (Lines{"pictl a12&"}));
    camera({{"Properties.Firmware.SoftwareVersion", "6.S.1"}, {"Motor.LensType", "RI"}});
    run("action=lens_calibrate");
    EXPECT_EQ(sent().commands, (Lines{"pictl a11&"}));
    camera({{"Properties.Firmware.SoftwareVersion", "6.K.1"}, {"Motor.LensType", "RI"}});
    run("action=lens_calibrate");
    EXPECT_TRUE(sent().commands.empty());

    run("action=swiperon");
    EXPECT_EQ(get("PTZ.Various.V0.Rawdata"), "ff,01,00,07,00,47,4f");
    EXPECT_EQ(sent().messages, (Lines{"CameraSendMsg 65 0 0 0 0 0 0"}));
}

TEST_F(SelfTest, FactoryCommandAnswersItsInvalidLinesOnly)
{
    camera();
    const std::string result = root.path("/tmp/ateresult");
    script("set_mac", 0, "", {{"/tmp/ateresult", "ok\nInvalid MAC 1\nfine\nInvalid MAC 2\n"}});
    EXPECT_EQ(run("action=atetesting&cmd=set_mac%2011:22"), alert("Invalid MAC 1\n\nInvalid MAC 2\n\n", -1));
    EXPECT_EQ(sent().commands, (Lines{"set_mac 11:22 2>'" + result + "'"}));

    // The last run's file is gone before the next, so it cannot answer for it.
    EXPECT_EQ(run("action=atetesting&cmd=true"), alert("success", -1));
    EXPECT_FALSE(file_exists("/tmp/ateresult"));

    std::string longest(494, 'a'), too_long(495, 'a');
    EXPECT_EQ(run("action=atetesting&cmd=" + longest), alert("success", -1));
    EXPECT_EQ(sent().commands.size(), 2u);
    EXPECT_EQ(run("action=atetesting&cmd=" + too_long), alert("cmd too long", -1));
    EXPECT_TRUE(sent().commands.empty());
}

TEST_F(SelfTest, FileDumpsShowOnlyTemporaryFilesAndLogs)
{
    camera();
    put_file("/tmp/sip.log", "registered\n");
    put_file("/var/log/messages", std::string(1500, 'm'));
    put_file("/mnt/mtd/secret.conf", "key=1\n");
    ASSERT_EQ(::symlink(root.path("/mnt/mtd/secret.conf").c_str(), root.path("/tmp/link").c_str()), 0);
    ASSERT_TRUE(make_dirs("/tmp/dir"));
    ASSERT_EQ(::symlink(root.path("/mnt/mtd").c_str(), root.path("/tmp/dir/up").c_str()), 0);
    struct Case {
        const char *query;
        std::string body;
    } cases[] = {
        {"action=sip_status", "registered\n"},
        {"action=dump_file&file=/tmp/sip.log", "registered\n"},
        {"action=dump_file&file=/var/log/messages", std::string(1500, 'm')},
        {"action=dump_file", "No file \n"},
        {"action=dump_file&file=/tmp/none", "No file /tmp/none\n"},
        {"action=dump_file&file=/mnt/mtd/secret.conf", "No file /mnt/mtd/secret.conf\n"},
        {"action=dump_file&file=/tmp/../mnt/mtd/secret.conf", "No file /tmp/../mnt/mtd/secret.conf\n"},
        {"action=dump_file&file=/tmp/link", "No file /tmp/link\n"},
        {"action=dump_file&file=/tmp/dir/up/secret.conf", "No file /tmp/dir/up/secret.conf\n"},
        {"action=dump_file&file=/tmp", "No file /tmp\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(run(c.query), c.body);
    }
}

TEST_F(SelfTest, ARealProgramIsReadLineByLineAndAMissingOneAnswers37)
{
    camera();
    set_command_backend(CommandBackend::real);
    TestCommand quiet{{"sh", "-c", "echo working; echo Success; echo Error: late"}, false, {}};
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    FILE *stream = ::fdopen(sv[0], "w");
    EXPECT_EQ(g_F_n_TestParseResult(stream, sv[0], quiet), 0);
    TestCommand missing{{"/nonexistent/test_ap"}, false, {}};
    EXPECT_EQ(g_F_n_TestParseResult(stream, sv[0], missing), -1);
    std::fclose(stream);
    set_command_backend(CommandBackend::simulated);
    std::string body;
    char buf[512];
    for (ssize_t n; (n = ::read(sv[1], buf, sizeof buf)) > 0;)
        body.append(buf, static_cast<size_t>(n));
    ::close(sv[1]);
    EXPECT_EQ(body, alert("Success", 34) + alert("Test function fail", 37));
}

}  // namespace
