// The OpenVPN and 802.1X files: openvpnconfig.cgi uploads and downloads the VPN client's files
// and restarts the client; 8021xconfig.cgi (8021xconfigd.cgi) uploads, downloads and removes the
// 802.1X certificates and key, a PEM certificate stored as DER. Both read their parameters from
// the url text.
#pragma once
#include "camcgi/httpd.h"

extern "C" {
int openvpnconfig_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                         int content_length);
void openvpnconfig_cgi_out(const char *path, httpd_fd *conn);
int IEEE8021Xconfig_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                           int content_length);
void IEEE8021Xconfig_cgi_out(const char *path, httpd_fd *conn);
}
