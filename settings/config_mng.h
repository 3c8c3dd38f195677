// ConfigMng: the legacy network-configuration protocol.
#pragma once
#include "camcgi/httpd.h"

extern "C" {
int old_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
               int content_length);
void old_cgi_out(const char *path, httpd_fd *conn);
}
