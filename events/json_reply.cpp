#include "events/json_reply.h"

#include "events/event_checks.h"
#include "platform/timed_io.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>
#include <cstring>

namespace camcgi {
namespace {
constexpr int kReplyTimeoutMs = 4000;

bool is_json_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
}  // namespace

std::string act_error_message(std::string_view act)
{
    return "Act:" + std::string(act) + " error.";
}

std::string profile_range_message(std::string_view max_groups)
{
    return "Profile_id must between 1~" + std::string(max_groups);
}

std::string charset_message(std::string_view label, const JsonCharSet &set)
{
    return "The " + std::string(label) + " must be English or Number or following characters : " + set.listed + ".";
}

std::string length_message(std::string_view label, int min, int max)
{
    return "The length of the " + std::string(label) + " must be between(include) " + std::to_string(min) + " and " +
           std::to_string(max) + ".";
}

std::string missing_message(std::string_view label)
{
    return std::string(label) + " missing.";
}

bool json_charset_ok(const char *text, const JsonCharSet &set)
{
    return g_F_n_IsValidStr(text, set.checked) == 1;
}

std::string json_string(std::string_view text)
{
    return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

long json_stored_number(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<long long>(value * 10 + (text[i] - '0'), static_cast<long long>(INT_MAX) + 1);
    if (negative)
        return static_cast<long>(std::max<long long>(-value, INT_MIN));
    return static_cast<long>(std::min<long long>(value, INT_MAX));
}

std::string json_success(bool lf_first_line)
{
    return std::string(lf_first_line ? "{\n" : "{\r\n") + " \"result\":{\r\n  \"code\":0\r\n  }\r\n}";
}

std::string json_failure(std::string_view message)
{
    return "{\r\n \"result\":{\r\n  \"code\":-1,\r\n  \"message\":" + json_string(message) + "\r\n  }\r\n}";
}

std::string json_list(const std::vector<std::string> &entries)
{
    std::string out = "[\r\n";
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i)
            out += ",\r\n";
        out += entries[i];
    }
    out += "\r\n]\r\n";
    return out;
}

void json_send(httpd_fd *conn, std::string_view reply)
{
    if (!getparam_result)
        return;
    size_t n = std::min(reply.size(), static_cast<size_t>(GETPARAM_RESULT_SIZE - 1));
    std::memset(getparam_result, 0, GETPARAM_RESULT_SIZE);
    std::memcpy(getparam_result, reply.data(), n);
    if (conn)
        write_with_timeout(conn->fd, getparam_result, static_cast<int>(n), kReplyTimeoutMs);
}

}  // namespace camcgi

extern "C" void g_S_DeleteSpace(const char *src, char *dst)
{
    if (!dst)
        return;
    size_t o = 0;
    for (const char *p = src ? src : ""; *p; ++p)
        if (!camcgi::is_json_space(*p))
            dst[o++] = *p;
    dst[o] = '\0';
}
