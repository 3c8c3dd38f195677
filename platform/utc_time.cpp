#include "platform/utc_time.h"

#include "platform/clock.h"

extern "C" time_t get_utc_time(void)
{
    return get_time(nullptr);
}

extern "C" int get_utc_system_datetime(struct tm *out)
{
    if (!out)
        return -1;
    time_t now = get_time(nullptr);
    return gmtime_r(&now, out) ? 0 : -1;
}
