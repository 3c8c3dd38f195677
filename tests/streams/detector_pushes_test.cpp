// The detector pushes' rules on literal samples: the half second's strongest sample, the port
// status cadence, output-action texts and I/O lines.
#include "streams/detector_pushes.h"
#include "streams/event_html_push.h"
#include "streams/io_cgis.h"

#include <gtest/gtest.h>

namespace {
using namespace camcgi;

EventDetectionData reading(int type, int a, int b, int state = 0)
{
    EventDetectionData r = {};
    r.type = type;
    r.values[0] = r.values[2] = a;
    r.values[1] = r.values[3] = b;
    r.state = state;
    r.fresh = 1;
    return r;
}

TEST(DetectorPushes, AHalfSecondKeepsItsStrongestSampleWithItsThreshold)
{
    EventDetectionData s = {};
    s.type = kEventMotion;
    for (auto [level, threshold] : {std::pair{3, 30}, {9, 90}, {5, 50}})
        merge_event_reading(s, reading(kEventMotion, level, threshold), 2);
    char text[512];
    int n = event_detection_text(&s, 1, 2, 0, 0, text, sizeof text);
    EXPECT_EQ(std::string(text, n), "Motion:group=0;level=9;threshold=90;\r\nMotion:group=1;level=9;threshold=90;\r\n");
}

TEST(DetectorPushes, ANegativeAudioThresholdMarksTheSlotAndKeepsTheLastPair)
{
    EventDetectionData s = {};
    s.type = kEventAudio;
    merge_event_reading(s, reading(kEventAudio, 40, 20), 0);
    s.fresh = 0;  // a new half second
    merge_event_reading(s, reading(kEventAudio, 99, -1), 0);
    char text[256];
    int n = event_detection_text(&s, 1, 0, 0, 0, text, sizeof text);
    EXPECT_EQ(std::string(text, n), "ADetection:level=40;threshold=20;\r\n");
}

TEST(DetectorPushes, InputsAndOutputsAreLinesOfTheirStateBits)
{
    EventDetectionData s[2] = {reading(kEventInputs, 0, 0, 2), reading(kEventOutputs, 0, 0, 1)};
    char text[256];
    int n = event_detection_text(s, 2, 0, 2, 1, text, sizeof text);
    EXPECT_EQ(std::string(text, n), "Input:input0=0\r\nInput:input1=1\r\nOutput:output0=1\r\n");
}

TEST(DetectorPushes, GroupsSelectWindowsAmongTheFirstMax)
{
    int w[kPushMaxWindows];
    parse_groups("3,1,x,9", 4, w);
    EXPECT_EQ(std::vector<int>(w, w + 5), (std::vector<int>{1, 1, 0, 1, 0}));  // "x" reads as 0
    parse_groups("", 4, w);
    EXPECT_EQ(std::vector<int>(w, w + 5), (std::vector<int>{1, 1, 1, 1, 0}));
}

TEST(DetectorPushes, EachPortStatusClientHasItsOwnCadence)
{
    EventHtmlConn a, b;
    std::vector<int> updates;
    for (int visit = 1; visit <= 1100; ++visit) {
        if (port_status_visit(&a))
            updates.push_back(visit);
        EXPECT_EQ(port_status_visit(&b), visit == 502 || visit == 1003) << visit;
    }
    EXPECT_EQ(updates, (std::vector<int>{502, 1003}));
}

TEST(IoCgis, ActionTextsAreReadWithinTheirBounds)
{
    struct Case {
        const char *text, *id;
        std::vector<std::pair<long, bool>> steps;
    } cases[] = {
        {"1:0/500\\", "1", {{0, true}, {500, false}}},
        {"abcdefghijklmnopqrst:10/", "abcdefghijklmno", {{10, true}}},
        {"x:123456789/", "x", {{1234567, true}}},
        {"x:5/6", "x", {{5, true}}},
        {"x:1/1/1/1/1/1/1/1/1/1/1/1/1/1/1/1/1/1/1/1/1/1/1/1/1/1/1/1/1/1/1/", "x", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        OutputAction a = parse_output_action(c.text);
        EXPECT_EQ(a.id, c.id);
        std::vector<std::pair<long, bool>> steps;
        for (const OutputStep &s : a.steps)
            steps.emplace_back(s.delay_ms, s.on);
        if (c.steps.empty())
            EXPECT_EQ(steps.size(), 30u) << "only the first 63 characters";
        else
            EXPECT_EQ(steps, c.steps);
    }
}

TEST(IoCgis, MasksTakeNumbersModulo256BelowThirtyTwo)
{
    EXPECT_EQ(io_mask("1,2"), 0b110u);
    EXPECT_EQ(io_mask("257,40,x"), 0b11u);
}

}  // namespace
