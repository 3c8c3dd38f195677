// The camera's date and time as the time CGIs read and set it: local time of the system clock.
// The simulated camera, and any run under a root of its own, keeps a set time as an offset to
// the platform clock and never changes the machine's clock.
#pragma once
#include <ctime>

extern "C" {
void get_system_datetime(int *year, int *month, int *day, int *hour, int *minute, int *second);
// 0 when the clock now reads that local time, -1 when it could not be set.
int set_system_datetime(int year, int month, int day, int hour, int minute, int second);

// Which occurrence of its weekday the date is in its month (1 to 5); month 1 to 12.
int get_OccurrenceDay_of_month(int year, int month, int day);
// The date's weekday, 0 Sunday to 6 Saturday; -1 for a month outside 1 to 12.
int get_week_day(int year, int month, int day);
// The day of the month of the occurrence-th (1 to 5) weekday (0 to 6) of the month (1 to 12); a
// fifth one that the month lacks is its last one. 0 for an argument out of range.
int g_F_n_GetDayFromWeek(int year, int month, int occurrence, int weekday);
// "h:m:s" with an optional sign ("-1:30:00" -5400); missing parts count 0, anything else 0.
int time_to_seconds(const char *text);
// A zone name's offset east of UTC: "GMT+5,5" 19800, "GMT-3" -10800, and the named zones
// ("Newfoundland", "Sydney", ...) by their standard offsets; 0 for "GMT" and unknown names.
int timezone_to_seconds(const char *zone);
}

// The six fields of a broken-down time into the out pointers that are not null.
void datetime_fields(const struct tm &t, int *year, int *month, int *day, int *hour, int *minute, int *second);
// The local broken-down time of the six fields, daylight saving left for mktime to find.
struct tm datetime_tm(int year, int month, int day, int hour, int minute, int second);

// The camera's clock in seconds: the one get_system_datetime breaks down.
time_t system_clock_now();

// Back to the platform clock's own time (tests).
void system_time_reset();
