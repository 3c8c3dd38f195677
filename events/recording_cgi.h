// cgi/admin/recording.cgi: the continuous recordings C1 and C2 listed, added, changed and
// deleted for the JSON administration API.
#pragma once
#include "camcgi/httpd.h"

#include <optional>
#include <string>
#include <string_view>

extern "C" {
int g_F_n_RecordingCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                         int content_length);
void g_S_RecordingCGIOut(const char *path, httpd_fd *conn);
}

namespace camcgi {

// Seconds of the day of a sent "HH:MM": hours 00-24, minutes 00-59, 24 only as "24:00".
std::optional<int> sent_day_time(const char *text);
// Seven "0" or "1".
bool sent_week(const char *text);

}  // namespace camcgi
