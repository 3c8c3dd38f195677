#include "platform/validators.h"

#include "platform/nvram.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {
constexpr int kValid = 1001;
constexpr int kInvalid = 1003;
constexpr size_t kPresetNameMax = 63;

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool digits_only(std::string_view s)
{
    if (s.empty())
        return false;
    for (char c : s)
        if (!is_digit(c))
            return false;
    return true;
}

// Digits with at most one "." among them, and at least one digit.
bool decimal_fraction(std::string_view s)
{
    size_t dot = s.find('.');
    if (dot == std::string_view::npos)
        return digits_only(s);
    std::string_view whole = s.substr(0, dot), part = s.substr(dot + 1);
    return (!whole.empty() || !part.empty()) && (whole.empty() || digits_only(whole)) &&
           (part.empty() || digits_only(part));
}

std::string_view unsigned_part(const char *text)
{
    std::string_view s(text);
    if (!s.empty() && (s.front() == '-' || s.front() == '+'))
        s.remove_prefix(1);
    return s;
}
}  // namespace

extern "C" int validate_presetname(const char *name)
{
    if (!name || !*name || std::strlen(name) > kPresetNameMax)
        return kInvalid;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(name); *p; ++p)
        if (*p < 0x20 || *p == 0x7f || *p == ':' || *p == '~')
            return kInvalid;
    return kValid;
}

extern "C" int validate_presetno(const char *number)
{
    if (!number || !digits_only(number) || number[0] == '0' || std::strlen(number) > 9)
        return kInvalid;
    long max = std::strtol(nvram_safe_get("Properties.DynamicParam.MaxPreset").c_str(), nullptr, 10);
    return std::strtol(number, nullptr, 10) <= max ? kValid : kInvalid;
}

extern "C" int g_F_n_IsNumStr(const char *text)
{
    return text && digits_only(text);
}

extern "C" int g_F_n_IsSNumStr(const char *text)
{
    return text && digits_only(unsigned_part(text));
}

extern "C" int g_F_n_IsFloatStr(const char *text)
{
    return text && decimal_fraction(text);
}

extern "C" int g_F_n_IsSFloatStr(const char *text)
{
    return text && decimal_fraction(unsigned_part(text));
}
