// System maintenance CGIs: reboot.cgi (restart.cgi), serverreport.cgi, connectionlog.cgi,
// systemlog.cgi and systemlogdownload.cgi with their second-flavour twins, gettime.cgi and
// time.cgi (date.cgi).
#pragma once
#include "camcgi/httpd.h"


extern "C" {
int restart_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization, int content_length);
void restart_cgi_out(const char *path, httpd_fd *conn);
int serverreport_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                        int content_length);
void serverreport_cgi_out(const char *path, httpd_fd *conn);
int connectionlog_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                         int content_length);
void connectionlog_cgi_out(const char *path, httpd_fd *conn);
int systemlog_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                     int content_length);
void systemlog_cgi_out(const char *path, httpd_fd *conn);
int systemlogdownload_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                             int content_length);
void systemlogdownload_cgi_out(const char *path, httpd_fd *conn);
int gettime_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization, int content_length);
void gettime_cgi_out(const char *path, httpd_fd *conn);
int date_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization, int content_length);
void date_cgi_out(const char *path, httpd_fd *conn);
}
