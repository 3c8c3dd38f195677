// What a Kirop client asks first: common/info.cgi (identity, firmware, addresses, features),
// users/capability.cgi (the speaker's talk-back format) and config/camera_info.cgi (name and
// location).
#pragma once
#include "camcgi/httpd.h"

extern "C" {
int g_F_n_InfoCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                    int content_length);
void g_S_InfoCGIOut(const char *path, httpd_fd *conn);
// 1004 (404) on a camera without a line-out.
int g_F_n_CapabilityCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                          int content_length);
void g_S_CapabilityCGIOut(const char *path, httpd_fd *conn);
int g_F_n_CameraInfoCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                          int content_length);
void g_S_CameraInfoCGIOut(const char *path, httpd_fd *conn);
}
