// cgi/admin/videoclip.cgi: short clips recorded on events and sent to the SMTP, FTP F0 or HTTP H0
// server (the rule "Event_VideoClip" with its medium "VideoClip_Media").
#pragma once
#include "camcgi/httpd.h"

extern "C" {
int g_F_n_VideoClipCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                         int content_length);
void g_S_VideoClipCGIOut(const char *path, httpd_fd *conn);
}
