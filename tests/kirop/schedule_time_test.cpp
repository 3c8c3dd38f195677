// The schedule, weekday and time helpers, the platform's date functions beside them, and the
// camera's UTC time on the fake clock (2023-11-14 22:13:20 UTC), in the UTC zone.
#include "kirop/schedule_time.h"
#include "platform/nvram.h"
#include "platform/system_time.h"
#include "tests/settings/handler_fixture.h"

#include <cstdlib>
#include <string>

namespace {

TEST(ScheduleTime, WeekdayStringsToMasks)
{
    struct {
        const char *text;
        int mask;
    } cases[] = {{"1000001", 65}, {"1111111", 127}, {"0000000", 0}, {"0100000", 2}, {"1x1y1z1", 85},
                 {"100000", 0},   {"10000011", 0},  {"", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(g_F_n_ToWeekdays(c.text), c.mask) << c.text;
    EXPECT_EQ(g_F_n_ToWeekdays(nullptr), 0);
}

TEST(ScheduleTime, StartEndAndDurationToScheduleHalves)
{
    struct {
        const char *start, *end, *duration;
        int result;
        const char *start_half, *end_half;  // "" where nothing is written
    } cases[] = {
        {"22:00", "6:00", nullptr, 2, "22,0", "6,0"},
        {"8:30", "24:00", nullptr, 2, "8,30", "0,0"},
        {"8:30", "24:15", nullptr, 2, "8,30", "0,0"},
        {"8:30", "17:00", nullptr, 1, "8,30", "17,0"},
        {"8:30", "8:30", nullptr, 1, "8,30", "8,30"},
        {"23:00", nullptr, "1:00", 2, "23,0", "0,0"},
        {"23:00", nullptr, "2:30", 2, "23,0", "1,30"},
        {"8:00", nullptr, "0:00", 1, "8,0", "8,0"},
        {"8:00", "9:15", "5:00", 1, "8,0", "9,15"},  // the end wins
        {"0800", "9:00", nullptr, 0, "", ""},
        {"8:00:00", "9:00", nullptr, 0, "", ""},
        {"8:x", "9:00", nullptr, 0, "", ""},
        {"8:00", nullptr, nullptr, 0, "8,0", ""},
        {"8:00", "9", nullptr, 0, "8,0", ""},
        {"8:00", nullptr, "1", 0, "8,0", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.start) + " " + (c.end ? c.end : "-") + " " + (c.duration ? c.duration : "-"));
        char start_half[kScheduleHalfSize] = {};
        char end_half[kScheduleHalfSize] = {};
        EXPECT_EQ(g_F_n_GetScheduleItemTime(c.start, c.end, c.duration, start_half, end_half), c.result);
        EXPECT_STREQ(start_half, c.start_half);
        EXPECT_STREQ(end_half, c.end_half);
    }
    char half[kScheduleHalfSize] = {};
    EXPECT_EQ(g_F_n_GetScheduleItemTime(nullptr, "9:00", nullptr, half, half), 0);
    EXPECT_EQ(g_F_n_GetScheduleItemTime("8:00", "9:00", nullptr, half, nullptr), 0);
    EXPECT_STREQ(half, "8,0");
}

TEST(SystemTime, DateFunctionsAndOffsetTexts)
{
    EXPECT_EQ(get_week_day(2024, 3, 1), 5);
    EXPECT_EQ(get_week_day(2023, 11, 12), 0);
    EXPECT_EQ(get_week_day(2000, 2, 29), 2);
    EXPECT_EQ(get_week_day(2023, 13, 1), -1);
    EXPECT_EQ(get_OccurrenceDay_of_month(2024, 3, 1), 1);
    EXPECT_EQ(get_OccurrenceDay_of_month(2024, 3, 14), 2);
    EXPECT_EQ(get_OccurrenceDay_of_month(2024, 3, 29), 5);

    struct {
        const char *text;
        int seconds;
    } times[] = {{"1:00:00", 3600}, {"-1:30:00", -5400}, {"+0:30", 1800}, {"2", 7200},
                 {"0:0:5", 5},      {"1:x:00", 0},       {"1:00:00:00", 0}, {"", 0}};
    for (const auto &t : times)
        EXPECT_EQ(time_to_seconds(t.text), t.seconds) << t.text;
    struct {
        const char *zone;
        int seconds;
    } zones[] = {{"GMT+5,5", 19800}, {"GMT+5,75", 20700}, {"GMT-3", -10800}, {"GMT+8", 28800},
                 {"GMT-4,5", -16200}, {"GMT", 0},          {"Newfoundland", -12600}, {"Adelaide", 34200},
                 {"Sydney", 36000},   {"Tongatapu", 46800}, {"Cuba", -18000},        {"Mars", 0},
                 {"GMT+x", 0}};
    for (const auto &z : zones)
        EXPECT_EQ(timezone_to_seconds(z.zone), z.seconds) << z.zone;
}

class ClockTime : public ChangeHandlers {
protected:
    void SetUp() override
    {
        const char *tz = std::getenv("TZ");
        saved_tz_ = tz ? tz : "";
        had_tz_ = tz != nullptr;
        setenv("TZ", "UTC", 1);
        tzset();
        start();
    }
    void TearDown() override
    {
        system_time_reset();
        ChangeHandlers::TearDown();
        if (had_tz_)
            setenv("TZ", saved_tz_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    static std::string utc_text()
    {
        int y, mo, d, h, mi, s;
        g_S_GetSysUTCDateTime(&y, &mo, &d, &h, &mi, &s);
        char text[40];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
        return text;
    }

private:
    std::string saved_tz_;
    bool had_tz_ = false;
};

TEST_F(ClockTime, DaylightSavingFromOctoberToMarchStopsTheNextYear)
{
    set({{"Time.DST.StartMonth", "9"}, {"Time.DST.StartDay", "1"}, {"Time.DST.StartTime", "2:0:0"},
         {"Time.DST.StopMonth", "2"}, {"Time.DST.StopDay", "1"}, {"Time.DST.StopTime", "3:0:0"}});
    time_t start = 0, stop = 0;
    int start_week = 0, start_day = 0, stop_week = 0, stop_day = 0;
    g_S_GetDSTStartStop(2023, &start, &stop, &start_week, &start_day, &stop_week, &stop_day);
    EXPECT_EQ(start, 1696125600);  // 2023-10-01 02:00:00
    EXPECT_EQ(stop, 1709262000);   // 2024-03-01 03:00:00
    EXPECT_EQ(start_week, 1);
    EXPECT_EQ(start_day, 0);  // a Sunday
    EXPECT_EQ(stop_week, 1);
    EXPECT_EQ(stop_day, 5);  // a Friday of the next year
    g_S_GetDSTStartStop(2023, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

TEST_F(ClockTime, UtcIsTheClockLessTheZoneAndInsideDaylightSavingItsOffset)
{
    struct {
        std::map<std::string, std::string> settings;
        const char *utc;
    } cases[] = {
        {{{"Time.TimeZone", "GMT+8"}, {"Time.DST.Enabled", "no"}}, "2023-11-14 14:13:20"},
        {{{"Time.TimeZone", "GMT+5,5"}, {"Time.DST.Enabled", "no"}, {"Time.DST.StartMonth", "9"},
          {"Time.DST.StopMonth", "2"}, {"Time.DST.Offset", "1:00:00"}},
         "2023-11-14 16:43:20"},
        {{{"Time.TimeZone", "GMT-3"}, {"Time.DST.Enabled", "yes"}, {"Time.DST.StartMonth", "9"},
          {"Time.DST.StartDay", "1"}, {"Time.DST.StopMonth", "2"}, {"Time.DST.StopDay", "1"},
          {"Time.DST.Offset", "1:00:00"}},
         "2023-11-15 00:13:20"},
        // Outside the rule's months the offset does not apply.
        {{{"Time.TimeZone", "GMT"}, {"Time.DST.Enabled", "yes"}, {"Time.DST.StartMonth", "3"},
          {"Time.DST.StartDay", "1"}, {"Time.DST.StopMonth", "8"}, {"Time.DST.StopDay", "1"},
          {"Time.DST.Offset", "1:00:00"}},
         "2023-11-14 22:13:20"},
        // A positive offset moves the clock on.
        {{{"Time.TimeZone", "GMT"}, {"Time.DST.Enabled", "no"}, {"Time.Offset", "60"}}, "2023-11-14 22:14:20"},
        {{{"Time.TimeZone", "GMT"}, {"Time.DST.Enabled", "no"}, {"Time.Offset", "-60"}}, "2023-11-14 22:13:20"},
    };
    for (const auto &c : cases) {
        next_case();
        set(c.settings);
        EXPECT_EQ(utc_text(), c.utc);
    }
}

TEST_F(ClockTime, TheSetClockIsTheOneUtcIsTakenFrom)
{
    set({{"Time.TimeZone", "GMT+1"}, {"Time.DST.Enabled", "no"}});
    ASSERT_EQ(set_system_datetime(2025, 6, 1, 12, 0, 0), 0);
    EXPECT_EQ(utc_text(), "2025-06-01 11:00:00");
    time_t out = 0;
    EXPECT_EQ(g_S_GetSysTime(&out), g_F_n_DatetimeToTimet(2025, 6, 1, 12, 0, 0));
    EXPECT_EQ(out, g_S_GetSysTime(nullptr));
}

}  // namespace
