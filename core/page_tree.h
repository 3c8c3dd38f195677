// The page tree /tmp/www and the file senders that serve it (check_304_return and create_www,
// which the host calls, are in camcgi/httpd.h).
#pragma once
#include "camcgi/httpd.h"

extern "C" {
void do_file_with_thread(const char *path, httpd_fd *conn);
int do_file_preprocess(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                       int content_length);
void add_do_file_last_error(const char *path, const char *peer);
}
