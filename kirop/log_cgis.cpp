#include "kirop/log_cgis.h"

#include "core/template_engine.h"
#include "kirop/cgi_pattern.h"
#include "kirop/schedule_time.h"
#include "kirop/whole_numbers.h"
#include "platform/ip_address.h"
#include "platform/nvram.h"
#include "platform/path_root.h"
#include "platform/timed_io.h"
#include "settings/applier_text.h"
#include "settings/param_queue.h"
#include "settings/param_validators.h"
#include "settings/pipeline.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace camcgi {

namespace {

constexpr int kEventLogWriteTimeoutMs = 2000;
constexpr size_t kEventLogBlock = 4096;
constexpr size_t kLogServerLimit = 127;  // a log server name is shorter than this
constexpr const char *kEventLogs[] = {"/tmp/evenmsglog.1", "/tmp/evenmsglog"};

bool on_off(const char *field)
{
    return same_nocase(field, "on") || same_nocase(field, "off");
}

const char *yes_no(const char *on_or_off)
{
    return same_nocase(on_or_off, "on") ? "yes" : "no";
}

const char *on_off_of(const char *key)
{
    return stored_is(key, "yes") ? "on" : "off";
}

// The leading decimal number of a text, when it has one and it lies within lo..hi.
std::optional<long> leading_number_in(const char *text, long lo, long hi)
{
    if (!text)
        return std::nullopt;
    std::string digits;
    for (const char *c = text; *c >= '0' && *c <= '9'; ++c)
        digits += *c;
    return whole_number_in(digits.c_str(), lo, hi);
}

bool log_server_ok(const char *text)
{
    std::string_view v(text);
    return v.size() < kLogServerLimit && (v.empty() || is_host_text(v) || g_F_b_CheckIPv6(text));
}

// The "%02d:%02d" of a stored "h:m"; nullopt when it does not split into two.
std::optional<std::string> two_digit_time(const std::string &stored)
{
    size_t colon = stored.find(':');
    if (colon == std::string::npos || stored.find(':', colon + 1) != std::string::npos)
        return std::nullopt;
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d", std::atoi(stored.substr(0, colon).c_str()),
                  std::atoi(stored.substr(colon + 1).c_str()));
    return text;
}

std::string weekday_list(const std::string &weekdays)
{
    int mask = g_F_n_ToWeekdays(weekdays.c_str());
    std::string list;
    for (int day = 0; day < 7; ++day)
        if (mask & (1 << day))
            list += (list.empty() ? "" : ",") + std::to_string(day);
    return list;
}

void send_log_file(int fd, const char *system_path)
{
    int file = open(root_path(system_path).c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return;
    char block[kEventLogBlock];
    for (;;) {
        ssize_t n = read(file, block, sizeof block);
        if (n <= 0 || write_with_timeout(fd, block, static_cast<int>(n), kEventLogWriteTimeoutMs) < 1)
            break;
    }
    close(file);
}

}  // namespace

std::optional<std::string> reboot_weekdays(const char *field)
{
    if (!field)
        return std::nullopt;
    std::string days = "0000000";
    std::string text(field);
    int items = 0;
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        std::optional<long> day = whole_number_in(item.c_str(), 0, 6);
        if (!day || ++items > 7)
            return std::nullopt;
        days[static_cast<size_t>(*day)] = '1';
        if (comma == std::string::npos)
            return days;
        start = comma + 1;
    }
}

std::optional<std::string> reboot_time(const char *field)
{
    std::string text = field ? field : "";
    size_t colon = text.find(':');
    if (colon == std::string::npos || text.find(':', colon + 1) != std::string::npos)
        return std::nullopt;
    std::optional<long> hour = whole_number_in(text.substr(0, colon).c_str(), 0, 23);
    std::optional<long> minute = whole_number_in(text.substr(colon + 1).c_str(), 0, 59);
    if (!hour || !minute)
        return std::nullopt;
    return std::to_string(*hour) + ":" + std::to_string(*minute);
}

}  // namespace camcgi

using namespace camcgi;

extern "C" int g_F_n_ScheduledRebootCGIIn(const char *method, const char *url, httpd_fd *conn,
                                          const char * /*authorization*/, int content_length)
{
    kirop_parse(method, url, conn, content_length, "scheduled_reboot.cgi");
    const char *enable = get_cgi("enable");
    const char *weekday = get_cgi("weekday");
    const char *time = get_cgi("time");
    bool refused = (enable && !on_off(enable)) || (weekday && !reboot_weekdays(weekday)) || (time && !reboot_time(time));
    if (!refused)
        return 1000;
    init_cgi(nullptr);
    return 1004;
}

extern "C" void g_S_ScheduledRebootCGIOut(const char * /*path*/, httpd_fd *conn)
{
    if (!kirop_output_start("scheduled_reboot.cgi"))
        return;
    kirop_begin_set();
    if (const char *enable = get_cgi("enable"); on_off(enable))
        g_S_AddStrParam("RebootSch.Enable", yes_no(enable));
    if (std::optional<std::string> days = reboot_weekdays(get_cgi("weekday")))
        g_S_AddStrParam("RebootSch.Weekdays", days->c_str());
    std::optional<std::string> time = reboot_time(get_cgi("time"));
    if (time)
        g_S_AddStrParam("RebootSch.Starttime", time->c_str());
    kirop_apply_set();
    KiropReply r;
    r.line("enable", on_off_of("RebootSch.Enable"));
    r.line("weekday", weekday_list(nvram_safe_get("RebootSch.Weekdays")));
    std::optional<std::string> shown = two_digit_time(nvram_safe_get("RebootSch.Starttime"));
    r.line("time", shown ? *shown : two_digit_time(time.value_or("0:0")).value_or("00:00"));
    r.send(conn);
    kirop_end();
}

extern "C" int g_F_n_SysLogCGIIn(const char *method, const char *url, httpd_fd *conn,
                                 const char * /*authorization*/, int content_length)
{
    return kirop_parse(method, url, conn, content_length, "syslog.cgi");
}

extern "C" void g_S_SysLogCGIOut(const char * /*path*/, httpd_fd *conn)
{
    if (!kirop_output_start("syslog.cgi"))
        return;
    kirop_begin_set();
    if (const char *enable = get_cgi("enable"); on_off(enable))
        g_S_AddStrParam("Syslogd.Enable", yes_no(enable));
    if (const char *server = get_cgi("logserver"); server && log_server_ok(server))
        g_S_AddStrParam("Syslogd.LogServer", server);
    if (std::optional<long> port = leading_number_in(get_cgi("logserverport"), 1, 65535))
        g_S_AddIntParam("Syslogd.LogServerPort", static_cast<int>(*port));
    if (const char *duplicate = get_cgi("duplicate"); on_off(duplicate))
        g_S_AddStrParam("Syslogd.Duplicate", yes_no(duplicate));
    if (std::optional<long> priority = leading_number_in(get_cgi("priority"), 0, 6))
        g_S_AddIntParam("Syslogd.Priority", static_cast<int>(*priority));
    kirop_apply_set();
    KiropReply r;
    r.line("enable", on_off_of("Syslogd.Enable"));
    r.line("logserver", nvram_safe_get("Syslogd.LogServer"));
    r.line("logserverport", nvram_safe_get("Syslogd.LogServerPort"));
    r.line("duplicate", on_off_of("Syslogd.Duplicate"));
    r.line("priority", nvram_safe_get("Syslogd.Priority"));
    r.send(conn);
    kirop_end();
}

extern "C" int g_F_n_EventLogCGIIn(const char *method, const char *url, httpd_fd *conn,
                                   const char * /*authorization*/, int content_length)
{
    return kirop_parse(method, url, conn, content_length, "event_log.cgi");
}

extern "C" void g_S_EventLogCGIOut(const char * /*path*/, httpd_fd *conn)
{
    if (!kirop_output_start("event_log.cgi"))
        return;
    for (const char *log : kEventLogs)
        send_log_file(conn->fd, log);
    init_cgi(nullptr);
}
