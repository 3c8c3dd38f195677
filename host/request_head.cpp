#include "host/request_head.h"
#include "host/header_text.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <strings.h>

namespace {

bool is_token_char(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return true;
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')
        return true;
    return c && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool is_token(std::string_view s)
{
    if (s.empty())
        return false;
    for (unsigned char c : s)
        if (!is_token_char(c))
            return false;
    return true;
}

bool is_control(unsigned char c)
{
    return c < 0x20 || c == 0x7f;
}

// Decimal digits only, no sign; nullopt past max.
std::optional<uint64_t> parse_decimal(std::string_view s, uint64_t max)
{
    if (s.empty())
        return std::nullopt;
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + static_cast<uint64_t>(c - '0');
        if (v > max)
            return std::nullopt;
    }
    return v;
}

bool fail(std::string *error, const char *why)
{
    if (error)
        *error = why;
    return false;
}

bool parse_request_line(std::string_view line, RequestHead &out, std::string *error)
{
    for (unsigned char c : line)
        if (is_control(c))
            return fail(error, "control byte in the request line");
    size_t sp1 = line.find(' ');
    if (sp1 == std::string_view::npos)
        return fail(error, "request line without a target");
    size_t sp2 = line.find(' ', sp1 + 1);
    if (sp2 == std::string_view::npos)
        return fail(error, "request line without a version");
    std::string_view method = line.substr(0, sp1);
    std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    std::string_view version = line.substr(sp2 + 1);
    if (!is_token(method))
        return fail(error, "bad method");
    if (target.empty() || target.front() != '/')
        return fail(error, "bad target");
    if (version.size() != 8 || version.substr(0, 7) != "HTTP/1." || version[7] < '0' || version[7] > '9')
        return fail(error, "bad version");
    out.method = method;
    out.target = target;
    out.version_minor = version[7] - '0';
    return true;
}

// The value of the cookie named "uid" in a Cookie header, if it has one.
std::optional<std::string_view> uid_cookie(std::string_view value)
{
    while (!value.empty()) {
        size_t semi = value.find(';');
        std::string_view pair = trim(value.substr(0, semi));
        value = semi == std::string_view::npos ? std::string_view() : value.substr(semi + 1);
        size_t eq = pair.find('=');
        if (eq != std::string_view::npos && trim(pair.substr(0, eq)) == "uid")
            return trim(pair.substr(eq + 1));
    }
    return std::nullopt;
}

void note_connection_tokens(std::string_view value, RequestHead &out)
{
    while (!value.empty()) {
        size_t comma = value.find(',');
        std::string_view token = trim(value.substr(0, comma));
        value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
        if (equals_nocase(token, "close"))
            out.connection_close = true;
        else if (equals_nocase(token, "keep-alive"))
            out.connection_keep_alive = true;
    }
}

bool parse_header_line(std::string_view line, RequestHead &out, std::string *error)
{
    for (unsigned char c : line)
        if (is_control(c) && c != '\t')
            return fail(error, "control byte in a header");
    if (line.front() == ' ' || line.front() == '\t')
        return fail(error, "folded header line");
    size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return fail(error, "header line without ':'");
    std::string_view name = line.substr(0, colon);
    std::string_view value = trim(line.substr(colon + 1));
    if (!is_token(name))
        return fail(error, "bad header name");

    if (equals_nocase(name, "Content-Length")) {
        std::optional<uint64_t> n = parse_decimal(value, INT_MAX);
        if (!n)
            return fail(error, "bad Content-Length");
        if (out.has_content_length && out.content_length != static_cast<int>(*n))
            return fail(error, "conflicting Content-Length headers");
        out.has_content_length = true;
        out.content_length = static_cast<int>(*n);
    } else if (equals_nocase(name, "Transfer-Encoding")) {
        out.has_transfer_encoding = true;
    } else if (equals_nocase(name, "Host")) {
        if (out.host.empty())
            out.host = value;
    } else if (equals_nocase(name, "Content-Type")) {
        out.content_type = value;
    } else if (equals_nocase(name, "User-Agent")) {
        out.user_agent = value;
    } else if (equals_nocase(name, "Referer")) {
        out.referer = value;
    } else if (equals_nocase(name, "Authorization")) {
        out.authorization = std::string(value);
    } else if (equals_nocase(name, "Cookie")) {
        if (out.uid.empty())
            if (std::optional<std::string_view> uid = uid_cookie(value))
                out.uid = *uid;
    } else if (equals_nocase(name, "Connection")) {
        note_connection_tokens(value, out);
    } else if (equals_nocase(name, "If-Modified-Since")) {
        out.if_modified_since = value;
    } else if (equals_nocase(name, "Range")) {
        out.range = parse_byte_range(value);
    }
    return true;
}

}  // namespace

size_t find_head_end(std::string_view buf)
{
    size_t at = buf.find("\r\n\r\n");
    return at == std::string_view::npos ? std::string_view::npos : at + 4;
}

std::optional<RequestHead> parse_request_head(std::string_view head, std::string *error)
{
    if (head.size() > kMaxRequestHead) {
        fail(error, "request head too large");
        return std::nullopt;
    }
    for (char c : head)
        if (c == '\0') {
            fail(error, "NUL in the request head");
            return std::nullopt;
        }
    // Empty lines before the request line are tolerated, as clients send them after a body.
    while (head.substr(0, 2) == "\r\n")
        head.remove_prefix(2);
    size_t end = find_head_end(head);
    if (end == std::string_view::npos || end != head.size()) {
        fail(error, "request head not ended by a blank line");
        return std::nullopt;
    }
    head.remove_suffix(2);  // the blank line; every line below ends with CR LF

    RequestHead out;
    bool first = true;
    while (!head.empty()) {
        size_t eol = head.find("\r\n");
        std::string_view line = head.substr(0, eol);
        head.remove_prefix(eol + 2);
        bool ok = first ? parse_request_line(line, out, error) : parse_header_line(line, out, error);
        if (!ok)
            return std::nullopt;
        first = false;
    }
    if (first) {
        fail(error, "empty request line");
        return std::nullopt;
    }
    return out;
}

std::optional<ByteRange> parse_byte_range(std::string_view value)
{
    value = trim(value);
    if (value.size() < 6 || !equals_nocase(value.substr(0, 6), "bytes="))
        return std::nullopt;
    value.remove_prefix(6);
    size_t dash = value.find('-');
    if (dash == std::string_view::npos)
        return std::nullopt;
    std::optional<uint64_t> first = parse_decimal(value.substr(0, dash), UINT32_MAX);
    if (!first)
        return std::nullopt;  // suffix ranges ("-N") and junk
    std::string_view last_text = value.substr(dash + 1);
    ByteRange r;
    r.start = static_cast<uint32_t>(*first);
    if (last_text.empty())
        return r;
    std::optional<uint64_t> last = parse_decimal(last_text, UINT32_MAX);
    if (!last || *last < *first)
        return std::nullopt;  // lists, overflow and reversed ranges
    r.end = static_cast<uint32_t>(*last);
    return r;
}

bool request_wants_keep_alive(const RequestHead &head)
{
    if (head.version_minor >= 1)
        return !head.connection_close;
    return head.connection_keep_alive && !head.connection_close;
}

bool reads_a_line_after_head(const RequestHead &head)
{
    std::string_view path = std::string_view(head.target).substr(0, head.target.find('?'));
    return path.ends_with("ConfigMng");
}

bool is_talkback_upload(const RequestHead &head)
{
    std::string_view path = std::string_view(head.target).substr(0, head.target.find('?'));
    path.remove_prefix(path.starts_with('/') ? 1 : 0);
    for (const char *name : {"toserver.cgi", "transmit.cgi", "toserverd.cgi", "ctrlserveraudioout.cgi"})
        if (path.find(name) != std::string_view::npos)
            return true;
    return path.starts_with("dev/speaker.cgi") || path.starts_with("dev/speaker2.cgi");
}

bool request_gathered(const RequestHead &head, std::string_view after_head, bool peer_done)
{
    if (is_talkback_upload(head))
        return true;  // its audio is read as it comes, by the playback thread
    if (peer_done)
        return true;  // the peer will send nothing more: the library meets the end at once
    if (reads_a_line_after_head(head))
        return after_head.size() >= kConfigMngLineMax ||
               after_head.substr(0, kConfigMngLineMax).find('\n') != std::string_view::npos;
    size_t body = head.content_length > 0 ? static_cast<size_t>(head.content_length) : 0;
    return after_head.size() >= std::min(body, kGatherMax);
}
