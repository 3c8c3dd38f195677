// config/datetime.cgi through camcgi-host on a BK3110 with signed sessions, the host's TZ fixed
// to UTC: the reply's lines, the zone tables, the daylight-saving rule, and the settime the
// simulated camera records for a change only.
#include "tests/kirop/kirop_camera.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {
using testing::ElementsAre;
using testing::StartsWith;

std::vector<std::string> utc_camera_args(std::vector<std::string> extra)
{
    setenv("TZ", "UTC", 1);
    tzset();
    return extra;
}

class KiropDateTime : public testing::Test {
protected:
    explicit KiropDateTime(std::vector<std::string> extra = {}) : cam(utc_camera_args(std::move(extra))) {}
    void SetUp() override { ASSERT_TRUE(cam.ready()) << cam.error(); }
    KiropLines reply(const std::string &query) { return kirop_lines(cam.body("/config/datetime.cgi" + query)); }
    size_t settimes(size_t from = 0)
    {
        size_t n = 0;
        for (const std::string &l : cam.log("commands.log", from))
            n += l.rfind("settime ", 0) == 0;
        return n;
    }
    KiropCamera cam;
};

time_t stamp(const std::string &date, const std::string &time)
{
    std::tm tm{};
    strptime((date + " " + time).c_str(), "%Y-%m-%d %H:%M:%S", &tm);
    return timegm(&tm);
}

TEST_F(KiropDateTime, LinesInOrderAndLocalTimeAheadOfUtcByTheZone)
{
    KiropLines r = reply("?timezone=66");
    ASSERT_TRUE(r.terminated);
    EXPECT_THAT(r.keys(), ElementsAre("method", "timeserver", "timezone", "utcdate", "utctime", "date", "time",
                                      "dstenable", "dstauto", "offset", "starttime", "stoptime"));
    EXPECT_EQ(r.value("method"), "1");
    EXPECT_EQ(r.value("timeserver"), "pool.ntp.org");
    EXPECT_EQ(r.value("timezone"), "66");
    EXPECT_EQ(r.value("dstenable"), "no");
    EXPECT_EQ(r.value("dstauto"), "no");
    time_t local = stamp(*r.value("date"), *r.value("time"));
    time_t utc = stamp(*r.value("utcdate"), *r.value("utctime"));
    EXPECT_NEAR(static_cast<double>(local - utc), 8 * 3600, 1) << "GMT+8";
    EXPECT_NEAR(static_cast<double>(local), static_cast<double>(std::time(nullptr)), 5);
}

TEST_F(KiropDateTime, ZoneCodesStoreTheirFirstRowsName)
{
    struct Case {
        const char *field, *zone, *answer;
    } cases[] = {
        {"66", "GMT+8", "66"}, {"61952", "GMT-14", "61952"}, {"81", "Fiji", "81"},
        {"9999", "GMT", "29"}, {"abc", "GMT", "29"},         {"21", "Newfoundland", "21"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(reply(std::string("?timezone=") + c.field).value("timezone"), c.answer);
        EXPECT_EQ(cam.stored("Time.TimeZone"), c.zone);
    }
}

TEST_F(KiropDateTime, ManualDateAndTimeOnlyAsACalendarDateAndATimeOfDay)
{
    reply("?method=1&date=2024-05-01&time=10:00:00");
    EXPECT_EQ(cam.stored("Time.ServerDate"), "") << "NTP takes no date";
    EXPECT_EQ(cam.stored("Time.SyncSource"), "NTP");
    for (const char *bad : {"date=2024-02-30&time=10:00:00", "date=2024-05-01&time=24:00:00", "date=2024-5-1&time=10:00:00",
                            "date=2024-05-01"}) {
        SCOPED_TRACE(bad);
        reply(std::string("?method=0&") + bad);
        EXPECT_EQ(cam.stored("Time.ServerDate"), "");
        EXPECT_EQ(cam.stored("Time.ServerTime"), "");
    }
    EXPECT_EQ(reply("?method=2&date=2024-02-29&time=23:59:59").value("method"), "0");
    EXPECT_EQ(cam.stored("Time.ServerDate"), "2024-02-29");
    EXPECT_EQ(cam.stored("Time.ServerTime"), "23:59:59");
    EXPECT_EQ(cam.stored("Time.SyncSource"), "None");
}

TEST_F(KiropDateTime, TheTimeServerMustBeAHostNameOrAddress)
{
    reply("?timeserver=" + query_escape("`reboot`"));
    EXPECT_EQ(cam.stored("Time.NTP.Server"), "pool.ntp.org");
    reply("?timeserver=" + query_escape("a b;c"));
    EXPECT_EQ(cam.stored("Time.NTP.Server"), "pool.ntp.org");
    EXPECT_EQ(reply("?timeserver=time.example.org").value("timeserver"), "time.example.org");
    EXPECT_EQ(reply("?timeserver=10.0.0.7").value("timeserver"), "10.0.0.7");
}

TEST_F(KiropDateTime, TheDaylightSavingRuleIsStoredAndAnswered)
{
    KiropLines r = reply("?method=0&date=2024-03-10&time=12:00:00&dstenable=yes&offset=-1:30"
                         "&starttime=3.5.0/02:00:00&stoptime=10.1.6/03:04:05");
    EXPECT_EQ(cam.stored("Time.DST.Offset"), "-1:30:00");
    EXPECT_EQ(cam.stored("Time.DST.StartMonth"), "2");
    EXPECT_EQ(cam.stored("Time.DST.StartDay"), "31") << "the fifth Sunday of March 2024";
    EXPECT_EQ(cam.stored("Time.DST.StartWeek"), "5");
    EXPECT_EQ(cam.stored("Time.DST.StartWeekOfDay"), "0");
    EXPECT_EQ(cam.stored("Time.DST.StartTime"), "2:0:0");
    EXPECT_EQ(cam.stored("Time.DST.StopMonth"), "9");
    EXPECT_EQ(cam.stored("Time.DST.StopDay"), "5") << "the first Saturday of October 2024, from the stop rule";
    EXPECT_EQ(cam.stored("Time.DST.StopTime"), "3:4:5");
    EXPECT_EQ(r.value("dstenable"), "yes");
    EXPECT_EQ(r.value("offset"), "-01:30");
    EXPECT_EQ(r.value("starttime"), "3.5.0/02:00:00");
    EXPECT_EQ(r.value("stoptime"), "10.1.6/03:04:05");

    EXPECT_EQ(reply("?offset=%2B2:00").value("offset"), "02:00");
    struct Ignored {
        const char *query;
    } ignored[] = {{"offset=2"}, {"offset=1:2:3"}, {"starttime=13.1.0/02:00:00"}, {"starttime=3.6.0/02:00:00"},
                   {"starttime=3.1.7/02:00:00"}, {"starttime=3.1.0/24:00:00"}, {"starttime=3.1.0/02:60:00"},
                   {"starttime=0.1.0/02:00:00"}, {"stoptime=3.1.0/2:00:00"}};
    for (const Ignored &c : ignored) {
        SCOPED_TRACE(c.query);
        r = reply(std::string("?") + c.query);
        EXPECT_EQ(r.value("offset"), "02:00");
        EXPECT_EQ(r.value("starttime"), "3.5.0/02:00:00");
        EXPECT_EQ(r.value("stoptime"), "10.1.6/03:04:05");
    }
}

TEST_F(KiropDateTime, ASettimeIsRecordedForAChangeOnlyAndBeforeTheReply)
{
    size_t mark = cam.mark("commands.log");
    reply("?timezone=66&dstenable=no");
    EXPECT_EQ(settimes(mark), 1u) << "recorded when the reply came";
    EXPECT_THAT(cam.log("commands.log", mark).back(), StartsWith("settime -a 'reset'"));
    mark = cam.mark("commands.log");
    reply("?timezone=66&dstenable=no&method=1&timeserver=pool.ntp.org");
    reply("");
    EXPECT_EQ(settimes(mark), 0u) << "nothing stored changed";
    reply("?method=0");
    EXPECT_EQ(settimes(mark), 1u);
}

class KiropDateTimeMapping : public KiropDateTime {
protected:
    KiropDateTimeMapping() : KiropDateTime({"--set", "Time.TimeZoneRule=mapping", "--set", "Time.MaxTimeZoneIndex=90"}) {}
};

TEST_F(KiropDateTimeMapping, IndexesOfTheBraskListWithinTheStoredMaximum)
{
    EXPECT_EQ(reply("?timezone=65").value("timezone"), "65");
    EXPECT_EQ(cam.stored("Time.TimeZoneIndex"), "65");
    EXPECT_EQ(cam.stored("Time.TimeZone"), "GMT+8");
    EXPECT_EQ(reply("?timezone=21").value("timezone"), "21");
    EXPECT_EQ(cam.stored("Time.TimeZone"), "Newfoundland");
    size_t mark = cam.mark("commands.log");
    for (const char *unchanged : {"0", "91", "abc", "-1"}) {
        SCOPED_TRACE(unchanged);
        EXPECT_EQ(reply(std::string("?timezone=") + unchanged).value("timezone"), "21");
        EXPECT_EQ(cam.stored("Time.TimeZone"), "Newfoundland");
    }
    EXPECT_EQ(settimes(mark), 0u);
}
}  // namespace
