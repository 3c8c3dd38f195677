// The IP filter: ipfilter.cgi lists and edits the addresses and networks the camera's firewall
// allows or denies, and refuses any change that would shut out the client making it.
#pragma once
#include "camcgi/httpd.h"

extern "C" {
int ipfilter_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization, int content_length);
void ipfilter_cgi_out(const char *path, httpd_fd *conn);
}

namespace camcgi {
// Ends every packet-filter restart still running, then starts "network iptables_restart&".
void restart_firewall();
}  // namespace camcgi
