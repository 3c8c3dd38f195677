// Numbers from request fields: a whole decimal text, digits only, read without overflow.
#pragma once
#include "platform/validators.h"

#include <optional>

namespace camcgi {

// Beyond every range a request field is checked against.
inline constexpr long kBeyondEveryRange = 1000000000000L;

// The value of a digits-only text; a longer number reads as kBeyondEveryRange, never wrapped.
// Nullopt for null, an empty text, a sign or any other character.
inline std::optional<long> whole_number(const char *text)
{
    if (!g_F_n_IsNumStr(text) || !*text)
        return std::nullopt;
    long n = 0;
    for (const char *c = text; *c; ++c)
        n = n >= kBeyondEveryRange / 10 ? kBeyondEveryRange : n * 10 + (*c - '0');
    return n;
}

// The value when it lies within lo..hi.
inline std::optional<long> whole_number_in(const char *text, long lo, long hi)
{
    std::optional<long> n = whole_number(text);
    return n && *n >= lo && *n <= hi ? n : std::nullopt;
}

}  // namespace camcgi
