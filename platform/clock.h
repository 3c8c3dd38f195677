// Clock reads and sleeps, drivable by tests.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <condition_variable>
#include <mutex>
#include <string>

extern "C" time_t get_time(time_t *out);  // wall-clock seconds, like time(2)
int64_t monotonic_ms();
// t as an HTTP Date header value: "Sun, 06 Nov 1994 08:49:37 GMT".
std::string http_date(time_t t);
// The same into out (at least 30 bytes for any date of years 1000 to 9999); its length, 0 when
// t cannot be formatted.
size_t http_date_into(time_t t, char *out, size_t size);
void sleep_ms(int64_t ms);
// Waits on cv at most ms (lock held on entry and return); a notify ends it early. With the fake
// clock it is a sleep of ms that advances the clock.
void wait_ms(std::condition_variable &cv, std::unique_lock<std::mutex> &lock, int64_t ms);
// Fake clock: wall time starts at start_time, sleeps return at once and advance the clock.
void clock_use_fake(bool on, time_t start_time = 1700000000);
void clock_advance_ms(int64_t ms);
// Quick waits for the simulated camera: the clock runs, but every sleep returns at once and moves
// the clock on by its length, as if it had slept.
void clock_skip_sleeps(bool on);
