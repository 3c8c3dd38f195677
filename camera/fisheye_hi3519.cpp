// The HI3519 dewarp engine ("8.M", "9 MEGA"): mount changes, window moves and goto positions
// kept inside the circle, default windows per display mode, and the stream shapes each mode allows.
#include "camera/fisheye.h"

#include "core/template_engine.h"
#include "platform/nvram.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <strings.h>

namespace camcgi {

namespace {

constexpr int kZoomMax = 4095;
constexpr int kCentre = 180;  // pan and tilt of the circle's centre

using Mode = FisheyeDewarpMode;
using Mount = FisheyeMountType;

// Default windows, which are also the home windows (the 2P home on a wall aside).
struct DefaultRow {
    Mode mode;
    int count;
    FisheyeWindowPosHI3519 ceiling[4];  // ceiling and desk
    FisheyeWindowPosHI3519 wall[4];
};
const DefaultRow kDefaults[] = {
    {Mode::k1O, 0, {}, {}},
    {Mode::k1P, 1, {{180, 180, 4095, 4095}}, {{180, 180, 3900, 4095}}},
    {Mode::k2P, 2, {{0, 180, 4095, 4095}, {180, 180, 4095, 4095}}, {{0, 180, 4095, 4095}, {180, 180, 4095, 4095}}},
    {Mode::k1R, 1, {{270, 190, 2500, 4095}}, {{180, 180, 2500, 4095}}},
    {Mode::k4R, 4,
     {{225, 235, 2500, 4095}, {315, 235, 2500, 4095}, {135, 235, 2500, 4095}, {45, 235, 2500, 4095}},
     {{145, 145, 2500, 4095}, {215, 145, 2500, 4095}, {145, 215, 2500, 4095}, {215, 215, 2500, 4095}}},
};

// The four shapes, each in the same five widths.
constexpr int kWidths[] = {3000, 1920, 1280, 640, 320};
const char *const kSquare[] = {"3000x3000", "1920x1920", "1280x1280", "640x640", "320x320"};
const char *const kThreeToOne[] = {"3000x1000", "1920x640", "1280x448", "640x224", "320x128"};
const char *const kTwoToOne[] = {"3000x1500", "1920x960", "1280x640", "640x320", "320x160"};
const char *const kThreeToTwo[] = {"3000x2000", "1920x1280", "1280x864", "640x448", "320x224"};
const char *const *const kFamilies[] = {kSquare, kThreeToOne, kTwoToOne, kThreeToTwo};

const char kWallSupportFec[] = "1O,1P,1R,4R";
const char kOtherSupportFec[] = "1O,1P,2P,1R,4R";
const char kWall1P[] = "(180,180,4095,4095)";

Mode s_F_t_Get_FisheyeDewarpMode_FromString(const std::string &text)
{
    std::optional<Mode> m = dewarp_mode_of(text);
    if (!m)
        printf("Cgi_fisheye  s_F_t_Get_FisheyeDewarpMode_FromString:wrong vm_sDewarp:%s\n", text.c_str());
    return m.value_or(Mode::k1O);
}

Mount s_F_t_Get_FisheyeMountType_FromString(const std::string &text)
{
    std::optional<Mount> m = mount_type_of(text);
    if (!m)
        printf("Cgi_fisheye  s_F_t_Get_FisheyeMountType_FromString:wrong vm_sMount:%s\n", text.c_str());
    return m.value_or(Mount::Ceiling);
}

const DefaultRow &defaults_of(Mode mode)
{
    for (const DefaultRow &row : kDefaults)
        if (row.mode == mode)
            return row;
    return kDefaults[0];
}

std::string default_text(Mode mode, Mount mount)
{
    const DefaultRow &row = defaults_of(mode);
    HI3519Windows table{};
    std::copy_n(mount == Mount::Wall ? row.wall : row.ceiling, 4, table.begin());
    return hi3519_window_text(table, row.count);
}

Mount stored_mount()
{
    return s_F_t_Get_FisheyeMountType_FromString(nvram_safe_get("Fisheye.Position"));
}

bool single_view(Mode m)
{
    return m == Mode::k1R || m == Mode::k4R;
}

int32_t saturate(double value)
{
    return static_cast<int32_t>(std::clamp(value, double{INT32_MIN}, double{INT32_MAX}));
}

// Truncation toward zero of a step of pan or tilt.
int32_t stepped(int32_t value, double step)
{
    return saturate(std::trunc(value + step));
}

void s_S_FisheyeHI3519_GetBoundary(HI3519Windows &table, size_t w, Mode mode, Mount mount)
{
    FisheyeWindowPosHI3519 &win = table[w];
    int zoom_min = 1;
    int tilt_min = kCentre, tilt_max = kCentre;
    bool panorama = mode == Mode::k1P || mode == Mode::k2P;
    if (mount != Mount::Wall) {
        if (panorama) {
            zoom_min = kZoomMax;
        } else if (single_view(mode)) {
            zoom_min = 500;
            if (win.zoom >= 4096)
                tilt_max = 217;
            else if (win.zoom < 500)
                tilt_max = 320;
            else
                tilt_max = static_cast<int>(std::lround((500.0 - win.zoom) / 35 + 140)) + kCentre;
        }
    } else if (mode == Mode::k1P) {
        zoom_min = kZoomMax;
    } else if (single_view(mode)) {
        zoom_min = 500;
    } else {
        printf("s_S_FisheyeHI3519_GetBoundary : vm_tDewarp error.\n");
    }
    win.zoom = std::clamp(win.zoom, zoom_min, kZoomMax);
    if (mount == Mount::Wall) {
        double x = static_cast<double>(win.pan) - kCentre, y = static_cast<double>(win.tilt) - kCentre;
        double r = (500.0 - win.zoom) / 35 + 140;
        double d = std::sqrt(x * x + y * y);
        if (d > r) {
            win.pan = saturate(std::trunc(x * r / d) + kCentre);
            win.tilt = saturate(std::trunc(y * r / d) + kCentre);
        }
        return;
    }
    int32_t pan = win.pan % 360;
    win.pan = pan <= 0 ? pan + 360 : pan;
    win.tilt = std::clamp(win.tilt, tilt_min, tilt_max);
}

// "up" looks further from the centre on a ceiling; wall and desk mounts see the other way.
void s_F_n_FisheyeHI3519_MoveUp(HI3519Windows &table, Mode mode, Mount mount, size_t w, int speed)
{
    if (single_view(mode))
        table[w].tilt = stepped(table[w].tilt, mount == Mount::Ceiling ? 0.2 * speed : -0.2 * speed);
}

void s_F_n_FisheyeHI3519_MoveDown(HI3519Windows &table, Mode mode, Mount mount, size_t w, int speed)
{
    if (single_view(mode))
        table[w].tilt = stepped(table[w].tilt, mount == Mount::Ceiling ? -0.2 * speed : 0.2 * speed);
}

// Panoramas pan only on a ceiling or desk; a desk turns single views the other way.
double pan_step(Mode mode, Mount mount, int speed)
{
    if (mode == Mode::k1P || mode == Mode::k2P)
        return mount == Mount::Wall ? 0 : 0.2 * speed;
    if (single_view(mode))
        return mount == Mount::Desk ? -0.2 * speed : 0.2 * speed;
    return 0;
}

void s_F_n_FisheyeHI3519_MoveLeft(HI3519Windows &table, Mode mode, Mount mount, size_t w, int speed)
{
    double s = pan_step(mode, mount, speed);
    if (s != 0)
        table[w].pan = stepped(table[w].pan, -s);
}

void s_F_n_FisheyeHI3519_MoveRight(HI3519Windows &table, Mode mode, Mount mount, size_t w, int speed)
{
    double s = pan_step(mode, mount, speed);
    if (s != 0)
        table[w].pan = stepped(table[w].pan, s);
}

void zoom_by(HI3519Windows &table, Mode mode, size_t w, int delta)
{
    if (single_view(mode))
        table[w].zoom = saturate(static_cast<double>(table[w].zoom) + delta);
}

void go_home(HI3519Windows &table, Mode mode, Mount mount, size_t w)
{
    if (mode == Mode::k2P && mount == Mount::Wall)
        return;  // a wall has no double panorama to return to
    const DefaultRow &row = defaults_of(mode);
    if (row.count == 0 || (mode == Mode::k2P && w > 1))
        return;
    size_t slot = row.count == 1 ? 0 : w;
    table[w] = (mount == Mount::Wall ? row.wall : row.ceiling)[slot];
}

// A check of the window PTZ that failed: its message (with the value it names), and -1.
int fail(const char *message)
{
    printf("%s\n", message);
    return -1;
}

int fail(const char *message, const char *value)
{
    printf(message, value);
    return -1;
}

// The size of a family that has the width of size, or nullopt when size is in no family.
std::optional<int> family_width(const std::string &size, const char *const *family = nullptr)
{
    for (const char *const *f : kFamilies) {
        if (family && f != family)
            continue;
        for (size_t i = 0; i < std::size(kWidths); ++i)
            if (strcasecmp(f[i], size.c_str()) == 0)
                return kWidths[i];
    }
    return std::nullopt;
}

const char *in_family(const char *const *family, int width)
{
    for (size_t i = 0; i < std::size(kWidths); ++i)
        if (kWidths[i] == width)
            return family[i];
    return nullptr;
}

// A panorama or the whole circle takes its own shape at the same width, or the widest one.
const char *shaped(const std::string &size, const char *const *family)
{
    if (family_width(size, family))
        return nullptr;
    std::optional<int> width = family_width(size);
    return width ? in_family(family, *width) : family[0];
}

// Single views allow two squares: the larger for the wide sizes, the smaller for the rest.
const char *two_squares(const std::string &size, int smallest_large_width, const char *large, const char *small)
{
    std::optional<int> width = family_width(size);
    const char *to = width && *width >= smallest_large_width ? large : small;
    return strcasecmp(to, size.c_str()) == 0 ? nullptr : to;
}

const char *allowed_size(const std::string &mode, Mount mount, const std::string &size)
{
    std::optional<Mode> m = dewarp_mode_of(mode);
    if (!m)
        return nullptr;
    switch (*m) {
    case Mode::k1O: return shaped(size, kSquare);
    case Mode::k1P: return shaped(size, mount == Mount::Wall ? kTwoToOne : kThreeToOne);
    case Mode::k2P: return shaped(size, kThreeToTwo);
    case Mode::k1R: return two_squares(size, 640, "640x640", "320x320");
    case Mode::k4R: return two_squares(size, 1280, "1280x1280", "640x640");
    }
    return nullptr;
}

}  // namespace

int g_F_n_FisheyeHI3519Ptz(HI3519Windows *table, const char *move, const char *profile, const char *window,
                           const char *speed, const char *goto_text)
{
    if (!window)
        return fail("s_F_n_FisheyeHI3519_ValidValues : pm_sWindow fail");
    std::optional<int> w = leading_int(window);
    if (!w || static_cast<unsigned>(*w) > 3)
        return fail("s_F_n_FisheyeHI3519_ValidValues : Wrong window %s\n", window);
    if (!profile)
        return fail("s_F_n_FisheyeHI3519_ValidValues pm_sProfile fail");
    std::optional<int> p = fisheye_profile_number(profile);
    if (!p)
        return fail("s_F_n_FisheyeHI3519_ValidValues : pm_sProfile %s fail\n", profile);
    int v = 0;
    if (!goto_text) {
        if (!move)
            return fail("s_F_n_FisheyeHI3519_ValidValues pm_sMove or pm_sGoto fail");
        if (!speed && strcasecmp(move, "home") != 0)
            return fail("s_F_n_FisheyeHI3519_ValidValues pm_sSpeed or pm_sGoto fail");
        std::optional<int> s = leading_int(speed);
        if (speed && (!s || static_cast<unsigned>(*s) > 100))
            return fail("s_F_n_FisheyeHI3519_ValidValues : Wrong speed %s\n", speed);
        v = speed ? *s : 0;
    }
    if (!table)
        return fail("s_F_n_FisheyeHI3519_ValidValues : pm_tPtz fail");

    Mode mode = s_F_t_Get_FisheyeDewarpMode_FromString(profile_display_mode(*p));
    Mount mount = stored_mount();
    if (mode == Mode::k1O)
        return 0;
    size_t i = static_cast<size_t>(*w);
    HI3519Windows &t = *table;
    if (goto_text) {
        int found = scan_hi3519_goto(goto_text, t[i]);  // "pan,tilt,zoom,param1", or at least "pan,tilt"
        if (found != 4 && found < 2) {
            printf("g_F_n_FisheyeHI3519Ptz : pm_sGoto fail\n");
            return -1;
        }
        s_S_FisheyeHI3519_GetBoundary(t, i, mode, mount);
        return 0;
    }
    std::optional<FisheyePtzMoveControl> control = move_control_of(move);
    auto horizontal_then_vertical = [&](bool right, bool up) {
        if (!single_view(mode))
            return;
        (right ? s_F_n_FisheyeHI3519_MoveRight : s_F_n_FisheyeHI3519_MoveLeft)(t, mode, mount, i, v);
        (up ? s_F_n_FisheyeHI3519_MoveUp : s_F_n_FisheyeHI3519_MoveDown)(t, mode, mount, i, v);
    };
    switch (control.value_or(FisheyePtzMoveControl::init)) {
    case FisheyePtzMoveControl::up: s_F_n_FisheyeHI3519_MoveUp(t, mode, mount, i, v); break;
    case FisheyePtzMoveControl::down: s_F_n_FisheyeHI3519_MoveDown(t, mode, mount, i, v); break;
    case FisheyePtzMoveControl::left: s_F_n_FisheyeHI3519_MoveLeft(t, mode, mount, i, v); break;
    case FisheyePtzMoveControl::right: s_F_n_FisheyeHI3519_MoveRight(t, mode, mount, i, v); break;
    case FisheyePtzMoveControl::leftup: horizontal_then_vertical(false, true); break;
    case FisheyePtzMoveControl::rightup: horizontal_then_vertical(true, true); break;
    case FisheyePtzMoveControl::leftdown: horizontal_then_vertical(false, false); break;
    case FisheyePtzMoveControl::rightdown: horizontal_then_vertical(true, false); break;
    case FisheyePtzMoveControl::wide: zoom_by(t, mode, i, 4 * v); break;
    case FisheyePtzMoveControl::tele: zoom_by(t, mode, i, -4 * v); break;
    case FisheyePtzMoveControl::home: go_home(t, mode, mount, i); break;
    default:
        printf("Cgi_fisheye  s_F_t_Get_FisheyePtzMoveControl_FromString:wrong vm_sMove:%s\n", move);
        go_home(t, mode, mount, i);
        break;
    }
    s_S_FisheyeHI3519_GetBoundary(t, i, mode, mount);
    return 0;
}

int g_F_n_GetHI3519FisheyePos(HI3519Windows &table, const char *profile)
{
    if (std::optional<std::string> text = profile_windows(profile))
        read_hi3519_windows(*text, table);
    return 0;
}

int g_F_n_SetHI3519FisheyePos(const HI3519Windows &table, const char *profile, const char *follow_profile)
{
    return store_profile_windows(profile, follow_profile, [&table](const std::string &mode) {
        return hi3519_window_text(table, defaults_of(s_F_t_Get_FisheyeDewarpMode_FromString(mode)).count);
    });
}

extern "C" {

int g_F_n_FisheyeCtrlHI3519(int socket, const char *profile, const char *window, const char *mount, const char *,
                            const char *move, const char *, const char *, const char *, const char *, const char *,
                            const char *, const char *speed, const char *action, const char *follow_profile,
                            const char *goto_text)
{
    if (strcasecmp(nvram_safe_get("Properties.Image.ProfileMode").c_str(), "9 MEGA") != 0)
        return 0;
    if (mount) {
        if (!is_exact_list_item(nvram_safe_get("Fisheye.SupportPosition"), mount)) {
            printf("g_F_n_FisheyeCtrlHI3519 : wrong %s\n", mount);
            return -1;
        }
        nvram_set("Fisheye.Window", "0");
        nvram_set("Fisheye.Position", mount);
        announce_fisheye_windows();
        return 0;
    }
    if (action && std::strcmp(action, "getinfo") == 0) {
        write_fisheye_info(socket);
        return 0;
    }
    if (!move && !goto_text) {
        printf("g_F_n_FisheyeCtrlHI3519 : No Move or Goto\n");
        return -1;
    }
    if (!profile) {
        printf("g_F_n_FisheyeCtrlHI3519 : No profile\n");
        return -1;
    }
    std::optional<int> n = fisheye_profile_number(profile);
    if (!n || profile_display_mode(*n).empty()) {
        printf("Wrong profile %s\n", profile);
        return -1;
    }
    HI3519Windows table{};
    g_F_n_GetHI3519FisheyePos(table, profile);
    if (g_F_n_FisheyeHI3519Ptz(&table, move, profile, window, speed, goto_text) != 0)
        return -1;
    g_F_n_SetHI3519FisheyePos(table, profile, follow_profile);
    announce_fisheye_windows();
    return 0;
}

int g_F_n_CheckHi3519FecDisplayMode(const char *key, const char *value)
{
    printf("g_F_n_CheckHi3519FecDisplayMode %s %s\n", key ? key : "", value ? value : "");
    if (!key || !value)
        return 0;
    for (int n = 1; n <= 4; ++n) {
        if (strcasecmp(key, ("Image.I0.Appearance" + std::to_string(n) + ".Fec").c_str()) != 0)
            continue;
        std::string text = default_text(s_F_t_Get_FisheyeDewarpMode_FromString(value), stored_mount());
        nvram_set(("Fisheye.F" + std::to_string(n) + ".Pos").c_str(), text.c_str());
    }
    return 0;
}

int g_F_n_CheckHi3519FecResolution(void)
{
    if (strcasecmp(nvram_safe_get("Properties.Image.ProfileMode").c_str(), "9 MEGA") != 0)
        return 0;
    Mount mount = stored_mount();
    bool resized = false;
    for (int n = 1; n <= 4; ++n) {
        std::string size = nvram_safe_get("Image.I0.Appearance%d.Resolution", n);
        if (const char *to = allowed_size(profile_display_mode(n), mount, size)) {
            store_profile_setting(n, "Resolution", to);
            resized = true;
        }
    }
    if (resized)
        update_www("asp/view.asp", 0);
    if (mount == Mount::Wall)
        wall_panoramas_to_one(4, kWall1P);
    const char *list = mount == Mount::Wall ? kWallSupportFec : kOtherSupportFec;
    for (int n = 1; n <= 3; ++n)
        nvram_set(("Image.I0.Appearance" + std::to_string(n) + ".SupportFec").c_str(), list);
    return 0;
}

}  // extern "C"

}  // namespace camcgi
