// The channel family of PTZ operations, over the command layer's algorithms.
#include "camera/ptz_channel.h"

#include "camera/ptz_commands.h"
#include "platform/nvram.h"
#include "platform/syslog.h"
#include "platform/validators.h"
#include "settings/applier_text.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace camcgi {

namespace {

constexpr int kDefaultSpeed = 50;

int absolute(int v)
{
    return v == INT_MIN ? INT_MAX : v < 0 ? -v : v;
}

// A tour number from a request: decimal, and one of the camera's tours, before any key is built.
std::optional<int> tour_number(const char *text)
{
    if (!g_F_n_IsNumStr(text) || std::strlen(text) > 9)
        return std::nullopt;
    int n = std::atoi(text);
    if (n >= ptz_number(nvram_safe_get("Properties.DynamicParam.MaxTour").c_str()))
        return std::nullopt;
    return n;
}

std::string tour_key(int tour, const char *field)
{
    return "GuardTour.G" + std::to_string(tour) + "." + field;
}

int scan_word(const char *channel, int code, const char *word, const char *number)
{
    if (!channel)
        return -1;
    if (same_nocase(word, "off"))
        return ptz_scan_number(MotorLink{channel}, code, -1);
    if (!number)
        return -1;
    return ptz_scan_number(MotorLink{channel}, code, ptz_number(number));
}

// A command with one argument on the channel.
int send_one(const char *channel, int code, int a1)
{
    return channel ? MotorLink{channel}.send(code, a1) : -1;
}

}  // namespace

extern "C" {

int g_F_nPtzMove(const char *channel, const char * /*camera*/, const char *direction, const char *speed, int rotation)
{
    if (!channel || !direction)
        return -1;
    return ptz_move_word(MotorLink{channel}, direction, speed, rotation, true, kDefaultSpeed);
}

int g_F_n_PtzHome(const char *channel, const char * /*camera*/)
{
    return channel ? ptz_home_search(MotorLink{channel}, kDefaultSpeed) : -1;
}

int g_F_n_PtzGoPreset(const char *channel, const char * /*camera*/, const char *name, const char *number)
{
    return channel ? ptz_goto_preset(MotorLink{channel}, name, number) : -1;
}

int g_F_n_PtzSetPreset(const char *channel, const char * /*camera*/, const char *name, const char *number)
{
    return channel ? ptz_set_preset(MotorLink{channel}, name, number) : -1;
}

int g_F_n_PtzGoPt(const char *channel, const char *pan, const char *tilt, const char *rotation)
{
    return channel ? ptz_absolute_pan_tilt(MotorLink{channel}, pan, tilt, ptz_number(rotation)) : -1;
}

int g_F_n_PtzGoRpt(const char *channel, const char *rpan, const char *rtilt, const char *rotation)
{
    return channel ? ptz_relative_pan_tilt(MotorLink{channel}, rpan, rtilt, ptz_number(rotation)) : -1;
}

int g_F_n_PtzGoCenter(const char *channel, const char *point, const char *width, const char *height)
{
    return channel ? ptz_center_point(MotorLink{channel}, point, width, height) : -1;
}

int g_F_n_PtzGoContinuousPanTiltMove(const char *channel, const char *speeds, int rotation)
{
    return channel ? ptz_continuous_pan_tilt(MotorLink{channel}, speeds, rotation) : -1;
}

int g_F_n_PtzGoRzoom(const char *channel, const char *value, const char * /*ignored*/)
{
    return channel ? ptz_lens_step(MotorLink{channel}, LensAxis::zoom, value, absolute(ptz_number(value))) : -1;
}

int g_F_n_PtzGoRfocus(const char *channel, const char *value, const char * /*ignored*/)
{
    return channel ? ptz_lens_step(MotorLink{channel}, LensAxis::focus, value, absolute(ptz_number(value))) : -1;
}

int g_F_n_PtzGoIiris(const char *channel, const char *value, const char *speed)
{
    if (!channel)
        return -1;
    return ptz_lens_step(MotorLink{channel}, LensAxis::iris, value, speed ? ptz_number(speed) : kDefaultSpeed);
}

int g_F_n_PtzGoContinuouszoommove(const char *channel, const char *value)
{
    return channel ? ptz_lens_continuous(MotorLink{channel}, LensAxis::zoom, value) : -1;
}

int g_F_n_PtzGoContinuousfocusmove(const char *channel, const char *value)
{
    return channel ? ptz_lens_continuous(MotorLink{channel}, LensAxis::focus, value) : -1;
}

int g_F_n_PtzGoContinuousirismove(const char *channel, const char *value)
{
    return channel ? ptz_lens_continuous(MotorLink{channel}, LensAxis::iris, value) : -1;
}

int g_F_n_PtzGoAutofocus(const char *channel, const char *word, const char * /*ignored*/)
{
    return channel ? ptz_on_off(MotorLink{channel}, PTZ_AUTOFOCUS, word) : -1;
}

int g_F_n_PtzGoPushautofocus(const char *channel, const char *word, const char * /*ignored*/)
{
    return channel ? ptz_on_off(MotorLink{channel}, PTZ_PUSH_AUTOFOCUS, word) : -1;
}

int g_F_n_PtzAutoiris(const char *channel, const char *word)
{
    return channel ? ptz_on_off(MotorLink{channel}, PTZ_AUTOIRIS, word) : -1;
}

int g_F_n_PtzCameraReverse(const char *channel, const char *vertical, const char *horizontal)
{
    return channel ? ptz_reverse(MotorLink{channel}, vertical, horizontal) : -1;
}

int g_F_n_PtzSetMatrix(const char *channel, const char *index, const char *monitor)
{
    return channel ? ptz_matrix(MotorLink{channel}, index, monitor) : -1;
}

int g_F_n_PtzStop(const char *channel)
{
    return channel ? MotorLink{channel}.send(PTZ_STOP) : -1;
}

int g_F_n_PtzGoAutopan(const char *channel, int on, int duration, int a1)
{
    return channel ? ptz_start_autopan(MotorLink{channel}, on, duration, a1) : -1;
}

int g_F_n_PtzGoTour(const char *channel, int tour, int flag, int speed)
{
    return channel ? ptz_start_tour(MotorLink{channel}, tour, flag, speed) : -1;
}

int g_F_n_PtzGoPattern(const char *channel, int number)
{
    return channel ? ptz_scan_number(MotorLink{channel}, PTZ_PATTERN, number) : -1;
}

int g_F_n_PtzGoVector(const char *channel, int number)
{
    return channel ? ptz_scan_number(MotorLink{channel}, PTZ_VECTOR_SCAN, number) : -1;
}

int g_F_n_PtzGoScan(const char *channel, int value)
{
    return channel ? MotorLink{channel}.send(PTZ_SCAN, 0, value) : -1;
}

int g_F_n_PtzSetSpeed(const char *channel, const char *speed)
{
    if (!channel || !speed)
        return -1;
    sys_log(LOG_ERR, "ptz.cgi: set src_speed");
    return MotorLink{channel}.send(PTZ_SPEED, ptz_number(speed));
}

int g_F_n_PtzSendRawdata(const char *channel, const char *raw)
{
    if (!channel || !raw)
        return -1;
    nvram_set_no_modify_flag("PTZ.Various.V0.Rawdata", raw);
    return MotorLink{channel}.send(PTZ_RAWDATA);
}

int g_F_n_PtzCgiInit(const char *channel, const char *move)
{
    if (same_nocase(move, "init")) {
        printf("Power restart handle\n");
        return 0;
    }
    if (stored_is("GuardAutoPan.Running", "yes")) {
        nvram_set_no_modify_flag("GuardAutoPan.Running", "no");
        g_F_n_PtzStop(channel);
    }
    return 0;
}

int g_F_n_PtzAutopan(const char *channel, const char *word, const char *a1)
{
    if (!channel)
        return -1;
    sys_log(LOG_ERR, "ptz.cgi: set autopan");
    if (same_nocase(word, "on")) {
        nvram_set("GuardAutoPan.Running", "yes");
        return ptz_start_autopan(MotorLink{channel}, 1, ptz_number(nvram_safe_get("GuardAutoPan.RunningDuration").c_str()),
                                 ptz_number(a1));
    }
    nvram_set("GuardAutoPan.Running", "no");
    return ptz_start_autopan(MotorLink{channel}, 0, 0, 0);
}

int g_F_n_PtzTour(const char *channel, const char *word, const char *tour)
{
    if (!channel)
        return -1;
    sys_log(LOG_ERR, "ptz.cgi: set tour");
    bool on = same_nocase(word, "on");
    if (!tour)
        return on ? -1 : g_F_n_PtzStop(channel);
    std::optional<int> t = tour_number(tour);
    if (!t)
        sys_log(LOG_ERR, "ptz.cgi: tour %s is not one of the camera's tours", tour);
    if (!on) {
        if (t)  // a tour number outside the camera's tours names no key; the stop goes all the same
            nvram_set_no_modify_flag(tour_key(*t, "Running").c_str(), "no");
        return g_F_n_PtzStop(channel);
    }
    if (!t)
        return -1;
    int max = ptz_number(nvram_safe_get("Properties.DynamicParam.MaxTour").c_str());
    for (int i = 0; i < max; ++i)
        if (i != *t && stored_is(tour_key(i, "Running").c_str(), "yes"))
            nvram_set_no_modify_flag(tour_key(i, "Running").c_str(), "no");
    std::string speed = nvram_safe_get("%s", tour_key(*t, "Speed").c_str());
    nvram_set_no_modify_flag(tour_key(*t, "Running").c_str(), "yes");
    int flag = nvram_safe_get("PTZ.SerDrivers.Ser0Driver").find("Qelt") != std::string::npos ? 1 : 0;
    return ptz_start_tour(MotorLink{channel}, *t, flag, speed.empty() ? kDefaultSpeed : ptz_number(speed.c_str()));
}

int g_F_n_PtzPattern(const char *channel, const char *word, const char *number)
{
    sys_log(LOG_ERR, "ptz.cgi: set pattern");
    return scan_word(channel, PTZ_PATTERN, word, number);
}

int g_F_n_PtzVector(const char *channel, const char *word, const char *number)
{
    sys_log(LOG_ERR, "ptz.cgi: set vector");
    return scan_word(channel, PTZ_VECTOR_SCAN, word, number);
}

int g_F_n_PtzSetIrisType(const char *channel, const char *type)
{
    if (!channel || !type)
        return -1;
    return MotorLink{channel}.send(PTZ_IRIS_TYPE, same_nocase(type, "P-Iris") ? 1 : 0);
}

int g_F_n_PtzGoPosZoom(const char *channel, int step)
{
    return send_one(channel, PTZ_ZOOM_TO, step);
}

int g_F_n_PtzGoPosFocus(const char *channel, int step)
{
    return send_one(channel, PTZ_FOCUS_TO, step);
}

int g_F_n_PtzGoPosIris(const char *channel, int step)
{
    return send_one(channel, PTZ_IRIS_TO, step);
}

int g_F_n_PtzPIrisReverse(const char *channel, int reverse)
{
    return send_one(channel, PTZ_PIRIS_REVERSE, reverse);
}

int g_F_n_PtzUpdateIrisHomePos(const char *channel)
{
    return channel ? MotorLink{channel}.send(PTZ_IRIS_HOME) : -1;
}

int g_F_n_LensCalibrate(void)
{
    return MotorLink{"1"}.send(PTZ_INIT);
}

int g_F_n_PtzSetTempCtrlMode(const char *channel, int mode)
{
    return send_one(channel, PTZ_TEMPERATURE_MODE, mode);
}

}  // extern "C"

}  // namespace camcgi
