#include "kirop/dptz_cgis.h"

#include "core/template_engine.h"
#include "kirop/cgi_pattern.h"
#include "kirop/whole_numbers.h"
#include "platform/nvram.h"
#include "platform/profile_library.h"
#include "platform/validators.h"
#include "settings/applier_text.h"
#include "settings/profile_keys.h"
#include "settings/profile_rules.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace camcgi {

namespace {

constexpr long kMaxDwellSeconds = 30;
constexpr int kDefaultAutoPanSpeed = 5;

std::string preset_slot_key(int profile, int slot)
{
    return "DPTZ.PresetEPos" + std::to_string(profile) + ".P" + std::to_string(slot);
}

int capability(const char *key)
{
    return std::max(setting_number(key), 0);
}

std::vector<std::string> preset_slots(int profile)
{
    std::vector<std::string> slots;
    int max = capability("Properties.DynamicParam.MaxDPTZPreset");
    for (int i = 0; i < max; ++i)
        slots.push_back(nvram_safe_get("%s.Pos", preset_slot_key(profile, i).c_str()));
    return slots;
}

// "<a><sep><b>" split at its one separator; nullopt for none or more than one.
std::optional<std::pair<std::string, std::string>> split_two(const std::string &text, char sep)
{
    size_t at = text.find(sep);
    if (at == std::string::npos || text.find(sep, at + 1) != std::string::npos)
        return std::nullopt;
    return std::make_pair(text.substr(0, at), text.substr(at + 1));
}

bool is_roi(int profile)
{
    return stored_is(profile_key("Appearance", profile, "Type").c_str(), "ROI");
}

// The profile an input function checked (the request's "profileid").
int profile_of_request()
{
    return static_cast<int>(whole_number(get_cgi("profileid")).value_or(0));
}

int64_t unsigned_or_zero(const char *text)
{
    return whole_number(text).value_or(0);
}

int as_int(int64_t v)
{
    return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

std::string text_of(const char *field)
{
    return field ? field : "";
}

void move_window(int profile, WindowPoint to)
{
    g_S_MoveToEPTPos(profile, as_int(to.x), as_int(to.y), 1);
}

template <size_t N>
bool one_of(const char *field, const char *const (&words)[N])
{
    for (const char *w : words)
        if (same_nocase(field, w))
            return true;
    return false;
}

using FurtherCheck = bool (*)();

bool no_further_check()
{
    return true;
}

bool preset_check()
{
    static constexpr const char *kActs[] = {"go", "add", "del", "modify"};
    return one_of(get_cgi("act"), kActs) && get_cgi("name");
}

bool sequence_check()
{
    const char *act = get_cgi("act");
    if (same_nocase(act, "go") || same_nocase(act, "stop"))
        return true;
    if (same_nocase(act, "add")) {
        const char *name = get_cgi("name");
        return name && *name && whole_number(get_cgi("index")) && whole_number(get_cgi("time"));
    }
    return same_nocase(act, "del") && whole_number(get_cgi("index"));
}

bool direction_check()
{
    static constexpr const char *kDirections[] = {"home",     "up",     "down",     "left",     "right",
                                                  "upleft",   "upright", "downleft", "downright"};
    return one_of(get_cgi("direction"), kDirections) && whole_number(get_cgi("speed"));
}

// The common check of the nine: an enabled profile, then the CGI's own; 1004 refuses.
int dptz_input(const char *method, const char *url, httpd_fd *conn, int content_length, const char *cgi,
               bool needs_picture, FurtherCheck further)
{
    kirop_parse(method, url, conn, content_length, cgi);
    if (needs_picture)
        g_S_InititalMaxResolution();
    std::optional<long> n = whole_number_in(get_cgi("profileid"), 1, get_max_profile());
    bool ok = n && stored_is(profile_key("Appearance", static_cast<int>(*n), "Enabled").c_str(), "yes") && further();
    if (ok)
        return 1000;
    init_cgi(nullptr);
    return 1004;
}

void reply_point(httpd_fd *conn, int64_t p, int64_t t)
{
    KiropReply r;
    r.line("p", std::to_string(p));
    r.line("t", std::to_string(t));
    r.send(conn);
}

void stop_tour_and_store(int profile, const std::vector<std::string> &stops)
{
    stop_dptz_tour(profile);
    DptzTourList list{stops};
    nvram_set(("DGuardTour.G" + std::to_string(profile) + ".Tour").c_str(), list.text().c_str());
}

}  // namespace

WindowPoint dptz_absolute(const DptzWindow &w, int64_t p, int64_t t)
{
    return {std::min<int64_t>(p, w.max_x()), std::min<int64_t>(t, w.max_y())};
}

WindowPoint dptz_relative(const DptzWindow &w, int64_t p, int64_t t)
{
    return {std::min<int64_t>(p, int64_t{w.max_x()} - w.x), std::min<int64_t>(t, int64_t{w.max_y()} - w.y)};
}

std::optional<WindowPoint> dptz_direction(const DptzWindow &w, const char *direction, int64_t s)
{
    if (!direction)
        return std::nullopt;
    const int64_t max_x = w.max_x(), max_y = w.max_y();
    std::string d(direction);
    std::transform(d.begin(), d.end(), d.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (d == "home")
        return WindowPoint{std::clamp<int64_t>(w.limit / 2 - w.width / 2, 0, max_x),
                           std::clamp<int64_t>(w.max_height / 2 - w.height / 2, 0, max_y)};
    WindowPoint to{w.x, w.y};
    bool known = false;
    if (d == "up" || d == "upleft" || d == "upright")
        to.y = std::max<int64_t>(w.y - s, 0), known = true;
    if (d == "down" || d == "downleft" || d == "downright")
        to.y = std::min<int64_t>(w.y + s, max_y), known = true;
    if (d == "left" || d == "upleft" || d == "downleft")
        to.x = std::max<int64_t>(w.x - s, 0), known = true;
    if (d == "right" || d == "upright" || d == "downright")
        to.x = std::min<int64_t>(w.x + s, max_x), known = true;
    if (!known)
        return std::nullopt;
    return to;
}

PresetScan scan_presets(const std::vector<std::string> &slots, const char *name)
{
    PresetScan scan;
    for (size_t i = 0; i < slots.size(); ++i) {
        const std::string &value = slots[i];
        if (value.empty()) {
            if (scan.first_free < 0)
                scan.first_free = static_cast<int>(i);
            continue;
        }
        std::optional<std::pair<std::string, std::string>> parts = split_two(value, ':');
        if (name && parts && same_nocase(parts->first.c_str(), name)) {
            scan.found = static_cast<int>(i);
            if (parts->second.find('x') != std::string::npos)
                scan.position = parts->second;
            return scan;
        }
        ++scan.used;
    }
    return scan;
}

bool preset_name_ok(const char *name)
{
    return name && validate_presetname(name) == 1001 && !std::strchr(name, ',');
}

std::optional<std::vector<std::string>> tour_with_stop(std::vector<std::string> stops, const std::string &stop,
                                                       long index, long max_stops)
{
    if (stops.empty())
        return std::vector<std::string>{stop};
    long count = static_cast<long>(stops.size());
    if (count >= max_stops || index > max_stops)
        return std::nullopt;
    stops.insert(stops.begin() + std::min(index, count), stop);
    return stops;
}

long tour_dwell(long seconds)
{
    return seconds == 0 ? 1 : std::min(seconds, kMaxDwellSeconds);
}

}  // namespace camcgi

using namespace camcgi;

extern "C" int g_F_n_DPTZPosCGIIn(const char *method, const char *url, httpd_fd *conn, const char *, int length)
{
    return dptz_input(method, url, conn, length, "digital_ptz_pos.cgi", false, no_further_check);
}
extern "C" int g_F_n_DPTZPresetCGIIn(const char *method, const char *url, httpd_fd *conn, const char *, int length)
{
    return dptz_input(method, url, conn, length, "digital_ptz_preset.cgi", true, preset_check);
}
extern "C" int g_F_n_DPTZMoveCGIIn(const char *method, const char *url, httpd_fd *conn, const char *, int length)
{
    return dptz_input(method, url, conn, length, "digital_ptz_move.cgi", true, no_further_check);
}
extern "C" int g_F_n_DPTZMoveRelCGIIn(const char *method, const char *url, httpd_fd *conn, const char *, int length)
{
    return dptz_input(method, url, conn, length, "digital_ptz_move_rel.cgi", true, no_further_check);
}
extern "C" int g_F_n_DPTZAutoPanCGIIn(const char *method, const char *url, httpd_fd *conn, const char *, int length)
{
    return dptz_input(method, url, conn, length, "digital_ptz_autopan.cgi", true, no_further_check);
}
extern "C" int g_F_n_DPTZTourCGIIn(const char *method, const char *url, httpd_fd *conn, const char *, int length)
{
    return dptz_input(method, url, conn, length, "digital_ptz_sequence.cgi", true, sequence_check);
}
extern "C" int g_F_n_DPTZTourListCGIIn(const char *method, const char *url, httpd_fd *conn, const char *, int length)
{
    return dptz_input(method, url, conn, length, "digital_ptz_sequence_list.cgi", false, no_further_check);
}
extern "C" int g_F_n_DPTZPresetListCGIIn(const char *method, const char *url, httpd_fd *conn, const char *,
                                         int length)
{
    return dptz_input(method, url, conn, length, "digital_ptz_preset_list.cgi", false, no_further_check);
}
extern "C" int g_F_n_DPTZDirectionCGIIn(const char *method, const char *url, httpd_fd *conn, const char *,
                                        int length)
{
    return dptz_input(method, url, conn, length, "digital_ptz_direction.cgi", true, direction_check);
}

extern "C" void g_S_DPTZPosCGIOut(const char * /*path*/, httpd_fd *conn)
{
    if (!kirop_output_start("digital_ptz_pos.cgi"))
        return;
    std::string position = profile_setting("Appearance", profile_of_request(), "Position");
    if (std::optional<std::pair<std::string, std::string>> xy = split_two(position, 'x')) {
        KiropReply r;
        r.line("p", xy->first);
        r.line("t", xy->second);
        r.send(conn);
    }
    init_cgi(nullptr);
}

extern "C" void g_S_DPTZMoveCGIOut(const char * /*path*/, httpd_fd *conn)
{
    if (!kirop_output_start("digital_ptz_move.cgi"))
        return;
    int n = profile_of_request();
    int64_t p = unsigned_or_zero(get_cgi("p")), t = unsigned_or_zero(get_cgi("t"));
    if (!is_roi(n)) {
        reply_point(conn, 0, 0);
        init_cgi(nullptr);
        return;
    }
    DptzWindow w = DptzWindow::of_profile(n);
    if (w.height > 0) {
        WindowPoint to = dptz_absolute(w, p, t);
        p = to.x, t = to.y;
        move_window(n, to);
    }
    reply_point(conn, p, t);
    init_cgi(nullptr);
}

extern "C" void g_S_DPTZMoveRelCGIOut(const char * /*path*/, httpd_fd *conn)
{
    if (!kirop_output_start("digital_ptz_move_rel.cgi"))
        return;
    int n = profile_of_request();
    int64_t p = unsigned_or_zero(get_cgi("p")), t = unsigned_or_zero(get_cgi("t"));
    if (!is_roi(n)) {
        reply_point(conn, 0, 0);
        init_cgi(nullptr);
        return;
    }
    DptzWindow w = DptzWindow::of_profile(n);
    if (w.height > 0) {
        WindowPoint step = dptz_relative(w, p, t);
        p = step.x, t = step.y;
        move_window(n, {w.x + p, w.y + t});
    }
    reply_point(conn, p, t);
    init_cgi(nullptr);
}

extern "C" void g_S_DPTZDirectionCGIOut(const char * /*path*/, httpd_fd *conn)
{
    if (!kirop_output_start("digital_ptz_direction.cgi"))
        return;
    int n = profile_of_request();
    const char *direction = get_cgi("direction");
    const char *speed = get_cgi("speed");
    if (is_roi(n)) {
        DptzWindow w = DptzWindow::of_profile(n);
        if (w.height > 0)
            if (std::optional<WindowPoint> to = dptz_direction(w, direction, unsigned_or_zero(speed)))
                move_window(n, *to);
    }
    KiropReply r;
    r.line("profileid", text_of(get_cgi("profileid")));
    r.line("direction", text_of(direction));
    r.line("speed", text_of(speed));
    r.send(conn);
    init_cgi(nullptr);
}

extern "C" void g_S_DPTZPresetCGIOut(const char * /*path*/, httpd_fd *conn)
{
    if (!kirop_output_start("digital_ptz_preset.cgi"))
        return;
    int n = profile_of_request();
    const char *act = get_cgi("act");
    const char *name = get_cgi("name");
    const char *newname = get_cgi("newname");
    std::vector<std::string> slots = preset_slots(n);
    PresetScan scan = scan_presets(slots, name);
    if (same_nocase(act, "go")) {
        if (scan.found >= 0 && !scan.position.empty())
            g_S_MoveToEPTPosStr(n, scan.position.c_str());
    } else if (same_nocase(act, "del")) {
        if (scan.found >= 0) {
            nvram_delgroup(preset_slot_key(n, scan.found).c_str(), nullptr, 0);
            g_S_RemovePresetOfTour(n, -1, scan.found);
        }
    } else if (same_nocase(act, "add")) {
        if (scan.found < 0 && scan.first_free >= 0 && scan.used < static_cast<int>(slots.size()) &&
            preset_name_ok(name)) {
            std::string value = std::string(name) + ":" + profile_setting("Appearance", n, "Position");
            nvram_set((preset_slot_key(n, scan.first_free) + ".Pos").c_str(), value.c_str());
        }
    } else if (same_nocase(act, "modify")) {
        if (scan.found >= 0 && newname && *newname && std::strcmp(newname, name) != 0 && preset_name_ok(newname) &&
            scan_presets(slots, newname).found < 0) {
            std::string value = std::string(newname) + ":" + scan.position;
            nvram_set((preset_slot_key(n, scan.found) + ".Pos").c_str(), value.c_str());
        }
    }
    KiropReply r;
    r.line("act", text_of(act));
    r.line("name", text_of(name));
    if (same_nocase(act, "modify") && newname)
        r.line("newname", newname);
    r.send(conn);
    init_cgi(nullptr);
}

extern "C" void g_S_DPTZPresetListCGIOut(const char * /*path*/, httpd_fd *conn)
{
    if (!kirop_output_start("digital_ptz_preset_list.cgi"))
        return;
    std::string names;
    for (const std::string &value : preset_slots(profile_of_request()))
        if (std::optional<std::pair<std::string, std::string>> parts = split_two(value, ':'))
            names += (names.empty() ? "" : ",") + parts->first;
    KiropReply r;
    r.line("profileid", std::to_string(profile_of_request()));
    r.text("presets=" + names);
    r.send(conn);
    init_cgi(nullptr);
}

extern "C" void g_S_DPTZTourListCGIOut(const char * /*path*/, httpd_fd *conn)
{
    if (!kirop_output_start("digital_ptz_sequence_list.cgi"))
        return;
    int n = profile_of_request();
    DptzTourList tour = DptzTourList::read(n);
    KiropReply r;
    r.line("profileid", text_of(get_cgi("profileid")));
    r.line("totalnum", std::to_string(tour.stops.size()));
    for (size_t j = 0; j < tour.stops.size(); ++j) {
        std::optional<std::pair<std::string, std::string>> stop = split_two(tour.stops[j], ':');
        std::optional<long> slot = stop ? whole_number(stop->first.c_str()) : std::nullopt;
        if (!slot || *slot >= kBeyondEveryRange)
            continue;
        std::string preset = nvram_safe_get("%s.Pos", preset_slot_key(n, static_cast<int>(*slot)).c_str());
        if (std::optional<std::pair<std::string, std::string>> parts = split_two(preset, ':'))
            r.line(std::to_string(j), parts->first + "," + stop->second);
    }
    r.send(conn);
    init_cgi(nullptr);
}

extern "C" void g_S_DPTZTourCGIOut(const char * /*path*/, httpd_fd *conn)
{
    if (!kirop_output_start("digital_ptz_sequence.cgi"))
        return;
    int n = profile_of_request();
    const char *act = get_cgi("act");
    if (same_nocase(act, "go")) {
        start_dptz_tour(n);
    } else if (same_nocase(act, "stop")) {
        stop_dptz_tour(n);
    } else if (same_nocase(act, "del")) {
        g_S_RemovePresetOfTour(n, as_int(unsigned_or_zero(get_cgi("index"))), -1);
    } else if (same_nocase(act, "add")) {
        PresetScan scan = scan_presets(preset_slots(n), get_cgi("name"));
        if (scan.found >= 0) {
            std::string stop = std::to_string(scan.found) + ":" + std::to_string(tour_dwell(unsigned_or_zero(get_cgi("time"))));
            long max = capability("Properties.DynamicParam.MaxPresetOfDTour");
            long index = static_cast<long>(unsigned_or_zero(get_cgi("index")));
            if (std::optional<std::vector<std::string>> stops = tour_with_stop(DptzTourList::read(n).stops, stop, index, max))
                stop_tour_and_store(n, *stops);
        }
    }
    KiropReply r;
    r.line("profileid", text_of(get_cgi("profileid")));
    r.line("act", text_of(act));
    for (const char *field : {"name", "index", "time"})
        if (const char *value = get_cgi(field))
            r.line(field, value);
    r.send(conn);
    init_cgi(nullptr);
}

extern "C" void g_S_DPTZAutoPanCGIOut(const char * /*path*/, httpd_fd *conn)
{
    if (!kirop_output_start("digital_ptz_autopan.cgi"))
        return;
    int n = profile_of_request();
    const char *act = get_cgi("act");
    const char *speed = get_cgi("speed");
    if (act && is_roi(n)) {
        if (same_nocase(act, "go")) {
            int s = kDefaultAutoPanSpeed;
            if (std::optional<long> field = whole_number(speed))
                s = static_cast<int>(std::clamp<long>(*field, 1, 10));
            start_dptz_autopan(n, s);
        } else if (same_nocase(act, "stop")) {
            stop_dptz_autopan(n);
        }
    }
    KiropReply r;
    r.line("profileid", std::to_string(profile_of_request()));
    r.line("act", text_of(act));
    if (speed)
        r.line("speed", speed);
    r.send(conn);
    init_cgi(nullptr);
}
