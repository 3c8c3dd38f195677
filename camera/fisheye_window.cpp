// The fisheye model the three engines share: value sets, list items, request numbers and the
// window texts of Fisheye.F<n>.Pos.
#include "camera/fisheye.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <strings.h>
#include <variant>

namespace camcgi {

namespace {

bool same_nocase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

template <typename Enum>
struct Word {
    const char *text;
    Enum value;
};

const Word<FisheyeDewarpMode> kDewarpModes[] = {
    {"1O", FisheyeDewarpMode::k1O}, {"1P", FisheyeDewarpMode::k1P}, {"2P", FisheyeDewarpMode::k2P},
    {"1R", FisheyeDewarpMode::k1R}, {"4R", FisheyeDewarpMode::k4R},
};
const Word<FisheyeMountType> kMountTypes[] = {
    {"Ceiling", FisheyeMountType::Ceiling}, {"Wall", FisheyeMountType::Wall}, {"Desk", FisheyeMountType::Desk},
};
const Word<FisheyePtzMoveControl> kMoveControls[] = {
    {"up", FisheyePtzMoveControl::up},           {"down", FisheyePtzMoveControl::down},
    {"left", FisheyePtzMoveControl::left},       {"right", FisheyePtzMoveControl::right},
    {"leftup", FisheyePtzMoveControl::leftup},   {"rightup", FisheyePtzMoveControl::rightup},
    {"leftdown", FisheyePtzMoveControl::leftdown}, {"rightdown", FisheyePtzMoveControl::rightdown},
    {"tele", FisheyePtzMoveControl::tele},       {"wide", FisheyePtzMoveControl::wide},
    {"home", FisheyePtzMoveControl::home},       {"upleft", FisheyePtzMoveControl::upleft},
    {"upright", FisheyePtzMoveControl::upright}, {"downleft", FisheyePtzMoveControl::downleft},
    {"downright", FisheyePtzMoveControl::downright}, {"init", FisheyePtzMoveControl::init},
};

template <typename Enum, size_t N>
std::optional<Enum> word_of(const Word<Enum> (&words)[N], std::string_view text)
{
    for (const Word<Enum> &w : words)
        if (same_nocase(text, w.text))
            return w.value;
    return std::nullopt;
}

// Calls fn with each item of a comma list.
template <typename Fn>
bool any_item(std::string_view list, Fn fn)
{
    for (size_t start = 0;;) {
        size_t comma = list.find(',', start);
        if (fn(list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)))
            return true;
        if (comma == std::string_view::npos)
            return false;
        start = comma + 1;
    }
}

// A signed decimal integer after blanks, as "%d" reads one; false when none or beyond 32 bits.
bool scan_int(const char *&p, int32_t &out)
{
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    const char *digits = (*p == '+' || *p == '-') ? p + 1 : p;
    if (!std::isdigit(static_cast<unsigned char>(*digits)))
        return false;
    int64_t value = 0;
    auto [end, ec] = std::from_chars(digits, digits + std::strlen(digits), value);
    if (ec != std::errc())
        return false;  // beyond 64 bits
    value = *p == '-' ? -value : value;
    if (value > INT32_MAX || value < INT32_MIN)
        return false;
    out = static_cast<int32_t>(value);
    p = end;
    return true;
}

// A real as "%f" reads one; false when none or not a finite single-precision number.
bool scan_real(const char *&p, float &out)
{
    char *end = nullptr;
    float value = std::strtof(p, &end);  // too large a number reads as infinity
    if (end == p || !std::isfinite(value))
        return false;
    out = value;
    p = end;
    return true;
}

using Field = std::variant<int32_t *, float *>;

// The fields of one piece, separated by ",": the number found before the first that is missing.
// Each field found is written, so an incomplete piece leaves its fields behind.
template <size_t N>
int scan_fields(const char *p, const Field (&fields)[N])
{
    int found = 0;
    for (const Field &field : fields) {
        if (found > 0) {
            if (*p != ',')
                break;
            ++p;
        }
        bool ok = std::visit(
            [&p](auto *dest) {
                if constexpr (std::is_same_v<decltype(dest), int32_t *>)
                    return scan_int(p, *dest);
                else
                    return scan_real(p, *dest);
            },
            field);
        if (!ok)
            break;
        ++found;
    }
    return found;
}

int scan_m3c_piece(const char *piece, FisheyeWindowPos &w)
{
    const Field fields[] = {&w.pan, &w.tilt, &w.zoom, &w.param1, &w.param2, &w.param3};
    return scan_fields(piece, fields);
}

int scan_hi3519_piece(const char *piece, FisheyeWindowPosHI3519 &w)
{
    const Field fields[] = {&w.pan, &w.tilt, &w.zoom, &w.param1};
    return scan_fields(piece, fields);
}

// Splits at every "(" and ")", skips empty pieces, and fills slot after slot.
template <typename Window, typename Scan>
void read_windows(std::string_view text, std::array<Window, 4> &table, int fields, Scan scan)
{
    size_t slot = 0;
    for (size_t start = 0; start < text.size() && slot < table.size();) {
        size_t end = text.find_first_of("()", start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start) {
            std::string piece(text.substr(start, end - start));
            if (scan(piece.c_str(), table[slot]) == fields)
                ++slot;
        }
        start = end + 1;
    }
}

}  // namespace

std::optional<FisheyeDewarpMode> dewarp_mode_of(std::string_view text)
{
    return word_of(kDewarpModes, text);
}

std::optional<FisheyeMountType> mount_type_of(std::string_view text)
{
    return word_of(kMountTypes, text);
}

std::optional<FisheyePtzMoveControl> move_control_of(std::string_view text)
{
    return word_of(kMoveControls, text);
}

int s_F_n_IsInCommaList(const char *list, const char *value)
{
    if (!list || !value)
        return 0;
    return any_item(list, [value](std::string_view item) { return same_nocase(item, value); }) ? 1 : 0;
}

bool is_exact_list_item(std::string_view list, const char *value)
{
    return value && any_item(list, [value](std::string_view item) { return item == value; });
}

std::optional<int> whole_decimal(const char *text)
{
    if (!text || !*text)
        return std::nullopt;
    int value = 0;
    const char *end = text + std::strlen(text);
    auto [stop, ec] = std::from_chars(text, end, value);
    if (ec != std::errc() || stop != end || *text == '-')
        return std::nullopt;
    return value;
}

std::optional<int> leading_int(const char *text)
{
    if (!text)
        return 0;
    const char *p = text;
    int32_t value = 0;
    if (scan_int(p, value))
        return value;
    // No digits reads as 0; digits that do not fit are no number.
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    const char *digits = (*p == '+' || *p == '-') ? p + 1 : p;
    if (std::isdigit(static_cast<unsigned char>(*digits)))
        return std::nullopt;
    return 0;
}

std::optional<int> fisheye_profile_number(const char *text)
{
    std::optional<int> n = whole_decimal(text);
    if (!n || *n < 1 || *n > 6)
        return std::nullopt;
    return n;
}

void read_m3c_windows(std::string_view text, M3CWindows &table)
{
    read_windows(text, table, 6, scan_m3c_piece);
}

void read_hi3519_windows(std::string_view text, HI3519Windows &table)
{
    read_windows(text, table, 4, scan_hi3519_piece);
}

std::string m3c_window_text(const M3CWindows &table, int count)
{
    std::string text;
    for (int i = 0; i < count && i < static_cast<int>(table.size()); ++i) {
        const FisheyeWindowPos &w = table[static_cast<size_t>(i)];
        char tuple[256];
        std::snprintf(tuple, sizeof tuple, "(%d,%d,%03f,%03f,%03f,%03f)", w.pan, w.tilt, static_cast<double>(w.zoom),
                      static_cast<double>(w.param1), static_cast<double>(w.param2), static_cast<double>(w.param3));
        if (!text.empty())
            text += ',';
        text += tuple;
    }
    return text;
}

std::string hi3519_window_text(const HI3519Windows &table, int count)
{
    std::string text;
    for (int i = 0; i < count && i < static_cast<int>(table.size()); ++i) {
        const FisheyeWindowPosHI3519 &w = table[static_cast<size_t>(i)];
        char tuple[64];
        std::snprintf(tuple, sizeof tuple, "(%d,%d,%d,%d)", w.pan, w.tilt, w.zoom, w.param1);
        if (!text.empty())
            text += ',';
        text += tuple;
    }
    return text;
}

int scan_m3c_goto(const char *text, int32_t &pan, int32_t &tilt, float &zoom)
{
    if (!text)
        return 0;
    const Field fields[] = {&pan, &tilt, &zoom};
    return scan_fields(text, fields);
}

int scan_hi3519_goto(const char *text, FisheyeWindowPosHI3519 &window)
{
    return text ? scan_hi3519_piece(text, window) : 0;
}

}  // namespace camcgi
