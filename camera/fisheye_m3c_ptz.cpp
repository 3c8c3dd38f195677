// The M3C dewarp engine's window PTZ: directional steps and zoom steps scaled by a speed, goto
// positions and home positions, each window kept inside the part of the circle the dewarper shows.
#include "camera/fisheye.h"

#include "platform/nvram.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace camcgi {

namespace {

constexpr double kStepPerSpeed = 0.2;  // degrees of pan or tilt per speed unit
constexpr float kZoomMin = 0.01f;
constexpr float kZoomMax = 3.6f;
constexpr double kSqrt2 = 1.4142135623730951;
constexpr double kWallExtra = 6.0;  // the wall radius lies this far inside the tilt curve

// The window a request moves and the tilt it may reach, by display mode and mount.
struct Limits {
    bool moves = true;  // false in "1O": there is nothing to move
    size_t window = 0;
    int tilt_min = -135;
    int tilt_max = 135;
};

struct Home {
    int32_t pan, tilt;
    float zoom;
};
struct HomeRow {
    FisheyeDewarpMode mode;
    Home wall[4];
    Home other[4];
    int windows;  // how many windows of the mode have a home
};
const HomeRow kHomes[] = {
    {FisheyeDewarpMode::k1P, {{0, 0, 3.6f}}, {{40, 10, 0.74f}}, 1},
    {FisheyeDewarpMode::k1R, {{0, 0, 1.0f}}, {{0, 10, 1.0f}}, 1},
    {FisheyeDewarpMode::k2P, {{40, 8, 0.74f}}, {{40, 8, 0.74f}}, 1},
    {FisheyeDewarpMode::k4R,
     {{-15, 15, 0.6f}, {15, 15, 0.6f}, {-15, -15, 0.6f}, {15, -15, 0.6f}},
     {{-45, 25, 0.6f}, {45, 25, 0.6f}, {-135, 25, 0.6f}, {135, 25, 0.6f}},
     4},
};

enum class Mount { Ceiling, Wall, Desk, Other };

Mount mount_of(const std::string &text)
{
    std::optional<FisheyeMountType> m = mount_type_of(text);
    if (!m)
        return Mount::Other;
    return *m == FisheyeMountType::Ceiling ? Mount::Ceiling : *m == FisheyeMountType::Wall ? Mount::Wall : Mount::Desk;
}

bool ceiling_or_desk(Mount m)
{
    return m == Mount::Ceiling || m == Mount::Desk;
}

float clamp_zoom(float z)
{
    return std::clamp(z, kZoomMin, kZoomMax);
}

// Truncation toward zero of a sum of degrees, kept inside 32 bits.
int32_t trunc_degrees(double value)
{
    return static_cast<int32_t>(std::clamp(std::trunc(value), double{INT32_MIN}, double{INT32_MAX}));
}

// The speed of a step: 0 when missing, 50 when outside 0 to 100.
int step_speed(const char *speed)
{
    if (!speed)
        return 0;
    std::optional<int> v = leading_int(speed);
    return v && *v >= 0 && *v <= 100 ? *v : 50;
}

Limits limits_of(const std::string &mode, Mount mount, size_t requested, const M3CWindows &table)
{
    Limits l;
    std::optional<FisheyeDewarpMode> m = dewarp_mode_of(mode);
    auto curve_limits = [&](size_t window) {
        l.window = window;
        l.tilt_min = 0;
        l.tilt_max = s_F_n_FisheyeM3C_ZoomCurveRound(clamp_zoom(table[window].zoom));
    };
    if (m == FisheyeDewarpMode::k1O) {
        l.moves = false;
    } else if (m == FisheyeDewarpMode::k4R) {
        if (ceiling_or_desk(mount))
            curve_limits(requested);
        else
            l.window = requested;
    } else if (m == FisheyeDewarpMode::k1R) {
        if (ceiling_or_desk(mount))
            curve_limits(0);
    } else if (m == FisheyeDewarpMode::k1P) {
        l.tilt_min = -45;
        l.tilt_max = 45;
    } else if (m != FisheyeDewarpMode::k2P) {
        l.window = requested;
    }
    return l;
}

}  // namespace

double s_F_d_FisheyeM3C_ZoomCurve(double zoom, double extra)
{
    if (zoom <= 0)
        return -1.0;
    double v = zoom >= 0.5 ? std::log2(2 * zoom) * 15 + 30 + 1.2 : 2 * zoom * 30 + 4;
    double k = 64 - (v + extra) / kSqrt2;
    printf("%f\n", k);
    return k < 0 ? 0 : k;
}

int s_F_n_FisheyeM3C_ZoomCurveRound(double zoom)
{
    return static_cast<int>(std::lround(s_F_d_FisheyeM3C_ZoomCurve(zoom, 0)));
}

namespace {

// Pan and tilt are the x and y of a point that must stay within the wall radius of the centre.
void s_F_n_FisheyeM3C_ScaleWallWindow(M3CWindows &table, size_t w)
{
    FisheyeWindowPos &win = table[w];
    double d = std::sqrt(static_cast<double>(win.pan) * win.pan + static_cast<double>(win.tilt) * win.tilt);
    double r = s_F_d_FisheyeM3C_ZoomCurve(win.zoom, kWallExtra);
    if (r < d) {
        win.pan = trunc_degrees(win.pan * r / d);
        win.tilt = trunc_degrees(win.tilt * r / d);
    }
}

int32_t s_F_n_FisheyeM3C_NormalizePan(int32_t pan, int minimum, Mount mount)
{
    if (mount == Mount::Wall)
        return std::clamp(pan, minimum, 180);
    int32_t p = pan % 360;
    if (p > 180)
        p -= 360;
    else if (p < -180)
        p += 360;
    return p;
}

void s_F_n_FisheyeM3C_TiltInc(M3CWindows &table, size_t w, double s, int limit, Mount mount)
{
    table[w].tilt = trunc_degrees(table[w].tilt + s);
    if (mount == Mount::Wall)
        s_F_n_FisheyeM3C_ScaleWallWindow(table, w);
    else if (table[w].tilt > limit)
        table[w].tilt = limit;
}

void s_F_n_FisheyeM3C_TiltDec(M3CWindows &table, size_t w, double s, int limit, Mount mount)
{
    table[w].tilt = trunc_degrees(table[w].tilt - s);
    if (mount == Mount::Wall)
        s_F_n_FisheyeM3C_ScaleWallWindow(table, w);
    else if (table[w].tilt < limit)
        table[w].tilt = limit;
}

void s_F_n_FisheyeM3C_PanInc(M3CWindows &table, size_t w, double s, Mount mount)
{
    table[w].pan = trunc_degrees(table[w].pan + s);
    if (mount == Mount::Wall)
        s_F_n_FisheyeM3C_ScaleWallWindow(table, w);
    else if (table[w].pan > 180)
        table[w].pan -= 360;
}

void s_F_n_FisheyeM3C_PanDec(M3CWindows &table, size_t w, double s, Mount mount)
{
    table[w].pan = trunc_degrees(table[w].pan - s);
    if (mount == Mount::Wall)
        s_F_n_FisheyeM3C_ScaleWallWindow(table, w);
    else if (table[w].pan < -180)
        table[w].pan += 360;
}

// Zoom bands: the step shrinks below 1.0 and again below 0.1.
void zoom_step(M3CWindows &table, size_t w, bool wide, int speed, const Limits &l, Mount mount)
{
    FisheyeWindowPos &win = table[w];
    double z = win.zoom;
    double v = speed;
    double r;
    if (wide)
        r = z >= 1.0 ? z + 0.01 * v : z >= 0.1 ? std::min(z + 0.002 * v, 1.0) : std::min(z + 0.0004 * v, 0.1);
    else
        r = z >= 1.0 ? std::max(z - 0.01 * v, 0.1) : z >= 0.1 ? std::max(z - 0.002 * v, 0.02) : z - 0.0004 * v;
    win.zoom = clamp_zoom(static_cast<float>(r));
    if (mount == Mount::Wall) {
        s_F_n_FisheyeM3C_ScaleWallWindow(table, w);
        return;
    }
    int tilt_max = s_F_n_FisheyeM3C_ZoomCurveRound(win.zoom);
    win.tilt = std::max(win.tilt, l.tilt_min);
    win.tilt = std::min(win.tilt, tilt_max);
    win.pan = s_F_n_FisheyeM3C_NormalizePan(win.pan, l.tilt_min, mount);
}

void go_home(M3CWindows &table, size_t w, const std::string &mode, Mount mount)
{
    std::optional<FisheyeDewarpMode> m = dewarp_mode_of(mode);
    for (const HomeRow &row : kHomes) {
        if (!m || row.mode != *m || static_cast<int>(w) >= row.windows)
            continue;
        const Home &h = mount == Mount::Wall ? row.wall[w] : row.other[w];
        table[w].pan = h.pan;
        table[w].tilt = h.tilt;
        table[w].zoom = h.zoom;
    }
}

int goto_position(M3CWindows &table, const char *text, const Limits &l, Mount mount)
{
    int32_t pan = 0, tilt = 0;
    float zoom = 0;
    int found = scan_m3c_goto(text, pan, tilt, zoom);
    if (found < 2) {
        printf("g_F_n_FisheyeM3CPtz pm_sGoto fail\n");
        return -1;
    }
    FisheyeWindowPos &win = table[l.window];
    if (mount == Mount::Wall) {
        win.pan = pan;
        win.tilt = tilt;
        win.zoom = clamp_zoom(found == 3 ? zoom : win.zoom);
        s_F_n_FisheyeM3C_ScaleWallWindow(table, l.window);
        return 0;
    }
    win.pan = s_F_n_FisheyeM3C_NormalizePan(pan, l.tilt_min, mount);
    win.tilt = std::clamp(tilt, l.tilt_min, std::max(l.tilt_min, l.tilt_max));
    if (found == 3)
        win.zoom = clamp_zoom(zoom);
    return 0;
}

}  // namespace

int g_F_n_FisheyeM3CPtz(M3CWindows *table, const char *move, const char *profile, const char *window,
                        const char *speed, const char *goto_text)
{
    if (!window) {
        printf("g_F_n_FisheyeM3CPtz pm_sWindow fail\n");
        return -1;
    }
    if (!profile) {
        printf("g_F_n_FisheyeM3CPtz pm_sProfile fail\n");
        return -1;
    }
    if (!goto_text) {
        if (!move) {
            printf("g_F_n_FisheyeM3CPtz pm_sMove or pm_sGoto fail\n");
            return -1;
        }
        if (!speed && strcasecmp(move, "home") != 0) {
            printf("g_F_n_FisheyeM3CPtz pm_sSpeed or pm_sGoto fail\n");
            return -1;
        }
    }
    if (!table) {
        printf("g_F_n_FisheyeM3CPtz pm_tPtz fail\n");
        return -1;
    }
    std::optional<int> w = leading_int(window);
    if (!w || static_cast<unsigned>(*w) > 3) {
        printf("g_F_n_FisheyeM3CPtz : Wrong window %s\n", window);
        return -1;
    }
    std::optional<int> p = fisheye_profile_number(profile);
    if (!p) {
        printf("g_F_n_FisheyeM3CPtz : pm_sProfile %s fail\n", profile);
        return -1;
    }

    std::string mode = profile_display_mode(*p);
    Mount mount = mount_of(nvram_safe_get("Fisheye.Position"));
    Limits l = limits_of(mode, mount, static_cast<size_t>(*w), *table);
    if (!l.moves)
        return 0;
    if (goto_text)
        return goto_position(*table, goto_text, l, mount);

    int v = step_speed(speed);
    double s = kStepPerSpeed * v;
    std::optional<FisheyePtzMoveControl> control = move_control_of(move);
    // A desk mount looks up at the scene: every direction is the other way round.
    bool reversed = mount != Mount::Ceiling && mount != Mount::Wall;
    auto tilt_up = [&] {
        if (reversed)
            s_F_n_FisheyeM3C_TiltDec(*table, l.window, s, l.tilt_min, mount);
        else
            s_F_n_FisheyeM3C_TiltInc(*table, l.window, s, l.tilt_max, mount);
    };
    auto tilt_down = [&] {
        if (reversed)
            s_F_n_FisheyeM3C_TiltInc(*table, l.window, s, l.tilt_max, mount);
        else
            s_F_n_FisheyeM3C_TiltDec(*table, l.window, s, l.tilt_min, mount);
    };
    auto pan_left = [&] {
        if (reversed)
            s_F_n_FisheyeM3C_PanInc(*table, l.window, s, mount);
        else
            s_F_n_FisheyeM3C_PanDec(*table, l.window, s, mount);
    };
    auto pan_right = [&] {
        if (reversed)
            s_F_n_FisheyeM3C_PanDec(*table, l.window, s, mount);
        else
            s_F_n_FisheyeM3C_PanInc(*table, l.window, s, mount);
    };
    switch (control.value_or(FisheyePtzMoveControl::init)) {
    case FisheyePtzMoveControl::up: tilt_up(); break;
    case FisheyePtzMoveControl::down: tilt_down(); break;
    case FisheyePtzMoveControl::left: pan_left(); break;
    case FisheyePtzMoveControl::right: pan_right(); break;
    case FisheyePtzMoveControl::leftup: pan_left(); tilt_up(); break;
    case FisheyePtzMoveControl::rightup: pan_right(); tilt_up(); break;
    case FisheyePtzMoveControl::leftdown: pan_left(); tilt_down(); break;
    case FisheyePtzMoveControl::rightdown: pan_right(); tilt_down(); break;
    case FisheyePtzMoveControl::wide: zoom_step(*table, l.window, true, v, l, mount); break;
    case FisheyePtzMoveControl::tele: zoom_step(*table, l.window, false, v, l, mount); break;
    case FisheyePtzMoveControl::home: go_home(*table, l.window, mode, mount); break;
    default:
        printf("Wrong move %s\n", move);
        return -1;
    }
    return 0;
}

int g_F_n_GetM3CFisheyePos(M3CWindows &table, const char *profile)
{
    if (std::optional<std::string> text = profile_windows(profile))
        read_m3c_windows(*text, table);
    return 0;
}

int g_F_n_SetM3CFisheyePos(const M3CWindows &table, const char *profile, const char *follow_profile)
{
    return store_profile_windows(profile, follow_profile, [&table](const std::string &mode) {
        std::optional<FisheyeDewarpMode> m = dewarp_mode_of(mode);
        int count = m == FisheyeDewarpMode::k4R ? 4 : (m && *m != FisheyeDewarpMode::k1O) ? 1 : 0;
        return m3c_window_text(table, count);
    });
}

extern "C" int g_F_n_FisheyeCtrlM3C(int socket, const char *profile, const char *window, const char *mount,
                                    const char *display_mode, const char *move, const char *, const char *,
                                    const char *, const char *, const char *, const char *, const char *speed,
                                    const char *action, const char *follow_profile, const char *goto_text)
{
    std::string mounts = nvram_safe_get("Fisheye.SupportPosition").substr(0, 255);
    std::string windows = nvram_safe_get("Fisheye.SupportWindow").substr(0, 32);
    std::string modes = nvram_safe_get("Fisheye.SupportDisplayMode").substr(0, 32);
    if (!speed && !move && !goto_text && (mount || display_mode || window)) {
        g_S_FisheyeM3C_SettingPostionDisaplayWindow(mount, display_mode, window, mounts.c_str(), modes.c_str(),
                                                    windows.c_str());
        announce_fisheye_windows();
        return 0;
    }
    if (action && std::strcmp(action, "getinfo") == 0) {
        write_fisheye_info(socket);
        return 0;
    }
    if (!move && !goto_text) {
        printf("g_F_n_FisheyeCtrlM3C : No Move or Goto\n");
        return -1;
    }
    const char *p = profile ? profile : "1";
    std::string stored_window;
    if (!window) {
        stored_window = nvram_safe_get("Fisheye.Window");
        window = stored_window.c_str();
    }
    std::optional<int> n = fisheye_profile_number(p);
    if (!n || profile_display_mode(*n).empty()) {
        printf("Wrong profile %s\n", p);
        return -1;
    }
    M3CWindows table{};
    g_F_n_GetM3CFisheyePos(table, p);
    if (g_F_n_FisheyeM3CPtz(&table, move, p, window, speed, goto_text) != 0)
        return 0;
    g_F_n_SetM3CFisheyePos(table, p, follow_profile);
    announce_fisheye_windows();
    return 0;
}

}  // namespace camcgi
