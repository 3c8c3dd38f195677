#include "kirop/stream_entries.h"

#include "core/dispatch_second.h"
#include "kirop/cgi_pattern.h"
#include "kirop/stream_handoff.h"
#include "kirop/workers.h"
#include "platform/nvram.h"
#include "platform/profile_library.h"
#include "settings/applier_text.h"
#include "settings/param_queue.h"
#include "settings/profile_rules.h"
#include "streams/still_image.h"

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <strings.h>
#include <unistd.h>

namespace camcgi {

namespace {
constexpr int kKindVideo = 0;
constexpr int kKindAudio = 2;
constexpr int kTypeOwnCodec = 0;
constexpr int kTypeH264 = 1;
constexpr int kTypeH265 = 2;
constexpr int kTypeMjpeg = 3;
constexpr int kTypeUlaw = 7;
constexpr int kTypeAac = 9;

// A whole decimal text with an optional sign that fits an int; nullopt for anything else.
std::optional<int> whole_number(const char *text)
{
    if (!text)
        return std::nullopt;
    std::string_view t(text);
    if (!t.empty() && t[0] == '+')
        t.remove_prefix(1);
    if (t.empty() || t[0] == '+')
        return std::nullopt;
    int n = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    if (ec != std::errc() || end != t.data() + t.size())
        return std::nullopt;
    return n;
}

std::optional<int> profile_field()
{
    return whole_number(get_cgi("profileid"));
}

std::string format_of(int profile)
{
    return nvram_safe_get("Image.I0.Appearance%d.Format", profile);
}

bool enabled(int profile)
{
    return nvram_safe_get("Image.I0.Appearance%d.Enabled", profile) == "yes";
}

struct CodecWord {
    const char *word;
    int type;
};
constexpr CodecWord kCodecWords[] = {{"PCM", 6}, {"g711", 7}, {"g721", 8}, {"AAC", 9}};

std::optional<int> audio_type(const std::string &codec)
{
    for (const CodecWord &c : kCodecWords)
        if (strcasecmp(codec.c_str(), c.word) == 0)
            return c.type;
    return std::nullopt;
}

bool audio_input_on()
{
    return nvram_safe_get("AudioSource.A0.InputEnable") == "yes";
}

int refuse()
{
    init_cgi(nullptr);
    return CGI_BAD_COMMAND;
}

// The library's copy closed, as after a hand-off: the client gets nothing from us.
void close_own_copy(httpd_fd *conn)
{
    cgi_mutex_lock();
    if (conn->stream)
        fclose(conn->stream);
    else if (conn->fd >= 0)
        ::close(conn->fd);
    conn->stream = nullptr;
    conn->fd = -1;
    conn->taken_over = 1;  // the host leaves the closed socket alone
    cgi_mutex_unlock();
}

// H.264 and H.265: the asked profile when it has the format, else the first that has it.
int coded_stream(const char *method, const char *url, httpd_fd *conn, int content_length, const char *cgi_name,
                 const char *format, int type)
{
    kirop_parse(method, url, conn, content_length, cgi_name);
    int max = get_max_profile();
    std::optional<int> asked = profile_field();
    if (asked && *asked >= 1 && *asked <= max && format_of(*asked) == format)
        return kirop_hand_off(conn, *asked, type, kKindVideo);
    for (int n = 1; n <= max; ++n)
        if (format_of(n) == format)
            return kirop_hand_off(conn, n, type, kKindVideo);
    return refuse();
}

int snapshot(httpd_fd *conn, int profile)
{
    int r = start_snapshot_worker(conn, profile);
    init_cgi(nullptr);
    return r;
}
}  // namespace

int kirop_hand_off(httpd_fd *conn, int profile, int type, int kind)
{
    g_S_PassHTTPSpookData(conn->fd, profile, type, kind);
    close_own_copy(conn);
    init_cgi(nullptr);
    return CGI_DONE;
}

extern "C" int g_F_n_ImgJPEGCGIIn(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    if (vg_nSnapshotStatus == 0)
        return CGI_BAD_COMMAND;  // snapshots are not offered at 60 fps
    kirop_parse(method, url, conn, content_length, "jpeg.cgi");
    int max = get_max_profile();
    std::optional<int> asked = profile_field();
    return snapshot(conn, asked && *asked >= 1 && *asked <= max ? *asked : max);
}

extern "C" int g_F_n_VideoJPEGCGIIn(const char *method, const char *url, httpd_fd *conn, const char *,
                                    int content_length)
{
    int max = get_max_profile();
    int profile = 0;
    for (int n = 1; n <= max; ++n) {
        std::string entry = nvram_safe_get("Network.MJPG.M%d.URLEntry", n);
        if (!entry.empty() && url && strcasecmp(url, entry.c_str()) == 0)
            profile = n;
    }
    if (profile == 0) {
        kirop_parse(method, url, conn, content_length, "mjpg.cgi");
        std::optional<int> asked = profile_field();
        if (asked && *asked != 0) {
            profile = *asked;
        } else {
            for (int n = 1; n <= max; ++n)
                if (enabled(n) && format_of(n) == "mjpeg")
                    profile = n;
        }
    }
    bool in_range = profile >= 1 && profile <= max;
    if (in_range && format_of(profile) == "mjpeg")
        return kirop_hand_off(conn, profile, kTypeMjpeg, kKindVideo);
    if (vg_nSnapshotStatus == 0)
        return refuse();
    std::string profile_text = std::to_string(in_range ? profile : max);
    char empty_resolution[] = "";
    char empty_name[] = "";
    if (add_still_image(conn->fd, conn->stream, kStillSnapshotLoop, empty_resolution, profile_text.data(), empty_name,
                        nullptr, nullptr) < 0)
        return refuse();
    cgi_mutex_lock();
    conn->taken_over = 1;
    cgi_mutex_unlock();
    init_cgi(nullptr);
    return CGI_DONE;
}

extern "C" int g_F_n_VideoQRVSCGIIn(const char *method, const char *url, httpd_fd *conn, const char *,
                                    int content_length)
{
    kirop_parse(method, url, conn, content_length, "video.cgi");
    std::optional<int> asked = profile_field();
    int profile = asked.value_or(1);
    if (profile < 1 || profile > get_max_profile())
        return refuse();
    return kirop_hand_off(conn, profile, kTypeOwnCodec, kKindVideo);
}

extern "C" int g_F_n_VideoQRVSH264CGIIn(const char *method, const char *url, httpd_fd *conn, const char *,
                                        int content_length)
{
    return coded_stream(method, url, conn, content_length, "QRVS-H264.cgi", "h264", kTypeH264);
}

extern "C" int g_F_n_VideoQRVSH265CGIIn(const char *method, const char *url, httpd_fd *conn, const char *,
                                        int content_length)
{
    return coded_stream(method, url, conn, content_length, "QRVS-H265.cgi", "h265", kTypeH265);
}

extern "C" int g_F_n_QRASPCMCGIIn(const char *, const char *, httpd_fd *conn, const char *, int)
{
    if (!audio_input_on())
        return CGI_BAD_COMMAND;
    std::optional<int> type = audio_type(nvram_safe_get("Audio.A0.Profile1Codec"));
    if (!type) {
        close_own_copy(conn);
        init_cgi(nullptr);
        return CGI_DONE;
    }
    return kirop_hand_off(conn, 0, *type, kKindAudio);
}

extern "C" int g_F_n_QRASULAWCGIIn(const char *, const char *, httpd_fd *conn, const char *, int)
{
    if (!audio_input_on())
        return CGI_BAD_COMMAND;
    return kirop_hand_off(conn, 0, kTypeUlaw, kKindAudio);
}

extern "C" int g_F_n_QRASAACCGIIn(const char *, const char *, httpd_fd *conn, const char *, int)
{
    if (!audio_input_on())
        return CGI_BAD_COMMAND;
    return kirop_hand_off(conn, 0, kTypeAac, kKindAudio);
}

extern "C" int g_F_n_QRASCGIIn(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    if (!audio_input_on())
        return CGI_BAD_COMMAND;
    kirop_parse(method, url, conn, content_length, "audio.cgi");
    std::optional<int> asked = profile_field();
    std::optional<int> count = whole_number(nvram_safe_get("Audio.A0.ProfileNum").c_str());
    int n = asked && count && *asked >= 1 && *asked <= *count ? *asked : 1;
    std::optional<int> type = audio_type(nvram_safe_get("Audio.A0.Profile%dCodec", n));
    if (!type)
        return refuse();
    return kirop_hand_off(conn, 0, *type, kKindAudio);
}

extern "C" int g_F_n_DevSpeakerCGIIn(const char *, const char *, httpd_fd *conn, const char *, int)
{
    // The body is the audio: nothing is parsed.
    return start_talkback_worker(conn);
}

extern "C" int g_F_n_DGTTalkIEInfoCGIIn(const char *, const char *, httpd_fd *, const char *, int)
{
    return CGI_DONE;
}

extern "C" void g_S_DGTTalkIEInfoCGIOut(const char * /*path*/, httpd_fd *conn)
{
    if (!kirop_output_start("dgtalkie_info.cgi"))
        return;
    KiropReply r;
    r.line("dgtalkie", "no");
    r.line("supports", "");
    r.send(conn);
    kirop_end();
}

extern "C" int g_F_n_RTSPURLCGIIn(const char *method, const char *url, httpd_fd *conn, const char *,
                                  int content_length)
{
    kirop_parse(method, url, conn, content_length, "rtspurl.cgi");
    std::optional<int> asked = profile_field();
    if (!asked || *asked < 1 || *asked > get_max_profile() || !enabled(*asked))
        return refuse();
    return CGI_DONE;
}

extern "C" void g_S_RTSPURLCGIOut(const char * /*path*/, httpd_fd *conn)
{
    if (!kirop_output_start("rtspurl.cgi"))
        return;
    int profile = profile_field().value_or(0);
    std::string key = "Network.RTSP.R" + std::to_string(profile) + ".URLEntry";
    const char *entry = get_cgi("urlentry");
    // Profile 1's entry is queued even unchanged.
    if (entry && (profile == 1 || strcasecmp(entry, nvram_safe_get("%s", key.c_str()).c_str()) != 0)) {
        kirop_begin_set();
        g_S_AddStrParam(key.c_str(), entry);
        kirop_apply_set();
    }
    KiropReply r;
    r.line("profileid", std::to_string(profile));
    r.line("urlentry", nvram_safe_get("%s", key.c_str()));
    r.send(conn);
    kirop_end();
}

extern "C" int g_F_n_DmsJPEGCGIIn(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    kirop_parse(method, url, conn, content_length, "dms.cgi");
    return snapshot(conn, g_F_n_GetMaxFPSOfProfile(0) == 30 ? 4 : 2);
}

}  // namespace camcgi
