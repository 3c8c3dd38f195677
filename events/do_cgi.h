// cgi/admin/adv_do.cgi: the events that switch digital output 1 (the rule "Event_DO", slot A3 on).
#pragma once
#include "camcgi/httpd.h"

extern "C" {
int g_F_n_AdvDoCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                     int content_length);
void g_S_AdvDoCGIOut(const char *path, httpd_fd *conn);
}
