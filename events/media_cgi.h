// cgi/admin/media.cgi: the event media Recorder.R1 to R5 (snapshots, video clips and logs)
// listed, added, changed and deleted for the JSON administration API.
#pragma once
#include "camcgi/httpd.h"

extern "C" {
int g_F_n_MediaCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                     int content_length);
void g_S_MediaCGIOut(const char *path, httpd_fd *conn);

// Each leaves one result object in getparam_result: 1 after a stored change, 0 after a refusal.
int g_S_MediaAddSnapshot(int n);
int g_S_MediaAddVideo(int n);
int g_S_MediaAddLog(int n);
int g_S_MediaModifySnapshot(void);
int g_S_MediaModifyVideo(void);
int g_S_MediaModifyLog(void);
int g_S_MediaDelete(void);
}
