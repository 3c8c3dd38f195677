// Digital PTZ through the Kirop API (config/digital_ptz_*.cgi): a "ROI" profile's window read,
// moved, stepped and sent home, its named positions (presets), its tour of presets and its
// auto-pan started and stopped. The window arithmetic, the preset scan and the tour edit are
// pure steps, declared here for their tests.
#pragma once
#include "camcgi/httpd.h"
#include "camera/dptz.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace camcgi {

struct WindowPoint {
    int64_t x = 0, y = 0;
};
// An absolute move to (p, t), kept inside the picture.
WindowPoint dptz_absolute(const DptzWindow &w, int64_t p, int64_t t);
// The steps (p, t) from the window's place that keep it inside the picture.
WindowPoint dptz_relative(const DptzWindow &w, int64_t p, int64_t t);
// The new place for a direction word (any case) and a step of s pixels; nullopt for another word.
std::optional<WindowPoint> dptz_direction(const DptzWindow &w, const char *direction, int64_t s);

// The slots of a profile's presets, scanned for a name (whole, any case).
struct PresetScan {
    int found = -1;         // the first slot of that name
    std::string position;   // its "<x>x<y>", when the stored text holds one
    int used = 0;           // used slots before the found one (all of them when none was found)
    int first_free = -1;
};
PresetScan scan_presets(const std::vector<std::string> &slots, const char *name);
// A name a preset may take: one validate_presetname accepts, without the list's ",".
bool preset_name_ok(const char *name);

// The tour with the stop "<slot>:<dwell>" put in at index (appended at or past the end), or
// nullopt when the tour is full or the index lies past its maximum.
std::optional<std::vector<std::string>> tour_with_stop(std::vector<std::string> stops, const std::string &stop,
                                                       long index, long max_stops);
// A dwell in seconds as a tour stores it: at most 30, and 1 for 0.
long tour_dwell(long seconds);

}  // namespace camcgi

#define CAMCGI_KIROP_PAIR(In, Out)                                                                               \
    int In(const char *method, const char *url, httpd_fd *conn, const char *authorization, int content_length); \
    void Out(const char *path, httpd_fd *conn);

// Input functions refuse with 1004 (404) a profileid that is not an enabled profile and requests
// that lack what their act needs.
extern "C" {
CAMCGI_KIROP_PAIR(g_F_n_DPTZPosCGIIn, g_S_DPTZPosCGIOut)
CAMCGI_KIROP_PAIR(g_F_n_DPTZPresetCGIIn, g_S_DPTZPresetCGIOut)
CAMCGI_KIROP_PAIR(g_F_n_DPTZMoveCGIIn, g_S_DPTZMoveCGIOut)
CAMCGI_KIROP_PAIR(g_F_n_DPTZMoveRelCGIIn, g_S_DPTZMoveRelCGIOut)
CAMCGI_KIROP_PAIR(g_F_n_DPTZAutoPanCGIIn, g_S_DPTZAutoPanCGIOut)
CAMCGI_KIROP_PAIR(g_F_n_DPTZTourCGIIn, g_S_DPTZTourCGIOut)
CAMCGI_KIROP_PAIR(g_F_n_DPTZTourListCGIIn, g_S_DPTZTourListCGIOut)
CAMCGI_KIROP_PAIR(g_F_n_DPTZPresetListCGIIn, g_S_DPTZPresetListCGIOut)
CAMCGI_KIROP_PAIR(g_F_n_DPTZDirectionCGIIn, g_S_DPTZDirectionCGIOut)
}

#undef CAMCGI_KIROP_PAIR
