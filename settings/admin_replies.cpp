#include "settings/admin_replies.h"

#include "core/dispatch_second.h"
#include "core/template_engine.h"
#include "platform/nvram.h"
#include "platform/timed_io.h"
#include "settings/applier_text.h"
#include "settings/param_cgis.h"
#include "settings/pipeline.h"

#include <algorithm>
#include <cstring>

namespace camcgi {

void write_answer(httpd_fd *conn, std::string_view text, int timeout_ms)
{
    if (conn && conn->fd >= 0 && !text.empty())
        write_with_timeout(conn->fd, text.data(), static_cast<int>(text.size()), timeout_ms);
}

std::string url_value(const char *url, std::string_view name, size_t max)
{
    if (!url)
        return {};
    std::string_view u(url);
    std::string key = std::string(name) + "=";
    for (size_t at = u.find(key); at != std::string_view::npos; at = u.find(key, at + 1)) {
        if (at > 0 && u[at - 1] != '?' && u[at - 1] != '&')
            continue;  // the tail of another field's name
        std::string_view value = u.substr(at + key.size());
        value = value.substr(0, value.find('&'));
        return std::string(value.substr(0, max));
    }
    return {};
}

std::optional<int> field_number(std::string_view text)
{
    constexpr int kBeyond = 1000000000;
    bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '+' || text.front() == '-'))
        text.remove_prefix(1);
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n > kBeyond / 10 ? kBeyond : std::min(n * 10 + (c - '0'), kBeyond);
    }
    return negative ? -n : n;
}

bool brand_is(const char *brand)
{
    return stored_is("Brand.Brand", brand);
}

std::string brask_cookie_line(const httpd_fd *conn)
{
    if (!conn || !conn->uid[0] || !brand_is("Brask"))
        return {};
    return uid_cookie_header(conn, conn->uid);
}

void send_page_head(httpd_fd *conn)
{
    if (!conn || conn->fd < 0)
        return;
    std::string cookie = brask_cookie_line(conn);
    my_send_headers(conn->fd, 200, "Ok", cookie.c_str(), "text/html", 0);
}

void answer_pending_restart(httpd_fd *conn, const char *redirect)
{
    if (!redirect)
        write_answer(conn, "OK\r\n");
    else if (redirect_names_page(redirect) && conn && conn->stream)
        do_redirect(conn->stream, param_cgi_response);
}

void queue_only_tag(const char *tag)
{
    if (!param_cgi_response)
        return;
    param_cgi_response[0] = '\0';
    add_param_cgi_response(tag);
}

}  // namespace camcgi
