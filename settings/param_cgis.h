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
