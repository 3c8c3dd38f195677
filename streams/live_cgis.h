// The first flavour's live image entry points.
#pragma once
#include "camcgi/httpd.h"

extern "C" {
// image.jpg: one JPEG of the MJPEG profile, then the connection closes.
int image_jpg_in(const char *method, const char *url, httpd_fd *conn, const char *authorization, int content_length);
// video.mjpg: the MJPEG stream of the MJPEG profile.
int video_mjpg_in(const char *method, const char *url, httpd_fd *conn, const char *authorization, int content_length);
}

namespace camcgi {
// Class-1 traffic marking of a client socket that will carry a stream, under the library mutex.
void mark_stream_socket(int fd);
// Lists the client as a still-image client; a refusal gets the busy page. Returns 1000.
int serve_still_image(httpd_fd *conn, int mode, char *resolution, char *profile, char *profilename,
                      char *timeout_ms, char *interval_ms);
}
