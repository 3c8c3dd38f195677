// Fisheye views through camcgi-host: mount, display-mode and window requests of fisheyectrl.cgi
// on the M3C ("6.X") and HI3519 ("8.M") fisheye products give exactly their keys, default
// windows, sizes and "reconfig"; refused values store nothing; the information reply; the PTZ
// right; and the display modes and mounts that param.cgi sets reaching the engines' checks.
#include "tests/camera/fisheye_host.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

using namespace fisheye_test;

namespace {

const char kM3C[] = "MF5310";
const char kHI3519[] = "MF9310";
const char kAvs7201[] = "MD8563";  // a "6.T" camera: the sensor daemon dewarps

const char kCeiling4R[] =
    "(-45,25,0.6,0.65,0,0),(45,25,0.6,0.65,0,0),(-135,25,0.6,0.65,0,0),(135,25,0.6,0.65,0,0)";

struct ViewCase {
    const char *name;
    const char *product;
    Settings settings;  // over the product's own
    Settings request;
    Settings stored;    // afterwards
    Lines stream;       // what the streaming daemon received
};

void PrintTo(const ViewCase &c, std::ostream *os)
{
    *os << c.name;
}

class FisheyeViews : public testing::TestWithParam<ViewCase> {};

// Each case's name as a test name: letters and digits, "_" for the rest.
std::string case_name(const testing::TestParamInfo<ViewCase> &info)
{
    std::string name;
    for (const char *p = info.param.name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

TEST_P(FisheyeViews, RequestStoresExactlyItsKeys)
{
    const ViewCase &c = GetParam();
    FisheyeCamera camera(c.product, c.settings);
    ASSERT_TRUE(camera.ready()) << camera.host().error();
    std::optional<HttpResponse> r = camera.ctrl(c.request);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "");
    EXPECT_EQ(camera.stream(), c.stream);
    for (const auto &[key, value] : c.stored)
        EXPECT_EQ(camera.stored(key), value) << key;
}

// The M3C mount keys of a ceiling camera whose profiles all show the whole circle.
const Settings kM3CUnchanged = {
    {"Fisheye.Position", "Ceiling"},       {"Fisheye.DisplayMode", "1O"},
    {"Fisheye.SupportWindow", "0"},        {"Fisheye.Window", "0"},
    {"Fisheye.SupportDisplayMode", "1O,1R,4R,1P,2P"},
    {"Image.I0.Appearance1.Fec", "1O"},    {"Image.I0.Appearance1.Resolution", "1920x1920"},
    {"Fisheye.F1.Pos", ""},
};

const ViewCase kViewCases[] = {
    {"M3C wall mount from a ceiling", kM3C, {{"Image.I0.Appearance2.Fec", "1R"}, {"Image.I0.Appearance1.Fec", "1R"},
                                              {"Fisheye.DisplayMode", "1R"}, {"Fisheye.Window", "0"}},
     {{"Position", "Wall"}},
     {{"Fisheye.Position", "Wall"}, {"Fisheye.SupportDisplayMode", "1O,1R,4R,1P"},
      {"Image.I0.Appearance1.SupportFec", "1O,1R,4R,1P"}, {"Image.I0.Appearance2.SupportFec", "1O,1R,4R,1P"},
      {"Image.I0.Appearance2.Fec", "1O"}, {"Image.I0.Appearance2.Resolution", "640x640"},
      {"Image.I0.Appearance3.Fec", "1O"}, {"Image.I0.Appearance3.Resolution", "320x320"},
      {"Image.I0.Appearance1.Fec", "1O"}, {"Image.I0.Appearance.Fec", "1O"},
      {"Image.I0.Appearance1.Resolution", "1920x1920"}, {"Image.I0.Appearance.Resolution", "1920x1920"},
      {"Fisheye.DisplayMode", "1O"}, {"Fisheye.SupportWindow", "0"}, {"Fisheye.F1.Pos", ""}, {"Fisheye.Window", "0"}},
     {"reconfig"}},
    {"M3C the mount it has", kM3C, {}, {{"Position", "ceiling"}}, kM3CUnchanged, {"reconfig"}},
    {"M3C four views", kM3C, {}, {{"DisplayMode", "4R"}},
     {{"Fisheye.DisplayMode", "4R"}, {"Fisheye.SupportWindow", "0,1,2,3"}, {"Fisheye.Window", "0"},
      {"Image.I0.Appearance1.Resolution", "1280x1280"}, {"Image.I0.Appearance.Resolution", "1280x1280"},
      {"Image.I0.Appearance1.Fec", "4R"}, {"Image.I0.Appearance.Fec", "4R"}, {"Fisheye.F1.Pos", kCeiling4R}},
     {"reconfig"}},
    {"M3C panorama on a wall", kM3C, {{"Fisheye.Position", "Wall"}, {"Fisheye.SupportDisplayMode", "1O,1R,4R,1P"}},
     {{"DisplayMode", "1P"}},
     {{"Image.I0.Appearance1.Resolution", "1920x1920"}, {"Fisheye.F1.Pos", "(0,0,3.6,0.65,0.65,0.8)"},
      {"Fisheye.DisplayMode", "1P"}, {"Fisheye.SupportWindow", "0"}},
     {"reconfig"}},
    {"M3C panorama on a ceiling", kM3C, {}, {{"DisplayMode", "1p"}},
     {{"Image.I0.Appearance1.Resolution", "1920x480"}, {"Fisheye.F1.Pos", "(40,10,0.74,0.65,0,0)"},
      {"Fisheye.DisplayMode", "1p"}},
     {"reconfig"}},
    {"M3C a window the mode lacks", kM3C,
     {{"Fisheye.DisplayMode", "1R"}, {"Image.I0.Appearance1.Fec", "1R"}, {"Fisheye.Window", "0"}},
     {{"Window", "3"}}, {{"Fisheye.Window", "0"}}, {"reconfig"}},
    {"M3C a window of the mode", kM3C,
     {{"Fisheye.DisplayMode", "4R"}, {"Image.I0.Appearance1.Fec", "4R"}, {"Fisheye.SupportWindow", "0,1,2,3"}},
     {{"Window", "3"}}, {{"Fisheye.Window", "3"}}, {"reconfig"}},
    {"M3C desk mount and a window of the old list", kM3C,
     {{"Fisheye.DisplayMode", "4R"}, {"Image.I0.Appearance1.Fec", "4R"}, {"Fisheye.SupportWindow", "0,1,2,3"},
      {"Fisheye.F1.Pos", kCeiling4R}},
     {{"Position", "Desk"}, {"Window", "2"}},
     {{"Fisheye.Position", "Desk"}, {"Fisheye.DisplayMode", "1O"}, {"Fisheye.SupportWindow", "0"},
      {"Fisheye.Window", "2"}, {"Fisheye.F1.Pos", ""}, {"Image.I0.Appearance1.Resolution", "1920x1920"}},
     {"reconfig"}},
    // Only whole items of the supported lists are taken; the view step still has the daemon re-read.
    {"M3C part of a mount", kM3C, {}, {{"Position", "Wal"}}, kM3CUnchanged, {"reconfig"}},
    {"M3C a comma as the mount", kM3C, {}, {{"Position", ","}}, kM3CUnchanged, {"reconfig"}},
    {"M3C part of a display mode", kM3C, {}, {{"DisplayMode", "4"}}, kM3CUnchanged, {"reconfig"}},
    {"M3C an empty display mode", kM3C, {}, {{"DisplayMode", ""}}, kM3CUnchanged, {"reconfig"}},
    {"M3C two modes as one", kM3C, {}, {{"DisplayMode", "1R,4R"}}, kM3CUnchanged, {"reconfig"}},

    {"HI3519 wall mount", kHI3519, {{"Fisheye.Window", "2"}}, {{"Position", "Wall"}},
     {{"Fisheye.Position", "Wall"}, {"Fisheye.Window", "0"}, {"Image.I0.Appearance1.Fec", "1O"}}, {"reconfig"}},
    {"HI3519 a mount in lower case", kHI3519, {{"Fisheye.Window", "2"}}, {{"Position", "wall"}},
     {{"Fisheye.Position", "Ceiling"}, {"Fisheye.Window", "2"}}, {}},
    {"HI3519 part of a mount", kHI3519, {{"Fisheye.Window", "2"}}, {{"Position", "Wal"}},
     {{"Fisheye.Position", "Ceiling"}, {"Fisheye.Window", "2"}}, {}},
    {"HI3519 an empty mount", kHI3519, {}, {{"Position", ""}}, {{"Fisheye.Position", "Ceiling"}}, {}},
    {"HI3519 without its profile mode", kHI3519, {{"Properties.Image.ProfileMode", "5 MEGA"}}, {{"Position", "Wall"}},
     {{"Fisheye.Position", "Ceiling"}}, {}},
};

INSTANTIATE_TEST_SUITE_P(Requests, FisheyeViews, testing::ValuesIn(kViewCases), case_name);

// ---- window moves: which profile and window, follow profiles, refused requests ----

const char kMoved4R[] =
    "(-45,25,0.600000,0.650000,0.000000,0.000000),(45,35,0.600000,0.650000,0.000000,0.000000),"
    "(-135,25,0.600000,0.650000,0.000000,0.000000),(135,25,0.600000,0.650000,0.000000,0.000000)";
const char kHi4R[] = "(225,235,2500,4095),(315,235,2500,4095),(135,235,2500,4095),(45,235,2500,4095)";
const char kHiMoved4R[] = "(225,235,2500,4095),(315,245,2500,4095),(135,235,2500,4095),(45,235,2500,4095)";

// Profile 1 in four views on a ceiling; profile 2 as the case sets it.
const Settings kM3C4R = {{"Image.I0.Appearance1.Fec", "4R"}, {"Fisheye.DisplayMode", "4R"},
                         {"Fisheye.SupportWindow", "0,1,2,3"}, {"Fisheye.F1.Pos", kCeiling4R}};
const Settings kHI4R = {{"Image.I0.Appearance1.Fec", "4R"}, {"Fisheye.F1.Pos", kHi4R}};

const ViewCase kMoveCases[] = {
    {"M3C without a profile moves profile 1", kM3C, kM3C4R, {{"Window", "1"}, {"Move", "up"}, {"Speed", "50"}},
     {{"Fisheye.F1.Pos", kMoved4R}}, {"reconfig"}},
    {"M3C without a window moves the current one", kM3C, over(kM3C4R, {{"Fisheye.Window", "1"}}),
     {{"Profile", "1"}, {"Move", "up"}, {"Speed", "50"}}, {{"Fisheye.F1.Pos", kMoved4R}}, {"reconfig"}},
    {"M3C follow profile of the same mode", kM3C, over(kM3C4R, {{"Image.I0.Appearance2.Fec", "4r"}}),
     {{"Profile", "1"}, {"Window", "1"}, {"Move", "up"}, {"Speed", "50"}, {"FollowProfile", "2"}},
     {{"Fisheye.F1.Pos", kMoved4R}, {"Fisheye.F2.Pos", kMoved4R}}, {"reconfig"}},
    {"M3C follow profile of another mode", kM3C, over(kM3C4R, {{"Image.I0.Appearance2.Fec", "1R"}}),
     {{"Profile", "1"}, {"Window", "1"}, {"Move", "up"}, {"Speed", "50"}, {"FollowProfile", "2"}},
     {{"Fisheye.F1.Pos", kMoved4R}, {"Fisheye.F2.Pos", ""}}, {"reconfig"}},
    {"M3C follow profile that is no number", kM3C, over(kM3C4R, {{"Image.I0.Appearance2.Fec", "4R"}}),
     {{"Profile", "1"}, {"Window", "1"}, {"Move", "up"}, {"Speed", "50"}, {"FollowProfile", "2.Pos&x"}},
     {{"Fisheye.F1.Pos", kMoved4R}, {"Fisheye.F2.Pos", ""}}, {"reconfig"}},
    {"M3C profile 7", kM3C, over(kM3C4R, {{"Image.I0.Appearance7.Fec", "4R"}}),
     {{"Profile", "7"}, {"Move", "up"}, {"Speed", "50"}}, {{"Fisheye.F1.Pos", kCeiling4R}}, {}},
    {"M3C profile 0", kM3C, kM3C4R, {{"Profile", "0"}, {"Move", "up"}, {"Speed", "50"}},
     {{"Fisheye.F1.Pos", kCeiling4R}}, {}},
    {"M3C a profile that is no number", kM3C, over(kM3C4R, {{"Image.I0.Appearance1x.Fec", "4R"}}),
     {{"Profile", "1x"}, {"Move", "up"}, {"Speed", "50"}}, {{"Fisheye.F1.Pos", kCeiling4R}}, {}},
    {"M3C a profile without a display mode", kM3C, kM3C4R, {{"Profile", "5"}, {"Move", "up"}, {"Speed", "50"}},
     {{"Fisheye.F1.Pos", kCeiling4R}, {"Fisheye.F5.Pos", ""}}, {}},
    {"M3C neither a move nor a goto", kM3C, kM3C4R, {{"Profile", "1"}, {"Speed", "50"}}, {{"Fisheye.F1.Pos", kCeiling4R}}, {}},
    {"M3C a goto without two numbers", kM3C, kM3C4R, {{"Goto", "abc"}}, {{"Fisheye.F1.Pos", kCeiling4R}}, {}},
    {"M3C a goto beyond 32 bits", kM3C, kM3C4R, {{"Goto", "4294967296,5"}}, {{"Fisheye.F1.Pos", kCeiling4R}}, {}},
    {"HI3519 a move of profile 1", kHI3519, kHI4R, {{"Profile", "1"}, {"Window", "1"}, {"Move", "up"}, {"Speed", "50"}},
     {{"Fisheye.F1.Pos", kHiMoved4R}}, {"reconfig"}},
    {"HI3519 follow profile of the same mode", kHI3519, over(kHI4R, {{"Image.I0.Appearance4.Fec", "4R"}}),
     {{"Profile", "1"}, {"Window", "1"}, {"Move", "up"}, {"Speed", "50"}, {"FollowProfile", "4"}},
     {{"Fisheye.F1.Pos", kHiMoved4R}, {"Fisheye.F4.Pos", kHiMoved4R}}, {"reconfig"}},
    {"HI3519 without a profile", kHI3519, kHI4R, {{"Window", "1"}, {"Move", "up"}, {"Speed", "50"}},
     {{"Fisheye.F1.Pos", kHi4R}}, {}},
    {"HI3519 without a window", kHI3519, kHI4R, {{"Profile", "1"}, {"Move", "up"}, {"Speed", "50"}},
     {{"Fisheye.F1.Pos", kHi4R}}, {}},
    {"HI3519 a profile that is no number", kHI3519, kHI4R, {{"Profile", "+1"}, {"Window", "1"}, {"Move", "up"}, {"Speed", "5"}},
     {{"Fisheye.F1.Pos", kHi4R}}, {}},
    {"HI3519 a goto without two numbers", kHI3519, kHI4R, {{"Profile", "1"}, {"Window", "0"}, {"Goto", "1"}},
     {{"Fisheye.F1.Pos", kHi4R}}, {}},
};

INSTANTIATE_TEST_SUITE_P(Moves, FisheyeViews, testing::ValuesIn(kMoveCases), case_name);

const char kInfo[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><fisheye><profile><width>1920</width><height>1920</height>"
    "<p1>-0.0421</p1><p2>0.0013</p2><p3>&lt;b&gt;&amp;</p3><p4></p4><center_x>960</center_x>"
    "<center_y>960</center_y><radius>940</radius><pixelSize>1.55</pixelSize><ceiling>1</ceiling></profile></fisheye>";

TEST(FisheyeInfo, EveryEngineAnswersTheCalibrationEscaped)
{
    // The calibration of the M3C product on each engine's platform; p3 planted unchecked, p4 absent.
    const Settings calibration = {{"Fisheye.width", "1920"},    {"Fisheye.height", "1920"},  {"Fisheye.p1", "-0.0421"},
                                  {"Fisheye.p2", "0.0013"},     {"Fisheye.p3", "<b>&"},      {"Fisheye.p4", ""},
                                  {"Fisheye.center_x", "960"},  {"Fisheye.center_y", "960"}, {"Fisheye.radius", "940"},
                                  {"Fisheye.pixelSize", "1.55"}, {"Fisheye.ceiling", "1"}};
    for (const char *product : {kM3C, kHI3519, kAvs7201}) {
        SCOPED_TRACE(product);
        FisheyeCamera camera(product, calibration);
        ASSERT_TRUE(camera.ready()) << camera.host().error();
        std::optional<HttpResponse> r = camera.ctrl({{"action", "getinfo"}});
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(r->body, kInfo);
        EXPECT_EQ(camera.sensor(), Lines{});
    }
}

TEST(FisheyeInfo, Hi3519AnswersOnlyInItsProfileMode)
{
    FisheyeCamera camera(kHI3519, {{"Properties.Image.ProfileMode", "5 MEGA"}});
    ASSERT_TRUE(camera.ready()) << camera.host().error();
    std::optional<HttpResponse> r = camera.ctrl({{"action", "getinfo"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "");
}

TEST(FisheyeRight, ACallerWithoutThePtzRightIsRefused)
{
    const Settings accounts = {{"user.username", "admin,guard"},  {"user.password", "admin,guard"},
                               {"user.group", "administrator,viewer"}, {"user.ptzcontrol", "ptz,none"},
                               {"Fisheye.DisplayMode", "4R"},     {"Image.I0.Appearance1.Fec", "4R"},
                               {"Fisheye.F1.Pos", kCeiling4R}};
    const char kGuard[] = "Authorization: Basic Z3VhcmQ6Z3VhcmQ=\r\n";  // guard:guard
    for (const char *product : {kM3C, kAvs7201}) {
        SCOPED_TRACE(product);
        FisheyeCamera camera(product, accounts);
        ASSERT_TRUE(camera.ready()) << camera.host().error();
        std::optional<HttpResponse> r = camera.ctrl({{"DisplayMode", "1R"}, {"Move", "up"}, {"Speed", "50"}}, kGuard);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 401);
        EXPECT_EQ(camera.stored("Fisheye.DisplayMode"), "4R");
        EXPECT_EQ(camera.stored("Fisheye.F1.Pos"), kCeiling4R);
        EXPECT_EQ(camera.stream(), Lines{});
        EXPECT_EQ(camera.sensor(), Lines{});
        // The PTZ right is the row's: the administrator may move.
        r = camera.ctrl({{"Move", "up"}, {"Speed", "50"}});
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
    }
}

// ---- the settings pipeline reaches the checks ----

TEST(FisheyeSettings, M3CMountSetThroughParamCgiResetsTheProfiles)
{
    FisheyeCamera camera(kM3C, {{"Image.I0.Appearance1.Fec", "4R"}, {"Image.I0.Appearance2.Fec", "1R"},
                                {"Image.I0.Appearance3.Fec", "1P"}, {"Image.I0.Appearance3.Resolution", "320x80"},
                                {"Fisheye.DisplayMode", "4R"}, {"Fisheye.Window", "3"}});
    ASSERT_TRUE(camera.ready()) << camera.host().error();
    EXPECT_EQ(camera.update({{"Fisheye.Position", "Wall"}}), "OK\r\n");
    for (const auto &[key, value] : Settings{{"Fisheye.Position", "Wall"},
                                             {"Image.I0.Appearance.Fec", "1O"},
                                             {"Image.I0.Appearance1.Fec", "1O"},
                                             {"Image.I0.Appearance2.Fec", "1O"},
                                             {"Image.I0.Appearance3.Fec", "1O"},
                                             {"Image.I0.Appearance.Resolution", "1920x1920"},
                                             {"Image.I0.Appearance1.Resolution", "1920x1920"},
                                             {"Image.I0.Appearance2.Resolution", "640x640"},
                                             {"Image.I0.Appearance3.Resolution", "320x320"},
                                             {"Fisheye.DisplayMode", "1O"},
                                             {"Fisheye.Window", "0"},
                                             {"Fisheye.SupportWindow", "0"},
                                             // the restart pass: a wall has no double panorama
                                             {"Fisheye.SupportDisplayMode", "1O,1P,1R,4R"},
                                             {"Image.I0.Appearance1.SupportFec", "1O,1P,1R,4R"},
                                             {"Image.I0.Appearance2.SupportFec", "1O,1P,1R,4R"}})
        EXPECT_EQ(camera.stored(key), value) << key;
    EXPECT_THAT(camera.stream(), testing::Contains("reconfig"));
}

TEST(FisheyeSettings, M3CRestartSnapsSizesAndMakesTheLivePageAgain)
{
    // A profile in "1P" on a ceiling with a square size: the next restart pass makes it the
    // panorama of its width. The key that restarts the daemon marks no page of its own.
    FisheyeCamera camera(kM3C, {{"Image.I0.Appearance2.Fec", "1P"}});
    ASSERT_TRUE(camera.ready()) << camera.host().error();
    // The host answers its first request once the page tree is built.
    EXPECT_EQ(camera.stored("Image.I0.Appearance2.Resolution"), "640x640");
    std::filesystem::path view = camera.host().root().path("/tmp/www/asp/view.asp");
    ASSERT_TRUE(std::filesystem::exists(view));
    std::filesystem::remove(view);
    EXPECT_EQ(camera.update({{"Image.I0.MPEG2.PCount", "20"}}), "OK\r\n");
    EXPECT_EQ(camera.stored("Image.I0.Appearance2.Resolution"), "640x160");
    EXPECT_TRUE(std::filesystem::exists(view)) << "the live page is made again with the new size";
}

TEST(FisheyeSettings, M3CDisplayModeSetThroughParamCgi)
{
    FisheyeCamera camera(kM3C, {});
    ASSERT_TRUE(camera.ready()) << camera.host().error();
    EXPECT_EQ(camera.update({{"Image.I0.Appearance2.Fec", "1P"}}), "OK\r\n");
    EXPECT_EQ(camera.stored("Fisheye.F2.Pos"), "(40,10,0.74,0.65,0,0)");
    EXPECT_EQ(camera.stored("Image.I0.Appearance2.Resolution"), "640x160");
    EXPECT_EQ(camera.stored("Fisheye.DisplayMode"), "1O") << "profile 2 is not the camera's own mode";

    // Profile 1 is the camera's: its mode, its window list and its windows.
    EXPECT_EQ(camera.update({{"Image.I0.Appearance1.Fec", "4R"}}), "OK\r\n");
    EXPECT_EQ(camera.stored("Fisheye.DisplayMode"), "4R");
    EXPECT_EQ(camera.stored("Fisheye.SupportWindow"), "0,1,2,3");
    EXPECT_EQ(camera.stored("Fisheye.F1.Pos"), kCeiling4R);
    EXPECT_EQ(camera.stored("Image.I0.Appearance1.Resolution"), "1280x1280");
    EXPECT_EQ(camera.stored("Image.I0.Appearance.Resolution"), "1280x1280");
}

TEST(FisheyeSettings, M3CDoublePanoramaOnAWallBecomesOnePanorama)
{
    FisheyeCamera camera(kM3C, {{"Fisheye.Position", "Wall"}});
    ASSERT_TRUE(camera.ready()) << camera.host().error();
    EXPECT_EQ(camera.update({{"Image.I0.Appearance2.Fec", "2P"}}), "OK\r\n");
    EXPECT_EQ(camera.stored("Image.I0.Appearance2.Fec"), "1P");
    EXPECT_EQ(camera.stored("Fisheye.F2.Pos"), "(0,0,3.6,0.65,0.65,0.8)");
    EXPECT_EQ(camera.stored("Image.I0.Appearance2.Resolution"), "640x640");
    EXPECT_EQ(camera.stored("Fisheye.SupportDisplayMode"), "1O,1P,1R,4R");
}

TEST(FisheyeSettings, Hi3519DisplayModeAndMountThroughParamCgi)
{
    FisheyeCamera camera(kHI3519, {});
    ASSERT_TRUE(camera.ready()) << camera.host().error();
    // The default windows of the mode, and sizes snapped to its shapes at the restart.
    EXPECT_EQ(camera.update({{"Image.I0.Appearance2.Fec", "4R"}}), "OK\r\n");
    EXPECT_EQ(camera.stored("Fisheye.F2.Pos"),
              "(225,235,2500,4095),(315,235,2500,4095),(135,235,2500,4095),(45,235,2500,4095)");
    EXPECT_EQ(camera.stored("Image.I0.Appearance2.Resolution"), "640x640");
    EXPECT_EQ(camera.update({{"Image.I0.Appearance3.Fec", "2P"}}), "OK\r\n");
    EXPECT_EQ(camera.stored("Fisheye.F3.Pos"), "(0,180,4095,4095),(180,180,4095,4095)");
    EXPECT_EQ(camera.stored("Image.I0.Appearance3.Resolution"), "3000x2000");
    EXPECT_EQ(camera.stored("Fisheye.DisplayMode"), "1O") << "HI3519 leaves the camera's mode keys";

    // A mount change resets every profile to the whole circle at its default size.
    EXPECT_EQ(camera.update({{"Fisheye.Position", "Wall"}}), "OK\r\n");
    for (const auto &[key, value] : Settings{{"Image.I0.Appearance.Fec", "1O"},
                                             {"Image.I0.Appearance2.Fec", "1O"},
                                             {"Image.I0.Appearance3.Fec", "1O"},
                                             {"Image.I0.Appearance.Resolution", "3000x3000"},
                                             {"Image.I0.Appearance2.Resolution", "640x640"},
                                             {"Image.I0.Appearance3.Resolution", "3000x3000"},
                                             {"Image.I0.Appearance4.Resolution", "640x640"},
                                             {"Image.I0.Appearance3.SupportFec", "1O,1P,1R,4R"}})
        EXPECT_EQ(camera.stored(key), value) << key;
}

}  // namespace
