// The camera's digital inputs and outputs through the Kirop API: config/io.cgi answers their
// states and switches the output, config/ioreconfig.cgi sets the idle polarity of the first
// digital input and output. Both talk to the GPIO daemon through its pipe.
#pragma once
#include "camcgi/httpd.h"

extern "C" {
int g_F_n_IOCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization, int content_length);
void g_S_IOCGIOut(const char *path, httpd_fd *conn);
int g_F_n_IOReconfigCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                          int content_length);
void g_S_IOReconfigCGIOut(const char *path, httpd_fd *conn);
}
