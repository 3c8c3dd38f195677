// Rotation of masks and windows: the mirror each pair of orientations makes, the stored
// rectangles after a rotation, the masks drawn on the older sensor, and the mask page's view.
#include "settings/rotation.h"
#include "tests/settings/sensor_fixture.h"

namespace {

struct Rect {
    int left, right, top, bottom;
    bool operator==(const Rect &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Rect &r)
{
    return os << "{" << r.left << ", " << r.right << ", " << r.top << ", " << r.bottom << "}";
}

Rect convert(int a, int b, Rect r, int width = 10000, int height = 10000)
{
    Rect out{};
    convert_coord_system(width, height, a, b, r.left, r.right, r.top, r.bottom, &out.left, &out.right, &out.top,
                         &out.bottom);
    return out;
}

TEST(ConvertCoordSystem, EveryPairOfOrientationsMirrorsAsItsAnglesDiffer)
{
    const Rect r{1000, 3000, 2000, 5000};
    const Rect none = r, horizontal{7000, 9000, 2000, 5000}, vertical{1000, 3000, 5000, 8000},
               both{7000, 9000, 5000, 8000};
    const struct {
        int a, b;
        Rect expected;
    } cases[] = {
        {0, 0, none},         {0, 90, horizontal},   {0, 180, both},        {0, 270, vertical},
        {90, 0, horizontal},  {90, 90, none},        {90, 180, vertical},   {90, 270, both},
        {180, 0, both},       {180, 90, vertical},   {180, 180, none},      {180, 270, horizontal},
        {270, 0, vertical},   {270, 90, both},       {270, 180, horizontal}, {270, 270, none},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(convert(c.a, c.b, r), c.expected) << c.a << " -> " << c.b;
        EXPECT_EQ(convert(c.b, c.a, convert(c.a, c.b, r)), r) << "back from " << c.b << " to " << c.a;
    }
}

TEST(ConvertCoordSystem, OtherAnglesLeaveTheRectangleAsItIs)
{
    const Rect r{1000, 3000, 2000, 5000};
    for (auto [a, b] : {std::pair{0, 45}, {45, 90}, {-90, 180}, {360, 0}, {270, 271}})
        EXPECT_EQ(convert(a, b, r), r) << a << " -> " << b;
}

TEST(ConvertCoordSystem, UsesTheSpaceItIsGiven)
{
    EXPECT_EQ(convert(0, 180, {100, 740, 50, 410}, 1920, 1080), (Rect{1180, 1820, 670, 1030}));
}

TEST(PrivacyMaskView, GridOf16PixelsAndBackAtTheEdges)
{
    EXPECT_EQ(g_F_n_ConvertPrivacyMaskXToView(0), 16);
    EXPECT_EQ(g_F_n_ConvertPrivacyMaskXToView(249), 16);
    EXPECT_EQ(g_F_n_ConvertPrivacyMaskXToView(250), 32);
    EXPECT_EQ(g_F_n_ConvertPrivacyMaskXToView(9999), 640);
    EXPECT_EQ(g_F_n_ConvertPrivacyMaskViewToX(0), 1);
    EXPECT_EQ(g_F_n_ConvertPrivacyMaskViewToX(320), 5000);
    EXPECT_EQ(g_F_n_ConvertPrivacyMaskViewToX(639), 9984);
    EXPECT_EQ(g_F_n_ConvertPrivacyMaskViewToX(640), 9999);
    EXPECT_EQ(g_F_n_ConvertPrivacyMaskViewToX(100000), 9999);
}

class Rotation : public ImageDaemons {
protected:
    static Rect stored(const std::string &base)
    {
        auto n = [&](const char *field) { return std::atoi(nvram_safe_get("%s%s", base.c_str(), field).c_str()); };
        return {n("Left"), n("Right"), n("Top"), n("Bottom")};
    }
    static Settings rect(const std::string &base, Rect r, const char *name = "x")
    {
        return {{base + "Name", name},
                {base + "Left", std::to_string(r.left)},
                {base + "Right", std::to_string(r.right)},
                {base + "Top", std::to_string(r.top)},
                {base + "Bottom", std::to_string(r.bottom)}};
    }
};

TEST_F(Rotation, AWindowTurnsToTheStoredRotationAndBack)
{
    for (int angle : {0, 90, 180, 270}) {
        SCOPED_TRACE(angle);
        camera({{"Image.I0.Appearance.Rotation", std::to_string(angle)}});
        int l = 10, t = 20, r = 110, b = 70;
        EXPECT_EQ(g_F_n_HandleWinRotate(1, 640, 360, &l, &t, &r, &b), angle == 0 ? 0 : 1);
        Rect expected = convert(0, angle, {10, 110, 20, 70}, 640, 360);
        EXPECT_EQ((Rect{l, r, t, b}), expected);
        g_F_n_HandleWinRotate(0, 640, 360, &l, &t, &r, &b);
        EXPECT_EQ((Rect{l, r, t, b}), (Rect{10, 110, 20, 70}));
    }
}

TEST_F(Rotation, MaskPageViewHeightFollowsTheAspectRatio)
{
    const struct {
        const char *ratio;
        int view_of_9999, y_of_view_edge;
    } cases[] = {{"4:3", 480, 9999}, {"16:9", 368, 9999}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ratio);
        camera({{"ImageSource.I0.Video.AspectRatio", c.ratio}});
        EXPECT_EQ(g_F_n_ConvertPrivacyMaskYToView(0), 16);
        EXPECT_EQ(g_F_n_ConvertPrivacyMaskYToView(9999), c.view_of_9999);
        EXPECT_EQ(g_F_n_ConvertPrivacyMaskViewToY(c.view_of_9999 > 400 ? 480 : 360), c.y_of_view_edge);
        EXPECT_EQ(g_F_n_ConvertPrivacyMaskViewToY(0), 1);
    }
}

// A camera of major version 6 whose masks, windows, areas and ROI profiles all turn.
Settings turning_camera(Settings more = {})
{
    const Settings s = {{"Properties.Firmware.SoftwareVersion", "6.T.2.4.17"},
                  {"Properties.Image.Rotation", "0,90,180,270"},
                  {"Properties.ImageSource.PrivacyMask", "yes"},
                  {"Properties.Motion.Motion", "yes"},
                  {"Properties.AOI.AOI", "yes"},
                  {"Properties.DynamicParam.MaxPrivacyMask", "2"},
                  {"Properties.DynamicParam.MaxMotion", "2"},
                  {"Properties.DynamicParam.MaxAOI", "1"},
                  {"Properties.DynamicParam.MaxProfile", "2"},
                  {"Properties.Image.SupportMaxResolution", "1920x1080"},
                  {"Properties.ImageSource.MirrorEnable", "1"},
                  {"Properties.ImageSource.MirrorDisable", "0"},
                  {"Properties.ImageSource.FlipEnable", "1"},
                  {"Properties.ImageSource.FlipDisable", "0"}};
    return with(s, more);
}

Settings merged(std::initializer_list<Settings> parts)
{
    Settings all;
    for (const Settings &p : parts)
        for (const auto &[k, v] : p)
            all[k] = v;
    return all;
}

TEST_F(Rotation, TurningThePictureMovesEveryNamedRectangleAndRereadsTheStream)
{
    Settings roi = {{"Image.I0.Appearance2.Enabled", "yes"}, {"Image.I0.Appearance2.SupportROI", "yes"},
                    {"Image.I0.Appearance2.Type", "ROI"},    {"Image.I0.Appearance2.Position", "100x50"},
                    {"Image.I0.Appearance2.Resolution", "640x360"}};
    camera(merged({turning_camera(), rect("PrivacyMask.M0.", {1000, 3000, 2000, 5000}),
                   rect("PrivacyMask.M1.", {1000, 3000, 2000, 5000}, ""), rect("Motion.M1.", {1000, 3000, 0, 10000}),
                   rect("AOI.A0.", {0, 5000, 0, 5000}), roi}));
    set_keys({{"Image.I0.Appearance.Rotation", "180"}});
    EXPECT_EQ(sent(), (Sent{.sensor = {"SENSOR:mirror:set:1", "SENSOR:flip:set:1"}, .stream = {"reconfig"}}));
    EXPECT_EQ(stored("PrivacyMask.M0."), (Rect{7000, 9000, 5000, 8000}));
    EXPECT_EQ(stored("PrivacyMask.M1."), (Rect{1000, 3000, 2000, 5000})) << "a mask without a name stays";
    EXPECT_EQ(stored("Motion.M1."), (Rect{7000, 9000, 0, 10000}));
    EXPECT_EQ(stored("AOI.A0."), (Rect{5000, 10000, 5000, 10000}));
    EXPECT_EQ(get("Image.I0.Appearance2.Position"), "1180x670");
    EXPECT_EQ(get("Image.I0.Appearance2.Resolution"), "640x360");

    // Back from 180 to 90 mirrors vertically only, and the pair lands where 0 -> 90 would put it.
    set_keys({{"Image.I0.Appearance.Rotation", "90"}});
    EXPECT_EQ(stored("Motion.M1."), (Rect{7000, 9000, 0, 10000}));
    EXPECT_EQ(stored("PrivacyMask.M0."), (Rect{7000, 9000, 2000, 5000}));
    set_keys({{"Image.I0.Appearance.Rotation", "0"}});
    EXPECT_EQ(stored("Motion.M1."), (Rect{1000, 3000, 0, 10000}));
    EXPECT_EQ(get("Image.I0.Appearance2.Position"), "100x50");
}

TEST_F(Rotation, WhatDoesNotTurn)
{
    const struct {
        const char *name;
        Settings settings;
        Lines stream;
    } cases[] = {
        {"no rectangles: nothing to re-read", turning_camera(), {}},
        {"masks applied before the sensor turns",
         merged({turning_camera({{"Properties.ImageSource.PrivacyMaskBeforeRotate", "yes"}}),
                 rect("PrivacyMask.M0.", {1000, 3000, 2000, 5000})}),
         {"reconfig"}},
        {"motion windows of a Zelm camera",
         merged({turning_camera({{"Brand.Brand", "Zelm"}}), rect("Motion.M0.", {1000, 3000, 2000, 5000})}), {}},
        {"areas without the capability",
         merged({turning_camera({{"Properties.AOI.AOI", "no"}}), rect("AOI.A0.", {1000, 3000, 2000, 5000})}), {}},
        {"an instance past the last index",
         merged({turning_camera(), rect("Motion.M2.", {1000, 3000, 2000, 5000})}), {}},
        {"ROI texts that are not two numbers",
         turning_camera({{"Image.I0.Appearance1.Enabled", "yes"}, {"Image.I0.Appearance1.SupportROI", "yes"},
                         {"Image.I0.Appearance1.Type", "ROI"}, {"Image.I0.Appearance1.Position", "100x50x2"},
                         {"Image.I0.Appearance1.Resolution", "640x360"}, {"Image.I0.Appearance2.Enabled", "yes"},
                         {"Image.I0.Appearance2.SupportROI", "yes"}, {"Image.I0.Appearance2.Type", "ROI"},
                         {"Image.I0.Appearance2.Position", "ax50"}, {"Image.I0.Appearance2.Resolution", "640x360"}}),
         {}},
        {"an ROI profile whose type is written otherwise",
         turning_camera({{"Image.I0.Appearance1.Enabled", "yes"}, {"Image.I0.Appearance1.SupportROI", "yes"},
                         {"Image.I0.Appearance1.Type", "roi"}, {"Image.I0.Appearance1.Position", "100x50"},
                         {"Image.I0.Appearance1.Resolution", "640x360"}}),
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        camera(c.settings);
        Settings before;
        for (const auto &[key, value] : c.settings)
            if (key.rfind("Properties.", 0) != 0)
                before[key] = value;
        set_keys({{"Image.I0.Appearance.Rotation", "90"}});
        EXPECT_EQ(sent().stream, c.stream);
        for (const auto &[key, value] : before)
            EXPECT_EQ(get(key.c_str()), value) << key;
    }
}

TEST_F(Rotation, AnOrientationOutsideTheFourConvertsNothing)
{
    camera(merged({turning_camera(), rect("Motion.M0.", {1000, 3000, 2000, 5000})}));
    EXPECT_EQ(g_F_nRotateMotion(45, 0), 0);
    EXPECT_EQ(g_F_nRotateROI(0, 45), 0);
    EXPECT_EQ(stored("Motion.M0."), (Rect{1000, 3000, 2000, 5000}));
}

TEST_F(Rotation, OlderFirmwareDrawsTheTurnedMasksOnASonyItsSensor)
{
    Settings its = turning_camera({{"Properties.Firmware.SoftwareVersion", "5.2.1"},
                                   {"Properties.ImageSource.Sensor", "sony_its"},
                                   {"Properties.Image.ProfileMode", "1280X960"},
                                   {"Properties.DynamicParam.MaxPrivacyMask", "3"},
                                   {"PrivacyMask.M2.Level", "4"}});
    camera(merged({its, rect("PrivacyMask.M2.", {1000, 3000, 2000, 5000})}));
    set_keys({{"Image.I0.Appearance.Rotation", "270"}});
    Sent s = sent();
    EXPECT_EQ(s.commands, Lines{"sensors_control -ss mask 2 1 1000 3000 2000 5000 4&"})
        << "270 from 0 flips the stored mask, and the sensor's flip at 270 turns it back";
    EXPECT_EQ(stored("PrivacyMask.M2."), (Rect{1000, 3000, 5000, 8000}));
    EXPECT_TRUE(s.stream.empty());

    // Masks kept as they are before the sensor turns are still drawn with the new angle's flip.
    camera(merged({turning_camera({{"Properties.Firmware.SoftwareVersion", "5.2.1"},
                                   {"Properties.ImageSource.Sensor", "sony_its"},
                                   {"Properties.Image.ProfileMode", "1280x960"},
                                   {"Properties.ImageSource.PrivacyMaskBeforeRotate", "yes"}}),
                   rect("PrivacyMask.M0.", {1000, 3000, 2000, 5000})}));
    set_keys({{"Image.I0.Appearance.Rotation", "180"}});
    EXPECT_EQ(sent().commands, Lines{"sensors_control -ss mask 0 1 7000 9000 5000 8000 0&"});

    // Another profile mode or sensor draws nothing.
    camera(merged({turning_camera({{"Properties.Firmware.SoftwareVersion", "5.2.1"},
                                   {"Properties.ImageSource.Sensor", "sony_its"},
                                   {"Properties.Image.ProfileMode", "1920x1080"}}),
                   rect("PrivacyMask.M0.", {1000, 3000, 2000, 5000})}));
    set_keys({{"Image.I0.Appearance.Rotation", "90"}});
    EXPECT_TRUE(sent().commands.empty());
}

}  // namespace

namespace {

TEST(SizeOffset, TheLargestPictureFitsTheViewCentredWithItsAspectKept)
{
    struct Case {
        int max_w, max_h, view_w, view_h;
        int w, h, x, y;
    } cases[] = {
        {1920, 1080, 640, 360, 640, 360, 0, 0},
        {1920, 1080, 640, 480, 640, 360, 0, 60},
        {1280, 960, 640, 360, 480, 360, 80, 0},
        {1080, 1920, 640, 360, 202, 360, 219, 0},
        {0, 1080, 640, 360, 0, 0, 0, 0},
        {1920, 0, 640, 360, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.max_w) + "x" + std::to_string(c.max_h) + " in " + std::to_string(c.view_h));
        int w = -1, h = -1, x = -1, y = -1;
        g_S_GetSizeOffset(c.max_w, c.max_h, c.view_w, c.view_h, &w, &h, &x, &y);
        EXPECT_EQ((std::vector<int>{w, h, x, y}), (std::vector<int>{c.w, c.h, c.x, c.y}));
    }
}

}  // namespace
