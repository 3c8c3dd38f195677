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
// with_head 1 puts a status line and head before the page.
void send_cgi_error(httpd_fd *conn, const char *identifier, const char *language, const char *first,
                    const char *second, int with_head);
void send_cgi_message(httpd_fd *conn, const char *identifier, const char *language);
// The status line and head send_cgi_error puts before a page, alone: for a CGI that answers
// before the dispatcher's head, whatever pages follow.
void send_cgi_page_head(httpd_fd *conn);

// The language a CGI was asked for: the url's "lng=" field up to the next "&", or "English"
// when the url has none (or an empty one).
std::string language_from_url(const char *url);
}  // namespace camcgi
