// Firmware upgrade by a multipart upload, reboot, full factory reset and the factory reset that
// keeps the network settings, through the Kirop API. The actions answer first and leave the
// work to a worker thread, so the reply reaches the client before the camera goes down.
#pragma once
#include "camcgi/httpd.h"

extern "C" {
// The upgrade reply's own head: 200 "Ok", text/plain, "Content-Length: <length>", and the uid
// cookie line of the request. The result of my_send_headers.
int g_S_SendFWUpgradeCGIHeader(httpd_fd *conn, int content_length);

int g_F_n_FirmwareUpgradeCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                               int content_length);
void g_S_FirmwareUpgradeCGIOut(const char *path, httpd_fd *conn);
int g_F_n_SysRebootCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                         int content_length);
void g_S_SysRebootCGIOut(const char *path, httpd_fd *conn);
int g_F_n_SysResetCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                        int content_length);
void g_S_SysResetCGIOut(const char *path, httpd_fd *conn);
int g_F_n_SysResetWihtoutNetworkCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                                      int content_length);
void g_S_SysResetWithoutNetworkCGIOut(const char *path, httpd_fd *conn);
}
