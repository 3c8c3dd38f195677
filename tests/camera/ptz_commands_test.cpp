// The PTZ layer where no CGI of this flavour reaches it directly: the older family's channel and
// speed rules, preset lookup with reserved numbers, going to presets by driver, the digital zoom
// lines, the channel family's own commands and the lens API's zoom scale, on a simulated camera.
#include "camera/lens_xml.h"
#include "camera/ptz_channel.h"
#include "camera/ptz_commands.h"
#include "platform/nvram.h"
#include "tests/camera/ptz_host.h"
#include "tests/settings/applier_fixture.h"
#include "tests/support/fifo_reader.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {
using testing::ElementsAre;
using testing::IsEmpty;

using Settings = std::map<std::string, std::string>;

struct CallCase {
    const char *name;
    Settings settings;
    std::function<void()> call;
    Lines sent;
};

class PtzLayer : public SimulatedCamera {
protected:
    void expect_cases(const std::vector<CallCase> &cases)
    {
        for (const CallCase &c : cases) {
            SCOPED_TRACE(c.name);
            restart(c.settings);
            c.call();
            EXPECT_EQ(message_recorded_calls(), c.sent);
        }
    }
    void restart(const Settings &settings)
    {
        if (started_)
            platform_stop();
        start(settings);
        started_ = true;
    }
    static std::string get(const std::string &key) { return nvram_safe_get("%s", key.c_str()); }

private:
    bool started_ = false;
};

const Settings kPort0 = {{"PTZ.SerDrivers.Ser0Driver", "Pelco-D"}, {"PTZ.SerDrivers.Ser1Driver", "none"}};
const Settings kPort1 = {{"PTZ.SerDrivers.Ser0Driver", "none"}, {"PTZ.SerDrivers.Ser1Driver", "Lens"}};
const Settings kBoth = {{"PTZ.SerDrivers.Ser0Driver", "Pelco-D"}, {"PTZ.SerDrivers.Ser1Driver", "Lens"}};

TEST_F(PtzLayer, TheOlderFamilyNamesNoChannelButForItsLensAndStop)
{
    const Settings zoom = {{"Properties.PTZ.Zoom", "yes"}};
    auto with = [](Settings a, const Settings &b) {
        a.insert(b.begin(), b.end());
        return a;
    };
    expect_cases({
        {"a direction by rotation text", kPort0, [] { ptz_go_move("", "left", nullptr, "90"); }, {older(2, 50)}},
        {"words match exactly", kPort0, [] { ptz_go_move("", "Left", "10", nullptr); }, {}},
        {"home without a home preset at the move's speed", kPort0, [] { ptz_go_move("", "home", "20", nullptr); },
         {older(13, 20)}},
        {"init", kPort0, [] { ptz_go_move("", "init", nullptr, nullptr); }, {older(63)}},
        {"relative pan", kPort0, [] { ptz_go_rpt("-720", nullptr, "0"); }, {older(1, 200)}},
        {"absolute pan and tilt", kPort0, [] { ptz_go_pt("180", "-180", nullptr); },
         {older(19, 180, -180, 10000, 10000, 10000, 100)}},
        {"centre point", kPort0, [] { ptz_go_center("320,240", "640", "480"); }, {older(18, 500, 500)}},
        {"continuous pan and tilt by rotation text", kPort0, [] { ptz_continuouspantiltmove("20,0", "180"); },
         {older(50, 20, 0)}},
        // Zoom and focus steps at the speed text go to port 1 when it is configured.
        {"zoom step on port 1", with(kBoth, zoom), [] { ptz_go_rzoom("5", nullptr); }, {motor("1", 21, 50)}},
        {"zoom step on port 0", with(kPort0, zoom), [] { ptz_go_rzoom("-5", "9"); }, {motor("0", 22, 9)}},
        {"no optical or digital zoom", kPort0, [] { ptz_go_rzoom("5", nullptr); }, {}},
        {"focus step", kBoth, [] { ptz_go_rfocus("-2", "7"); }, {motor("1", 24, 7)}},
        {"continuous zoom", kPort0, [] { ptz_go_continuouszoommove("-4"); }, {motor("0", 55, 4)}},
        {"continuous focus", kPort1, [] { ptz_go_continuousfocusmove("0"); }, {motor("1", 75)}},
        // The continuous iris goes to port 0 when that is configured, else to the lens.
        {"continuous iris on port 0", kBoth, [] { ptz_go_continuousirismove("-3"); }, {motor("0", 77, 3)}},
        {"continuous iris on the lens", kPort1, [] { ptz_go_continuousirismove("3"); }, {motor("1", 76, 3)}},
        {"iris step", kPort0, [] { ptz_go_riris("2", nullptr); }, {older(66, 50)}},
        {"stop on both ports", kBoth, [] { ptz_stop(); }, {motor("0", 11), motor("1", 11)}},
        {"stop on none", {{"PTZ.SerDrivers.Ser0Driver", "NONE"}, {"PTZ.SerDrivers.Ser1Driver", ""}}, [] { ptz_stop(); }, {}},
        {"menu words in any case", kPort0, [] { ptz_osdmenu("BACK"); ptz_osdmenu("Right"); ptz_osdmenu("x"); },
         {older(46), older(44)}},
        {"reverse with a null flip", kPort0, [] { ptz_camera_reverse(nullptr, "1"); }, {older(62, 1, 0)}},
        {"scans", kPort0, [] { ptz_pattern(-1); ptz_vectorscan(4); }, {older(3, 1), older(69, 4)}},
        {"auto-pan", kPort0, [] { ptz_autopan(1, 30, 7); ptz_autopan(2, 30, 7); }, {older(16, 7, 30), older(11)}},
        {"tour", kPort0, [] { ptz_tour(2, 1, 40); }, {older(17, 2, 1, 40)}},
        {"on and off words", kPort0, [] { ptz_go_autofocus("ON"); ptz_go_pushautofocus("off"); ptz_autoiris("auto"); },
         {older(27, 1), older(82, 0)}},
        {"IR-cut filter", kPort0, [] { ptz_camera_icr(2); }, {older(64, 2)}},
        {"matrix without a monitor", kPort0, [] { ptz_set_matrix("2", nullptr); }, {}},
    });
}

TEST_F(PtzLayer, SetPresetWithoutNameOrNumberTakesTheNextFreeOnes)
{
    restart({{"Properties.DynamicParam.MaxPreset", "4"}});
    ptz_setpreset("", nullptr, nullptr);
    ptz_setpreset("", nullptr, nullptr);
    EXPECT_THAT(message_recorded_calls(), ElementsAre(older(14, 0), older(14, 1)));
    EXPECT_EQ(get("PTZ.PresetPos.P0.Pos"), "Preset 1~server:1:0:0:0:0:0:0:0:0:false");
    EXPECT_EQ(get("PTZ.PresetPos.P1.Pos"), "Preset 2~server:2:1:0:0:0:0:0:0:0:false");
}

TEST_F(PtzLayer, PresetLookupWithReservedNumbers)
{
    const std::string door = "Door~server:3:0:0:0:0:0:0:0:0:false";
    const struct {
        const char *name;
        Settings settings;
        const char *preset_name, *number;
        int slot, free_number, empty_slot;
    } cases[] = {
        {"by name", {{"PTZ.PresetPos.P1.Pos", door}}, "Door", nullptr, 1, -1, 0},
        {"by number text", {{"PTZ.PresetPos.P1.Pos", door}}, nullptr, "3", 1, -1, 0},
        {"a number is compared as text", {{"PTZ.PresetPos.P1.Pos", door}}, nullptr, "03", -1, 1, 0},
        {"a name is compared exactly", {{"PTZ.PresetPos.P1.Pos", door}}, "door", nullptr, -1, 1, 0},
        {"one reserved number shortens the scan", {{"Properties.PTZ.RestrictPreset", "[1]"}}, "X", nullptr, -1, 2, 0},
        {"reserved and used numbers are not free",
         {{"Properties.PTZ.RestrictPreset", "[1][2]"}, {"PTZ.PresetPos.P0.Pos", door}}, "X", nullptr, -1, 4, 1},
        {"a slot past the scanned range is not looked at",
         {{"Properties.PTZ.RestrictPreset", "[1][2]"}, {"PTZ.PresetPos.P2.Pos", door}}, "Door", nullptr, -1, 3, 0},
        {"a reserved number above the maximum reserves no slot",
         {{"Properties.PTZ.RestrictPreset", "[9]"}, {"PTZ.PresetPos.P3.Pos", door}}, "Door", nullptr, 3, -1, 0},
        {"a full scan leaves the outs as they were",
         {{"Properties.PTZ.RestrictPreset", "[4]"},
          {"PTZ.PresetPos.P0.Pos", "A~server:1:0:0:0:0:0:0:0:0:false"},
          {"PTZ.PresetPos.P1.Pos", "B~server:2:1:0:0:0:0:0:0:0:false"},
          {"PTZ.PresetPos.P2.Pos", "C~server:3:2:0:0:0:0:0:0:0:false"}},
         "D", nullptr, -1, -1, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Settings s = c.settings;
        s["Properties.DynamicParam.MaxPreset"] = "4";
        restart(s);
        int free_number = -1, empty_slot = -1;
        EXPECT_EQ(find_preset("", c.preset_name, c.number, &free_number, &empty_slot), c.slot);
        if (c.slot < 0) {
            EXPECT_EQ(free_number, c.free_number);
        }
        EXPECT_EQ(empty_slot, c.empty_slot);
    }
}

TEST_F(PtzLayer, GoingToAPresetByPositionOrByNumber)
{
    const Settings presets = {{"Properties.DynamicParam.MaxPreset", "4"},
                              {"PTZ.PresetPos.P0.Pos", "A~server:1:0:0:0:30:-20:5:6:7:false"},
                              {"PTZ.PresetPos.P1.Pos", "B~server:2:1:0:0:10000:0:0:0:0:false"},
                              {"PTZ.PresetPos.P2.Pos", "C~server:3:2:0:0"}};
    auto with = [&](const Settings &more) {
        Settings s = presets;
        s.insert(more.begin(), more.end());
        return s;
    };
    expect_cases({
        {"a position driver in any case", with({{"PTZ.SerDrivers.Ser0Driver", "qelt-ptz"}}),
         [] { ptz_go_preset("", "A", nullptr); }, {older(19, 30, -20, 5, 6, 7, 100)}},
        {"no pan goes by number", with({{"PTZ.SerDrivers.Ser0Driver", "Qelt"}}), [] { ptz_go_preset("", "B", nullptr); },
         {older(15, 2, 100)}},
        {"another driver goes by number", with({{"PTZ.SerDrivers.Ser0Driver", "Pelco-D"}}),
         [] { ptz_go_preset("", nullptr, "1"); }, {older(15, 1, 100)}},
        {"a value without its positions", with({{"PTZ.SerDrivers.Ser0Driver", "Qelt"}}),
         [] { ptz_go_preset("", "C", nullptr); }, {}},
        {"an unknown preset", with({{"PTZ.SerDrivers.Ser0Driver", "Qelt"}}), [] { ptz_go_preset("", "Z", nullptr); }, {}},
        // The channel family asks the driver of its channel.
        {"channel 1's driver", with({{"PTZ.SerDrivers.Ser0Driver", "Pelco-D"}, {"PTZ.SerDrivers.Ser1Driver", "Z905"}}),
         [] { g_F_n_PtzGoPreset("1", "", "A", nullptr); g_F_n_PtzGoPreset("0", "", "A", nullptr); },
         {motor("1", 19, 30, -20, 5, 6, 7, 100), motor("0", 15, 1, 100)}},
        {"home is the first preset marked so",
         with({{"PTZ.SerDrivers.Ser0Driver", "EPTZ"}, {"PTZ.PresetPos.P3.Pos", "D~server:4:3:0:0:1:2:3:4:5:True"}}),
         [] { g_F_n_PtzHome("0", ""); ptz_go_move("", "home", "5", nullptr); },
         {motor("0", 19, 1, 2, 3, 4, 5, 100), older(19, 1, 2, 3, 4, 5, 100)}},
    });
}

TEST_F(PtzLayer, DigitalZoomGoesToTheSensorDaemon)
{
    restart({{"Properties.PTZ.Zoom", "no"}, {"Properties.PTZ.DigitalZoom", "yes"}});
    FifoReader sensor(root.path("/tmp/sensor_pipe"));
    ASSERT_TRUE(sensor.ok());
    ptz_go_rzoom("3", nullptr);
    g_F_n_PtzGoRzoom("0", "-1", nullptr);
    g_F_n_PtzGoRzoom("0", "0", nullptr);
    EXPECT_EQ(sensor.take(), "EPTZ:zoom_in\nEPTZ:zoom_out\n");
    EXPECT_THAT(message_recorded_calls(), IsEmpty());
}

TEST_F(PtzLayer, ChannelFamilyCommandsOfItsOwn)
{
    expect_cases({
        {"lens calibration is always on the lens", kPort0, [] { g_F_n_LensCalibrate(); }, {motor("1", 63)}},
        {"iris type", kPort0, [] { g_F_n_PtzSetIrisType("0", "p-iris"); g_F_n_PtzSetIrisType("0", "DC-Iris"); },
         {motor("0", 86, 1), motor("0", 86, 0)}},
        {"absolute lens steps", kPort1,
         [] { g_F_n_PtzGoPosZoom("1", 7); g_F_n_PtzGoPosFocus("1", 8); g_F_n_PtzGoPosIris("1", 9); },
         {motor("1", 79, 7), motor("1", 80, 8), motor("1", 81, 9)}},
        {"P-Iris, iris home, temperature and scan", kPort1,
         [] { g_F_n_PtzPIrisReverse("1", 1); g_F_n_PtzUpdateIrisHomePos("1"); g_F_n_PtzSetTempCtrlMode("1", 2);
              g_F_n_PtzGoScan("1", 9); },
         {motor("1", 93, 1), motor("1", 87), motor("1", 107, 2), motor("1", 112, 0, 9)}},
        {"a null channel sends nothing", kPort0,
         [] {
             EXPECT_EQ(g_F_nPtzMove(nullptr, "", "left", nullptr, 0), -1);
             EXPECT_EQ(g_F_n_PtzGoPosIris(nullptr, 1), -1);
             EXPECT_EQ(g_F_n_PtzSetIrisType(nullptr, "P-Iris"), -1);
             EXPECT_EQ(g_F_n_PtzSetSpeed("0", nullptr), -1);
             EXPECT_EQ(g_F_n_PtzSendRawdata("0", nullptr), -1);
         },
         {}},
        {"continuous pan and tilt needs two values", kPort0,
         [] { EXPECT_EQ(g_F_n_PtzGoContinuousPanTiltMove("0", "5", 0), -1); }, {}},
        {"tour switch without a number", kPort0, [] { g_F_n_PtzTour("0", "on", nullptr); g_F_n_PtzTour("0", "x", nullptr); },
         {motor("0", 11)}},
    });
}

TEST_F(PtzLayer, TheAutoPanGuardStopsARunningPanOnce)
{
    restart({{"GuardAutoPan.Running", "yes"}});
    g_F_n_PtzCgiInit("0", "INIT");
    EXPECT_THAT(message_recorded_calls(), IsEmpty());
    EXPECT_EQ(get("GuardAutoPan.Running"), "yes");
    g_F_n_PtzCgiInit("0", nullptr);
    g_F_n_PtzCgiInit("0", "left");
    EXPECT_THAT(message_recorded_calls(), ElementsAre(motor("0", 11)));
    EXPECT_EQ(get("GuardAutoPan.Running"), "no");
}

TEST_F(PtzLayer, ZoomScaleInSinglePrecision)
{
    const struct {
        const char *total;
        int step;
        const char *magnification;
    } steps[] = {
        {"120", 0, "1.0"}, {"120", 30, "1.5"}, {"120", 120, "3.0"}, {"120", 39, "1.7"},
        {"120", 3, "1.0"},  // 1.05 in single precision is just below it
        {"7", 1, "1.3"},    {"0", 50, "0.0"},  {"-5", 1, "0.0"},
    };
    for (const auto &c : steps) {
        SCOPED_TRACE(std::string(c.total) + " steps, step " + std::to_string(c.step));
        restart({{"Motor.Zoom.TotalCount", c.total}});
        char printed[16];
        snprintf(printed, sizeof printed, "%.1f", static_cast<double>(static_cast<float>(g_F_d_ConvertStepToMagnification(c.step))));
        EXPECT_STREQ(printed, c.magnification);
    }
    const struct {
        const char *total;
        float magnification;
        int step;
    } magnifications[] = {
        {"120", 1.0f, 0}, {"120", 1.5f, 30}, {"120", 3.0f, 120}, {"120", 1.1f, 6},
        {"120", 2.3f, 77},  // 2.3 in single precision is just below it
        {"7", 2.0f, 3},     {"0", 2.5f, 0},  {"120", 1e30f, 0},
    };
    for (const auto &c : magnifications) {
        SCOPED_TRACE(std::string(c.total) + " steps, magnification " + std::to_string(c.magnification));
        restart({{"Motor.Zoom.TotalCount", c.total}});
        EXPECT_EQ(g_F_n_ConvertMagnificationToStep(c.magnification), c.step);
    }
}

}  // namespace
