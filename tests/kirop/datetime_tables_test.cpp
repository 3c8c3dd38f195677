// The zone tables both ways, the day of a weekday's occurrence and the bit rate rounding.
#include "kirop/datetime_cgi.h"
#include "kirop/video_cgi.h"
#include "platform/system_time.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
TEST(ZoneTables, CodesAndNamesBothWays)
{
    struct Case {
        long code;
        const char *zone;
        uint16_t back;  // the code the zone answers
    } cases[] = {
        {66, "GMT+8", 66},      {61952, "GMT-14", 61952}, {62208, "GMT-13", 62208}, {81, "Fiji", 81},
        {29, "GMT", 29},        {83, "Tongatapu", 83},    {50, "GMT+3,5", 50},      {9999, "GMT", 29},
        {0, "GMT", 29},         {-1, "GMT", 29},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_STREQ(camcgi::zone_of_code(c.code), c.zone);
        EXPECT_EQ(camcgi::code_of_zone(c.zone), c.back);
    }
    EXPECT_EQ(camcgi::code_of_zone("GMT+11,5"), 66) << "a later row of a shared code still has it";
    EXPECT_EQ(camcgi::code_of_zone("Kamchatka"), 81);
    EXPECT_EQ(camcgi::code_of_zone("GMT0"), 0);
    EXPECT_EQ(camcgi::code_of_zone("gmt+8"), 0) << "names match exactly";

    ASSERT_EQ(camcgi::brask_zone_count(), 94);
    struct Index {
        int index;
        const char *zone;
    } indexes[] = {{1, "GMT-12"}, {21, "Newfoundland"}, {65, "GMT+8"}, {84, "GMT-4,5"}, {94, "GMT+4"}};
    for (const Index &i : indexes) {
        SCOPED_TRACE(i.index);
        EXPECT_STREQ(vg_tBraskTZ[i.index - 1].name, i.zone);
        EXPECT_EQ(std::strncmp(vg_tBraskTZ[i.index - 1].label, "(GMT", 4), 0);
    }
    EXPECT_EQ(vg_tBraskTZ[94].name, nullptr);
}

TEST(DayFromWeek, OccurrencesOfAWeekdayInTheirMonth)
{
    struct Case {
        int year, month, occurrence, weekday, day;
    } cases[] = {
        {2024, 3, 5, 0, 31},  {2024, 3, 1, 0, 3},  {2024, 10, 1, 6, 5}, {2024, 10, 1, 2, 1},
        {2023, 2, 5, 3, 22},  // February 2023 has four Wednesdays: the last one
        {2024, 2, 5, 4, 29},  {2024, 12, 5, 2, 31}, {2024, 0, 1, 0, 0},  {2024, 13, 1, 0, 0},
        {2024, 3, 0, 0, 0},   {2024, 3, 6, 0, 0},   {2024, 3, 1, 7, 0},  {2024, 3, 1, -1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << " #" << c.occurrence << " weekday " << c.weekday);
        EXPECT_EQ(g_F_n_GetDayFromWeek(c.year, c.month, c.occurrence, c.weekday), c.day);
    }
}

TEST(BitrateRounding, DownToTheListAndUpToItsFirstValue)
{
    struct Case {
        long kbits;
        int rounded;
    } cases[] = {{300, 256}, {256, 256}, {255, 200}, {64, 64}, {1, 64}, {0, 64}, {-5, 64}, {8192, 8192}, {100000, 8192}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kbits);
        EXPECT_EQ(camcgi::bitrate_rounded_down(c.kbits), c.rounded);
    }
}
}  // namespace
