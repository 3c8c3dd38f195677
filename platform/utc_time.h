// The camera's UTC clock.
#pragma once
#include <ctime>

// Current UTC time in seconds.
extern "C" time_t get_utc_time(void);
// The current UTC date and time, broken down; 0 when filled.
extern "C" int get_utc_system_datetime(struct tm *out);
