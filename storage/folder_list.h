// The storage pages' folder listing (folderlist.cgi) and record list (recordlist.cgi) CGIs.
#pragma once
#include "camcgi/httpd.h"

extern "C" {
int g_F_n_Folderlist_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                            int content_length);
void g_F_n_Folderlist_cgi_out(const char *path, httpd_fd *conn);
int recordlist_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                      int content_length);
void recordlist_cgi_out(const char *path, httpd_fd *conn);
}
