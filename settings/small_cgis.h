// Small administration CGIs of the first flavour: bind.cgi, sm.srv, cmd.cgi, message.cgi, the
// four empty answers (video.sdp, media.sdp, restart_stream.cgi, mpeg4_statistics.cgi),
// changehttpport.cgi, version.shtml, wps.cgi and kvd.cgi.
#pragma once
#include "camcgi/httpd.h"

extern "C" {
int bind_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization, int content_length);
void bind_cgi_out(const char *path, httpd_fd *conn);
int sm_srv_in(const char *method, const char *url, httpd_fd *conn, const char *authorization, int content_length);
void sm_srv_out(const char *path, httpd_fd *conn);
int cmd_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization, int content_length);
void cmd_cgi_out(const char *path, httpd_fd *conn);
int message_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization, int content_length);
void message_cgi_out(const char *path, httpd_fd *conn);
int video_sdp_in(const char *method, const char *url, httpd_fd *conn, const char *authorization, int content_length);
void video_sdp_out(const char *path, httpd_fd *conn);
int media_sdp_in(const char *method, const char *url, httpd_fd *conn, const char *authorization, int content_length);
void media_sdp_out(const char *path, httpd_fd *conn);
int restart_stream_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                          int content_length);
void restart_stream_cgi_out(const char *path, httpd_fd *conn);
int mpeg4_statistics_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                            int content_length);
void mpeg4_statistics_cgi_out(const char *path, httpd_fd *conn);
int changehttpport_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                          int content_length);
int version_shtml_output(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                         int content_length);
int wps_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization, int content_length);
void wps_cgi_out(const char *path, httpd_fd *conn);
int kvd_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization, int content_length);
void kvd_cgi_out(const char *path, httpd_fd *conn);
}
