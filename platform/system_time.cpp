#include "platform/system_time.h"

#include "platform/clock.h"
#include "platform/command_runner.h"
#include "platform/path_root.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string_view>

namespace {
std::atomic<int64_t> g_offset{0};  // seconds the camera's clock is ahead of the platform clock

bool own_clock()
{
    return command_backend() == CommandBackend::real && path_root().empty();
}
}  // namespace

void datetime_fields(const struct tm &t, int *year, int *month, int *day, int *hour, int *minute, int *second)
{
    if (year)
        *year = t.tm_year + 1900;
    if (month)
        *month = t.tm_mon + 1;
    if (day)
        *day = t.tm_mday;
    if (hour)
        *hour = t.tm_hour;
    if (minute)
        *minute = t.tm_min;
    if (second)
        *second = t.tm_sec;
}

struct tm datetime_tm(int year, int month, int day, int hour, int minute, int second)
{
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return t;
}

extern "C" void get_system_datetime(int *year, int *month, int *day, int *hour, int *minute, int *second)
{
    time_t now = get_time(nullptr) + static_cast<time_t>(g_offset.load());
    struct tm local {};
    localtime_r(&now, &local);
    datetime_fields(local, year, month, day, hour, minute, second);
}

extern "C" int set_system_datetime(int year, int month, int day, int hour, int minute, int second)
{
    struct tm local = datetime_tm(year, month, day, hour, minute, second);
    time_t wanted = mktime(&local);
    if (wanted == static_cast<time_t>(-1))
        return -1;
    if (own_clock()) {
        struct timespec ts {wanted, 0};
        return clock_settime(CLOCK_REALTIME, &ts) == 0 ? 0 : -1;
    }
    g_offset.store(static_cast<int64_t>(wanted) - static_cast<int64_t>(get_time(nullptr)));
    return 0;
}

void system_time_reset()
{
    g_offset.store(0);
}

time_t system_clock_now()
{
    return get_time(nullptr) + static_cast<time_t>(g_offset.load());
}

namespace {
// A whole decimal text of at most six digits; false for anything else.
bool small_number(std::string_view text, int &out)
{
    if (text.empty() || text.size() > 6)
        return false;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
    }
    out = n;
    return true;
}

struct NamedZone {
    const char *name;
    int seconds;
};
// Standard (winter) offsets of the zones the date CGI stores by name.
constexpr NamedZone kNamedZones[] = {
    {"Cuba", -5 * 3600},     {"Paraguay", -4 * 3600},  {"Chile", -4 * 3600},     {"Newfoundland", -12600},
    {"Egypt", 2 * 3600},     {"Israel", 2 * 3600},     {"Lebanon", 2 * 3600},    {"Syria", 2 * 3600},
    {"Iraq", 3 * 3600},      {"Adelaide", 34200},      {"Sydney", 10 * 3600},    {"Fiji", 12 * 3600},
    {"Kamchatka", 12 * 3600}, {"Marshall", 12 * 3600}, {"Tongatapu", 13 * 3600},
};
}  // namespace

extern "C" int get_week_day(int year, int month, int day)
{
    if (month < 1 || month > 12)
        return -1;
    // Sakamoto's method on the proleptic Gregorian calendar.
    static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    int y = month < 3 ? year - 1 : year;
    int w = (y + y / 4 - y / 100 + y / 400 + offsets[month - 1] + day) % 7;
    return w < 0 ? w + 7 : w;
}

extern "C" int get_OccurrenceDay_of_month(int /*year*/, int /*month*/, int day)
{
    return day < 1 ? 0 : (day - 1) / 7 + 1;
}

extern "C" int g_F_n_GetDayFromWeek(int year, int month, int occurrence, int weekday)
{
    if (month < 1 || month > 12 || occurrence < 1 || occurrence > 5 || weekday < 0 || weekday > 6)
        return 0;
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    int days = lengths[month - 1] + (month == 2 && leap);
    int day = 1 + (weekday - get_week_day(year, month, 1) + 7) % 7 + 7 * (occurrence - 1);
    while (day > days)
        day -= 7;
    return day;
}

extern "C" int time_to_seconds(const char *text)
{
    if (!text)
        return 0;
    std::string_view t(text);
    int sign = 1;
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
        sign = t[0] == '-' ? -1 : 1;
        t.remove_prefix(1);
    }
    int parts[3] = {0, 0, 0};
    for (int i = 0; i < 3 && !t.empty(); ++i) {
        size_t colon = t.find(':');
        if (!small_number(t.substr(0, colon), parts[i]))
            return 0;
        if (colon == std::string_view::npos) {
            t = {};
            break;
        }
        t.remove_prefix(colon + 1);
        if (i == 2 || t.empty())
            return 0;  // a fourth part, or a trailing ":"
    }
    if (!t.empty())
        return 0;
    return sign * (parts[0] * 3600 + parts[1] * 60 + parts[2]);
}

extern "C" int timezone_to_seconds(const char *zone)
{
    if (!zone)
        return 0;
    for (const NamedZone &z : kNamedZones)
        if (std::strcmp(zone, z.name) == 0)
            return z.seconds;
    std::string_view t(zone);
    if (t.substr(0, 3) != "GMT" || t.size() < 5 || (t[3] != '+' && t[3] != '-'))
        return 0;
    int sign = t[3] == '-' ? -1 : 1;
    t.remove_prefix(4);
    size_t comma = t.find(',');
    int hours = 0;
    if (!small_number(t.substr(0, comma), hours) || hours > 14)
        return 0;
    int seconds = hours * 3600;
    if (comma != std::string_view::npos) {
        // The decimal fraction of an hour: ",5" half an hour, ",75" three quarters.
        std::string_view fraction = t.substr(comma + 1);
        int f = 0;
        if (fraction.size() > 2 || !small_number(fraction, f))
            return 0;
        seconds += (fraction.size() == 1 ? f * 360 : f * 36);
    }
    return sign * seconds;
}
