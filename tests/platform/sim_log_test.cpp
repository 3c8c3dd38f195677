// The simulated camera's traces: kept only in simulation, and bounded.
#include "platform/command_runner.h"
#include "platform/files.h"
#include "platform/message.h"
#include "platform/sim_log.h"
#include "platform/syslog.h"
#include "tests/platform/scoped_path_root.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class SimLog : public ::testing::Test {
protected:
    void SetUp() override { message_clear_recorded(); }
    void TearDown() override
    {
        set_command_backend(CommandBackend::real);
        message_clear_recorded();
    }
    ScopedPathRoot root;
};

TEST_F(SimLog, RealBackendKeepsNoTrace)
{
    set_command_backend(CommandBackend::real);
    EXPECT_EQ(g_F_n_SendMessageCommand(3), 0);
    sim_log("x.log", "line");
    EXPECT_TRUE(message_recorded_calls().empty());
    EXPECT_FALSE(file_exists("/.sim"));
}

TEST_F(SimLog, SimulationAppendsLinesUnderANewRoot)
{
    set_command_backend(CommandBackend::simulated);
    sim_log("x.log", "one");
    sim_log("x.log", "two");
    EXPECT_EQ(read_file("/.sim/x.log").value_or(""), "one\ntwo\n");
    ScopedPathRoot other;  // .sim is made again for a root that has none
    sim_log("x.log", "three");
    EXPECT_EQ(read_file("/.sim/x.log").value_or(""), "three\n");
}

TEST_F(SimLog, SystemLogCountsALineRepeatedWithinASecond)
{
    set_command_backend(CommandBackend::simulated);
    syslog_flush_repeats();
    for (int i = 0; i < 4; ++i)
        sys_log(LOG_ERR, "avail_send_buf fail %d %d\n", 100, 7);
    sys_log(LOG_ERR, "other\n");
    sys_log(LOG_ERR, "other\n");
    syslog_flush_repeats();  // as the platform stops: the last count is not lost
    EXPECT_EQ(read_file("/.sim/syslog.log").value_or(""),
              "avail_send_buf fail 100 7\n\nlast message repeated 3 times\nother\n\nlast message repeated 1 times\n");
}

TEST_F(SimLog, ALogRemovedWhileOpenIsMadeAgain)
{
    set_command_backend(CommandBackend::simulated);
    sim_log("x.log", "one");
    ASSERT_TRUE(remove_file("/.sim/x.log"));
    sim_log("x.log", "two");
    EXPECT_EQ(read_file("/.sim/x.log").value_or(""), "two\n");
    ASSERT_TRUE(remove_tree("/.sim"));
    sim_log("x.log", "three");
    EXPECT_EQ(read_file("/.sim/x.log").value_or(""), "three\n");
}

TEST_F(SimLog, RecorderDropsTheOldestPastItsLimit)
{
    set_command_backend(CommandBackend::simulated);
    for (size_t i = 0; i <= kSimRecordLimit; ++i)
        g_F_n_SendMessageCommand(static_cast<int>(i));
    auto calls = message_recorded_calls();
    ASSERT_EQ(calls.size(), kSimRecordLimit);
    EXPECT_EQ(calls.front(), "g_F_n_SendMessageCommand 1");
    EXPECT_EQ(calls.back(), "g_F_n_SendMessageCommand " + std::to_string(kSimRecordLimit));
}

}  // namespace
