#include "kirop/ir_cgis.h"

#include "core/template_engine.h"
#include "kirop/cgi_pattern.h"
#include "kirop/whole_numbers.h"
#include "platform/command_runner.h"
#include "platform/nvram.h"
#include "settings/applier_text.h"
#include "settings/param_queue.h"
#include "settings/pipeline.h"
#include "settings/pipe_commands.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace camcgi {

namespace {

constexpr const char *kIRCtrl = "ImageSource.I0.DayNight.IRCtrl";
constexpr const char *kICR = "ImageSource.I0.DayNight.ICR";
constexpr int kMinutesPerDay = 24 * 60;
constexpr long kThresholdStep = 5;
constexpr long kAdcDayOffset = 60;

template <size_t N>
bool one_of(const char *field, const char *const (&words)[N])
{
    for (const char *w : words)
        if (same_nocase(field, w))
            return true;
    return false;
}

std::string two_digits(ClockTime t)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", t.hour, t.minute);
    return text;
}

std::string plain_digits(int hours, int minutes)
{
    return std::to_string(hours) + ":" + std::to_string(minutes);
}

// The schedule times of a request: the stored mode decides when the request gives none.
bool schedule_taken(const char *mode, bool mode_valid, const char *stored_key)
{
    return mode_valid ? same_nocase(mode, "schedule") : stored_is(stored_key, "schedule");
}

void restart_schedule(const char *kill, const char *start)
{
    run_command(kill);
    run_command(start);
}

}  // namespace

std::optional<ClockTime> clock_time(const char *text)
{
    const char *colon = text ? std::strchr(text, ':') : nullptr;
    if (!colon)
        return std::nullopt;
    std::string hour(text, colon);
    std::optional<long> h = whole_number_in(hour.c_str(), 0, 23);
    std::optional<long> m = whole_number_in(colon + 1, 0, 59);
    if (!h || !m)
        return std::nullopt;
    return ClockTime{static_cast<int>(*h), static_cast<int>(*m)};
}

int schedule_minutes(ClockTime start, ClockTime end)
{
    int minutes = (end.hour * 60 + end.minute) - (start.hour * 60 + start.minute);
    return minutes < 0 ? minutes + kMinutesPerDay : minutes;
}

}  // namespace camcgi

using namespace camcgi;

extern "C" int g_F_n_IRLEDCGIIn(const char *method, const char *url, httpd_fd *conn,
                                const char * /*authorization*/, int content_length)
{
    return kirop_parse(method, url, conn, content_length, "irled.cgi");
}

extern "C" void g_S_IRLEDCGIOut(const char * /*path*/, httpd_fd *conn)
{
    static constexpr const char *kModes[] = {"auto", "on", "off", "schedule"};
    if (!kirop_output_start("irled.cgi"))
        return;
    kirop_begin_set();
    const char *mode = get_cgi("mode");
    bool valid = one_of(mode, kModes);
    if (valid) {
        g_S_AddStrParam(kIRCtrl, mode);
        bool schedule = same_nocase(mode, "schedule");
        nvram_set("IRSch.Enable", schedule ? "yes" : "no");
        if (!schedule)
            run_command("killall irled_sch");
        bool disabled =
            same_nocase(mode, "on") || (same_nocase(mode, "auto") && stored_is("Image.NightMode", "yes"));
        send_gpio_ctrl(GpioCtrlCommand::IRLED, !disabled);
    }
    bool taken = schedule_taken(mode, valid, kIRCtrl);
    if (taken) {
        if (std::optional<ClockTime> start = clock_time(get_cgi("starttime")))
            nvram_set("IRSch.Starttime", two_digits(*start).c_str());
        if (std::optional<ClockTime> end = clock_time(get_cgi("endtime")))
            nvram_set("IRSch.Endtime", two_digits(*end).c_str());
    }
    g_S_UpdateParam();
    KiropReply r;
    r.line("mode", nvram_safe_get("%s", kIRCtrl));
    r.line("starttime", nvram_safe_get("IRSch.Starttime"));
    r.line("endtime", nvram_safe_get("IRSch.Endtime"));
    r.send(conn);
    parameter_change_handler(nullptr);
    if (taken)
        restart_schedule("killall irled_sch", "irled_sch&");
    init_cgi(nullptr);
}

extern "C" int g_F_n_ICRCGIIn(const char *method, const char *url, httpd_fd *conn,
                              const char * /*authorization*/, int content_length)
{
    return kirop_parse(method, url, conn, content_length, "icr.cgi");
}

extern "C" void g_S_ICRCGIOut(const char * /*path*/, httpd_fd *conn)
{
    static constexpr const char *kModes[] = {"auto", "day", "night", "schedule"};
    if (!kirop_output_start("icr.cgi"))
        return;
    bool adc = stored_is("Properties.ImageSource.PhotoSensorType", "ADC");
    kirop_begin_set();
    const char *mode = get_cgi("mode");
    bool valid = one_of(mode, kModes);
    if (valid) {
        g_S_AddStrParam(kICR, mode);
        if (stored_is("Properties.ImageSource.PhotoSensor", "yes"))
            g_S_AddStrParam("ImageSource.I0.DayNight.PhotoSensorMode", same_nocase(mode, "auto") ? "on" : "off");
        bool schedule = same_nocase(mode, "schedule");
        nvram_set("ICRSch.Enable", schedule ? "yes" : "no");
        if (!schedule)
            run_command("killall icr_sch");
    }
    bool taken = schedule_taken(mode, valid, kICR);
    if (taken) {
        std::optional<ClockTime> start = clock_time(get_cgi("starttime"));
        if (start) {
            nvram_set("ICRSch.Starttime", two_digits(*start).c_str());
            nvram_set("Event.E0.Starttime", plain_digits(start->hour, start->minute).c_str());
        }
        std::optional<ClockTime> end = clock_time(get_cgi("endtime"));
        if (!start)
            start = clock_time(nvram_safe_get("Event.E0.Starttime").c_str());
        // Without a start to measure from, the end is ignored like an invalid one.
        if (end && start) {
            int minutes = schedule_minutes(*start, *end);
            nvram_set("Event.E0.Duration", plain_digits(minutes / 60, minutes % 60).c_str());
            nvram_set("ICRSch.Endtime", two_digits(*end).c_str());
        }
    }
    std::optional<long> threshold = whole_number_in(get_cgi("light_threshold"), 0, 100);
    if (threshold && *threshold % kThresholdStep == 0) {
        nvram_set("Properties.ImageSource.PhotoSensorNightValue", std::to_string(*threshold).c_str());
        long day = adc ? *threshold + kAdcDayOffset : *threshold;
        nvram_set("Properties.ImageSource.PhotoSensorDayValue", std::to_string(day).c_str());
    }
    kirop_apply_set();
    if (taken)
        update_www("asp/var.js", 0);
    KiropReply r;
    r.line("mode", nvram_safe_get("%s", kICR));
    if (stored_is(kICR, "schedule")) {
        r.line("starttime", nvram_safe_get("ICRSch.Starttime"));
        r.line("endtime", nvram_safe_get("ICRSch.Endtime"));
    }
    r.line("light_threshold_list", "0,5,10,15,20,25,30,35,40,45,50,55,60,65,70,75,80,85,90,95,100");
    r.line("light_threshold", nvram_safe_get("ImageSource.I0.DayNight.IcrOnThreshold"));
    r.send(conn);
    parameter_change_handler(nullptr);
    if (taken)
        restart_schedule("killall icr_sch", "icr_sch&");
    init_cgi(nullptr);
}
