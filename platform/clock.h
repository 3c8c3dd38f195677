// Clock reads and sleeps, drivable by tests.
#pragma once
#include <cstdint>
#include <ctime>

extern "C" time_t get_time(time_t *out);  // wall-clock seconds, like time(2)
int64_t monotonic_ms();
void sleep_ms(int64_t ms);
// Fake clock: wall time starts at start_time, sleeps return at once and advance the clock.
void clock_use_fake(bool on, time_t start_time = 1700000000);
void clock_advance_ms(int64_t ms);
