// The M3C dewarp engine's views ("6.X", "5 MEGA"): mount, display mode and window of a request,
// the default windows of each display mode, and the stream sizes each mode allows.
#include "camera/fisheye.h"

#include "core/template_engine.h"
#include "platform/nvram.h"
#include "settings/handler_common.h"

#include <cstdio>
#include <string>
#include <strings.h>

namespace camcgi {

namespace {

constexpr size_t kListMax = 32;  // the display-mode and window lists are copied into 33 bytes

const char kWall4R[] = "(-15,15,0.6,0.65,0,0),(15,15,0.6,0.65,0,0),(-15,-15,0.6,0.65,0,0),(15,-15,0.6,0.65,0,0)";
const char kOther4R[] =
    "(-45,25,0.6,0.65,0,0),(45,25,0.6,0.65,0,0),(-135,25,0.6,0.65,0,0),(135,25,0.6,0.65,0,0)";
const char kWall1P[] = "(0,0,3.6,0.65,0.65,0.8)";

// What each display mode brings: its default windows, its window list and the size of profile 1
// when a client chooses it.
struct ModeRow {
    FisheyeDewarpMode mode;
    const char *wall_windows;
    const char *other_windows;
    const char *windows;
    const char *wall_size;
    const char *other_size;
};
const ModeRow kModes[] = {
    {FisheyeDewarpMode::k1O, "", "", "0", "1920x1920", "1920x1920"},
    {FisheyeDewarpMode::k1P, kWall1P, "(40,10,0.74,0.65,0,0)", "0", "1920x1920", "1920x480"},
    {FisheyeDewarpMode::k2P, "(40,8,0.74,0.65,0,0)", "(40,8,0.74,0.65,0,0)", "0", "1920x1920", "1920x1920"},
    {FisheyeDewarpMode::k1R, "(0,10,1.6,0.65,0,0)", "(0,10,1.6,0.65,0,0)", "0", "640x640", "640x640"},
    {FisheyeDewarpMode::k4R, kWall4R, kOther4R, "0,1,2,3", "1280x1280", "1280x1280"},
};

const char kWallModes[] = "1O,1R,4R,1P";
const char kOtherModes[] = "1O,1R,4R,1P,2P";
const char kWallSupportFec[] = "1O,1P,1R,4R";
const char kOtherSupportFec[] = "1O,1P,2P,1R,4R";

struct SizeRule {
    const char *from;
    const char *to;
};
// Allowed: 640x640 and 320x320.
const SizeRule k1RSizes[] = {{"1920x1920", "640x640"}, {"1280x1280", "640x640"}, {"1920x480", "640x640"},
                             {"1280x320", "640x640"},  {"640x160", "640x640"},   {"320x80", "320x320"}};
const SizeRule k4RSizes[] = {{"1920x1920", "1280x1280"}, {"1920x480", "1280x1280"}, {"1280x320", "1280x1280"},
                             {"640x160", "640x640"},     {"320x80", "320x320"}};
const SizeRule kPanoramaSizes[] = {
    {"1920x1920", "1920x480"}, {"1280x1280", "1280x320"}, {"640x640", "640x160"}, {"320x320", "320x80"}};
const SizeRule kSquareSizes[] = {
    {"1920x480", "1920x1920"}, {"1280x320", "1280x1280"}, {"640x160", "640x640"}, {"320x80", "320x320"}};

const ModeRow *mode_row(const char *mode)
{
    std::optional<FisheyeDewarpMode> m = dewarp_mode_of(mode ? mode : "");
    for (const ModeRow &row : kModes)
        if (m && row.mode == *m)
            return &row;
    return nullptr;
}

bool is_wall(const std::string &mount)
{
    return strcasecmp(mount.c_str(), "Wall") == 0;
}

std::string mount()
{
    return nvram_safe_get("Fisheye.Position");
}

std::string capped(const char *list)
{
    return std::string(list ? list : "").substr(0, kListMax);
}

void store_support_fec(const char *list)
{
    nvram_set("Image.I0.Appearance1.SupportFec", list);
    nvram_set("Image.I0.Appearance2.SupportFec", list);
    nvram_set("Fisheye.SupportDisplayMode", list);
}

template <size_t N>
const char *snapped(const SizeRule (&rules)[N], const std::string &size)
{
    for (const SizeRule &rule : rules)
        if (strcasecmp(rule.from, size.c_str()) == 0)
            return rule.to;
    return nullptr;
}

// The size a profile of this mode takes on this mount; null when it keeps its own.
const char *allowed_size(const std::string &mode, const std::string &mount_type, const std::string &size)
{
    std::optional<FisheyeDewarpMode> m = dewarp_mode_of(mode);
    if (m == FisheyeDewarpMode::k1R)
        return snapped(k1RSizes, size);
    if (m == FisheyeDewarpMode::k4R)
        return snapped(k4RSizes, size);
    std::optional<FisheyeMountType> where = mount_type_of(mount_type);
    if (where != FisheyeMountType::Ceiling && where != FisheyeMountType::Desk)
        return nullptr;
    return m == FisheyeDewarpMode::k1P ? snapped(kPanoramaSizes, size) : snapped(kSquareSizes, size);
}

const char *window_list_for(const char *mode)
{
    const ModeRow *row = mode_row(mode);
    return row ? row->windows : nullptr;
}

}  // namespace

extern "C" {

int g_S_FisheyeM3C_SettingPostionDisaplayWindow(const char *new_mount, const char *display_mode, const char *window,
                                                const char *supported_mounts, const char *supported_modes,
                                                const char *supported_windows)
{
    std::string modes = capped(supported_modes);
    std::string windows = capped(supported_windows);
    bool changed = false;
    bool mount_changed = false;

    if (new_mount && strcasecmp(new_mount, mount().c_str()) != 0 && s_F_n_IsInCommaList(supported_mounts, new_mount)) {
        nvram_set("Fisheye.Position", new_mount);
        modes = is_wall(new_mount) ? kWallModes : kOtherModes;
        store_support_fec(modes.c_str());
        nvram_set("Image.I0.Appearance2.Fec", "1O");
        nvram_set("Image.I0.Appearance3.Fec", "1O");
        nvram_set("Image.I0.Appearance2.Resolution", "640x640");
        nvram_set("Image.I0.Appearance3.Resolution", "320x320");
        changed = mount_changed = true;
    }

    if (display_mode && strcasecmp(display_mode, nvram_safe_get("Fisheye.DisplayMode").c_str()) != 0 &&
        s_F_n_IsInCommaList(modes.c_str(), display_mode)) {
        nvram_set("Fisheye.DisplayMode", display_mode);
        const ModeRow *row = mode_row(display_mode);
        if (row)
            windows = row->windows;
        else
            printf("g_S_FisheyeM3C_SettingPostionDisaplayWindow: No DisplayMode Match.\n");
        nvram_set("Fisheye.SupportWindow", windows.c_str());
        if (row)
            store_profile_setting(1, "Resolution", is_wall(mount()) ? row->wall_size : row->other_size);
        else
            printf("g_S_FisheyeM3C_SettingPostionDisaplayWindow: No DisplayMode Match.\n");
        store_profile_setting(1, "Fec", display_mode);
        g_F_n_CheckM3CFecDisplayMode("Image.I0.Appearance1.Fec", display_mode);
        changed = true;
    } else if (mount_changed) {
        // A new mount without a new mode starts profile 1 over as the whole circle.
        nvram_set("Fisheye.DisplayMode", "1O");
        nvram_set("Fisheye.SupportWindow", "0");
        store_profile_setting(1, "Fec", "1O");
        store_profile_setting(1, "Resolution", "1920x1920");
        g_F_n_CheckM3CFecDisplayMode("Image.I0.Appearance1.Fec", "1O");
    }

    if (window) {
        if (s_F_n_IsInCommaList(windows.c_str(), window)) {
            nvram_set("Fisheye.Window", window);
            return 0;
        }
        nvram_set("Fisheye.Window", "0");
    }
    if (changed)
        nvram_set("Fisheye.Window", "0");
    return 0;
}

int g_F_n_CheckM3CFecDisplayMode(const char *key, const char *value)
{
    if (!key || !value)
        return 0;
    for (int n = 1; n <= 6; ++n) {
        if (strcasecmp(key, ("Image.I0.Appearance" + std::to_string(n) + ".Fec").c_str()) != 0)
            continue;
        std::string where = mount();
        if (n == 1) {
            if (is_wall(where) && dewarp_mode_of(value) == FisheyeDewarpMode::k2P) {
                nvram_set("Fisheye.DisplayMode", "1O");
                nvram_set("Fisheye.SupportWindow", "0");
            } else {
                nvram_set("Fisheye.DisplayMode", value);
                if (const char *windows = window_list_for(value))
                    nvram_set("Fisheye.SupportWindow", windows);
            }
            nvram_set("Fisheye.Window", "0");
        }
        if (const ModeRow *row = mode_row(value))
            nvram_set(("Fisheye.F" + std::to_string(n) + ".Pos").c_str(),
                      is_wall(where) ? row->wall_windows : row->other_windows);
    }
    return 0;
}

int g_F_n_CheckM3CFecResolution(void)
{
    if (!platform_is(nvram_safe_get("Properties.Firmware.SoftwareVersion"), "6.X") ||
        strcasecmp(nvram_safe_get("Properties.Image.ProfileMode").c_str(), "5 MEGA") != 0)
        return 0;
    std::string where = mount();
    bool resized = false;
    for (int n = 1; n <= 6; ++n) {
        std::string size = nvram_safe_get("Image.I0.Appearance%d.Resolution", n);
        std::string mode = profile_display_mode(n);
        if (const char *to = allowed_size(mode, where, size)) {
            store_profile_setting(n, "Resolution", to);
            resized = true;
        }
    }
    if (resized)
        update_www("asp/view.asp", 0);
    if (is_wall(where)) {
        wall_panoramas_to_one(6, kWall1P);
        store_support_fec(kWallSupportFec);
    } else {
        store_support_fec(kOtherSupportFec);
    }
    return 0;
}

CAMCGI_EXPORT int g_F_n_InitM3CFecDisplayMode(void)
{
    std::string where = mount();
    const char *list = is_wall(where) ? kWallSupportFec : kOtherSupportFec;
    for (int n = 1; n <= 2; ++n) {
        if (is_wall(where) && dewarp_mode_of(profile_display_mode(n)) == FisheyeDewarpMode::k2P) {
            store_profile_setting(n, "Fec", "1O");
            store_profile_setting(n, "Resolution", "1920x1920");
        }
        std::string key = "Image.I0.Appearance" + std::to_string(n) + ".SupportFec";
        if (nvram_safe_get("%s", key.c_str()) != list)
            nvram_set(key.c_str(), list);
    }
    std::string mode = profile_display_mode(1);
    if (mode != nvram_safe_get("Fisheye.DisplayMode")) {
        nvram_set("Fisheye.DisplayMode", mode.c_str());
        nvram_set("Fisheye.SupportWindow", dewarp_mode_of(mode) == FisheyeDewarpMode::k4R ? "0,1,2,3" : "0");
        nvram_set("Fisheye.Window", "0");
    }
    std::string modes = nvram_safe_get("Image.I0.Appearance1.SupportFec");
    if (modes != nvram_safe_get("Fisheye.SupportDisplayMode"))
        nvram_set("Fisheye.SupportDisplayMode", modes.c_str());
    return 0;
}

}  // extern "C"

}  // namespace camcgi
