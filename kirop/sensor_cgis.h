// The image sensor's settings through the Kirop API: config/sensor_info.cgi (their ranges and
// words), config/sensor.cgi (read and set) and config/sensor_reset.cgi (the fixed day and night
// set).
#pragma once
#include "camcgi/httpd.h"

#include <optional>
#include <string_view>

namespace camcgi {

// Mirror and flip are stored as one rotation: "0" neither, "90" mirror, "180" both, "270" flip.
struct MirrorFlip {
    bool mirror = false;
    bool flip = false;
};
std::optional<MirrorFlip> mirror_flip_of(std::string_view rotation);  // nullopt for another value
const char *rotation_of(MirrorFlip state);
// The rotation a request's mirror and flip fields (null when absent; "on" or "off" in any case,
// else the present state) make of the stored rotation.
const char *requested_rotation(const char *mirror, const char *flip, std::string_view stored);

// Which of a customised mode's shutter denominators are stored: only when max is below min,
// each when it is one of its list's values.
struct ShutterStore {
    bool min = false;
    bool max = false;
};
ShutterStore shutters_to_store(long min, long max);

}  // namespace camcgi

extern "C" {
int g_F_n_SensorInfoCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                          int content_length);
void g_S_SensorInfoCGIOut(const char *path, httpd_fd *conn);
int g_F_n_SensorCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                      int content_length);
void g_S_SensorCGIOut(const char *path, httpd_fd *conn);
// 1004 (404), the key table cleared, unless the field reset is "go" (any case).
int g_F_n_SensorResetCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                           int content_length);
void g_S_SensorResetCGIOut(const char *path, httpd_fd *conn);
}
