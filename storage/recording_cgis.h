// The storage CGIs: disk status and recording lists, removal of event and continuous
// recordings, mounting, formatting, restarting continuous recording and the list rebuild.
#pragma once
#include "camcgi/httpd.h"

#include <string>

extern "C" {
int list_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization, int content_length);
void list_cgi_out(const char *path, httpd_fd *conn);
int listcontinuous_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                          int content_length);
void listcontinuous_cgi_out(const char *path, httpd_fd *conn);
int remove_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization, int content_length);
void remove_cgi_out(const char *path, httpd_fd *conn);
int removecontinuous_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                            int content_length);
void removecontinuous_cgi_out(const char *path, httpd_fd *conn);
int mount_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization, int content_length);
void mount_cgi_out(const char *path, httpd_fd *conn);
int format_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization, int content_length);
void format_cgi_out(const char *path, httpd_fd *conn);
int restartcontinuous_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                             int content_length);
void restartcontinuous_cgi_out(const char *path, httpd_fd *conn);
int recoverrecordinglist_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                                int content_length);
void recoverrecordinglist_cgi_out(const char *path, httpd_fd *conn);
}

namespace camcgi {
// The disk-status lines of list.cgi, from the status keys as they stand.
std::string sd_disk_status_line();
std::string share_disk_status_line();
}  // namespace camcgi
