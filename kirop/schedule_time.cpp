#include "kirop/schedule_time.h"

#include "platform/nvram.h"
#include "platform/system_time.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr int kDayMinutes = 24 * 60;

// A whole decimal text without sign that fits an int; nullopt for anything else.
std::optional<int> whole_number(std::string_view text)
{
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

struct HourMinute {
    int hour;
    int minute;
};
// "h:m", exactly two parts, each a whole number.
std::optional<HourMinute> hour_minute(const char *text)
{
    std::string_view t(text);
    size_t colon = t.find(':');
    if (colon == std::string_view::npos || t.find(':', colon + 1) != std::string_view::npos)
        return std::nullopt;
    std::optional<int> h = whole_number(t.substr(0, colon));
    std::optional<int> m = whole_number(t.substr(colon + 1));
    if (!h || !m)
        return std::nullopt;
    return HourMinute{*h, *m};
}

void write_half(char *out, int hour, int minute)
{
    std::snprintf(out, kScheduleHalfSize, "%d,%d", hour, minute);
}

int stored_number(const char *key)
{
    std::string v = nvram_safe_get("%s", key);
    bool negative = !v.empty() && v[0] == '-';
    std::optional<int> n = whole_number(negative ? std::string_view(v).substr(1) : std::string_view(v));
    return n ? (negative ? -*n : *n) : 0;
}

struct DstPoint {
    int month;  // 1 to 12
    int day;
    int hour = 0, minute = 0, second = 0;
};
// Time.DST.<Start|Stop>Month (0 to 11), ...Day and ...Time "h:m:s".
DstPoint dst_point(const char *which)
{
    DstPoint p{stored_number(("Time.DST." + std::string(which) + "Month").c_str()) + 1,
               stored_number(("Time.DST." + std::string(which) + "Day").c_str())};
    std::string time = nvram_safe_get("Time.DST.%sTime", which);
    int *fields[] = {&p.hour, &p.minute, &p.second};
    std::string_view t(time);
    for (int *field : fields) {
        size_t colon = t.find(':');
        *field = whole_number(t.substr(0, colon)).value_or(0);
        if (colon == std::string_view::npos)
            break;
        t.remove_prefix(colon + 1);
    }
    return p;
}

time_t stamp(int year, const DstPoint &p)
{
    return g_F_n_DatetimeToTimet(year, p.month, p.day, p.hour, p.minute, p.second);
}

}  // namespace

extern "C" int g_F_n_ToWeekdays(const char *weekdays)
{
    if (!weekdays || std::string_view(weekdays).size() != 7)
        return 0;
    int mask = 0;
    for (int i = 0; i < 7; ++i)
        if (weekdays[i] == '1')
            mask |= 1 << i;
    return mask;
}

extern "C" int g_F_n_GetScheduleItemTime(const char *start, const char *end, const char *duration, char *start_half,
                                         char *end_half)
{
    if (!start || !start_half)
        return 0;
    std::optional<HourMinute> from = hour_minute(start);
    if (!from)
        return 0;
    write_half(start_half, from->hour, from->minute);
    if ((!end && !duration) || !end_half)
        return 0;
    int start_minutes = from->hour * 60 + from->minute;
    if (end) {
        std::optional<HourMinute> to = hour_minute(end);
        if (!to)
            return 0;
        if (to->hour == 24) {
            write_half(end_half, 0, 0);
            return 2;
        }
        write_half(end_half, to->hour, to->minute);
        return start_minutes > to->hour * 60 + to->minute ? 2 : 1;
    }
    std::optional<HourMinute> length = hour_minute(duration);
    if (!length)
        return 0;
    int total = start_minutes + length->hour * 60 + length->minute;
    int next_day = total >= kDayMinutes;
    if (next_day)
        total -= kDayMinutes;
    write_half(end_half, total / 60, total % 60);
    return next_day ? 2 : 1;
}

extern "C" time_t g_F_n_DatetimeToTimet(int year, int month, int day, int hour, int minute, int second)
{
    struct tm t = datetime_tm(year, month, day, hour, minute, second);
    return mktime(&t);
}

extern "C" void g_S_GetDSTStartStop(int year, time_t *start, time_t *stop, int *start_week, int *start_weekday,
                                    int *stop_week, int *stop_weekday)
{
    DstPoint from = dst_point("Start");
    DstPoint to = dst_point("Stop");
    time_t start_stamp = stamp(year, from);
    int stop_year = year;
    time_t stop_stamp = stamp(stop_year, to);
    if (stop_stamp < start_stamp)
        stop_stamp = stamp(++stop_year, to);
    if (start)
        *start = start_stamp;
    if (stop)
        *stop = stop_stamp;
    if (start_week)
        *start_week = get_OccurrenceDay_of_month(year, from.month, from.day);
    if (start_weekday)
        *start_weekday = get_week_day(year, from.month, from.day);
    if (stop_week)
        *stop_week = get_OccurrenceDay_of_month(stop_year, to.month, to.day);
    if (stop_weekday)
        *stop_weekday = get_week_day(stop_year, to.month, to.day);
}

extern "C" time_t g_S_GetSysTime(time_t *out)
{
    time_t now = system_clock_now();
    if (out) {
        int offset = stored_number("Time.Offset");
        *out = offset >= 0 ? now + offset : now;
    }
    return now;
}

extern "C" void g_S_GetSysUTCDateTime(int *year, int *month, int *day, int *hour, int *minute, int *second)
{
    time_t now = 0;
    g_S_GetSysTime(&now);
    time_t utc = now - timezone_to_seconds(nvram_safe_get("Time.TimeZone").c_str());
    if (nvram_safe_get("Time.DST.Enabled") == "yes") {
        int local_year = 0;
        get_system_datetime(&local_year, nullptr, nullptr, nullptr, nullptr, nullptr);
        time_t start = 0, stop = 0;
        g_S_GetDSTStartStop(local_year, &start, &stop, nullptr, nullptr, nullptr, nullptr);
        if (now > start && now < stop)
            utc -= time_to_seconds(nvram_safe_get("Time.DST.Offset").c_str());
    }
    struct tm t {};
    localtime_r(&utc, &t);
    datetime_fields(t, year, month, day, hour, minute, second);
}
