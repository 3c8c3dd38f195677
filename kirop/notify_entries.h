// The Kirop entries of the notify streams: notify.cgi (one answer, then closed),
// notify_stream.cgi (a kept-open stream) and notifyhtml.cgi (script lines for a hidden frame).
// None parses the request; a listed client's socket is taken over by its list.
#pragma once
#include "camcgi/httpd.h"

extern "C" {
int g_F_n_NotifyCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                      int content_length);
int g_F_n_NotifyStreamCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                            int content_length);
int g_F_n_NotifyHTMLCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                          int content_length);
}
