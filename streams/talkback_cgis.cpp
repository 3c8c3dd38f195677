#include "streams/talkback_cgis.h"

#include "core/http_auth.h"
#include "core/upload.h"
#include "platform/nvram.h"
#include "platform/path_root.h"
#include "platform/timed_io.h"
#include "streams/talkback.h"

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

namespace camcgi {
namespace {
constexpr char kDefaultClip[] = "/etc/wav/w1.wav";

bool setting_is(const char *key, const char *value)
{
    return strcasecmp(nvram_safe_get("%s", key).c_str(), value) == 0;
}

bool loopback_peer(const httpd_fd *conn)
{
    return !conn->force_remote && strcmp(conn->peer_ip, "127.0.0.1") == 0;
}

int no_content(httpd_fd *conn)
{
    my_send_error(conn->fd, 204, "No Content", nullptr, "No Content");
    return CGI_INVALID;
}

// The viewer check of a row with empty patterns; a refusal has had its 401.
bool viewer_passes(const char *url, httpd_fd *conn, const char *authorization)
{
    MimeHandlerRow row = {"", "", nullptr, nullptr, nullptr, nullptr, nullptr, ACCESS_VIEWER, 0};
    return do_auth(url, conn, authorization, static_cast<int>(strlen(url)), &row, 1) == CGI_DONE;
}

void set_upload_slots()
{
    int n = atoi(nvram_safe_get("Audio.ConnectedPostClients").c_str());
    audio_set_post_number(n < 1 ? kUploadSlots : n);
}

int hand_over(httpd_fd *conn)
{
    set_upload_slots();
    if (handle_audio_over_http_tunnel_request(0, conn->fd, conn->stream, conn->content_type) != 0)
        return CGI_FAIL;
    cgi_mutex_lock();
    conn->taken_over = 1;
    cgi_mutex_unlock();
    return CGI_DONE;
}

std::vector<std::string> segments(const std::string &path)
{
    std::vector<std::string> out;
    std::istringstream in(path);
    for (std::string s; std::getline(in, s, '/');)
        if (!s.empty() && s != ".")
            out.push_back(s);
    return out;
}

std::string joined(const std::vector<std::string> &parts)
{
    std::string out;
    for (const std::string &p : parts)
        out += "/" + p;
    return out;
}
}  // namespace

std::optional<std::string> playable_clip(const std::string &filepath)
{
    if (filepath.empty() || filepath[0] != '/')
        return std::nullopt;
    for (unsigned char c : filepath)
        if (c < 0x20 || c == 0x7f)
            return std::nullopt;
    std::vector<std::string> parts = segments(filepath);
    for (const std::string &p : parts)
        if (p == "..")
            return std::nullopt;
    std::string path = joined(parts);
    bool in_wav_folder = parts.size() == 3 && parts[0] == "etc" && parts[1] == "wav";
    std::string mtd = mtd_folder();
    bool uploaded = !mtd.empty() && path == joined(segments(mtd + "audio.wav"));
    if (!in_wav_folder && !uploaded)
        return std::nullopt;
    struct stat st;
    if (lstat(root_path(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return path;
}
}  // namespace camcgi

using namespace camcgi;

extern "C" {

int transmit_cgi_in(const char *, const char *url, httpd_fd *conn, const char *authorization, int)
{
    if (!setting_is("Properties.Audio.Audio", "yes"))
        return no_content(conn);
    if (!setting_is("Audio.A0.OutputEnabled", "yes"))
        return CGI_FAIL;
    if (!setting_is("Audio.DuplexMode", "full") && !loopback_peer(conn))
        return CGI_FAIL;
    if (!viewer_passes(url, conn, authorization))
        return CGI_INVALID;  // the 401 alone answers
    std::string encoding = nvram_safe_get("AudioSource.A0.AudioUploadEncoding");
    static const struct {
        const char *name;
        int codec;
    } kEncodings[] = {{"g711", 1}, {"g721", 2}, {"g723", 3}, {"AAC", 9}};
    for (const auto &e : kEncodings)
        if (strcasecmp(encoding.c_str(), e.name) == 0)
            audio_set_encode_type(e.codec);
    return hand_over(conn);
}

int ctrlserveraudioout_cgi_in(const char *, const char *url, httpd_fd *conn, const char *authorization, int)
{
    if (!loopback_peer(conn) || !setting_is("Properties.Audio.Audio", "yes"))
        return no_content(conn);
    if (!setting_is("Audio.A0.OutputEnabled", "yes") || !setting_is("Audio.DuplexMode", "full"))
        return CGI_FAIL;
    // A local TLS front end shows every remote client as this same loopback peer.
    if (!viewer_passes(url, conn, authorization))
        return CGI_INVALID;
    static const struct {
        const char *text;
        int codec;
    } kEncodings[] = {{"encode=g711", 1}, {"encode=g721", 2}, {"encode=g723", 3}, {"encode=AAC", 9}};
    int codec = 4;
    for (const auto &e : kEncodings)
        if (strstr(url, e.text)) {
            codec = e.codec;
            break;
        }
    audio_set_encode_type(codec);
    return hand_over(conn);
}

int playwav_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                   int content_length)
{
    if (!setting_is("Properties.Audio.Audio", "yes") || setting_is("Audio.A0.Enabled", "no"))
        return no_content(conn);
    if (!viewer_passes(url, conn, authorization))
        return CGI_INVALID;
    cgi_in(method, url, conn, content_length, "playwav.cgi");
    const char *d = get_cgi("duration");
    const char *f = get_cgi("filepath");
    std::string duration = d ? d : "1";
    std::string filepath = f ? f : kDefaultClip;
    if (strcasecmp(duration.c_str(), "stop") == 0) {
        audio_playback_wav(3, 0, nullptr);
        stop_all_audio_tunnel();
        init_cgi(nullptr);
        return CGI_DONE;
    }
    std::optional<std::string> clip = playable_clip(filepath);
    if (!clip) {
        init_cgi(nullptr);
        handle_httpd_response_code(conn, 404);
        return CGI_INVALID;
    }
    int n = atoi(duration.c_str());
    if (n > 0)
        audio_playback_wav(2, n, clip->data());
    else
        audio_playback_wav(1, 0, clip->data());
    init_cgi(nullptr);
    return CGI_DONE;
}

void playwav_cgi_out(const char *, httpd_fd *conn)
{
    write_with_timeout(conn->fd, "OK\r\n", 4, 1000);
}

}  // extern "C"
