// Single recordings handed to a client: play.cgi and playcontinuous.cgi as downloads,
// playmp4.cgi and playcontinuousmp4.cgi as MP4 media fetched in byte ranges.
#pragma once
#include "camcgi/httpd.h"

extern "C" {
int play_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization, int content_length);
void play_cgi_out(const char *path, httpd_fd *conn);
int playmp4_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                   int content_length);
void playmp4_cgi_out(const char *path, httpd_fd *conn);
int playcontinuous_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                          int content_length);
void playcontinuous_cgi_out(const char *path, httpd_fd *conn);
int playcontinuousmp4_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                             int content_length);
void playcontinuousmp4_cgi_out(const char *path, httpd_fd *conn);
}
