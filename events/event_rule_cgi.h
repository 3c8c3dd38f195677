// cgi/admin/event_rule.cgi: the event rules in JSON, listed by a GET and added, changed and
// removed by a POST whose body is one JSON object.
#pragma once
#include "camcgi/httpd.h"

#include <string>

extern "C" {
int g_F_n_EventruleCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                         int content_length);
void g_S_EventruleCGIOut(const char *path, httpd_fd *conn);
}

namespace camcgi {
// The largest body the CGI takes; a longer one is refused before it is read.
inline constexpr int kEventRuleBodyMax = 4095;

// Rule i (1 to MaxEvent - 1) exists while its Name is not empty.
int event_rule_count_limit();  // MaxEvent - 1, 0 when below 2
bool event_rule_exists(int i);
// The list reply: every existing rule as an entry of the list form.
std::string event_rule_list();
}  // namespace camcgi
