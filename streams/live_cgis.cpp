#include "streams/live_cgis.h"

#include "core/message_pages.h"
#include "platform/nvram.h"
#include "platform/socket_marking.h"
#include "streams/still_image.h"

#include <charconv>
#include <string>
#include <strings.h>

namespace camcgi {
namespace {
bool yes(const char *key)
{
    return strcasecmp(nvram_safe_get("%s", key).c_str(), "yes") == 0;
}

int number(const char *key)
{
    std::string v = nvram_safe_get("%s", key);
    int n = 0;
    std::from_chars(v.data(), v.data() + v.size(), n);
    return n;
}
}  // namespace

void mark_stream_socket(int fd)
{
    if (yes("Properties.Network.QoS") && yes("Network.QoS.Enabled")) {
        int dscp = number("Network.QoS.Class1.DSCP");
        if (dscp > 0) {
            cgi_mutex_lock();
            g_F_nSetQoSDSCP(fd, dscp & 0xff);
            cgi_mutex_unlock();
        }
    }
    if (yes("Properties.Network.CoS") && yes("Network.CoS.Enabled")) {
        int priority = number("Network.CoS.Class1.Priority");
        if (priority > 0) {
            cgi_mutex_lock();
            g_F_nSetCoS(fd, priority);
            cgi_mutex_unlock();
        }
    }
}

int serve_still_image(httpd_fd *conn, int mode, char *resolution, char *profile, char *profilename, char *timeout_ms,
                      char *interval_ms)
{
    if (add_still_image(conn->fd, conn->stream, mode, resolution, profile, profilename, timeout_ms, interval_ms) != 0) {
        send_cgi_error(conn, "[MSG_SYSBUSY]", "English", nullptr, nullptr, 1);
        return CGI_DONE;
    }
    cgi_mutex_lock();
    conn->taken_over = 1;
    cgi_mutex_unlock();
    return CGI_DONE;
}
}  // namespace camcgi

extern "C" int image_jpg_in(const char *, const char *, httpd_fd *conn, const char *, int)
{
    char empty[] = "";
    return camcgi::serve_still_image(conn, kStillSingle, empty, nullptr, nullptr, nullptr, nullptr);
}

extern "C" int video_mjpg_in(const char *, const char *, httpd_fd *conn, const char *, int)
{
    char resolution[] = "", profile[] = "", profilename[] = "";
    camcgi::mark_stream_socket(conn->fd);
    return camcgi::serve_still_image(conn, kStillMjpeg, resolution, profile, profilename, nullptr, nullptr);
}
