#include "streams/live_cgis.h"

#include "core/message_pages.h"
#include "platform/nvram.h"
#include "platform/socket_marking.h"
#include "core/file_sender.h"
#include "core/token_parsing.h"
#include "platform/profile_library.h"
#include "platform/syslog.h"
#include "platform/timed_io.h"
#include "streams/request_text.h"
#include "streams/snapshot_fetch.h"
#include "streams/snapshot_socket.h"
#include "streams/still_image.h"
#include "streams/still_jpeg.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <string>
#include <strings.h>
#include <unistd.h>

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

void mark_stream_socket(int fd, int traffic_class)
{
    if (yes("Properties.Network.QoS") && yes("Network.QoS.Enabled")) {
        int dscp = number(("Network.QoS.Class" + std::to_string(traffic_class) + ".DSCP").c_str());
        if (dscp > 0) {
            cgi_mutex_lock();
            g_F_nSetQoSDSCP(fd, dscp & 0xff);
            cgi_mutex_unlock();
        }
    }
    if (yes("Properties.Network.CoS") && yes("Network.CoS.Enabled")) {
        int priority = number(("Network.CoS.Class" + std::to_string(traffic_class) + ".Priority").c_str());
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
    camcgi::mark_stream_socket(conn->fd, 1);
    return camcgi::serve_still_image(conn, kStillMjpeg, resolution, profile, profilename, nullptr, nullptr);
}

namespace camcgi {
namespace {
const char *const kSnapshotThreadPlatforms[] = {"6.S", "6.T"};
const char *const kEncoderSnapshotPlatforms[] = {"6.J", "6.L", "6.H", "8.M", "7.G", "7.H", "7.I"};

template <size_t N>
bool listed(const char *const (&list)[N], const std::string &code)
{
    for (const char *c : list)
        if (strcasecmp(c, code.c_str()) == 0)
            return true;
    return false;
}

bool enabled(int profile)
{
    return strcasecmp(nvram_safe_get("Image.I0.Appearance%d.Enabled", profile).c_str(), "yes") == 0;
}

int key_number(const char *text)
{
    return text ? std::atoi(text) : 0;
}

// Whether the comma-separated list holds the entry, case ignored.
bool list_holds(const std::string &list, const char *entry)
{
    Tokens tokens(token_parsing(list.c_str(), ","));
    if (!tokens)
        return false;
    for (int i = 0; i < tokens->count; ++i)
        if (tokens->tokens[i] && strcasecmp(tokens->tokens[i], entry) == 0)
            return true;
    return false;
}

void busy(httpd_fd *conn)
{
    send_cgi_error(conn, "[MSG_SYSBUSY]", "English", nullptr, nullptr, 1);
}

void take_over(httpd_fd *conn)
{
    cgi_mutex_lock();
    conn->taken_over = 1;
    cgi_mutex_unlock();
}

// The library's copy of a handed-over socket: closed through its stream when it has one.
void close_own_copy(httpd_fd *conn)
{
    cgi_mutex_lock();
    if (conn->stream)
        fclose(conn->stream);
    else if (conn->fd >= 0)
        ::close(conn->fd);
    conn->stream = nullptr;
    conn->fd = -1;
    conn->taken_over = 1;
    cgi_mutex_unlock();
}

// The profile's snapshot, or one of the given size at quality 90, moved to a name of our own.
std::string take_snapshot(const SnapshotChoice &choice)
{
    char path[kSnapshotPathSize] = {};
    char *got = nullptr;
    if (choice.profile > 0) {
        got = g_F_s_GetProfileSnapshot(choice.profile, path, nullptr, nullptr);
    } else if (!choice.resolution.empty()) {
        std::string size = choice.resolution;
        got = g_F_s_GetSnapshot(size.data(), 90, path, nullptr, nullptr);
    }
    if (!got || !path[0])
        return {};
    return move_to_private_jpeg(path);
}

void write_text(httpd_fd *conn, const std::string &text)
{
    write_with_timeout(conn->fd, text.data(), static_cast<int>(text.size()), 1000);
}
}  // namespace

PictureWay picture_way()
{
    std::string code = nvram_safe_get("Properties.Firmware.SoftwareVersion").substr(0, 3);
    if (listed(kSnapshotThreadPlatforms, code))
        return PictureWay::snapshot_thread;
    if (listed(kEncoderSnapshotPlatforms, code))
        return PictureWay::encoder_snapshot;
    return PictureWay::still_image;
}

SnapshotChoice image_snapshot_choice(const char *profile, const char *profilename, const char *resolution)
{
    SnapshotChoice choice;
    int top = get_max_profile() + 1;
    if (given(profile)) {
        int n = key_number(profile);
        if (n >= 1 && enabled(n)) {
            choice.profile = n;
            return choice;
        }
    } else if (given(profilename)) {
        for (int n = top; n >= 1; --n)
            if (enabled(n) && strcasecmp(nvram_safe_get("Image.I0.Appearance%d.Name", n).c_str(), profilename) == 0) {
                choice.profile = n;
                return choice;
            }
    } else if (given(resolution)) {
        if (list_holds(nvram_safe_get("Properties.Image.Resolution"), resolution)) {
            choice.resolution = resolution;
            return choice;
        }
    }
    for (int n = top; n >= 1; --n)
        if (enabled(n)) {
            choice.resolution = nvram_safe_get("Image.I0.Appearance%d.Resolution", n);
            break;
        }
    return choice;
}
}  // namespace camcgi

using namespace camcgi;

extern "C" int image_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    cgi_in(method, url, conn, content_length, "image.cgi");
    char *resolution = get_cgi("resolution");
    char *profile = get_cgi("profile");
    char *profilename = get_cgi("profilename");
    char *timeout = get_cgi("timeout");
    char empty[] = "";
    switch (picture_way()) {
    case PictureWay::snapshot_thread: {
        int max = get_max_profile();
        int n = g_F_n_IsIntStr(profile) ? key_number(profile) : 0;
        SnapshotJob *job = new SnapshotJob{conn->fd, conn->stream, n >= 1 && n <= max ? n : max};
        pthread_t thread;
        if (pthread_create(&thread, nullptr, g_S_GetSnapshotJPEG, job) != 0) {
            delete job;
            break;  // the host answers and closes as for any other request
        }
        pthread_detach(thread);
        take_over(conn);
        break;
    }
    case PictureWay::encoder_snapshot: {
        std::string file = take_snapshot(image_snapshot_choice(profile, profilename, resolution));
        if (file.empty())
            break;  // no snapshot: no reply of our own
        my_send_headers(conn->fd, 200, "Ok", nullptr, "image/jpeg", 0);
        do_file_with_thread_delete_after(file.c_str(), conn);
        take_over(conn);
        break;
    }
    case PictureWay::still_image:
        serve_still_image(conn, kStillSingle, resolution ? resolution : empty, profile, profilename, timeout, nullptr);
        break;
    }
    init_cgi(nullptr);
    return CGI_DONE;
}

namespace {
int serve_video(const char *method, const char *url, httpd_fd *conn, int content_length, const char *name, int mode)
{
    cgi_in(method, url, conn, content_length, name);
    mark_stream_socket(conn->fd, 1);
    char empty[] = "";
    char *resolution = get_cgi("resolution");
    serve_still_image(conn, mode, resolution ? resolution : empty, get_cgi("profile"), get_cgi("profilename"),
                      get_cgi("timeout"), get_cgi("interval"));
    init_cgi(nullptr);
    return CGI_DONE;
}
}  // namespace

extern "C" int video_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    return serve_video(method, url, conn, content_length, "video.cgi", kStillMjpeg);
}

extern "C" int videobase64_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *,
                                  int content_length)
{
    return serve_video(method, url, conn, content_length, "videobase64.cgi", kStillScript);
}

extern "C" int jpegvideo_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *,
                                int content_length)
{
    if (picture_way() != PictureWay::encoder_snapshot) {
        busy(conn);
        return CGI_DONE;
    }
    cgi_in(method, url, conn, content_length, "jpegvideo.cgi");
    mark_stream_socket(conn->fd, 1);
    char resolution[128] = {};
    int profile = 0;
    if (const char *r = get_cgi("resolution")) {
        snprintf(resolution, sizeof resolution, "%s", r);
    } else {
        int n = key_number(get_cgi("profile"));
        if (n >= 1 && enabled(n))
            profile = n;
        if (const char *name = get_cgi("profilename")) {
            int top = std::atoi(nvram_safe_get("StreamProfile.MaxGroups").c_str()) + 1;
            for (int p = top; p >= 1; --p)
                if (enabled(p) && strcasecmp(nvram_safe_get("Image.I0.Appearance%d.Name", p).c_str(), name) == 0) {
                    profile = p;
                    break;
                }
        }
        snprintf(resolution, sizeof resolution, "%s", nvram_safe_get("Image.I0.Appearance1.Resolution").c_str());
    }
    if (g_F_n_AddStillJpeg(conn->fd, conn->stream, profile, resolution, get_cgi("timeout"), get_cgi("interval")) != 0)
        busy(conn);
    else
        take_over(conn);
    init_cgi(nullptr);
    return CGI_DONE;
}

extern "C" int stream_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    cgi_in(method, url, conn, content_length, "stream.cgi");
    int n = key_number(get_cgi("profile"));
    int profile = n >= 1 && n <= get_max_profile() ? n : 1;
    g_S_SendHTTPSpookData(conn->fd, profile, 10, 4);
    close_own_copy(conn);
    init_cgi(nullptr);
    return CGI_DONE;
}

extern "C" int imagesize_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *,
                                int content_length)
{
    const char *name = url && std::strstr(url, "imagesize.cgi") ? "imagesize.cgi" : "resolution.cgi";
    return cgi_in(method, url, conn, content_length, name);
}

extern "C" void imagesize_cgi_out(const char *, httpd_fd *conn)
{
    const char *key = get_cgi("resolution");
    std::string resolution = key ? key : "";
    std::string codec;
    int standard = 0;
    if (strcasecmp(nvram_safe_get("Properties.ImageSource.SensorType").c_str(), "CCD") == 0)
        standard = strcasecmp(nvram_safe_get("ImageSource.I0.Video.DetectedType").c_str(), "ntsc") == 0 ? 1 : 2;
    if (resolution.empty()) {
        resolution = nvram_safe_get("Image.I0.Appearance.Resolution");
        codec = nvram_safe_get("Image.I0.Appearance.Format");
    }
    int width = 0, height = 0;
    query_resolution(resolution.c_str(), &width, &height, standard,
                     nvram_safe_get("Properties.Hardware.Version").c_str(), codec.c_str());
    if (width == 0 && height == 0) {
        width = 320;
        height = 240;
    }
    char text[96];
    snprintf(text, sizeof text, "image width = %d\nimage height = %d", width, height);
    write_text(conn, text);
    init_cgi(nullptr);
}

extern "C" int videostatus_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *,
                                  int content_length)
{
    return cgi_in(method, url, conn, content_length, "videostatus.cgi");
}

extern "C" void videostatus_cgi_out(const char *, httpd_fd *conn)
{
    const char *status = get_cgi("status");
    // The same answer for every channel: only this decoder reports a lost signal.
    bool no_signal = strcasecmp(nvram_safe_get("Properties.ImageSource.Sensor").c_str(), "tw9910") == 0 &&
                     nvram_safe_get("video_status") == "0x00";
    Tokens channels(status ? token_parsing(status, ",") : nullptr);
    for (int i = 0; channels && i < channels->count; ++i) {
        const char *name = channels->tokens[i] ? channels->tokens[i] : "";
        std::string line = std::string("Video ") + name + (no_signal ? " = no video\r\n" : " = video\r\n");
        if (no_signal)
            sys_log(LOG_ERR, "Video %s = no video", name);
        write_text(conn, line);
    }
    init_cgi(nullptr);
}
