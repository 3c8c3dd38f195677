// The camera's network settings through the Kirop API: config/network.cgi (addressing, PPPoE,
// DDNS, UPnP and ports at once) and the single-topic pppoe.cgi, ddns.cgi, upnp.cgi,
// httpport.cgi and https.cgi. Passwords cross the wire enciphered with the session key.
#pragma once
#include "camcgi/httpd.h"

#include <string>
#include <string_view>

namespace camcgi {
// Host names the DDNS provider words stand for.
inline constexpr char kBraskDdnsHost[] = "ddns.braskcam.net";
inline constexpr char kDynDnsHost[] = "members.dyndns.org";
inline constexpr char kOldDynDnsHost[] = "members.dyndns.com";  // still answered "dyndns"
// The server stored for a provider word ("braskddns", "dyndns"); any other text is a host name.
std::string ddns_server_for(std::string_view word);
// The word answered for a stored server, the letter case of the host names ignored.
std::string ddns_word_for(std::string_view server);
}  // namespace camcgi

extern "C" {
int g_F_n_NetworkCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                       int content_length);
void g_S_NetworkCGIOut(const char *path, httpd_fd *conn);
int g_F_n_PPPoECGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                     int content_length);
void g_S_PPPoECGIOut(const char *path, httpd_fd *conn);
int g_F_n_DDNSCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                    int content_length);
void g_S_DDNSCGIOut(const char *path, httpd_fd *conn);
int g_F_n_UPnPCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                    int content_length);
void g_S_UPnPCGIOut(const char *path, httpd_fd *conn);
int g_F_n_HTTPPortCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                        int content_length);
void g_S_HTTPPortCGIOut(const char *path, httpd_fd *conn);
int g_F_n_HTTPSCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                     int content_length);
void g_S_HTTPSCGIOut(const char *path, httpd_fd *conn);
}
