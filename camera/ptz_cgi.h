// The first flavour's PTZ CGIs: ptz.cgi, which drives the head and lens on one channel,
// configptz.cgi (ptzconfig.cgi, innerconfigptz.cgi), which edits presets, guard tours and the
// PTZ device's menu, ptzupdate.cgi, which takes the PTZ device's firmware, and three CGIs that
// accept a request and answer an empty body.
#pragma once
#include "camcgi/httpd.h"

extern "C" {
int ptz_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization, int content_length);
void ptz_cgi_out(const char *path, httpd_fd *conn);
int ptzconfig_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                     int content_length);
void ptzconfig_cgi_out(const char *path, httpd_fd *conn);
// The PTZ device's firmware: stored as /tmp/ptzfirmware.bin once its signature trailer verifies.
int ptzupdate_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                     int content_length);
void ptzupdate_cgi_out(const char *path, httpd_fd *conn);
int ptzadmin_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                    int content_length);
void ptzadmin_cgi_out(const char *path, httpd_fd *conn);
int ptzparam_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                    int content_length);
void ptzparam_cgi_out(const char *path, httpd_fd *conn);
int ptzqueue_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                    int content_length);
void ptzqueue_cgi_out(const char *path, httpd_fd *conn);
}
