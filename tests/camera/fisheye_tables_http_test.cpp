// The dewarp arithmetic through camcgi-host: every case of fisheye_expected.py (moves, zoom
// steps, goto and home positions, folding, wall circles, tilt maxima, stream sizes) replayed on
// the M3C and HI3519 fisheye products, the stored result compared with the script's, which
// computes it on its own from the formulas. A case that stores nothing sends no "reconfig".
#include "tests/camera/fisheye_expected.h"
#include "tests/camera/fisheye_host.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace fisheye_test;

namespace {

// Brings the camera to a mount, a display mode of one profile and its stored windows through
// param.cgi, changing only what differs (a mount change resets the display modes).
void prepare(FisheyeCamera &camera, const std::string &mount, int profile, const std::string &mode)
{
    if (camera.stored("Fisheye.Position") != mount) {
        EXPECT_EQ(camera.update({{"Fisheye.Position", mount}}), "OK\r\n");
    }
    std::string fec = "Image.I0.Appearance" + std::to_string(profile) + ".Fec";
    if (camera.stored(fec) != mode) {
        EXPECT_EQ(camera.update({{fec, mode}}), "OK\r\n");
    }
    ASSERT_EQ(camera.stored("Fisheye.Position"), mount);
    ASSERT_EQ(camera.stored(fec), mode);
}

// A double panorama on a wall is made a single one by the next restart pass, so param.cgi
// cannot bring a camera there: such cases run on a camera started in that state.
bool set_at_start(const std::string &mount, const std::string &mode)
{
    return mount == "Wall" && mode == "2P";
}

// fields: name, mount, mode, stored windows, query, expected windows or "unchanged".
void replay_moves(const char *product, const char *kind)
{
    std::vector<std::vector<std::string>> cases = cases_of(kind, 6);
    ASSERT_GT(cases.size(), 40u) << "no cases from fisheye_expected.py";
    FisheyeCamera shared(product, {});
    ASSERT_TRUE(shared.ready()) << shared.host().error();
    for (const std::vector<std::string> &c : cases) {
        const std::string &name = c[0], &mount = c[1], &mode = c[2], &text = c[3], &query = c[4], &expected = c[5];
        SCOPED_TRACE(name + ": " + query + " on " + text);
        std::optional<FisheyeCamera> own;
        if (set_at_start(mount, mode))
            own.emplace(product, Settings{{"Fisheye.Position", mount}, {"Image.I0.Appearance1.Fec", mode}});
        FisheyeCamera &camera = own ? *own : shared;
        ASSERT_TRUE(camera.ready()) << camera.host().error();
        prepare(camera, mount, 1, mode);
        EXPECT_EQ(camera.update({{"Fisheye.F1.Pos", text}, {"Fisheye.Window", "0"}}), "OK\r\n");
        camera.stream();
        std::vector<std::pair<std::string, std::string>> fields = query_fields(query);
        fields.emplace_back("Profile", "1");
        std::optional<HttpResponse> r = camera.ctrl(fields);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(r->body, "");
        bool stores = expected != "unchanged";
        EXPECT_EQ(camera.stored("Fisheye.F1.Pos"), stores ? expected : text);
        EXPECT_EQ(camera.stream(), stores ? Lines{"reconfig"} : Lines{});
    }
}

TEST(FisheyeArithmetic, M3CMovesMatchTheFormulas)
{
    replay_moves("MF5310", "m3c");
}

TEST(FisheyeArithmetic, Hi3519MovesMatchTheFormulas)
{
    replay_moves("MF9310", "hi3519");
}

// fields: name, mount, mode, size, expected size. Profile 2 takes each case; any change of a
// key that restarts the streaming daemon runs the size pass.
void replay_sizes(const char *product, const char *kind)
{
    std::vector<std::vector<std::string>> cases = cases_of(kind, 5);
    ASSERT_GT(cases.size(), 40u) << "no cases from fisheye_expected.py";
    FisheyeCamera camera(product, {});
    ASSERT_TRUE(camera.ready()) << camera.host().error();
    int restarts = 0;
    for (const std::vector<std::string> &c : cases) {
        const std::string &name = c[0], &mount = c[1], &mode = c[2], &size = c[3], &expected = c[4];
        SCOPED_TRACE(name);
        prepare(camera, mount, 2, mode);
        // The size goes in with the daemon's restart, so the pass sees it whether or not it changed.
        EXPECT_EQ(camera.update({{"Image.I0.Appearance2.Resolution", size},
                                 {"Image.I0.MPEG2.PCount", std::to_string(10 + restarts++ % 2)}}),
                  "OK\r\n");
        EXPECT_EQ(camera.stored("Image.I0.Appearance2.Resolution"), expected);
    }
}

TEST(FisheyeArithmetic, M3CSizesMatchTheirModes)
{
    replay_sizes("MF5310", "m3csize");
}

TEST(FisheyeArithmetic, Hi3519SizesMatchTheirModes)
{
    replay_sizes("MF9310", "hisize");
}

}  // namespace
