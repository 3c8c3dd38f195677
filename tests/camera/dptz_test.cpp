// The digital PTZ workers on the platform's fake clock with held sleeps: each step the worker
// takes is one held sleep, so the test reads the window where the worker left it, then lets
// the sleep pass. The watchdog and the streaming daemon are readers on their pipes.
#include "camera/dptz.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/nvram.h"
#include "settings/profile_rules.h"
#include "tests/settings/applier_fixture.h"
#include "tests/settings/daemon_lines.h"
#include "tests/support/wait.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

using namespace camcgi;

namespace {

// One sleep of a worker and the window's place while it lasts.
struct Step {
    int64_t sleep_ms;
    std::string position;
    bool operator==(const Step &) const = default;
};

void PrintTo(const Step &s, std::ostream *os)
{
    *os << "{" << s.sleep_ms << " ms at " << s.position << "}";
}

int x_of(const std::string &position)
{
    return std::stoi(position.substr(0, position.find('x')));
}

// A camera whose profile 1 is a 640 by 480 window on a picture 1080 high: the window travels
// x 0 to 800 (L = 1440) and y 0 to 600.
class DptzWorkers : public SimulatedCamera {
protected:
    void SetUp() override
    {
        clock_use_fake(true);
        clock_hold_sleeps(true);
        start({{"Image.I0.Appearance1.Resolution", "640x480"},
               {"Image.I0.Appearance1.Position", "0x0"},
               {"Image.I0.Appearance2.Resolution", "640x480"},
               {"Image.I0.Appearance2.Position", "0x0"}});
        vg_tMaxResolution = {1920, 1080};
        for (const char *pipe : {"/tmp/wdt_fifo", "/tmp/stream"}) {
            std::string path = root.path(pipe);
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
            pipes_.push_back(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
            ASSERT_GE(pipes_.back(), 0);
        }
    }
    void TearDown() override
    {
        for (int n = 1; n <= kDptzProfiles; ++n) {
            stop_dptz_tour(n);
            stop_dptz_autopan(n);
        }
        clock_hold_sleeps(false);
        EXPECT_TRUE(wait_until([] { return dptz_workers_running() == 0; }));
        for (int fd : pipes_)
            ::close(fd);
        clock_use_fake(false);
        SimulatedCamera::TearDown();
    }

    static void set(const std::string &key, const std::string &value) { nvram_set(key.c_str(), value.c_str()); }
    static std::string get(const std::string &key) { return nvram_safe_get("%s", key.c_str()); }
    static std::string position(int profile = 1) { return get("Image.I0.Appearance" + std::to_string(profile) + ".Position"); }

    // The next n sleeps, each read once a worker is held in it, then let pass.
    static std::vector<Step> walk(int n, int profile = 1)
    {
        std::vector<Step> steps;
        for (int i = 0; i < n; ++i) {
            int64_t ms = -1;
            if (!wait_until([&] { return (ms = clock_next_held_wake_ms()) >= 0; }))
                break;
            steps.push_back({ms, position(profile)});
            clock_advance_ms(ms);
        }
        return steps;
    }
    // Waits until n workers are held in sleeps that have not run yet.
    static bool held(int n = 1)
    {
        return wait_until([&] { return clock_held_sleeps() == n; });
    }
    static bool workers_end_at(int running)
    {
        return wait_until([&] { return dptz_workers_running() == running; });
    }
    // Lines the watchdog, respectively the streaming daemon, received so far.
    Lines watchdog_lines() { return read_lines(pipes_[0]); }
    Lines stream_lines() { return read_lines(pipes_[1]); }
    // The settings file as the store writes it when something marked it modified.
    static std::string committed()
    {
        nvram_commit();
        return read_file("/mnt/mtd/settings.conf").value_or("");
    }

private:
    static Lines read_lines(int fd)
    {
        std::string text;
        char buf[4096];
        for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
            text.append(buf, static_cast<size_t>(n));
        return lines_of(text);
    }
    std::vector<int> pipes_;
};

TEST_F(DptzWorkers, AutoPanSweepsTenPixelsAStepBetweenTheEndsOfItsTravel)
{
    ASSERT_TRUE(start_dptz_autopan(1, 5));
    EXPECT_EQ(get("DPTZ.AutoPan.Status"), "1");
    EXPECT_FALSE(start_dptz_autopan(1, 5));  // one worker per profile
    std::vector<Step> steps = walk(165);
    ASSERT_EQ(steps.size(), 165u);
    // 2,000,000 / 5 microseconds a step, 10 pixels each way, turning at 800 (1440 - 640) and at 0.
    EXPECT_EQ(steps[0], (Step{400, "10x0"}));
    EXPECT_EQ(steps[79], (Step{400, "800x0"}));
    EXPECT_EQ(steps[80], (Step{400, "790x0"}));
    EXPECT_EQ(steps[159], (Step{400, "0x0"}));
    EXPECT_EQ(steps[160], (Step{400, "10x0"}));
    for (size_t i = 1; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(steps[i].sleep_ms, 400);
        EXPECT_EQ(std::abs(x_of(steps[i].position) - x_of(steps[i - 1].position)), 10);
    }
    // Every move tells the watchdog and the streaming daemon, once each (165 and the one now held).
    ASSERT_TRUE(held());
    EXPECT_EQ(watchdog_lines(), Lines(166, "WDT_PAUSE_TIMEOUT"));
    EXPECT_EQ(stream_lines(), Lines(166, "reconfig_eptz"));
}

TEST_F(DptzWorkers, AutoPanStartedPastItsTravelGoesToItsEndAndSpeedSetsTheStep)
{
    set("Image.I0.Appearance1.Position", "1000x50");
    ASSERT_TRUE(start_dptz_autopan(1, 3));
    EXPECT_EQ(walk(2), (std::vector<Step>{{667, "800x50"}, {667, "790x50"}}));  // 666,666 us, never shorter
    ASSERT_TRUE(held());
    stop_dptz_autopan(1);  // the held step is its last
    EXPECT_EQ(walk(1), (std::vector<Step>{{667, "780x50"}}));
    ASSERT_TRUE(workers_end_at(0));

    set("Image.I0.Appearance1.Position", "0x0");
    ASSERT_TRUE(start_dptz_autopan(1, 0));  // speed 0 takes the slowest step
    EXPECT_EQ(walk(1), (std::vector<Step>{{2000, "10x0"}}));
}

TEST_F(DptzWorkers, ClearingTheAutoPanBitStoresTheLastPlaceWithTheModifiedMark)
{
    ASSERT_TRUE(start_dptz_autopan(1, 5));
    ASSERT_TRUE(held());
    ASSERT_NE(committed().find("\nImage.I0.Appearance1.Position=10x0\n"), std::string::npos);  // the start marked it
    walk(2);
    ASSERT_TRUE(held());
    EXPECT_EQ(position(), "30x0");
    EXPECT_EQ(committed().find("Position=30x0"), std::string::npos);  // the moves alone write nothing

    std::atomic_ref<int>(vg_nAutoPan).fetch_and(~1);  // as any stopper clears it
    clock_advance_ms(400);
    ASSERT_TRUE(workers_end_at(0));
    EXPECT_EQ(position(), "30x0");
    EXPECT_NE(committed().find("\nImage.I0.Appearance1.Position=30x0\n"), std::string::npos);
    EXPECT_EQ(stream_lines().size(), 3u);  // the last place is stored, not sent
}

TEST_F(DptzWorkers, StopThenStartLeavesOneWorkerMovingTheWindow)
{
    ASSERT_TRUE(start_dptz_autopan(1, 5));
    ASSERT_TRUE(held());
    // Stopped and started again while the first still sleeps: both wake together.
    stop_dptz_autopan(1);
    ASSERT_TRUE(start_dptz_autopan(1, 5));
    ASSERT_TRUE(held(2));
    EXPECT_EQ(position(), "20x0");
    EXPECT_EQ(get("DPTZ.AutoPan.Status"), "1");
    clock_advance_ms(400);
    ASSERT_TRUE(workers_end_at(1));
    EXPECT_EQ(walk(2), (std::vector<Step>{{400, "30x0"}, {400, "40x0"}}));
    ASSERT_TRUE(held());
    EXPECT_EQ(position(), "50x0");
    EXPECT_EQ(stream_lines().size(), 5u);  // one move a step: the replaced worker moved no more
}

TEST_F(DptzWorkers, TourMovesInTwentiethsDwellsAtEachStopAndStartsAgain)
{
    set("DPTZ.PresetEPos1.P1.Pos", "a:100x0");
    set("DPTZ.PresetEPos1.P2.Pos", "b:0x0");
    set("DGuardTour.G1.Tour", "1:5|2:10");
    ASSERT_TRUE(start_dptz_tour(1));
    EXPECT_EQ(get("DPTZ.Tour.Status"), "1");
    std::vector<Step> steps = walk(43);
    ASSERT_EQ(steps.size(), 43u);
    EXPECT_EQ(steps[0], (Step{400, "5x0"}));
    EXPECT_EQ(steps[19], (Step{400, "100x0"}));
    EXPECT_EQ(steps[20], (Step{5000, "100x0"}));  // the first stop's dwell
    EXPECT_EQ(steps[21], (Step{400, "95x0"}));
    EXPECT_EQ(steps[40], (Step{400, "0x0"}));
    EXPECT_EQ(steps[41], (Step{10000, "0x0"}));  // the second stop's dwell
    EXPECT_EQ(steps[42], (Step{400, "5x0"}));    // and round again
    for (int i : {1, 10, 22, 39})
        EXPECT_EQ(std::abs(x_of(steps[i].position) - x_of(steps[i - 1].position)), 5) << i;
    ASSERT_TRUE(held());
    EXPECT_EQ(stream_lines().size(), 42u);  // the 41 moves and the one now held; a dwell sends nothing
}

TEST_F(DptzWorkers, TourStopsWithoutAPresetOrBeyondTheTravel)
{
    // A stop naming no preset goes to (0, 0); a preset outside the travel to its nearest end,
    // where the tour dwells and moves on as at any other.
    set("DPTZ.PresetEPos1.P1.Pos", "a:100x40");
    set("DPTZ.PresetEPos1.P3.Pos", "far:5000x5000");
    set("DGuardTour.G1.Tour", "1:3|7:2|3:4");
    ASSERT_TRUE(start_dptz_tour(1));
    std::vector<Step> steps = walk(63);
    ASSERT_EQ(steps.size(), 63u);
    EXPECT_EQ(steps[0], (Step{400, "5x2"}));
    EXPECT_EQ(steps[20], (Step{3000, "100x40"}));
    EXPECT_EQ(steps[21], (Step{400, "95x38"}));
    EXPECT_EQ(steps[41], (Step{2000, "0x0"}));
    EXPECT_EQ(steps[42], (Step{400, "40x30"}));
    EXPECT_EQ(steps[62], (Step{4000, "800x600"}));
}

TEST_F(DptzWorkers, AWindowWithNowhereToGoEndsItsWorkerAtOnce)
{
    const struct {
        const char *name;
        const char *resolution;
    } windows[] = {{"no size", ""}, {"higher than the picture", "1920x1440"}};
    set("DGuardTour.G1.Tour", "1:5");
    for (const auto &w : windows) {
        SCOPED_TRACE(w.name);
        set("Image.I0.Appearance1.Resolution", w.resolution);
        for (bool tour : {true, false}) {
            SCOPED_TRACE(tour ? "tour" : "auto-pan");
            ASSERT_TRUE(tour ? start_dptz_tour(1) : start_dptz_autopan(1, 5));
            ASSERT_TRUE(workers_end_at(0));
            EXPECT_EQ(std::atomic_ref<int>(tour ? vg_nTour : vg_nAutoPan).load(), 0);
            EXPECT_EQ(get(tour ? "DPTZ.Tour.Status" : "DPTZ.AutoPan.Status"), "0");
            EXPECT_EQ(position(), "0x0");
        }
    }
    // And a tour without stops.
    set("Image.I0.Appearance1.Resolution", "640x480");
    set("DGuardTour.G1.Tour", "");
    ASSERT_TRUE(start_dptz_tour(1));
    ASSERT_TRUE(workers_end_at(0));
    EXPECT_EQ(get("DPTZ.Tour.Status"), "0");
    EXPECT_TRUE(stream_lines().empty());
}

TEST_F(DptzWorkers, TourEditingByIndexAndByNumber)
{
    const struct {
        const char *name;
        const char *list;
        int index, number;
        const char *left;
        bool stops;
    } cases[] = {
        {"index 1", "1:5|2:10|3:7", 1, -1, "1:5|3:7", true},
        {"the only stop", "1:5", 0, -1, "", true},
        {"index past the end", "1:5|2:10", 2, -1, "1:5|2:10", false},
        {"number 2 wherever it stands", "2:5|x:1|2:9", -1, 2, "x:1", true},
        {"number not in the list", "1:5|2:3", -1, 4, "1:5|2:3", true},
        {"empty list", "", 0, -1, "", false},
        {"neither given", "1:5", -1, -1, "1:5", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        set("DGuardTour.G1.Tour", c.list);
        std::atomic_ref<int>(vg_nTour).store(3);  // the tours of profiles 1 and 2 run
        set("DPTZ.Tour.Status", "3");
        g_S_RemovePresetOfTour(1, c.index, c.number);
        EXPECT_EQ(get("DGuardTour.G1.Tour"), c.left);
        EXPECT_EQ(std::atomic_ref<int>(vg_nTour).load(), c.stops ? 2 : 3);  // profile 2's bit is kept
        EXPECT_EQ(get("DPTZ.Tour.Status"), c.stops ? "2" : "3");
    }
    std::atomic_ref<int>(vg_nTour).store(0);
}

TEST_F(DptzWorkers, EditingARunningTourStopsItAtItsNextCheck)
{
    set("DPTZ.PresetEPos1.P1.Pos", "a:100x0");
    set("DGuardTour.G1.Tour", "1:5|1:6");
    ASSERT_TRUE(start_dptz_tour(1));
    ASSERT_TRUE(held());
    g_S_RemovePresetOfTour(1, 0, -1);
    EXPECT_EQ(get("DGuardTour.G1.Tour"), "1:6");
    clock_advance_ms(400);
    ASSERT_TRUE(workers_end_at(0));
    EXPECT_EQ(position(), "5x0");
    EXPECT_EQ(stream_lines().size(), 1u);
}

TEST(DptzPresetPos, ReadsNameAndPlaceLeavingWhatIsMissingAtZero)
{
    const struct {
        const char *value;
        const char *name;
        int x, y;
    } cases[] = {
        {"door:100x40", "door", 100, 40}, {"door:100", "door", 0, 0},  {"door:12x", "door", 12, 0},
        {"door:-5x7", "door", 0, 7},      {"door:1x2x3", "door", 0, 0}, {"a:b:1x2", "", 0, 0},
        {"", "", 0, 0},                   {"nocolon", "", 0, 0},        {":3x4", "", 3, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        DptzPresetPos p = DptzPresetPos::parse(c.value);
        EXPECT_EQ(p.name, c.name);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
    }
}

}  // namespace
