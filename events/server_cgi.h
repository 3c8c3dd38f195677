// cgi/admin/server.cgi: the event servers (SD card, network share, SMTP, FTP F0 to F4) listed,
// added, changed and deleted for the JSON administration API.
#pragma once
#include "camcgi/httpd.h"

extern "C" {
int g_F_n_ServerCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                      int content_length);
void g_S_ServerCGIOut(const char *path, httpd_fd *conn);
}

namespace camcgi {
// Reads server_id; 1 when a server was deleted, else 0. Its result object is left in getparam_result.
int g_S_ServerDelete();
}  // namespace camcgi
