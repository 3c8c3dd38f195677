// Days and times between the Kirop API's forms and the store's: weekday strings to masks, a
// start and an end (or a duration) to the two time halves of a ScheduleItem, dates to time
// stamps, a year's daylight-saving start and stop from Time.DST.*, and the camera's UTC time.
#pragma once
#include <ctime>

// Room a time half ("23,59") needs in the caller's buffer.
constexpr int kScheduleHalfSize = 16;

extern "C" {
// Bit i set for a "1" at character i of a seven-character text; 0 for null or another length.
int g_F_n_ToWeekdays(const char *weekdays);
// start "h:m", then end "h:m" or duration "h:m" (end wins when both are given) into the halves
// "h,m" (kScheduleHalfSize bytes each): 2 when the end falls on the next day ("0,0" is 24:00),
// 1 on the same day, 0 when nothing usable was given (the start half may be written already).
// Parts that are not whole decimal numbers are not usable.
int g_F_n_GetScheduleItemTime(const char *start, const char *end, const char *duration, char *start_half,
                              char *end_half);
// The local date and time (month 1 to 12) as a time stamp; the C library decides on daylight saving.
time_t g_F_n_DatetimeToTimet(int year, int month, int day, int hour, int minute, int second);
// The year's daylight-saving start and stop stamps, and the occurrence and weekday of each day; a
// stop before the start falls in the next year. Every out may be null.
void g_S_GetDSTStartStop(int year, time_t *start, time_t *stop, int *start_week, int *start_weekday,
                         int *stop_week, int *stop_weekday);
// The camera's clock; *out, when given, is that plus Time.Offset when the offset is not negative.
time_t g_S_GetSysTime(time_t *out);
// The camera's time less its zone (and daylight-saving) offset, broken down as the local date
// and time are (month 1 to 12). Every out may be null.
void g_S_GetSysUTCDateTime(int *year, int *month, int *day, int *hour, int *minute, int *second);
}
