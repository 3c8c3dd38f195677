// Reading the request fields and settings texts the stream CGIs take numbers from.
#pragma once
#include <charconv>
#include <string_view>

namespace camcgi {

// The decimal number at the start of text, or fallback when it does not start with one.
inline int to_int(std::string_view text, int fallback = 0)
{
    int v = fallback;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    return r.ec == std::errc() ? v : fallback;
}

// True for a field the request carries with a value.
inline bool given(const char *text)
{
    return text && text[0];
}

}  // namespace camcgi
