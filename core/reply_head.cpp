// Reply heads and error pages for the whole library.
#include "camcgi/httpd.h"
#include "core/reply_head.h"
#include "platform/clock.h"
#include "platform/nvram.h"
#include "platform/timed_io.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

namespace camcgi {

namespace {
constexpr int kErrorPageTimeoutMs = 500;
constexpr size_t kBuildDateSize = 256;

// a and b joined by CR LF; either alone when the other is empty.
void join_lines(char *out, size_t size, const char *a, const char *b)
{
    bool has_a = a && *a;
    bool has_b = b && *b;
    if (has_a && has_b)
        snprintf(out, size, "%s\r\n%s", a, b);
    else if (has_a || has_b)
        snprintf(out, size, "%s", has_a ? a : b);
    else
        out[0] = '\0';
}

// The current second as an HTTP date, formatted once a second on each thread.
std::string_view current_http_date()
{
    thread_local time_t formatted_at = -1;
    thread_local char text[64];
    thread_local size_t length = 0;
    time_t now = get_time(nullptr);
    if (now != formatted_at) {
        length = http_date_into(now, text, sizeof text);
        formatted_at = now;
    }
    return {text, length};
}

// Decimal text of n, right-aligned in out; the view of it.
std::string_view decimal(int n, char (&out)[12])
{
    char *end = out + sizeof out;
    char *p = end;
    unsigned v = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
    do {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    if (n < 0)
        *--p = '-';
    return {p, static_cast<size_t>(end - p)};
}

// Copies the pieces one after another into out when they fit in size; their whole length.
template <size_t N>
size_t join(char *out, size_t size, const std::string_view (&pieces)[N])
{
    size_t total = 0;
    for (std::string_view p : pieces)
        total += p.size();
    if (total <= size) {
        char *at = out;
        for (std::string_view p : pieces) {
            std::memcpy(at, p.data(), p.size());
            at += p.size();
        }
    }
    return total;
}
struct ErrorPage {
    int code;
    const char *reason;
    const char *message;
};

const ErrorPage kErrorPages[] = {
    {404, "Not Found", "File not found."},
    {500, "Internal Server Error", "Server internal error."},
    {501, "Not Implemented", "Method is not implemented."},
};
}

extern "C" CAMCGI_EXPORT void gen_httpd_hdr(const MimeHandlerRow *row, const httpd_fd *conn, char *extra_lines,
                                            char *content_type)
{
    join_lines(extra_lines, kHeadExtraLinesSize, row ? row->extra_header : nullptr,
               conn ? conn->extra_header : nullptr);
    join_lines(content_type, kHeadContentTypeSize, row ? row->mime_type : nullptr,
               conn ? conn->reply_content_type : nullptr);
}

ReplyHead::ReplyHead(int status, const char *reason, const char *extra_lines, const char *content_type,
                     int keep_alive)
{
    if (!content_type || !*content_type)
        content_type = "text/html";
    char status_text[12];
    char build_date[kBuildDateSize];
    std::string long_build_date;
    long n = nvram_get_into("Properties.Firmware.BuildDate", build_date, sizeof build_date);
    std::string_view build(build_date, n > 0 ? static_cast<size_t>(n) : 0);
    if (n >= static_cast<long>(sizeof build_date)) {
        long_build_date = nvram_safe_get("Properties.Firmware.BuildDate");
        build = long_build_date;
    }
    const bool extra = extra_lines && *extra_lines;
    const std::string_view pieces[] = {
        "HTTP/1.1 ", decimal(status, status_text), " ", reason ? reason : "", "\r\nDate: ", current_http_date(),
        "\r\nAccept-Ranges: bytes\r\nConnection: ", keep_alive == 1 ? "keep-alive" : "close",
        "\r\nLast-Modified: ", build, "\r\nContent-Type: ", content_type, "\r\nX-Frame-Options: SAMEORIGIN\r\n",
        extra ? extra_lines : "", extra ? "\r\n" : "", "\r\n",
    };
    size_ = join(text_, sizeof text_, pieces);
    if (size_ > sizeof text_) {
        long_.resize(size_);
        join(long_.data(), long_.size(), pieces);
    }
}

extern "C" CAMCGI_EXPORT int my_send_headers(int fd, int status, const char *reason, const char *extra_lines,
                                             const char *content_type, int keep_alive)
{
    if (fd < 0)
        return -1;
    ReplyHead head(status, reason, extra_lines, content_type, keep_alive);
    return write_with_timeout(fd, head.data(), static_cast<int>(head.size()), kHeadTimeoutMs);
}

extern "C" CAMCGI_EXPORT int my_send_error(int fd, int status, const char *reason, const char *extra_lines,
                                           const char *text)
{
    if (fd < 0)
        return -1;
    if (my_send_headers(fd, status, reason, extra_lines, "text/html", 0) < 1)
        return -1;
    const char *r = reason ? reason : "";
    char top[256];
    int top_len = snprintf(top, sizeof top,
                           "<HTML><HEAD><TITLE>%d %s</TITLE></HEAD>\n<BODY BGCOLOR=\"#cc9999\"><H4>%d %s</H4>\n",
                           status, r, status, r);
    const std::string_view pieces[] = {
        std::string_view(top, std::min<size_t>(top_len < 0 ? 0 : top_len, sizeof top - 1)),
        text ? text : "",
        "\n</BODY></HTML>\n",
    };
    char page[1024];
    std::string long_page;
    size_t size = join(page, sizeof page, pieces);
    const char *bytes = page;
    if (size > sizeof page) {
        long_page.resize(size);
        join(long_page.data(), size, pieces);
        bytes = long_page.data();
    }
    return write_with_timeout(fd, bytes, static_cast<int>(size), kErrorPageTimeoutMs);
}

extern "C" CAMCGI_EXPORT int handle_httpd_response_code(httpd_fd *conn, int code)
{
    if (!conn)
        return -1;
    for (const ErrorPage &e : kErrorPages)
        if (e.code == code)
            return my_send_error(conn->fd, e.code, e.reason, nullptr, e.message);
    return 0;  // other codes send nothing
}

}  // namespace camcgi
