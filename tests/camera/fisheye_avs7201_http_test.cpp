// The AVS7201 dewarp engine through camcgi-host on a "6.T" camera: each fisheyectrl.cgi request
// gives exactly its stored keys and sensor-pipe lines, then "OK\r\n"; refused mounts, display
// modes, preset names and numbers store and send nothing.
#include "tests/camera/fisheye_host.h"

#include <gtest/gtest.h>

#include <string>

using namespace fisheye_test;

namespace {

const char kAllModes[] = "1O3R,1O,1R,4R,4R PRO,1P,2P,1P2R,1P3R";
const char kFullPtz[] = "leftup,up,rightup,left,home,right,leftdown,down,rightdown,Speed,Zoom,Preset";

// A ceiling camera in one dewarped view with four preset slots.
const Settings kCamera = {
    {"Properties.DynamicParam.MaxPreset", "4"}, {"Fisheye.Position", "Ceiling"},
    {"Fisheye.DisplayMode", "1R"},             {"Fisheye.Window", "0"},
    {"Fisheye.SupportWindow", "0"},            {"Fisheye.SupportPosition", "Ceiling,Wall,Desk"},
    {"Fisheye.SupportDisplayMode", kAllModes}, {"Fisheye.SupportPTZ", kFullPtz},
    {"Fisheye.Home", ""},
};

// The keys a request may change, as kCamera leaves them.
const Settings kUnchanged = {
    {"Fisheye.Position", "Ceiling"}, {"Fisheye.DisplayMode", "1R"}, {"Fisheye.Window", "0"},
    {"Fisheye.SupportWindow", "0"},  {"Fisheye.SupportPosition", "Ceiling,Wall,Desk"},
    {"Fisheye.SupportDisplayMode", kAllModes}, {"Fisheye.SupportPTZ", kFullPtz},
    {"Fisheye.PresetPos0", ""},      {"Fisheye.PresetPos1", ""}, {"Fisheye.Home", ""},
};

struct Avs7201Case {
    const char *name;
    Settings settings;  // over kCamera
    Settings request;
    Lines sensor;
    Settings stored;
};

void PrintTo(const Avs7201Case &c, std::ostream *os)
{
    *os << c.name;
}

class Avs7201Requests : public testing::TestWithParam<Avs7201Case> {};

TEST_P(Avs7201Requests, SendTheirLinesAndAnswerOk)
{
    const Avs7201Case &c = GetParam();
    FisheyeCamera camera("MD8563", over(kCamera, c.settings));
    ASSERT_TRUE(camera.ready()) << camera.host().error();
    std::optional<HttpResponse> r = camera.ctrl(c.request);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "OK\r\n");
    EXPECT_EQ(camera.sensor(), c.sensor);
    EXPECT_EQ(camera.stream(), Lines{});
    for (const auto &[key, value] : c.stored)
        EXPECT_EQ(camera.stored(key), value) << key;
}

const char kModeLine[] = "SENSOR:mode:set:1";

const Avs7201Case kCases[] = {
    {"double panorama", {}, {{"DisplayMode", "2P"}}, {kModeLine},
     {{"Fisheye.Window", "0"}, {"Fisheye.DisplayMode", "2P"}, {"Fisheye.SupportWindow", "0,1"},
      {"Fisheye.SupportPosition", "Ceiling,Desk"}, {"Fisheye.SupportPTZ", "left,home,right,Speed,Preset"}}},
    {"four views and a window of the old list", {}, {{"DisplayMode", "4R"}, {"Window", "3"}}, {kModeLine},
     {{"Fisheye.DisplayMode", "4R"}, {"Fisheye.SupportWindow", "0,1,2,3"}, {"Fisheye.Window", "0"},
      {"Fisheye.SupportPTZ", kFullPtz}}},
    {"the pro view", {}, {{"DisplayMode", "4R PRO"}}, {kModeLine},
     {{"Fisheye.DisplayMode", "4R PRO"}, {"Fisheye.SupportWindow", "0"}, {"Fisheye.SupportPTZ", kFullPtz}}},
    {"the whole circle", {}, {{"DisplayMode", "1O"}}, {kModeLine}, {{"Fisheye.SupportPTZ", "none"}}},
    {"a window of the list", {{"Fisheye.SupportWindow", "0,2,3"}}, {{"Window", "3"}}, {kModeLine},
     {{"Fisheye.Window", "3"}}},
    {"a window outside the list", {{"Fisheye.SupportWindow", "0,2,3"}, {"Fisheye.Window", "2"}}, {{"Window", "1"}},
     {kModeLine}, {{"Fisheye.Window", "0"}}},
    {"wall mount", {{"Fisheye.Window", "2"}}, {{"Position", "Wall"}}, {kModeLine},
     {{"Fisheye.Position", "Wall"}, {"Fisheye.Window", "0"},
      {"Fisheye.SupportDisplayMode", "1O3R,1O,1R,4R,4R PRO,1P,1P2R,1P3R"}}},
    {"desk mount", {}, {{"Position", "Desk"}}, {kModeLine},
     {{"Fisheye.Position", "Desk"}, {"Fisheye.SupportDisplayMode", kAllModes}}},
    {"speed alone", {}, {{"Speed", "30"}}, {"SENSOR:speed:set:30"}, kUnchanged},
    {"a move at a speed", {}, {{"Move", "left"}, {"Speed", "80"}}, {"SENSOR:speed:set:80", "SENSOR:ptz:set:2"}, kUnchanged},
    {"upright", {}, {{"Move", "upright"}}, {"SENSOR:ptz:set:6"}, kUnchanged},
    {"rightup", {}, {{"Move", "rightup"}}, {"SENSOR:ptz:set:6"}, kUnchanged},
    {"downleft", {}, {{"Move", "DownLeft"}}, {"SENSOR:ptz:set:7"}, kUnchanged},
    {"wide", {}, {{"Move", "wide"}}, {"SENSOR:ptz:set:10"}, kUnchanged},
    {"a word without a code", {}, {{"Move", "zoom"}}, {}, kUnchanged},
    {"home to the home preset of this view", {{"Fisheye.Home", "2"}, {"Fisheye.PresetPos2", "Door:2:ceiling:1r:"}},
     {{"Move", "home"}}, {"SENSOR:recall:set:2"}, {}},
    {"home when the home preset has another view", {{"Fisheye.Home", "2"}, {"Fisheye.PresetPos2", "Door:2:Ceiling:4R:"}},
     {{"Move", "home"}}, {"SENSOR:ptz:set:4"}, {}},
    {"home without a home preset", {{"Fisheye.PresetPos0", "Door:0:Ceiling:1R:"}}, {{"Move", "home"}},
     {"SENSOR:ptz:set:4"}, {}},
    {"init to the home preset's view", {{"Fisheye.Home", "1"}, {"Fisheye.PresetPos1", "Gate:1:Wall:1P:"}, {"Fisheye.Window", "2"}},
     {{"Move", "init"}}, {kModeLine, "SENSOR:recall:set:1"},
     {{"Fisheye.Window", "0"}, {"Fisheye.Position", "Wall"}, {"Fisheye.DisplayMode", "1P"}}},
    {"init without a home preset", {}, {{"Move", "init"}}, {}, kUnchanged},
    {"set a preset by name in the first free slot", {{"Fisheye.PresetPos0", ""}}, {{"setpresetname", "Door"}},
     {"SENSOR:preset:set:0"}, {{"Fisheye.PresetPos0", "Door:0:Ceiling:1R:"}}},
    {"set a preset over the slot of its name", {{"Fisheye.PresetPos0", "Gate:0:Ceiling:1R:"}, {"Fisheye.PresetPos1", "door:1:Desk:1O:"}},
     {{"setpresetname", "Door"}}, {"SENSOR:preset:set:1"}, {{"Fisheye.PresetPos1", "Door:1:Ceiling:1R:"}}},
    {"set a preset by number", {}, {{"setpresetno", "3"}}, {"SENSOR:preset:set:3"}, {{"Fisheye.PresetPos3", "3:3:Ceiling:1R:"}}},
    {"set a preset by name and number", {}, {{"setpresetname", "Hall"}, {"setpresetno", "2"}}, {"SENSOR:preset:set:2"},
     {{"Fisheye.PresetPos2", "Hall:2:Ceiling:1R:"}}},
    {"go to a preset by number", {}, {{"gotopresetno", "1"}}, {"SENSOR:recall:set:1"}, kUnchanged},
    {"go to the last number", {}, {{"gotopresetno", "4"}}, {"SENSOR:recall:set:4"}, kUnchanged},
    {"go to a number above the last", {}, {{"gotopresetno", "5"}}, {}, kUnchanged},
    {"go to a preset by name", {{"Fisheye.PresetPos2", "Door:2:Ceiling:1R:"}}, {{"gotopresetname", "DOOR"}},
     {"SENSOR:recall:set:2"}, {}},
    {"a name no slot holds names the first free slot", {{"Fisheye.PresetPos0", "Door:0:Ceiling:1R:"}},
     {{"gotopresetname", "Gate"}}, {"SENSOR:recall:set:1"}, {}},
    {"a name with every slot taken", {{"Fisheye.PresetPos0", "a:0:Ceiling:1R:"}, {"Fisheye.PresetPos1", "b:1:Ceiling:1R:"},
                                      {"Fisheye.PresetPos2", "c:2:Ceiling:1R:"}, {"Fisheye.PresetPos3", "d:3:Ceiling:1R:"}},
     {{"gotopresetname", "Gate"}}, {}, {}},
    {"remove the home preset", {{"Fisheye.Home", "2"}, {"Fisheye.PresetPos2", "Door:2:Ceiling:1R:"}},
     {{"removepresetno", "2"}}, {}, {{"Fisheye.PresetPos2", ""}, {"Fisheye.Home", ""}}},
    {"remove another preset", {{"Fisheye.Home", "2"}, {"Fisheye.PresetPos1", "Door:1:Ceiling:1R:"}},
     {{"removepresetname", "door"}}, {}, {{"Fisheye.PresetPos1", ""}, {"Fisheye.Home", "2"}}},
    {"remove a preset with no home", {{"Fisheye.PresetPos0", "Door:0:Ceiling:1R:"}}, {{"removepresetno", "0"}}, {},
     {{"Fisheye.PresetPos0", ""}, {"Fisheye.Home", ""}}},
    {"an action other than getinfo", {}, {{"action", "status"}, {"Move", "up"}}, {}, kUnchanged},
    {"a profile and a goto are not this engine's", {}, {{"Profile", "1"}, {"Goto", "10,10"}}, {}, kUnchanged},

    // Refused values store and send nothing.
    {"part of a mount", {}, {{"Position", "Wal"}}, {}, kUnchanged},
    {"a mount in another case", {}, {{"Position", "wall"}}, {}, kUnchanged},
    {"an empty mount", {}, {{"Position", ""}}, {}, kUnchanged},
    {"a comma as the mount", {}, {{"Position", ","}}, {}, kUnchanged},
    {"part of a display mode", {}, {{"DisplayMode", "4R P"}}, {}, kUnchanged},
    {"one letter of a display mode", {}, {{"DisplayMode", "R"}}, {}, kUnchanged},
    {"an empty display mode", {}, {{"DisplayMode", ""}}, {}, kUnchanged},
    {"a preset name that would split the record", {}, {{"setpresetname", "a:b"}}, {}, kUnchanged},
    {"an empty preset name", {}, {{"setpresetname", ""}}, {}, kUnchanged},
    {"a negative preset number", {}, {{"gotopresetno", "-1"}}, {}, kUnchanged},
    {"a preset number with more after it", {}, {{"setpresetno", "1x"}}, {}, kUnchanged},
    {"a preset number beyond 32 bits", {}, {{"gotopresetno", "4294967297"}}, {}, kUnchanged},
    {"a speed beyond 32 bits", {}, {{"Speed", "99999999999"}}, {}, kUnchanged},
};

INSTANTIATE_TEST_SUITE_P(Fisheye, Avs7201Requests, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Avs7201Case> &info) {
                             std::string name;
                             for (const char *p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

}  // namespace
