// The shared buffers of a set request: the change-tag queue (param_cgi_response) and the error
// lines (setparam_result). Every write is bounded by the buffer's size.
#pragma once
#include <string>
#include <string_view>

namespace camcgi {
// A tag is pending when its text occurs in param_cgi_response.
bool tag_pending(const char *tag);
// The first step of every set request: no tag and no error line survives from the last one.
void clear_set_buffers();
// Appends line whole, or not at all when it does not fit in size bytes with the ending NUL.
bool append_bounded(char *buf, size_t size, std::string_view line);
// "# Error: Error setting '<key>' to '<value>'!\n" into errbuf (SETPARAM_RESULT_SIZE bytes), the
// value of a password key masked.
void append_set_error(char *errbuf, const char *key, const char *value);

// The value as it may be shown in logs and replies: a password key's value is masked.
const char *shown_value(const char *key, const char *value);
// The url with the value of every password field masked, for log lines.
std::string masked_url(const char *url);
}  // namespace camcgi
