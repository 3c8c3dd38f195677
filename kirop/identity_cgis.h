// The camera's serial number and hardware version, kept in the identity file on the flash:
// greece/zeus reads one, greece/rhea writes one; both answer a small JSON-like text.
#pragma once
#include "camcgi/httpd.h"

extern "C" {
int g_F_n_GreeceZeusCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                          int content_length);
void g_F_n_GreeceZeusCGIOut(const char *path, httpd_fd *conn);
int g_F_n_GreeceRheaCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                          int content_length);
void g_F_n_GreeceRheaCGIOut(const char *path, httpd_fd *conn);
}
