// cgi/admin/adv_snapshot_cont.cgi: snapshots on events or continuously, sent to the SMTP, FTP F0 and
// HTTP H0 servers (the rule "Event_Snapshot" with its medium "Snapshot_Media").
#pragma once
#include "camcgi/httpd.h"

extern "C" {
int g_F_n_AdvSnapshotCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                           int content_length);
void g_S_AdvSnapshotCGIOut(const char *path, httpd_fd *conn);
}
