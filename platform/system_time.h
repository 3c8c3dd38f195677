// The camera's date and time as the time CGIs read and set it: local time of the system clock.
// The simulated camera, and any run under a root of its own, keeps a set time as an offset to
// the platform clock and never changes the machine's clock.
#pragma once

extern "C" {
void get_system_datetime(int *year, int *month, int *day, int *hour, int *minute, int *second);
// 0 when the clock now reads that local time, -1 when it could not be set.
int set_system_datetime(int year, int month, int day, int hour, int minute, int second);
}

// Back to the platform clock's own time (tests).
void system_time_reset();
