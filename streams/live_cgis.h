// The first flavour's live image entry points.
#pragma once
#include "camcgi/httpd.h"

#include <string>

extern "C" {
// image.jpg: one JPEG of the MJPEG profile, then the connection closes.
int image_jpg_in(const char *method, const char *url, httpd_fd *conn, const char *authorization, int content_length);
// video.mjpg: the MJPEG stream of the MJPEG profile.
int video_mjpg_in(const char *method, const char *url, httpd_fd *conn, const char *authorization, int content_length);
// image.cgi: one picture, served the way the platform takes pictures.
int image_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization, int content_length);
// video.cgi and videobase64.cgi: MJPEG and script push with the client's options.
int video_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization, int content_length);
int videobase64_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                       int content_length);
// jpegvideo.cgi: MJPEG of repeated snapshots, on the platforms that take pictures as snapshots.
int jpegvideo_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                     int content_length);
// stream.cgi: the client handed to the streaming daemon.
int stream_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization, int content_length);
// resolution.cgi / imagesize.cgi and videostatus.cgi: short text answers.
int imagesize_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                     int content_length);
void imagesize_cgi_out(const char *path, httpd_fd *conn);
int videostatus_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                       int content_length);
void videostatus_cgi_out(const char *path, httpd_fd *conn);
}

namespace camcgi {
// QoS and CoS marking of a client socket that will carry a stream, with the settings of its
// traffic class (1 for images, 2 for audio), under the library mutex.
void mark_stream_socket(int fd, int traffic_class);
// Lists the client as a still-image client; a refusal gets the busy page. Returns 1000.
int serve_still_image(httpd_fd *conn, int mode, char *resolution, char *profile, char *profilename,
                      char *timeout_ms, char *interval_ms);

// How pictures are taken on the camera's platform (the first three characters of its version).
enum class PictureWay { still_image, snapshot_thread, encoder_snapshot };
PictureWay picture_way();

// The snapshot image.cgi asks the encoder for: of a profile, of a picture size, or none.
struct SnapshotChoice {
    int profile = 0;         // above 0: the profile's snapshot
    std::string resolution;  // else, when not empty: a snapshot of this size
};
SnapshotChoice image_snapshot_choice(const char *profile, const char *profilename, const char *resolution);
}  // namespace camcgi
