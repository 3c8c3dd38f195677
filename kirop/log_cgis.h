// The weekly reboot plan (config/scheduled_reboot.cgi), forwarding of the system log to a log
// server (config/syslog.cgi) and the event daemon's log sent as it lies (config/event_log.cgi).
#pragma once
#include "camcgi/httpd.h"

#include <optional>
#include <string>

namespace camcgi {

// The seven-character weekday text of a request's "weekday" field: one day "0" to "6", or a
// "," list of one to seven of them; nullopt for anything else.
std::optional<std::string> reboot_weekdays(const char *field);
// A request's "time": "<hour>:<minute>", hour below 24 and minute below 60, as "%d:%d".
std::optional<std::string> reboot_time(const char *field);

}  // namespace camcgi

extern "C" {
// 1004 (404) when "enable", "weekday" or "time" is given and not of its form.
int g_F_n_ScheduledRebootCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                               int content_length);
void g_S_ScheduledRebootCGIOut(const char *path, httpd_fd *conn);
int g_F_n_SysLogCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                      int content_length);
void g_S_SysLogCGIOut(const char *path, httpd_fd *conn);
int g_F_n_EventLogCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                        int content_length);
void g_S_EventLogCGIOut(const char *path, httpd_fd *conn);
}
