#include "kirop/lens_cgis.h"

#include "camera/ptz_channel.h"
#include "camera/ptz_commands.h"
#include "core/login_sessions.h"
#include "core/template_engine.h"
#include "core/token_parsing.h"
#include "kirop/cgi_pattern.h"
#include "kirop/whole_numbers.h"
#include "platform/message.h"
#include "platform/nvram.h"
#include "settings/applier_text.h"
#include "settings/pipeline.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace camcgi {

namespace {

constexpr long kStepLimit = 32;  // relative zoom and focus steps run from -32 to 32

struct Axis {
    int move_code;
    int refresh_code;
    const char *total_key;
    const char *position_key;
};
const Axis kZoom{PTZ_ZOOM_TO, PTZ_REFRESH_ZOOM, "Motor.Zoom.TotalCount", "Motor.Zoom.CurrPos"};
const Axis kFocus{PTZ_FOCUS_TO, PTZ_REFRESH_FOCUS, "Motor.Focus.TotalCount", "Motor.Focus.CurrPos"};

// These CGIs reach the lens on channel "1" unless the first serial port drives a device.
MotorLink lens_link()
{
    return MotorLink{ptz_driver_configured("PTZ.SerDrivers.Ser0Driver") ? "0" : "1"};
}

int stored_number(const char *key)
{
    return ptz_number(nvram_safe_get("%s", key).c_str());
}

int total_of(const Axis &axis)
{
    return std::max(stored_number(axis.total_key), 0);
}

// The axis position the controller reports after a refresh, never an older one.
int refreshed(MotorLink link, const Axis &axis)
{
    return ptz_refreshed_position(link, axis.refresh_code, axis.position_key);
}

// A signed step from -32 to 32.
std::optional<int> step_of(const char *text)
{
    if (!g_F_n_IsSNumStr(text))
        return std::nullopt;
    const char *digits = (*text == '-' || *text == '+') ? text + 1 : text;
    std::optional<long> n = whole_number_in(digits, 0, kStepLimit);
    if (!n)
        return std::nullopt;
    return static_cast<int>(*text == '-' ? -*n : *n);
}

// A relative move of axis by step from the refreshed position: the step applied.
int move_by(MotorLink link, const Axis &axis, int step)
{
    int cur = refreshed(link, axis);
    int target = std::clamp(cur + step, 0, total_of(axis));
    link.send(axis.move_code, target);
    return target - cur;
}

void reply_zoom(httpd_fd *conn, const std::string &z)
{
    KiropReply r;
    r.line("p", "0");
    r.line("t", "0");
    r.line("z", z);
    r.send(conn);
}

std::string home_zoom()
{
    std::string home = nvram_safe_get("Motor.Zoom.Home");
    return home.empty() ? "0" : home;
}

// "guest" alone or as an item of a "," list, any case.
bool guest_wanted(const char *groups)
{
    Tokens items(token_parsing(groups, ","));
    for (int i = 0; items && i < items->count; ++i)
        if (same_nocase(items->tokens[i], "guest"))
            return true;
    return same_nocase(groups, "guest");
}

std::vector<std::string> split_list(const std::string &text)
{
    std::vector<std::string> items;
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        items.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos)
            return items;
        start = comma + 1;
    }
}

// user.ptzcontrol rebuilt for the guest switch; accounts whose entry changes lose their sessions.
void rebuild_ptz_control(bool guest)
{
    std::vector<std::string> users = split_list(nvram_safe_get("user.username"));
    std::vector<std::string> before = split_list(nvram_safe_get("user.ptzcontrol"));
    std::string rebuilt = "ptz";
    std::vector<std::string> changed;
    for (size_t i = 0; i < users.size(); ++i) {
        std::string entry = (i == 0 || guest) ? "ptz" : "";
        if (i > 0)
            rebuilt += "," + entry;
        std::string old = i < before.size() ? before[i] : "";
        if (old != entry && !users[i].empty())
            changed.push_back(users[i]);
    }
    nvram_set("user.ptzcontrol", rebuilt.c_str());
    for (const std::string &user : changed)
        end_account_sessions(user.c_str());
}

}  // namespace

}  // namespace camcgi

using namespace camcgi;

#define CAMCGI_PARSING_INPUT(In, cgi)                                                                           \
    extern "C" int In(const char *method, const char *url, httpd_fd *conn, const char * /*authorization*/,     \
                      int content_length)                                                                     \
    {                                                                                                         \
        return kirop_parse(method, url, conn, content_length, cgi);                                           \
    }
#define CAMCGI_PLAIN_INPUT(In)                                                                                 \
    extern "C" int In(const char * /*method*/, const char * /*url*/, httpd_fd * /*conn*/,                     \
                      const char * /*authorization*/, int /*content_length*/)                                 \
    {                                                                                                         \
        return 1000;                                                                                          \
    }

CAMCGI_PLAIN_INPUT(g_F_n_PTZInfoCGIIn)
CAMCGI_PLAIN_INPUT(g_F_n_PTZPosCGIIn)
CAMCGI_PARSING_INPUT(g_F_n_PTZMoveCGIIn, "ptz_move.cgi")
CAMCGI_PARSING_INPUT(g_F_n_PTZMoveRelCGIIn, "ptz_move_rel.cgi")
CAMCGI_PARSING_INPUT(g_F_n_PTZHomeCGIIn, "ptz_home.cgi")
CAMCGI_PARSING_INPUT(g_F_n_FocusTypeCGIIn, "focus_type.cgi")
CAMCGI_PARSING_INPUT(g_F_n_ManualFocusCGIIn, "manual_focus.cgi")
CAMCGI_PARSING_INPUT(g_F_n_PTZPrivilegeCGIIn, "ptz_privilege.cgi")
CAMCGI_PLAIN_INPUT(g_F_n_FocusInfoCGIIn)
CAMCGI_PARSING_INPUT(g_F_n_FocusPosCGIIn, "focus_pos.cgi")
CAMCGI_PARSING_INPUT(g_F_n_FocusActCGIIn, "focus_act.cgi")
CAMCGI_PARSING_INPUT(g_F_n_PTZDirectionCGIIn, "ptz_direction.cgi")

extern "C" void g_S_PTZInfoCGIOut(const char * /*path*/, httpd_fd *conn)
{
    if (!kirop_output_start("ptz_info.cgi"))
        return;
    KiropReply r;
    for (const char *zero : {"pmax", "pmin", "tmax", "tmin"})
        r.line(zero, "0");
    r.line("zmax", nvram_safe_get("Motor.Zoom.TotalCount"));
    r.line("zmin", "0");
    r.line("customizedhome", "yes");
    r.send(conn);
    init_cgi(nullptr);
}

extern "C" void g_S_PTZPosCGIOut(const char * /*path*/, httpd_fd *conn)
{
    if (!kirop_output_start("ptz_pos.cgi"))
        return;
    reply_zoom(conn, std::to_string(refreshed(lens_link(), kZoom)));
    init_cgi(nullptr);
}

extern "C" void g_S_PTZMoveCGIOut(const char * /*path*/, httpd_fd *conn)
{
    if (!kirop_output_start("ptz_move.cgi"))
        return;
    MotorLink link = lens_link();
    int z = 0;
    if (std::optional<long> wanted = whole_number(get_cgi("z"))) {
        z = static_cast<int>(std::min<long>(*wanted, total_of(kZoom)));
        link.send(PTZ_ZOOM_TO, z);
    } else {
        z = refreshed(link, kZoom);
    }
    reply_zoom(conn, std::to_string(z));
    init_cgi(nullptr);
}

extern "C" void g_S_PTZMoveRelCGIOut(const char * /*path*/, httpd_fd *conn)
{
    if (!kirop_output_start("ptz_move_rel.cgi"))
        return;
    MotorLink link = lens_link();
    int applied = 0;
    if (std::optional<int> step = step_of(get_cgi("z")))
        applied = move_by(link, kZoom, *step);
    else
        refreshed(link, kZoom);
    reply_zoom(conn, std::to_string(applied));
    init_cgi(nullptr);
}

extern "C" void g_S_PTZHomeCGIOut(const char * /*path*/, httpd_fd *conn)
{
    if (!kirop_output_start("ptz_home.cgi"))
        return;
    const char *act = get_cgi("act");
    if (same_nocase(act, "set")) {
        if (std::optional<long> z = whole_number_in(get_cgi("z"), 0, total_of(kZoom)))
            nvram_set("Motor.Zoom.Home", std::to_string(*z).c_str());
    } else if (same_nocase(act, "go")) {
        lens_link().send(PTZ_ZOOM_TO, ptz_number(home_zoom().c_str()));
    } else if (same_nocase(act, "reset")) {
        nvram_set("Motor.Zoom.Home", "0");
    }
    reply_zoom(conn, home_zoom());
    init_cgi(nullptr);
}

extern "C" void g_S_FocusTypeCGIOut(const char * /*path*/, httpd_fd *conn)
{
    if (!kirop_output_start("focus_type.cgi"))
        return;
    const char *type = get_cgi("type");
    if (same_nocase(get_cgi("act"), "set") && type && (std::string(type) == "0" || std::string(type) == "1")) {
        bool by_zoom = std::string(type) == "1";
        if (by_zoom && stored_is("Motor.FocusByZoom", "no"))
            MotorLink{"1"}.send(PTZ_AUTOFOCUS, 0);
        nvram_set("Motor.FocusByZoom", by_zoom ? "yes" : "no");
    }
    KiropReply r;
    r.line("type", stored_is("Motor.FocusByZoom", "yes") ? "1" : "0");
    r.send(conn);
    kirop_end();
}

extern "C" void g_S_ManualFocusCGIOut(const char * /*path*/, httpd_fd *conn)
{
    if (!kirop_output_start("manual_focus.cgi"))
        return;
    MotorLink link = lens_link();
    int applied = 0;
    std::optional<int> step = step_of(get_cgi("step"));
    if (step && !stored_is("Motor.FocusByZoom", "yes"))
        applied = move_by(link, kFocus, *step);
    else
        refreshed(link, kFocus);
    KiropReply r;
    r.line("step", std::to_string(applied));
    r.send(conn);
    init_cgi(nullptr);
}

extern "C" void g_S_FocusInfoCGIOut(const char * /*path*/, httpd_fd *conn)
{
    if (!kirop_output_start("focus_info.cgi"))
        return;
    KiropReply r;
    r.line("max", nvram_safe_get("Motor.Focus.TotalCount"));
    r.line("min", "0");
    r.send(conn);
    init_cgi(nullptr);
}

extern "C" void g_S_FocusPosCGIOut(const char * /*path*/, httpd_fd *conn)
{
    if (!kirop_output_start("focus_pos.cgi"))
        return;
    const char *focus = get_cgi("focus");
    KiropReply r;
    if (std::optional<long> f = whole_number_in(focus, 0, total_of(kFocus))) {
        lens_link().send(PTZ_FOCUS_TO, static_cast<int>(*f));
        r.line("focus", focus);
    } else {
        r.line("focus", nvram_safe_get("Motor.Focus.CurrPos"));
    }
    r.send(conn);
    init_cgi(nullptr);
}

extern "C" void g_S_FocusActCGIOut(const char * /*path*/, httpd_fd *conn)
{
    if (!kirop_output_start("focus_act.cgi"))
        return;
    bool go = same_nocase(get_cgi("autofocus"), "yes");
    if (go)
        g_F_n_PtzGoAutofocus(lens_link().channel, "on", nullptr);
    KiropReply r;
    r.line("autofocus", go ? "yes" : "fail");
    r.send(conn);
    init_cgi(nullptr);
}

extern "C" void g_S_PTZDirectionCGIOut(const char * /*path*/, httpd_fd *conn)
{
    struct Direction {
        const char *word;
        int (*move)(const char *);
        int sign;  // -1 wide or far, 1 tele or near, 0 stop
    };
    static constexpr Direction kDirections[] = {
        {"zoomwide", ptz_go_continuouszoommove, -1},   {"zoomtele", ptz_go_continuouszoommove, 1},
        {"zoomstop", ptz_go_continuouszoommove, 0},    {"focusnear", ptz_go_continuousfocusmove, 1},
        {"focusfar", ptz_go_continuousfocusmove, -1},  {"focusstop", ptz_go_continuousfocusmove, 0},
    };
    if (!kirop_output_start("ptz_direction.cgi"))
        return;
    const char *direction = get_cgi("direction");
    const char *speed = get_cgi("speed");
    std::optional<long> s = whole_number_in(speed, 1, 10);
    for (const Direction &d : kDirections) {
        if (!same_nocase(direction, d.word))
            continue;
        if (d.sign == 0)
            d.move("0");
        else if (s)
            d.move(std::to_string(d.sign * *s * 10).c_str());
        break;
    }
    KiropReply r;
    r.line("direction", direction ? direction : "");
    r.line("speed", speed ? speed : "");
    r.send(conn);
    init_cgi(nullptr);
}

extern "C" void g_S_PTZPrivilegeCGIOut(const char * /*path*/, httpd_fd *conn)
{
    if (!kirop_output_start("ptz_privilege.cgi"))
        return;
    if (const char *groups = get_cgi("groups")) {
        bool guest = guest_wanted(groups);
        if (!stored_is("user.guestptz", guest ? "yes" : "no")) {
            nvram_set("user.guestptz", guest ? "yes" : "no");
            rebuild_ptz_control(guest);
        }
    }
    KiropReply r;
    r.line("groups", stored_is("user.guestptz", "yes") ? "admin,guest" : "admin");
    r.send(conn);
    init_cgi(nullptr);
}
