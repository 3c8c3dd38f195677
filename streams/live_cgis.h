// The first flavour's live image entry points.
#pragma once
#include "camcgi/httpd.h"

namespace camcgi {
// Class-1 traffic marking of a client socket that will carry a stream, under the library mutex.
void mark_stream_socket(int fd);
// Lists the client as a still-image client; a refusal gets the busy page. Returns 1000.
int serve_still_image(httpd_fd *conn, int mode, char *resolution, char *profile, char *profilename,
                      char *timeout_ms, char *interval_ms);
}
