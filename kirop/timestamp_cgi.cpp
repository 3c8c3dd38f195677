#include "kirop/timestamp_cgi.h"

#include "core/template_engine.h"
#include "kirop/cgi_pattern.h"
#include "kirop/validators.h"
#include "platform/nvram.h"
#include "settings/applier_text.h"
#include "settings/param_queue.h"

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace camcgi {

namespace {

constexpr size_t kResultMax = 31;
constexpr size_t kTokenMax = 63;
constexpr std::string_view kSeparators = ",-./: ";

struct DateToken {
    const char *user;
    const char *code;
};
constexpr DateToken kDateTokens[] = {
    {"yyyy", "%Y"}, {"yy", "%y"}, {"MM", "%m"}, {"M", "%_m"}, {"dd", "%d"}, {"d", "%e"},
    {"HH", "%H"},   {"H", "%k"},  {"hh", "%I"}, {"h", "%l"},  {"mm", "%M"}, {"m", "%_M"},
    {"ss", "%S"},   {"s", "%_S"}, {"tt", "%p"}, {"t", "%E"},
};

std::optional<std::string_view> user_to_code(std::string_view token)
{
    for (const DateToken &t : kDateTokens)
        if (token == t.user)
            return t.code;
    return std::nullopt;
}

std::optional<std::string_view> code_to_user(std::string_view code)
{
    for (const DateToken &t : kDateTokens)
        if (code == t.code)
            return t.user;
    return std::nullopt;
}

bool is_separator(char c)
{
    return kSeparators.find(c) != std::string_view::npos;
}

// The pattern to its format: nullopt for a token outside the table or one that is too long.
std::optional<std::string> to_format(std::string_view pattern)
{
    std::string result, token;
    for (char c : pattern) {
        if (!is_separator(c)) {
            if (token.size() == kTokenMax)
                return std::nullopt;
            token += c;
            continue;
        }
        std::optional<std::string_view> code = user_to_code(token);
        if (!code)
            return std::nullopt;
        result.append(*code).push_back(c);
        token.clear();
    }
    std::optional<std::string_view> code = user_to_code(token);
    if (!code)
        return std::nullopt;
    result.append(*code);
    if (result.size() > kResultMax)
        return std::nullopt;
    return result;
}

std::string to_pattern(std::string_view format)
{
    std::string result, code;
    for (char c : format) {
        if (!is_separator(c)) {
            if (code.size() == kTokenMax)
                return "";
            code += c;
            continue;
        }
        if (std::optional<std::string_view> user = code_to_user(code))
            result.append(*user).push_back(c);
        code.clear();
    }
    if (std::optional<std::string_view> user = code_to_user(code))
        result.append(*user);
    return result.size() > kResultMax ? "" : result;
}

const char *on_off_of(const char *key)
{
    return stored_is(key, "yes") ? "on" : "off";
}

}  // namespace

}  // namespace camcgi

using namespace camcgi;

extern "C" int g_F_n_ConvertDateTimeStrToOSDStr(const char *pattern, char *out, int out_size)
{
    if (!pattern || !out || out_size <= 0)
        return 0;
    std::optional<std::string> format = to_format(pattern);
    if (!format || format->size() >= static_cast<size_t>(out_size))
        return 0;  // never a cut code
    std::memcpy(out, format->c_str(), format->size() + 1);
    return 1;
}

extern "C" const char *g_F_s_GetDateTimeOSDStr(void)
{
    thread_local char pattern[kResultMax + 1];
    std::string text = to_pattern(nvram_safe_get("Image.OwnDateFormat"));
    std::memcpy(pattern, text.c_str(), text.size() + 1);
    return pattern;
}

extern "C" int g_F_n_TimeStampCGIIn(const char *method, const char *url, httpd_fd *conn,
                                    const char * /*authorization*/, int content_length)
{
    return kirop_parse(method, url, conn, content_length, "timestamp.cgi");
}

extern "C" void g_S_TimeStampCGIOut(const char * /*path*/, httpd_fd *conn)
{
    if (!kirop_output_start("timestamp.cgi"))
        return;
    kirop_begin_set();
    const char *enable = get_cgi("enable");
    if (same_nocase(enable, "on") || same_nocase(enable, "off"))
        g_S_AddStrParam("Image.I0.Overlay.TextEnabled", same_nocase(enable, "on") ? "yes" : "no");
    const char *showtime = get_cgi("showtime");
    if (same_nocase(showtime, "on") || same_nocase(showtime, "off")) {
        g_S_AddStrParam("Image.I0.Text.DateEnabled", same_nocase(showtime, "on") ? "yes" : "no");
        g_S_AddStrParam("Image.OwnDateFormatEnabled", "yes");
        g_S_AddStrParam("Image.I0.Text.ClockEnabled", "no");
    }
    const char *label = get_cgi("label");
    if (label && g_F_b_ValidateOSDLabel(label))
        g_S_AddStrParam("Image.I0.Overlay.TextString", label);
    char format[kResultMax + 1];
    if (g_F_n_ConvertDateTimeStrToOSDStr(get_cgi("time_format"), format, sizeof format))
        g_S_AddStrParam("Image.OwnDateFormat", format);
    kirop_apply_set();
    KiropReply r;
    r.line("enable", on_off_of("Image.I0.Overlay.TextEnabled"));
    r.line("showtime", on_off_of("Image.I0.Text.DateEnabled"));
    r.line("label", nvram_safe_get("Image.I0.Overlay.TextString"));
    r.line("time_format", g_F_s_GetDateTimeOSDStr());
    r.send(conn);
    kirop_end();
}
