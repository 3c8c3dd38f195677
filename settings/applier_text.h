// Null-safe text tests shared by the appliers.
#pragma once
#include "platform/nvram.h"

#include <cstring>
#include <strings.h>

inline bool same_nocase(const char *a, const char *b)
{
    return a && b && strcasecmp(a, b) == 0;
}

inline bool has_text(const char *text, const char *part)
{
    return text && part && std::strstr(text, part) != nullptr;
}

// The stored value of key compared case-insensitively; a missing key reads as "".
inline bool stored_is(const char *key, const char *want)
{
    return same_nocase(nvram_safe_get("%s", key).c_str(), want);
}
