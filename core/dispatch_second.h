// The second flavour's dispatcher and its own small CGI, querywebinfo.cgi.
#pragma once
#include "camcgi/export.h"
#include "camcgi/httpd.h"

#include <cstdint>
#include <string>

extern "C" {
// 2 until the first second-flavour request; then 0 when the highest frame-rate limit of the
// video profiles is 60, else 1.
CAMCGI_EXPORT extern uint8_t vg_nSnapshotStatus;

CAMCGI_EXPORT int g_F_nBRASKCgiMimeHandler(httpd_fd *conn, const char *path, const char *url, const char *authorization,
                             int content_length, const char *method, void *reserved, int try_alternative);
CAMCGI_EXPORT void g_S_InitialSnapshotStatus(httpd_fd *conn);
// The video profile whose custom MJPEG URL (Network.MJPG.M<n>.URLEntry) starts the match text,
// for the row "video/mjpg.cgi**" only; 0 otherwise.
CAMCGI_EXPORT int g_F_n_Checkvm_sURL(const char *pattern, const char *match_text);
CAMCGI_EXPORT void g_S_GenHttpdHdr(const MimeHandlerRow *row, const httpd_fd *conn, char *extra_lines, char *content_type);
CAMCGI_EXPORT int g_F_n_QueryWebInfoCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                            int content_length);
CAMCGI_EXPORT void g_S_QueryWebInfoCGIOut(const char *path, httpd_fd *conn);
}

namespace camcgi {
// "Set-Cookie: uid=<uid>; path=/; HttpOnly" ("; secure" after the uid for the local TLS front
// end); empty for a uid that is empty or not letters and digits only.
std::string uid_cookie_header(const httpd_fd *conn, const char *uid);
// The second flavour's dispatcher over any pair of tables; g_F_nBRASKCgiMimeHandler runs it
// over the exported tables, tests over tables of their own.
int dispatch_second_flavour(MimeHandlerRow *web_table, MimeHandlerRow *cgi_table, httpd_fd *conn,
                            const char *path, const char *url, const char *authorization, int content_length,
                            const char *method, int try_alternative);
// The row custom MJPEG URLs are offered under ("video/mjpg.cgi**", any case).
bool offers_custom_urls(const MimeHandlerRow &row);
}  // namespace camcgi
