// Reply heads and error pages for the whole library.
#include "camcgi/httpd.h"
#include "core/reply_head.h"
#include "platform/clock.h"
#include "platform/nvram.h"
#include "platform/timed_io.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace camcgi {

namespace {
constexpr int kHeadTimeoutMs = 1000;
constexpr int kErrorPageTimeoutMs = 500;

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

extern "C" CAMCGI_EXPORT int my_send_headers(int fd, int status, const char *reason, const char *extra_lines,
                                             const char *content_type, int keep_alive)
{
    if (fd < 0)
        return -1;
    if (!content_type || !*content_type)
        content_type = "text/html";
    std::string date = http_date(get_time(nullptr));
    std::string build_date = nvram_safe_get("Properties.Firmware.BuildDate");

    std::string head;
    head.reserve(512);
    head += "HTTP/1.1 " + std::to_string(status) + " " + (reason ? reason : "") + "\r\n";
    head += "Date: " + date + "\r\n";
    head += "Accept-Ranges: bytes\r\n";
    head += std::string("Connection: ") + (keep_alive == 1 ? "keep-alive" : "close") + "\r\n";
    head += "Last-Modified: " + build_date + "\r\n";
    head += "Content-Type: " + std::string(content_type) + "\r\n";
    head += "X-Frame-Options: SAMEORIGIN\r\n";
    if (extra_lines && *extra_lines)
        head += std::string(extra_lines) + "\r\n";
    head += "\r\n";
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
    snprintf(top, sizeof top,
             "<HTML><HEAD><TITLE>%d %s</TITLE></HEAD>\n<BODY BGCOLOR=\"#cc9999\"><H4>%d %s</H4>\n",
             status, r, status, r);
    std::string page = top;
    page += text ? text : "";
    page += "\n</BODY></HTML>\n";
    return write_with_timeout(fd, page.data(), static_cast<int>(page.size()), kErrorPageTimeoutMs);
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
