// The second flavour's browser login: common/authentication.cgi, config/keepalive.cgi and
// users/verify.cgi.
#pragma once
#include "camcgi/httpd.h"

extern "C" {
int g_F_n_AuthenticationCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                              int content_length);
// Writes its own head: the dispatcher sends none for this row.
void g_F_n_AuthenticationCGIOut(const char *path, httpd_fd *conn);
int g_F_n_KeepaliveCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                         int content_length);
void g_S_KeepaliveSetupCGIOut(const char *path, httpd_fd *conn);
int g_F_n_VerifyCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                      int content_length);
void g_S_VerifyCGIOut(const char *path, httpd_fd *conn);
}
