// The Kirop stream access: config/stream_auth.cgi decides whether live video (System.MStreamMode)
// and the snapshot URL (System.Snapshot) need a login; anonymous live video makes the snapshot
// URL anonymous too. The dispatcher reads both keys on every request.
#pragma once
#include "camcgi/httpd.h"

extern "C" {
int g_F_n_StreamAuthCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                          int content_length);
void g_S_StreamAuthCGIOut(const char *path, httpd_fd *conn);
}
