// The camera's UTC clock.
#pragma once
#include <ctime>

// Current UTC time in seconds.
extern "C" time_t get_utc_time(void);
