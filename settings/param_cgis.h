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
// A "redirect" field names a page to answer with: it is not "none" and holds ".html" or ".asp".
bool redirect_names_page(const char *redirect);
// A page the answer will be is sent only to a caller whose level reaches the page's own row;
// otherwise the request is refused (401 or 404 written, the key table cleared) before anything
// is changed. result is the input function's; the checked result is returned. lists: the
// handler answers "action=list" with a listing and no page (param.cgi); a handler that sends
// its page whatever the action (onvif.cgi) passes false.
int check_redirect_page(int result, const char *url, httpd_fd *conn, const char *authorization, bool lists = true);
// Sends the page a "redirect" field names, when it lies inside the page tree.
void send_redirect_page(httpd_fd *conn, const char *redirect);
}  // namespace camcgi
