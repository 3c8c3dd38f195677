// The small HTML pages that upload and administration CGIs answer with: an error page with a
// back button, and a waiting page. Each shows one message of the message tables in the
// caller's language, coloured after the current page layout.
#pragma once
#include "camcgi/httpd.h"

#include <string>

namespace camcgi {
// identifier: a bracketed word such as "[MSG_SYSBUSY]"; an unknown one gives an empty message.
// language: one of the table language names, exactly; another gives an empty message and label.
// first and second fill the two "%s" of "[MSG_MODELNAMEERR]" and are ignored otherwise.
// with_head 1 puts send_cgi_page_head's status line and head before the page.
void send_cgi_error(httpd_fd *conn, const char *identifier, const char *language, const char *first,
                    const char *second, int with_head);
void send_cgi_message(httpd_fd *conn, const char *identifier, const char *language);
// "HTTP/1.0 200 OK" and a text/html head, alone: the one head of every message, wait or busy
// page a CGI answers before the dispatcher's head, whatever pages follow it. Clients refuse a
// page with no status line.
void send_cgi_page_head(httpd_fd *conn);

// The language a CGI was asked for: the url's "lng=" field up to the next "&" and at most
// kLanguageMax characters, or "English" when the url has none (or an empty one).
inline constexpr size_t kLanguageMax = 15;
std::string language_from_url(const char *url);
}  // namespace camcgi
