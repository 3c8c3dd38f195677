// Privacy masks drawn on a 640-pixel-wide view of the picture (config/privacymask_info.cgi,
// config/privacymask.cgi), the high and low temperature alarms in Celsius or Fahrenheit
// (config/thermal_detection.cgi) and the infrared illumination distance (config/ir_ill_dist.cgi).
#pragma once
#include "camcgi/httpd.h"

#include <optional>

namespace camcgi {

// A view rectangle "x,y,w,h" of four whole decimals.
struct ViewRect {
    long x = 0, y = 0, w = 0, h = 0;
};
std::optional<ViewRect> view_rect(const char *text);

// A threshold of a request in the unit given, in both units (truncated toward zero).
struct Threshold {
    long long celsius = 0, fahrenheit = 0;
};
std::optional<Threshold> threshold_in(const char *text, bool fahrenheit);

}  // namespace camcgi

extern "C" {
int g_F_n_PrivacyMaskInfoCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                               int content_length);
void g_S_PrivacyMaskInfoCGIOut(const char *path, httpd_fd *conn);
int g_F_n_PrivacyMaskCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                           int content_length);
void g_S_PrivacyMaskCGIOut(const char *path, httpd_fd *conn);
int g_F_n_ThermalDetectionCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                                int content_length);
void g_S_ThermalDetectionCGIOut(const char *path, httpd_fd *conn);
int g_F_n_IRIllDistCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                         int content_length);
void g_S_IRIllDistCGIOut(const char *path, httpd_fd *conn);
}
