// The schedule times of the IR LED and day/night filter CGIs: what a request's time is, and
// the duration of a schedule.
#include "kirop/ir_cgis.h"

#include <gtest/gtest.h>

#include <string>

using namespace camcgi;

namespace {

TEST(IrRules, ScheduleTimesAreWholeHoursAndMinutesOfADay)
{
    struct Case {
        const char *text;
        int hour, minute;  // -1: refused
    } cases[] = {
        {"22:00", 22, 0}, {"6:30", 6, 30},  {"0:0", 0, 0},    {"23:59", 23, 59}, {"07:05", 7, 5},
        {"24:00", -1, 0}, {"12:60", -1, 0}, {"99:99", -1, 0}, {"-1:30", -1, 0},  {"+1:30", -1, 0},
        {"1:2:3", -1, 0}, {"1:", -1, 0},    {":30", -1, 0},   {"1230", -1, 0},   {"1 :30", -1, 0},
        {"", -1, 0},      {"a:b", -1, 0},   {"4294967318:00", -1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        std::optional<ClockTime> t = clock_time(c.text);
        if (c.hour < 0) {
            EXPECT_FALSE(t);
            continue;
        }
        ASSERT_TRUE(t);
        EXPECT_EQ(t->hour, c.hour);
        EXPECT_EQ(t->minute, c.minute);
    }
    EXPECT_FALSE(clock_time(nullptr));
}

TEST(IrRules, ScheduleDurationsRunAcrossMidnight)
{
    struct Case {
        ClockTime start, end;
        int minutes;
    } cases[] = {
        {{22, 0}, {6, 30}, 8 * 60 + 30}, {{8, 0}, {17, 30}, 9 * 60 + 30}, {{8, 0}, {8, 0}, 0},
        {{0, 0}, {23, 59}, 1439},        {{23, 59}, {0, 0}, 1},           {{12, 30}, {12, 29}, 1439},
    };
    for (const Case &c : cases)
        EXPECT_EQ(schedule_minutes(c.start, c.end), c.minutes)
            << c.start.hour << ":" << c.start.minute << "-" << c.end.hour << ":" << c.end.minute;
}

}  // namespace
