// The first flavour's parameter CGIs: getparam.cgi, setparam.cgi, param.cgi (config.cgi,
// config/configd.cgi) and the camera's own innerconfig rows.
#pragma once
#include "camcgi/httpd.h"

extern "C" {
int getparam_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                    int content_length);
void getparam_cgi_out(const char *path, httpd_fd *conn);
int setparam_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                    int content_length);
void setparam_cgi_out(const char *path, httpd_fd *conn);
int param_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                 int content_length);
void param_cgi_out(const char *path, httpd_fd *conn);
int innerparam_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                      int content_length);
}

namespace camcgi {
// A "redirect" field that names a page to answer with: not "none" (any case), holding ".html" or
// ".asp".
bool redirect_names_page(const char *redirect);
// 1000 when the key table's "redirect" names no page, or one whose own row the caller's level
// reaches; otherwise the refusal (401, or 404 for a name outside the page tree) is written and
// 1003 or 1014 returned. The key table is left as it is.
int check_redirect_access(const char *url, httpd_fd *conn, const char *authorization);
// Sends the page a "redirect" field names, when it lies inside the page tree; nothing otherwise.
void send_redirect_page(httpd_fd *conn, const char *redirect);
}  // namespace camcgi
