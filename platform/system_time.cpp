#include "platform/system_time.h"

#include "platform/clock.h"
#include "platform/command_runner.h"
#include "platform/path_root.h"

#include <atomic>
#include <cstdint>
#include <ctime>

namespace {
std::atomic<int64_t> g_offset{0};  // seconds the camera's clock is ahead of the platform clock

bool own_clock()
{
    return command_backend() == CommandBackend::real && path_root().empty();
}
}  // namespace

extern "C" void get_system_datetime(int *year, int *month, int *day, int *hour, int *minute, int *second)
{
    time_t now = get_time(nullptr) + static_cast<time_t>(g_offset.load());
    struct tm local {};
    localtime_r(&now, &local);
    if (year)
        *year = local.tm_year + 1900;
    if (month)
        *month = local.tm_mon + 1;
    if (day)
        *day = local.tm_mday;
    if (hour)
        *hour = local.tm_hour;
    if (minute)
        *minute = local.tm_min;
    if (second)
        *second = local.tm_sec;
}

extern "C" int set_system_datetime(int year, int month, int day, int hour, int minute, int second)
{
    struct tm local {};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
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
