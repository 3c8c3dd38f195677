// The infrared illuminator and the infrared cut filter through the Kirop API: config/irled.cgi
// and config/icr.cgi set their mode and daily schedule (and the filter's photo-sensor
// threshold), tell the GPIO daemon and restart the schedule programs.
#pragma once
#include "camcgi/httpd.h"

#include <optional>

namespace camcgi {

// A time of day in a request: "<hour>:<minute>", hour 0 to 23 and minute 0 to 59, each a
// whole decimal number.
struct ClockTime {
    int hour = 0;
    int minute = 0;
};
std::optional<ClockTime> clock_time(const char *text);
// Minutes from start to end, across midnight when the end comes earlier in the day.
int schedule_minutes(ClockTime start, ClockTime end);

}  // namespace camcgi

extern "C" {
int g_F_n_IRLEDCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                     int content_length);
void g_S_IRLEDCGIOut(const char *path, httpd_fd *conn);
int g_F_n_ICRCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                   int content_length);
void g_S_ICRCGIOut(const char *path, httpd_fd *conn);
}
