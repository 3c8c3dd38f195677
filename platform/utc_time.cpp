#include "platform/utc_time.h"

#include "platform/clock.h"

extern "C" time_t get_utc_time(void)
{
    return get_time(nullptr);
}
