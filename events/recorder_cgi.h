// cgi/admin/recorder.cgi: recording to the SD card or the share, either continuous (the
// recording "Normal_Recording") or on events (the rule "Event_Record" with its medium
// "Record_Media"); asking for the other mode converts the stored entry.
#pragma once
#include "camcgi/httpd.h"

extern "C" {
int g_F_n_RecorderCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                        int content_length);
void g_S_RecorderCGIOut(const char *path, httpd_fd *conn);
}
