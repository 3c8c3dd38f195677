// Steps the administration CGIs share: short answers, values read from the url text itself,
// the numbers of their fields, the uid cookie line of the second flavour's pages, and the answer of a CGI that restarts
// the camera.
#pragma once
#include "camcgi/httpd.h"

#include <optional>
#include <string>
#include <string_view>

namespace camcgi {
inline constexpr int kShortAnswerMs = 500;

// Writes text to the connection's socket with a time-out; nothing for a missing connection.
void write_answer(httpd_fd *conn, std::string_view text, int timeout_ms = kShortAnswerMs);

// The value of "name=" in the url text (at its start or after "?" or "&") up to the next "&"
// or the end, at most max characters; empty when absent.
std::string url_value(const char *url, std::string_view name, size_t max);

// A field's decimal number: an optional "+" or "-", then digits; an empty text is 0. Nullopt for
// any other character; a number too long for an int holds at a value beyond every range checked.
std::optional<int> field_number(std::string_view text);

// True when Brand.Brand is brand, letter case ignored.
bool brand_is(const char *brand);

// "Set-Cookie: uid=..." for a caller with a uid cookie on a "Brask" camera, else empty.
std::string brask_cookie_line(const httpd_fd *conn);
// A 200 text/html head without keep-alive, the cookie line as its extra line: for a CGI that
// answers with a page before the dispatcher's head.
void send_page_head(httpd_fd *conn);

// The answer of a CGI whose queued tags restart the camera: "OK\r\n" without redirect, nothing
// for "none" or a value naming no page, the auto-redirect page of the pending tags otherwise.
void answer_pending_restart(httpd_fd *conn, const char *redirect);
// param_cgi_response holds tag alone afterwards (nothing when it was never allocated).
void queue_only_tag(const char *tag);
}  // namespace camcgi
