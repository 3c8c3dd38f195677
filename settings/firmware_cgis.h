// The first flavour's firmware upgrade CGIs: firmwareupgrade.cgi (fwupgrade.cgi), autoupdate.cgi
// and reqfwupgrade.cgi.
#pragma once
#include "camcgi/httpd.h"

extern "C" {
int firmwareupgrade_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                           int content_length);
void firmwareupgrade_cgi_out(const char *path, httpd_fd *conn);
int autoupdate_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                      int content_length);
void autoupdate_cgi_out(const char *path, httpd_fd *conn);
int pnp_firmwareupgrade_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                               int content_length);
}
