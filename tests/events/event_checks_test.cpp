// The XML escape, the character and schedule-item checks as tables of literal cases.
#include "events/event_checks.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(XmlEscape, EscapesTheFiveCharactersAndCutsBeforeOverflow)
{
    EXPECT_STREQ(g_F_s_ToXMLSpecChar(nullptr), "");
    EXPECT_STREQ(g_F_s_ToXMLSpecChar(""), "");
    EXPECT_STREQ(g_F_s_ToXMLSpecChar("a&b"), "a&amp;b");
    EXPECT_STREQ(g_F_s_ToXMLSpecChar("<\"'>"), "&lt;&quot;&apos;&gt;");
    std::string amps(600, '&'), letters(600, 'a');
    std::string escaped = g_F_s_ToXMLSpecChar(amps.c_str());
    EXPECT_EQ(escaped.size(), 510u);
    EXPECT_EQ(camcgi::xml_escape_kept(amps), 102u);
    EXPECT_EQ(std::string(g_F_s_ToXMLSpecChar(letters.c_str())), letters.substr(0, 511));
}

TEST(ValidStr, LettersDigitsAndTheSetOnly)
{
    struct Case {
        const char *text, *set;
        int valid;
    } cases[] = {
        {"", kAddressSet, 1},          {"", nullptr, 1},         {"cam-1.local", kAddressSet, 1},
        {"a b", kPrintableSet, 0},     {"caf\xc3\xa9", kPrintableSet, 0}, {"a/b", kAddressSet, 0},
        {"\\\\nas\\v", kShareServerSet, 1}, {"a.b", kShareFolderSet, 0}, {nullptr, kAddressSet, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(g_F_n_IsValidStr(c.text, c.set), c.valid) << (c.text ? c.text : "(null)");
    EXPECT_EQ(g_F_n_IsValidStrLen("abc", 0, 3), 1);
    EXPECT_EQ(g_F_n_IsValidStrLen("abcd", 0, 3), 0);
    EXPECT_EQ(g_F_n_IsValidStrLen(nullptr, 0, 3), 0);
}

TEST(ScheduleItem, ChecksDaysTimesAndNeighbouringDays)
{
    struct Case {
        const char *item;
        int valid;
    } cases[] = {
        {"0,0,0,0,23,59", 1}, {"1,10,0,1,9,0", 0}, {"6,22,0,0,2,0", 1}, {"1,22,0,2,2,0", 1},
        {"2,10,0,1,12,0", 1}, {"2,12,0,1,10,0", 0}, {"1,12,0,0,10,0", 1}, {"0,0,0,2,0,0", 0},
        {"0,0,0,0,24,0", 0},  {"0 0 0 0 1 0", 0},  {"0,0,0,0,1", 0},     {"0,0,0,0,1,-1", 0},
        {"0,0,0,0,1,99999999999999999999", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(g_F_n_CheckScheduleItemStr(c.item), c.valid) << c.item;
    int v[6];
    EXPECT_EQ(g_F_n_ParseScheduleItem("1,8,0,1,18,0", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), 1);
    EXPECT_EQ(v[4], 18);
    EXPECT_EQ(g_F_n_ParseScheduleItem("1,8,0", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), 0);
    EXPECT_EQ(v[0], -1);
}

}  // namespace
