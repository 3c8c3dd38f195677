#include "kirop/notify_entries.h"

#include "core/dispatch_second.h"
#include "streams/notify_html.h"
#include "streams/notify_stream.h"

#include <string>

namespace {

// A listed client belongs to its list from now on; whatever the add gave, the request is done.
int finish(httpd_fd *conn, int added)
{
    if (added == 0)
        conn->taken_over = 1;
    init_cgi(nullptr);
    return CGI_DONE;
}

}  // namespace

extern "C" int g_F_n_NotifyCGIIn(const char *, const char *, httpd_fd *conn, const char *, int)
{
    return finish(conn, g_F_n_AddNotifyStreamCGI(conn->fd, conn->stream, 1));
}

extern "C" int g_F_n_NotifyStreamCGIIn(const char *, const char *, httpd_fd *conn, const char *, int)
{
    return finish(conn, g_F_n_AddNotifyStreamCGI(conn->fd, conn->stream, 0));
}

extern "C" int g_F_n_NotifyHTMLCGIIn(const char *, const char *, httpd_fd *conn, const char *, int)
{
    // The cookie line as the dispatcher writes its own: a uid of letters and digits, "; secure"
    // only for the local TLS front end.
    std::string cookie = camcgi::uid_cookie_header(conn, conn->uid);
    const char *uid = cookie.empty() ? "" : conn->uid;
    int secure = cookie.find("; secure") != std::string::npos ? 1 : 0;
    return finish(conn, g_F_n_AddNotifyStreamHTMLCGI(conn->fd, conn->stream, uid, secure));
}
