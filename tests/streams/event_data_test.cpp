// The event-data library: the simulated camera's file texts, and what each mode answers for a
// source with a sample, without one, or scripted to a result.
#include "platform/clock.h"
#include "platform/platform.h"
#include "streams/event_data.h"
#include "tests/support/temp_root.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {
using namespace camcgi;

TEST(EventDataFile, TextsGiveSamplesOrNone)
{
    struct Case {
        int type;
        const char *text;
        bool sample;
        int values[4];
        int state;
    } cases[] = {
        {kEventMotion, "30 20\n5 50\n", true, {30, 20, 5, 50}, 0},
        {kEventMotion, "", false, {}, 0},
        {kEventMotion, "abc\n", false, {}, 0},
        {kEventAudio, "70 -1\n", true, {70, -1, 0, 0}, 0},
        {kEventInputs, "3\n", true, {}, 3},
        {kEventPir, "1", true, {}, 1},
        {kEventTampering, "\n", false, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(event_source_name(c.type)) + " '" + c.text + "'");
        EventSample s;
        ASSERT_EQ(parse_event_sample(c.type, c.text, s), c.sample);
        if (!c.sample)
            continue;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(s.values[i], c.values[i]);
        EXPECT_EQ(s.state, c.state);
    }
}

class EventData : public testing::Test {
protected:
    void SetUp() override
    {
        PlatformOptions options;
        options.root = root.dir();
        options.simulate = true;
        ASSERT_TRUE(platform_start(options));
        clock_use_fake(true);
        event_sources_reset();
    }
    void TearDown() override
    {
        event_sources_reset();
        clock_use_fake(false);
        platform_stop();
    }
    static EventDetectionData record(int type)
    {
        EventDetectionData r = {};
        r.type = type;
        r.sequence = -1;
        return r;
    }
    TempRoot root;
};

TEST_F(EventData, AMissingFileIsNoSampleInEveryModeAndAWrittenOneIsRead)
{
    EventDetectionData r = record(kEventMotion);
    EXPECT_EQ(g_F_n_GetEventDetectionData(1, 1, &r), -1);
    EXPECT_EQ(g_F_n_GetEventDetectionData(2, 1, &r), -13);
    EXPECT_EQ(g_F_n_GetEventDetectionData(0, 1, &r), 0);
    EXPECT_EQ(r.fresh, 0);
    std::filesystem::create_directories(root.path("/.sim/eventdata"));
    std::ofstream(root.path("/.sim/eventdata/motion")) << "40 30\n";
    int64_t before = monotonic_ms();
    EXPECT_EQ(g_F_n_GetEventDetectionData(1, 1, &r), 1);
    EXPECT_EQ(monotonic_ms() - before, kEventSamplePeriodMs) << "the next sample, a period on";
    EXPECT_EQ(r.fresh, 1);
    EXPECT_EQ(r.values[0], 40);
    EXPECT_EQ(r.values[1], 30);
}

TEST_F(EventData, ModeZeroMarksFreshOnlyWhatThisCallerHasNotSeen)
{
    EventSample s;
    s.state = 1;
    event_source_post(kEventInputs, s);
    event_source_post(kEventOutputs, s);
    EventDetectionData mine[2] = {record(kEventInputs), record(kEventOutputs)};
    EventDetectionData other = record(kEventInputs);
    EXPECT_EQ(g_F_n_GetEventDetectionData(0, 2, mine), 2);
    EXPECT_EQ(g_F_n_GetEventDetectionData(0, 2, mine), 0) << "seen already";
    EXPECT_EQ(mine[0].fresh, 0);
    EXPECT_EQ(g_F_n_GetEventDetectionData(0, 1, &other), 1) << "another caller has not";
    clock_advance_ms(kEventSamplePeriodMs);
    EXPECT_EQ(g_F_n_GetEventDetectionData(0, 2, mine), 2) << "the next period's sample";
    EXPECT_EQ(mine[1].state, 1);
}

TEST_F(EventData, ScriptedResultsAndThreeRecordsTogether)
{
    EventDetectionData motion = record(kEventMotion);
    event_source_result(kEventMotion, -12);
    EXPECT_EQ(g_F_n_GetEventDetectionData(2, 1, &motion), -12);
    event_source_result(kEventMotion, 0);
    EventSample s;
    s.values[0] = 9;
    event_source_post(kEventMotion, s);
    EXPECT_EQ(g_F_n_GetEventDetectionData(2, 1, &motion), 1);
    EXPECT_EQ(motion.values[0], 9);
    EventSample on;
    on.state = 2;
    event_source_post(kEventInputs, on);
    event_source_post(kEventOutputs, on);
    EventDetectionData io[3] = {record(kEventInputs), record(kEventOutputs), record(kEventPir)};
    EXPECT_EQ(g_F_n_GetEventDetectionData(2, 3, io), -13) << "no PIR sample";
    EXPECT_EQ(io[0].state, 2);
    EXPECT_EQ(io[1].state, 2);
    g_S_CloseEventDetectionData(3, io);
    EXPECT_EQ(io[0].sequence, -1);
}

}  // namespace
