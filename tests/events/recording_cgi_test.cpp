// The sent times and weeks of recording.cgi, literal cases.
#include "events/recording_cgi.h"

#include <gtest/gtest.h>

namespace {

TEST(RecordingCgiFields, DayTimes)
{
    struct Case {
        const char *text;
        std::optional<int> seconds;
    } cases[] = {
        {"00:00", 0},          {"08:30", 30600},       {"23:59", 86340},       {"24:00", 86400},
        {"24:01", std::nullopt}, {"25:00", std::nullopt}, {"12:60", std::nullopt}, {"8:00", std::nullopt},
        {"08:0", std::nullopt},  {"08:000", std::nullopt}, {"08-00", std::nullopt}, {"-1:00", std::nullopt},
        {" 8:00", std::nullopt}, {"", std::nullopt},      {nullptr, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        EXPECT_EQ(camcgi::sent_day_time(c.text), c.seconds);
    }
}

TEST(RecordingCgiFields, Weeks)
{
    for (const char *ok : {"1111111", "0000000", "1010101"})
        EXPECT_TRUE(camcgi::sent_week(ok)) << ok;
    for (const char *bad : {"111111", "11111111", "111111x", "1111112", "", static_cast<const char *>(nullptr)})
        EXPECT_FALSE(camcgi::sent_week(bad)) << (bad ? bad : "(null)");
}

}  // namespace
