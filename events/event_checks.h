// Checks shared by the event administration APIs: the XML escape of stored values, character
// sets and lengths of text fields, schedule items, and free stream profiles for new entries.
#pragma once
#include <cstddef>
#include <string_view>

// Extra characters of the four sets given to g_F_n_IsValidStr.
inline constexpr char kAddressSet[] = "_-.";
inline constexpr char kPrintableSet[] = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
inline constexpr char kShareServerSet[] = "_-.\\";
inline constexpr char kShareFolderSet[] = "_-\\";

extern "C" {
// The escaped text in one static 512-byte buffer overwritten by every call; cut before the first
// character whose replacement would not fit in 511.
const char *g_F_s_ToXMLSpecChar(const char *text);
// 1 when every byte is an ASCII letter, a digit or one of extra (an empty text passes).
int g_F_n_IsValidStr(const char *text, const char *extra);
int g_F_n_IsValidStrLen(const char *text, int min, int max);
// The six numbers of "sd,sh,sm,ed,eh,em"; 1 with exactly six fields, else all six stay -1.
int g_F_n_ParseScheduleItem(const char *text, int *start_day, int *start_hour, int *start_minute, int *end_day,
                            int *end_hour, int *end_minute);
int g_F_n_CheckScheduleItemStr(const char *text);
int g_F_n_FindContinuousRecordProfile(void);
int g_F_n_FindRecordProfile(void);
int g_F_n_FindSnapshotProfile(void);
}

namespace camcgi {
// How many bytes of text g_F_s_ToXMLSpecChar escapes before its cut.
size_t xml_escape_kept(std::string_view text);
}  // namespace camcgi
