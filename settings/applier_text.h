// Null-safe text tests shared by the settings code: the appliers, the change handlers and the
// parameter CGIs.
#pragma once
#include "platform/nvram.h"

#include <cstring>
#include <string_view>
#include <strings.h>

namespace camcgi {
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

// The stored value of key is exactly value, letter case included; a missing key reads as "".
inline bool setting_equals(const char *key, std::string_view value)
{
    return nvram_safe_get("%s", key) == value;
}
}  // namespace camcgi
