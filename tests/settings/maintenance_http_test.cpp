// Reboot, server report, logs and time through camcgi-host: the answers by redirect, the names
// a report may pack (and the tar line they make), the log files older first with the brands'
// rules, and the camera's own clock read and set in both forms.
#include "tests/settings/admin_host.h"
#include "tests/support/kirop_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using testing::HasSubstr;
using testing::MatchesRegex;

TEST(Reboot, AnswersByItsRedirectAndRebootsAfterTheAnswer)
{
    AdminHost cam;
    ASSERT_TRUE(cam.started()) << cam.error();
    struct Case {
        const char *target;
        const char *body;
    } cases[] = {
        {"/reboot.cgi", "OK\r\n"},
        {"/reboot.cgi?redirect=none", ""},
        {"/restart.cgi?redirect=NONE", ""},
        {"/reboot.cgi?redirect=elsewhere", ""},
    };
    size_t reboots = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        std::optional<HttpResponse> r = cam.get(c.target);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->body, c.body);
        EXPECT_EQ(cam.log("reboots.log").size(), ++reboots);
    }
    EXPECT_THAT(cam.body("/reboot.cgi?redirect=/asp/view.asp"), HasSubstr("redirect_action"))
        << "a page name gets the restart page";
    EXPECT_EQ(cam.log("reboots.log").back(), "reboot stream");
    EXPECT_EQ(cam.get("/reboot.cgi", "")->status, 401);
}

TEST(ServerReport, PacksOnlyNormalisedNamesBelowTmpOrVarLogThatHoldNoKey)
{
    AdminHost cam;
    ASSERT_TRUE(cam.started()) << cam.error();
    cam.put("/var/log/messages", "log\n");
    cam.put("/tmp/a.txt", "a\n");
    cam.put("/tmp/sub/b.txt", "b\n");
    cam.put("/tmp/client.key", "secret\n");
    cam.put("/etc/certs/server.key", "secret\n");
    std::filesystem::create_directory_symlink(cam.path("/etc"), cam.path("/tmp/evil"));
    const std::string names[] = {
        "/var/log/messages", "//tmp/./a.txt", "/tmp/sub", "/tmp/../etc/certs/server.key", "/etc/certs/server.key",
        "/tmp/client.key", "/tmp", "/tmp/evil/certs", "/var/log/missing", "tmp/a.txt", "/var/logs", "-rf",
    };
    std::string field;
    for (const std::string &n : names)
        field += (field.empty() ? "" : "%20") + n;
    std::optional<HttpResponse> r = cam.get("/serverreport.cgi?file=" + field);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "var/log/messages\ntmp/a.txt\ntmp/sub\n") << "the simulated tar lists what it packed";

    std::vector<std::string> commands = cam.log("commands.log");
    ASSERT_EQ(commands.size(), 1u);
    std::string root = cam.path("/");
    // The archive's name is fresh: "report." and 16 hexadecimal digits.
    const std::string head = "'tar' '-czf' '" + root + "tmp/report.";
    const std::string tail = ".tgz' '-C' '" + root + "' '--' 'var/log/messages' 'tmp/a.txt' 'tmp/sub'";
    const std::string &line = commands[0];
    ASSERT_EQ(line.size(), head.size() + 16 + tail.size()) << line;
    EXPECT_EQ(line.substr(0, head.size()), head) << line;
    EXPECT_EQ(line.substr(head.size() + 16), tail) << line;
    EXPECT_EQ(line.substr(head.size(), 16).find_first_not_of("0123456789abcdef"), std::string::npos) << line;
    EXPECT_TRUE(wait_until([&] { return cam.names("/tmp", "report.").empty(); })) << "the archive is deleted once sent";

    EXPECT_EQ(cam.body("/serverreport.cgi?file=/etc/passwd%20/tmp/client.key"), "");
    EXPECT_EQ(cam.body("/serverreport.cgi"), "");
    EXPECT_EQ(cam.log("commands.log").size(), 1u) << "refused names run nothing";
}

class Logs : public testing::Test {
protected:
    void start(std::vector<std::string> args)
    {
        cam = std::make_unique<AdminHost>(std::move(args));
        ASSERT_TRUE(cam->started()) << cam->error();
        cam->put("/var/log/messages.1", "Jan 1 user.err old err line\nJan 1 user.debug old nvram_set line\n");
        cam->put("/var/log/messages", "Jan 2 user.err new err line\nJan 2 kern.info Qelt line\n");
    }
    std::unique_ptr<AdminHost> cam;
};

TEST_F(Logs, TheOlderFileComesFirstFilteredByTheGrepTextAndCleanRemovesBoth)
{
    start({"--product", "MD8563"});
    EXPECT_EQ(cam->body("/systemlog.cgi?grep=ERR"), "Jan 1 user.err old err line\nJan 2 user.err new err line\n");
    EXPECT_EQ(cam->body("/systemlog.cgi"), *cam->file("/var/log/messages.1") + *cam->file("/var/log/messages"));
    std::optional<HttpResponse> download = cam->get("/systemlogdownload.cgi");
    ASSERT_TRUE(download);
    EXPECT_EQ(download->header("Content-Disposition"), "attachment; filename=log.txt");
    EXPECT_EQ(download->body, *cam->file("/var/log/messages.1") +
                                  "Jan 2 user.err new err line\n\r\nJan 2 kern.info Qelt line\n\r\n");
    EXPECT_EQ(cam->body("/systemlogdownload.cgi?grep=qelt"), "Jan 2 kern.info Qelt line\n");

    cam->put("/tmp/ConnectionLog.1", "10.0.0.1 login\n");
    cam->put("/tmp/ConnectionLog", "10.0.0.2 LOGIN\n10.0.0.2 view\n");
    EXPECT_EQ(cam->body("/connectionlog.cgi?grep=login"), "10.0.0.1 login\n10.0.0.2 LOGIN\n");
    EXPECT_EQ(cam->body("/connectionlog.cgi"), "10.0.0.1 login\n10.0.0.2 LOGIN\n10.0.0.2 view\n");

    EXPECT_EQ(cam->body("/systemlog.cgi?action=clean"), "OK\r\n");
    EXPECT_FALSE(cam->file("/var/log/messages.1"));
    EXPECT_FALSE(cam->file("/var/log/messages"));
    EXPECT_EQ(cam->body("/systemlog.cgi"), "");
}

TEST_F(Logs, TheCalderwynFolvexBrandSeesUserLogAndSysLogForTheFacilities)
{
    start({"--product", "MD8563", "--set", "Brand.Brand=Calderwyn-Folvex"});
    EXPECT_EQ(cam->body("/systemlog.cgi?grep=userlog"), "Jan 1 UserLog old nvram_set line\n");
    EXPECT_EQ(cam->body("/systemlog.cgi?grep=SysLog"),
              "Jan 1 SysLog old err line\nJan 1 SysLog old nvram_set line\nJan 2 SysLog new err line\n"
              "Jan 2 kern.info Qelt line\n");
    EXPECT_EQ(cam->body("/systemlog.cgi?grep=err"), "") << "only the two words choose lines";
    EXPECT_EQ(cam->body("/systemlogdownload.cgi"),
              "Jan 1 UserLog old err line\nJan 1 UserLog old nvram_set line\n"  // a piece with nvram_set
              "Jan 2 SysLog new err line\n\r\nJan 2 kern.info Qelt line\n\r\n");
}

TEST_F(Logs, TheSecondFlavourOfTheBraskBrandLeavesOutQelt)
{
    start({"--product", "BK3110"});
    KiropClient kirop(cam->port());
    ASSERT_TRUE(kirop.login("admin", "admin"));
    EXPECT_EQ(kirop.get("/systemlogd.cgi?grep=line")->body,
              "Jan 1 user.err old err line\nJan 1 user.debug old nvram_set line\nJan 2 user.err new err line\n");
    EXPECT_EQ(kirop.get("/systemlogd.cgi")->body, *cam->file("/var/log/messages.1")) << "a piece with Qelt is left out";
    EXPECT_THAT(kirop.get("/systemlogdownloadd.cgi")->body, HasSubstr("Qelt")) << "the download keeps it";
}

TEST(CameraTime, IsSetWithinItsRangesAndReadInTextOrScriptForm)
{
    AdminHost cam;
    ASSERT_TRUE(cam.started()) << cam.error();
    struct Case {
        const char *fields;
        const char *answer;
    } cases[] = {
        {"year=2007&month=5&day=6", "FAIL\r\n"},    {"year=2032&month=5&day=6", "FAIL\r\n"},
        {"year=2008&month=1&day=1", "OK\r\n"},      {"year=2031&month=12&day=31&hour=23&minute=59&second=59", "OK\r\n"},
        {"year=2020&month=0&day=6", "FAIL\r\n"},    {"year=2020&month=13&day=6", "FAIL\r\n"},
        {"year=2020&month=5&day=32", "FAIL\r\n"},   {"year=2020&month=5&day=6&hour=24", "FAIL\r\n"},
        {"year=2020&month=5&day=6&minute=60", "FAIL\r\n"}, {"year=2020&month=5&day=6&second=-1", "FAIL\r\n"},
        {"year=2020&month=5&day=x", "FAIL\r\n"},    {"month=5&day=6", "FAIL\r\n"},  // no year is year 0
        // Numbers as the camera reads them: a leading "+", an empty field is 0; the ranges hold.
        {"year=%2B2020&month=%2B5&day=6", "OK\r\n"}, {"year=2020&month=5&day=6&hour=&minute=&second=", "OK\r\n"},
        {"year=2020&month=5&day=", "FAIL\r\n"},     {"year=2020&month=5&day=6&minute=-1", "FAIL\r\n"},
        {"year=99999999999999999999&month=5&day=6", "FAIL\r\n"},
        {"year=2020&month=5&day=6x", "FAIL\r\n"},   {"year=%2B-2020&month=5&day=6", "FAIL\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fields);
        EXPECT_EQ(cam.body(std::string("/time.cgi?action=set&") + c.fields), c.answer);
    }
    EXPECT_EQ(cam.body("/date.cgi?action=set&year=2020&month=5&day=6&hour=7&minute=8&second=9"), "OK\r\n");
    const std::string time = "May 06, 2020 07:08:(09|1[0-9])";
    EXPECT_THAT(cam.get("/gettime.cgi?action=get", "")->body, MatchesRegex(time + "\r\n")) << "no account needed";
    EXPECT_THAT(cam.body("/time.cgi?action=GET&JsVar=now&OnJs=shown"), MatchesRegex("now=\"" + time + "\";shown\\(\\);"));
    EXPECT_EQ(cam.body("/gettime.cgi?action=get&OnJs=parent.shown"), "parent.shown();");
    EXPECT_EQ(cam.body("/gettime.cgi"), "");
    EXPECT_EQ(cam.body("/gettime.cgi?action=set&year=2021"), "") << "gettime.cgi only reads";
    EXPECT_EQ(cam.body("/gettime.cgi?action=get&JsVar=a;alert(1)//"), "") << "only script names reach a script";
    EXPECT_EQ(cam.body("/gettime.cgi?action=get&OnJs=%3C/script%3E"), "");
}

}  // namespace
