// The Kirop reboot plan, system log, event log, time-stamp and identity CGIs through camcgi-host
// on a BK3110 with signed sessions: the stored settings, the restarts the commands log shows and
// the files the simulated camera keeps.
#include "tests/kirop/kirop_camera.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {
using testing::HasSubstr;

class KiropLogs : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(camera.ready()) << camera.error(); }
    void write(const std::string &system_path, const std::string &text)
    {
        std::ofstream(camera.host().root().path(system_path), std::ios::binary) << text;
    }
    std::string file(const std::string &system_path) { return file_text(camera.host().root().path(system_path)); }
    KiropCamera camera;
};

TEST_F(KiropLogs, RebootPlanIsStoredAndTheSchedulerRestartedAfterTheReply)
{
    size_t from = camera.mark("commands.log");
    EXPECT_EQ(camera.body("/config/scheduled_reboot.cgi?enable=ON&weekday=1,3,5&time=7:05"),
              "enable=on\r\nweekday=1,3,5\r\ntime=07:05\r\n\n\r\n");
    EXPECT_EQ(camera.stored("RebootSch.Weekdays"), "0101010");
    EXPECT_EQ(camera.stored("RebootSch.Starttime"), "7:5");
    EXPECT_TRUE(camera.logged("commands.log", "reboot_sch&", from));
    EXPECT_EQ(camera.count("commands.log", "killall reboot_sch", from), 1u);

    EXPECT_EQ(camera.body("/config/scheduled_reboot.cgi?weekday=6"), "enable=on\r\nweekday=6\r\ntime=07:05\r\n\n\r\n");
    for (const char *bad : {"weekday=1,9", "weekday=1,2,3,4,5,6,0,1", "enable=maybe", "time=24:00", "time=7",
                            "weekday=2&time=7:60"})
        EXPECT_EQ(camera.body(std::string("/config/scheduled_reboot.cgi?") + bad), "<status 404>") << bad;
    EXPECT_EQ(camera.stored("RebootSch.Weekdays"), "0000001");
    EXPECT_EQ(camera.stored("RebootSch.Starttime"), "7:5");
}

TEST_F(KiropLogs, SyslogStoresWhatItAcceptedAndRestartsTheLogServer)
{
    EXPECT_EQ(camera.body("/config/syslog.cgi"),
              "enable=off\r\nlogserver=\r\nlogserverport=514\r\nduplicate=off\r\npriority=6\r\n\n\r\n");
    size_t from = camera.mark("commands.log");
    EXPECT_EQ(camera.body("/config/syslog.cgi?enable=on&logserver=logs.example.net&logserverport=1514;reboot"
                          "&duplicate=ON&priority=3x"),
              "enable=on\r\nlogserver=logs.example.net\r\nlogserverport=1514\r\nduplicate=on\r\npriority=3\r\n\n\r\n");
    EXPECT_TRUE(camera.logged("commands.log", "network logserver_restart&", from));
    EXPECT_EQ(camera.body("/config/syslog.cgi?logserver=a;reboot&logserverport=0&priority=7"),
              "enable=on\r\nlogserver=logs.example.net\r\nlogserverport=1514\r\nduplicate=on\r\npriority=3\r\n\n\r\n");
    EXPECT_EQ(camera.body("/config/syslog.cgi?logserver=10.0.0.7"),
              "enable=on\r\nlogserver=10.0.0.7\r\nlogserverport=1514\r\nduplicate=on\r\npriority=3\r\n\n\r\n");
}

TEST_F(KiropLogs, EventLogSendsBothFilesAsTheyLie)
{
    EXPECT_EQ(camera.body("/config/event_log.cgi"), "");
    std::string big(5000, 'b');
    write("/tmp/evenmsglog.1", "older\n" + big);
    write("/tmp/evenmsglog", "current\n");
    EXPECT_EQ(camera.body("/config/event_log.cgi"), "older\n" + big + "current\n");
}

TEST_F(KiropLogs, TimeStampFormatsAndLabel)
{
    EXPECT_EQ(camera.body("/config/timestamp.cgi?enable=on&showtime=on&label=CAM-1&time_format=yyyy/MM/dd%20HH:mm:ss"),
              "enable=on\r\nshowtime=on\r\nlabel=CAM-1\r\ntime_format=yyyy/MM/dd HH:mm:ss\r\n\n\r\n");
    EXPECT_EQ(camera.stored("Image.OwnDateFormat"), "%Y/%m/%d %H:%M:%S");
    for (const char *ignored : {"time_format=YYYY-MM-dd", "time_format=yyyy--MM", "time_format=yyyy-MM-dd%20",
                                "label=cam%20one"})
        EXPECT_EQ(camera.body(std::string("/config/timestamp.cgi?") + ignored),
                  "enable=on\r\nshowtime=on\r\nlabel=CAM-1\r\ntime_format=yyyy/MM/dd HH:mm:ss\r\n\n\r\n")
            << ignored;
    EXPECT_EQ(camera.body("/config/timestamp.cgi?showtime=off&time_format=yyyy-MM-dd%20tt%20hh:mm"),
              "enable=on\r\nshowtime=off\r\nlabel=CAM-1\r\ntime_format=yyyy-MM-dd tt hh:mm\r\n\n\r\n");
    EXPECT_EQ(camera.stored("Image.OwnDateFormat"), "%Y-%m-%d %p %I:%M");
    EXPECT_EQ(camera.stored("Image.OwnDateFormatEnabled"), "yes");
    EXPECT_EQ(camera.stored("Image.I0.Text.ClockEnabled"), "no");
}

const char kRefusal[] = "{\r\n\"result\" : {\r\n\"code\" : \"-1\",\r\n\"message\" : \"invalid command\"\r\n}\r\n}\r\n\n\r\n";

std::string success(const char *name, const std::string &value)
{
    return "{\r\n\"result\" : {\r\n\"code\" : \"0\"\r\n},\r\n\"" + std::string(name) + "\" : \"" + value +
           "\"\r\n}\r\n\n\r\n";
}

TEST_F(KiropLogs, IdentityReadRewrittenAndAppended)
{
    EXPECT_EQ(camera.body("/greece/zeus?act=get_sn"), success("sn", ""));
    EXPECT_EQ(camera.body("/greece/rhea?act=set_sn&sn=SN0001"), success("sn", "SN0001"));
    EXPECT_EQ(file("/mnt/mtd/KIROPS.info"), "sn:SN0001\n");
    EXPECT_EQ(camera.body("/greece/rhea?act=SET_HWV&hwv=R2"), success("hwv", "R2"));
    EXPECT_EQ(file("/mnt/mtd/KIROPS.info"), "sn:SN0001\nhwv:R2\n");
    write("/mnt/mtd/KIROPS.info", "sn:SN0001\nmodel:x hwv:no\nhwv:R2\r\nend\n");
    EXPECT_EQ(camera.body("/greece/zeus?act=get_hwv"), success("hwv", "R2"));
    EXPECT_EQ(camera.body("/greece/rhea?act=set_hwv&hwv=R3%22%5C"), success("hwv", "R3\\\"\\\\"));
    EXPECT_EQ(file("/mnt/mtd/KIROPS.info"), "sn:SN0001\nmodel:x hwv:no\nhwv:R3\"\\\nend\n");

    std::string before = file("/mnt/mtd/KIROPS.info");
    for (const char *refused : {"/greece/zeus?act=reboot", "/greece/zeus", "/greece/rhea?act=set_sn",
                                "/greece/rhea?act=set_sn&hwv=1", "/greece/rhea?act=get_sn&sn=1",
                                "/greece/rhea?act=set_sn&sn=a%0Ab",
                                "/greece/rhea?act=set_sn&sn=0123456789012345678901234567890123456789012345678901234567890123"})
        EXPECT_EQ(camera.body(refused), kRefusal) << refused;
    EXPECT_EQ(file("/mnt/mtd/KIROPS.info"), before);
    EXPECT_EQ(file("/tmp/KIROPS.info"), "");
}

TEST_F(KiropLogs, IdentityAndLogsAreAnAdministratorsOnly)
{
    for (const char *target : {"/greece/zeus?act=get_sn", "/config/syslog.cgi", "/config/timestamp.cgi",
                               "/config/scheduled_reboot.cgi", "/config/event_log.cgi"}) {
        std::optional<HttpResponse> r = camera.viewer().get(target);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->body, "resultcode=unauthorized\r\n\n\r\n") << target;
    }
}

}  // namespace
