// The Kirop video profile: config/video.cgi reads and sets one profile's stream size, viewing
// window, codec, GOP length, rate control, bit rates, frame rate and quality, each checked
// against the profile's supported sets, the aspect ratio and the API's bit rate list.
#pragma once
#include "camcgi/httpd.h"

extern "C" {
// 1004 (404), the key table cleared, unless profileid is a number from 1 to get_max_profile ().
int g_F_n_VideoCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                     int content_length);
void g_S_VideoCGIOut(const char *path, httpd_fd *conn);
// Yes (1) when the given limits, or the stored ones in their place, keep the minimum below the
// maximum; no (0) when neither is given. An empty stored minimum is first stored as 64.
int g_F_b_CheckMaxMinBitRate(int profile, const char *max, const char *min);
}

namespace camcgi {
// The largest value of the bit rate list not above kbits; the first value when none is.
int bitrate_rounded_down(long kbits);
}  // namespace camcgi
