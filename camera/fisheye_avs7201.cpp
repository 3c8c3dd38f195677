// The AVS7201 dewarp engine (every platform but "6.X" and "8.M"): the sensor daemon keeps the
// views; this stores the mount, display mode and window, publishes what the web page may offer,
// and drives the daemon with sensor-pipe lines, view presets included.
#include "camera/fisheye.h"

#include "core/token_parsing.h"
#include "platform/nvram.h"
#include "platform/validators.h"
#include "platform/timed_io.h"
#include "settings/pipe_commands.h"
#include "settings/regex_cache.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <strings.h>

namespace camcgi {

namespace {

constexpr int kOkTimeoutMs = 500;
constexpr size_t kListMax = 63;   // the lists are read into 64 bytes
constexpr size_t kMountMax = 31;  // of a home preset's mount, 31 characters are kept

const char kFullPtz[] = "leftup,up,rightup,left,home,right,leftdown,down,rightdown,Speed,Zoom,Preset";
const char kPanOnlyPtz[] = "left,home,right,Speed,Preset";
const char kAllMounts[] = "Ceiling,Wall,Desk";

// The lists a display mode publishes; the last row serves every other mode ("4R", "1P3R").
struct ModeLists {
    const char *mode;
    const char *windows;
    const char *mounts;
    const char *ptz;
};
const ModeLists kModeLists[] = {
    {"1O", "0", kAllMounts, "none"},
    {"1R", "0", kAllMounts, kFullPtz},
    {"4R PRO", "0", kAllMounts, kFullPtz},
    {"1P", "0", kAllMounts, kPanOnlyPtz},
    {"1O3R", "0,2,3", kAllMounts, kFullPtz},
    {"2P", "0,1", "Ceiling,Desk", kPanOnlyPtz},
    {"1P2R", "0,1,2", kAllMounts, kFullPtz},
    {nullptr, "0,1,2,3", kAllMounts, kFullPtz},
};

const char kWallModes[] = "1O3R,1O,1R,4R,4R PRO,1P,1P2R,1P3R";
const char kOtherModes[] = "1O3R,1O,1R,4R,4R PRO,1P,2P,1P2R,1P3R";

// The daemon's PTZ code of each move word.
struct MoveCode {
    FisheyePtzMoveControl move;
    int code;
};
const MoveCode kMoveCodes[] = {
    {FisheyePtzMoveControl::up, 0},        {FisheyePtzMoveControl::down, 1},
    {FisheyePtzMoveControl::left, 2},      {FisheyePtzMoveControl::right, 3},
    {FisheyePtzMoveControl::home, 4},      {FisheyePtzMoveControl::leftup, 5},
    {FisheyePtzMoveControl::upleft, 5},    {FisheyePtzMoveControl::rightup, 6},
    {FisheyePtzMoveControl::upright, 6},   {FisheyePtzMoveControl::leftdown, 7},
    {FisheyePtzMoveControl::downleft, 7},  {FisheyePtzMoveControl::rightdown, 8},
    {FisheyePtzMoveControl::downright, 8}, {FisheyePtzMoveControl::tele, 9},
    {FisheyePtzMoveControl::wide, 10},
};

// name:number:mount:display mode of a preset record.
const char kPresetPattern[] = "^([ a-zA-Z0-9]{0,64}):([ a-zA-Z0-9]{0,64}):([ a-zA-Z0-9]{0,64}):([ a-zA-Z0-9]{0,64})";

const ModeLists &lists_of(const char *mode)
{
    for (const ModeLists &row : kModeLists)
        if (!row.mode || std::strcmp(row.mode, mode) == 0)
            return row;
    return kModeLists[std::size(kModeLists) - 1];
}

std::string preset_key(int slot)
{
    return "Fisheye.PresetPos" + std::to_string(slot);
}

// The home preset's slot: an empty Fisheye.Home names none.
std::optional<int> home_slot(const std::string &home)
{
    return whole_decimal(home.c_str());
}

// The mount and display mode of the home preset, when its record has the preset form.
struct PresetView {
    std::string mount;
    std::string mode;
};
std::optional<PresetView> home_view(std::optional<int> slot)
{
    if (!slot)
        return std::nullopt;
    std::string record = nvram_safe_get("%s", preset_key(*slot).c_str());
    std::vector<std::string> fields;
    if (!cached_regex_groups(kPresetPattern, record.c_str(), fields) || fields.size() != 4)
        return std::nullopt;
    return PresetView{fields[2].substr(0, kMountMax), fields[3]};
}

int max_preset()
{
    return leading_int(nvram_safe_get("Properties.DynamicParam.MaxPreset").c_str()).value_or(0);
}

void set_preset(const char *name, const char *number)
{
    if (name && validate_presetname(name) == CGI_INVALID)
        return;  // ":" in a name would split the record
    int k = g_F_n_iFindFisheyePresetNo(name, number);
    if (k < 0)
        return;
    std::string record = std::string(name ? name : number) + ":" + (number ? number : std::to_string(k)) + ":" +
                         nvram_safe_get("Fisheye.Position") + ":" + nvram_safe_get("Fisheye.DisplayMode") + ":";
    nvram_set(preset_key(k).c_str(), record.c_str());
    send_sensor_set("preset", k);
}

void remove_preset(const char *name, const char *number)
{
    int k = g_F_n_iFindFisheyePresetNo(name, number);
    if (k < 0)
        return;
    nvram_set(preset_key(k).c_str(), "");
    if (home_slot(nvram_safe_get("Fisheye.Home")) == k)
        nvram_set("Fisheye.Home", "");
}

}  // namespace

extern "C" {

int g_F_n_iFindFisheyePresetNo(const char *name, const char *number)
{
    int m = max_preset();
    if (number) {
        std::optional<int> n = whole_decimal(number);
        return n && *n <= m ? *n : -1;  // slot m too: the daemon counts one more
    }
    if (!name || m < 1)
        return -1;
    int first_free = -1;
    for (int k = 0; k < m; ++k) {
        std::string record = nvram_safe_get("%s", preset_key(k).c_str());
        if (record.empty()) {
            if (first_free < 0)
                first_free = k;
            continue;
        }
        Tokens fields(token_parsing(record.c_str(), ":"));
        if (fields && fields->count >= 2 && fields->tokens[0] && strcasecmp(fields->tokens[0], name) == 0)
            return k;
    }
    return first_free;
}

int g_F_n_iFisheyeCtrlMove(const char *move)
{
    std::string mode = nvram_safe_get("Fisheye.DisplayMode");
    std::string mount = nvram_safe_get("Fisheye.Position");
    std::string home = nvram_safe_get("Fisheye.Home");
    std::optional<FisheyePtzMoveControl> control = move_control_of(move ? move : "");
    if (!control)
        return -1;  // a word the daemon has no code for
    std::optional<int> slot = home_slot(home);
    if (*control == FisheyePtzMoveControl::init) {
        std::optional<PresetView> view = home_view(slot);
        if (!view)
            return -1;
        nvram_set("Fisheye.Window", "0");
        nvram_set("Fisheye.Position", view->mount.c_str());
        nvram_set("Fisheye.DisplayMode", view->mode.c_str());
        send_sensor_set("mode", 1);
        return send_sensor_set("recall", *slot);
    }
    if (*control == FisheyePtzMoveControl::home) {
        std::optional<PresetView> view = home_view(slot);
        if (view && strcasecmp(view->mount.c_str(), mount.c_str()) == 0 &&
            strcasecmp(view->mode.c_str(), mode.c_str()) == 0)
            return send_sensor_set("recall", *slot);
    }
    for (const MoveCode &row : kMoveCodes)
        if (row.move == *control)
            return send_sensor_set("ptz", row.code);
    return -1;
}

int g_F_n_FisheyeCtrlAVS7201(int socket, const char *window, const char *mount, const char *display_mode,
                             const char *move, const char *goto_name, const char *goto_no, const char *set_name,
                             const char *set_no, const char *remove_name, const char *remove_no, const char *speed,
                             const char *action)
{
    std::string windows = nvram_safe_get("Fisheye.SupportWindow").substr(0, kListMax);
    std::string mounts = nvram_safe_get("Fisheye.SupportPosition").substr(0, kListMax);
    std::string modes = nvram_safe_get("Fisheye.SupportDisplayMode").substr(0, kListMax);
    bool view_changed = false;

    if (mount && is_exact_list_item(mounts, mount)) {
        nvram_set("Fisheye.Window", "0");
        nvram_set("Fisheye.Position", mount);
        nvram_set("Fisheye.SupportDisplayMode", std::strcmp(mount, "Wall") == 0 ? kWallModes : kOtherModes);
        view_changed = true;
    }
    if (display_mode) {
        printf("DisplayMode %s %s\n", modes.c_str(), display_mode);
        if (is_exact_list_item(modes, display_mode)) {
            const ModeLists &lists = lists_of(display_mode);
            nvram_set("Fisheye.Window", "0");
            nvram_set("Fisheye.DisplayMode", display_mode);
            nvram_set("Fisheye.SupportWindow", lists.windows);
            nvram_set("Fisheye.SupportPosition", lists.mounts);
            nvram_set("Fisheye.SupportPTZ", lists.ptz);
            view_changed = true;
        }
    }
    if (window) {
        nvram_set("Fisheye.Window", is_exact_list_item(windows, window) ? window : "0");
        view_changed = true;
    }
    if (view_changed)
        send_sensor_set("mode", 1);
    if (speed) {
        if (std::optional<int> v = leading_int(speed))
            send_sensor_set("speed", *v);
    }
    if (action) {
        if (std::strcmp(action, "getinfo") == 0) {
            write_fisheye_info(socket);
            return 0;
        }
    } else if (move) {
        g_F_n_iFisheyeCtrlMove(move);
    } else if (goto_name || goto_no) {
        int k = g_F_n_iFindFisheyePresetNo(goto_name, goto_no);
        if (k >= 0)
            send_sensor_set("recall", k);
    } else if (set_name || set_no) {
        set_preset(set_name, set_no);
    } else if (remove_name || remove_no) {
        remove_preset(remove_name, remove_no);
    }
    write_with_timeout(socket, "OK\r\n", 4, kOkTimeoutMs);
    return 0;
}

}  // extern "C"

}  // namespace camcgi
