// iscsi.cgi: the first flavour's iSCSI disk set-up (discover, log in and out, list, mount,
// unmount and format the disks, and the combined state), answered as small XML documents.
#pragma once
#include "camcgi/httpd.h"

extern "C" {
int iscsi_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization, int content_length);
void iscsi_cgi_out(const char *url, httpd_fd *conn);
}
