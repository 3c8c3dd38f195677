// Fisheye dewarp control: fisheyectrl.cgi, the settings the three dewarp engines share, and the
// engines themselves (M3C on "6.X", HI3519 on "8.M", AVS7201 on every other platform).
#pragma once
#include "camcgi/httpd.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

extern "C" {
// The fisheyectrl.cgi row (PTZ right).
int fisheyectrl_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                       int content_length);
void fisheyectrl_cgi_out(const char *path, httpd_fd *conn);

// Profile defaults after a mount change set through the settings pipeline; the status of the last store.
int g_F_n_SetFisheyeDefault(void);

// M3C ("6.X", "5 MEGA"): mount, display mode and window of a request; default windows after a
// display-mode change; stream sizes per display mode; the consistency pass of profiles 1 and 2.
int g_S_FisheyeM3C_SettingPostionDisaplayWindow(const char *mount, const char *display_mode, const char *window,
                                                const char *supported_mounts, const char *supported_modes,
                                                const char *supported_windows);
int g_F_n_CheckM3CFecDisplayMode(const char *key, const char *value);
int g_F_n_CheckM3CFecResolution(void);
CAMCGI_EXPORT int g_F_n_InitM3CFecDisplayMode(void);

// HI3519 ("8.M", "9 MEGA"): default windows after a display-mode change and stream sizes.
int g_F_n_CheckHi3519FecDisplayMode(const char *key, const char *value);
int g_F_n_CheckHi3519FecResolution(void);

// The engines' controllers, each given the request's fields (any may be null); the result is not used.
int g_F_n_FisheyeCtrlM3C(int socket, const char *profile, const char *window, const char *mount,
                         const char *display_mode, const char *move, const char *goto_preset_name,
                         const char *goto_preset_no, const char *set_preset_name, const char *set_preset_no,
                         const char *remove_preset_name, const char *remove_preset_no, const char *speed,
                         const char *action, const char *follow_profile, const char *goto_position);
int g_F_n_FisheyeCtrlHI3519(int socket, const char *profile, const char *window, const char *mount,
                            const char *display_mode, const char *move, const char *goto_preset_name,
                            const char *goto_preset_no, const char *set_preset_name, const char *set_preset_no,
                            const char *remove_preset_name, const char *remove_preset_no, const char *speed,
                            const char *action, const char *follow_profile, const char *goto_position);
int g_F_n_FisheyeCtrlAVS7201(int socket, const char *window, const char *mount, const char *display_mode,
                             const char *move, const char *goto_preset_name, const char *goto_preset_no,
                             const char *set_preset_name, const char *set_preset_no, const char *remove_preset_name,
                             const char *remove_preset_no, const char *speed, const char *action);

// AVS7201 view presets: the slot a name or number names, or -1; a move word to the sensor daemon.
int g_F_n_iFindFisheyePresetNo(const char *name, const char *number);
int g_F_n_iFisheyeCtrlMove(const char *move);
}

namespace camcgi {

// One M3C window: pan and tilt in whole degrees, the zoom, and three reals only the dewarper reads.
struct FisheyeWindowPos {
    int32_t pan;
    int32_t tilt;
    float zoom;
    float param1;
    float param2;
    float param3;
};
// One HI3519 window: pan and tilt ((180, 180) the circle's centre), zoom 500 to 4095, param1.
struct FisheyeWindowPosHI3519 {
    int32_t pan;
    int32_t tilt;
    int32_t zoom;
    int32_t param1;
};
// The four windows of one profile.
using M3CWindows = std::array<FisheyeWindowPos, 4>;
using HI3519Windows = std::array<FisheyeWindowPosHI3519, 4>;

// ---- shared model (camera/fisheye_window.cpp) ----

// The value sets, compared without letter case.
enum class FisheyeDewarpMode { k1O = 0, k1P = 1, k2P = 2, k1R = 3, k4R = 4 };
enum class FisheyeMountType { Ceiling = 0, Wall = 1, Desk = 2 };
enum class FisheyePtzMoveControl {
    up, down, left, right, leftup, rightup, leftdown, rightdown, tele, wide, home,
    upleft, upright, downleft, downright, init,  // AVS7201 only
};
std::optional<FisheyeDewarpMode> dewarp_mode_of(std::string_view text);
std::optional<FisheyeMountType> mount_type_of(std::string_view text);
std::optional<FisheyePtzMoveControl> move_control_of(std::string_view text);

// 1 when value equals, ignoring case, a whole item of the comma list, else 0.
int s_F_n_IsInCommaList(const char *list, const char *value);
// The same with letter case counting (the HI3519 and AVS7201 engines).
bool is_exact_list_item(std::string_view list, const char *value);
// A profile number of a request: a whole decimal number 1 to 6, before any key is built from it.
std::optional<int> fisheye_profile_number(const char *text);
// The integer at the start of text as atoi reads it (0 without digits); nullopt when it does not fit 32 bits.
std::optional<int> leading_int(const char *text);
// A whole decimal text (digits only) that fits 32 bits.
std::optional<int> whole_decimal(const char *text);

// Window texts of Fisheye.F<n>.Pos, read into a zeroed table: each parenthesised piece fills the
// next slot, and a slot counts once all its fields were found.
void read_m3c_windows(std::string_view text, M3CWindows &table);
void read_hi3519_windows(std::string_view text, HI3519Windows &table);
std::string m3c_window_text(const M3CWindows &table, int count);
std::string hi3519_window_text(const HI3519Windows &table, int count);
// Scans "pan,tilt[,zoom]" of a goto: the number of leading fields found (reals finite, integers
// within 32 bits).
int scan_m3c_goto(const char *text, int32_t &pan, int32_t &tilt, float &zoom);
int scan_hi3519_goto(const char *text, FisheyeWindowPosHI3519 &window);

// The stored windows of a request's profile; nullopt for a profile that is no number 1 to 6.
std::optional<std::string> profile_windows(const char *profile);
// Stores the text that text_for(display mode of the profile) makes in Fisheye.F<profile>.Pos and,
// when the follow profile has the same display mode, in its key too. -1 for a profile that is
// no number 1 to 6.
int store_profile_windows(const char *profile, const char *follow_profile,
                          const std::function<std::string(const std::string &mode)> &text_for);
// Image.I0.Appearance<n>.<name>; profile 1's display mode and size are the default stream's too.
void store_profile_setting(int profile, const char *name, const char *value);
// On a wall, each of profiles 1 to last in the double panorama becomes one panorama with window.
void wall_panoramas_to_one(int last, const char *window);
// The getinfo reply from the calibration keys, written to the client and to standard output.
void write_fisheye_info(int socket);
// The display mode of profile n (Image.I0.Appearance<n>.Fec).
std::string profile_display_mode(int profile);
// "reconfig\n" to the streaming daemon, which re-reads the windows.
void announce_fisheye_windows();

// ---- M3C window PTZ (camera/fisheye_m3c_ptz.cpp) ----

// The curve of the tilt ceiling and the wall radius: -1.0 for a zoom of 0 or less.
double s_F_d_FisheyeM3C_ZoomCurve(double zoom, double extra);
int s_F_n_FisheyeM3C_ZoomCurveRound(double zoom);  // T(z)
int g_F_n_FisheyeM3CPtz(M3CWindows *table, const char *move, const char *profile, const char *window,
                        const char *speed, const char *goto_position);
int g_F_n_GetM3CFisheyePos(M3CWindows &table, const char *profile);
int g_F_n_SetM3CFisheyePos(const M3CWindows &table, const char *profile, const char *follow_profile);

// ---- HI3519 (camera/fisheye_hi3519.cpp) ----

int g_F_n_FisheyeHI3519Ptz(HI3519Windows *table, const char *move, const char *profile, const char *window,
                           const char *speed, const char *goto_position);
int g_F_n_GetHI3519FisheyePos(HI3519Windows &table, const char *profile);
int g_F_n_SetHI3519FisheyePos(const HI3519Windows &table, const char *profile, const char *follow_profile);

}  // namespace camcgi
