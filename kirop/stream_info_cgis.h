// The Kirop stream information: config/stream_info.cgi (also users/stream_info.cgi) lists the
// codecs, sizes, bit rates, frame rates and qualities of every video profile, the audio formats
// and each profile's URL; config/video_type.cgi sets the profile count and the aspect ratio and
// reconfigures the encoder, ONVIF, the digital PTZ state and the streaming daemon.
#pragma once
#include "camcgi/export.h"
#include "camcgi/httpd.h"

#include <string>
#include <string_view>

extern "C" {
// Video bit rates the API offers, in kbit/s, ascending.
CAMCGI_EXPORT extern const int vg_nVBitrateList[];
CAMCGI_EXPORT extern const int vg_nVBitrateNum;

int g_F_n_StreamInfoCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                          int content_length);
void g_S_StreamInfoCGIOut(const char *path, httpd_fd *conn);
int g_F_n_VideoTypeCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                         int content_length);
void g_S_VideoTypeCGIOut(const char *path, httpd_fd *conn);
}

namespace camcgi {
// Width over height, in single precision, is above 4/3 for "16:9" (any case) or at most 4/3 for
// any other ratio; a size of height 0 fits none.
bool size_fits_ratio(int width, int height, std::string_view ratio);
// The sizes of a comma list that fit the ratio, as given, joined by ",".
std::string sizes_of_ratio(const std::string &list, std::string_view ratio);
// True when size is a whole item of the comma list, letter case ignored.
bool list_has_size(const std::string &list, const char *size);
}  // namespace camcgi
