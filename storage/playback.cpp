// The four playback CGIs. The input function locates the recording and answers 404 itself when
// there is none (or 416 for a range past the end), so no 200 or 206 head goes out without the
// file; the output function hands the file to the sender, which sends it on its own thread.
#include "storage/playback.h"

#include "core/file_sender.h"
#include "platform/nvram.h"
#include "platform/path_root.h"
#include "platform/syslog.h"
#include "storage/media_paths.h"
#include "storage/recording_folders.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace camcgi {

namespace {

constexpr size_t kRootMax = 255;
constexpr size_t kSenderPathMax = 127;
constexpr int kLastOverflow = 14;  // playback looks no further than the fourteenth overflow folder
constexpr char kCardRoot[] = "/mnt/sd";

enum class Root { card, card_or_path, continuous_or_path };

struct PlayCgi {
    const char *name;      // its name for cgi_in
    const char *log_name;  // in the not-found log line
    Root root;
    bool continuous;       // continuous recordings (avi, mp4, ts) or event recordings
    bool media;            // MP4 fetched in ranges, or a download
};

constexpr PlayCgi kPlay{"play.cgi", "Play.cgi", Root::card, false, false};
constexpr PlayCgi kPlayMp4{"playmp4.cgi", "Playmp4.cgi", Root::card_or_path, false, true};
constexpr PlayCgi kPlayContinuous{"playcontinuous.cgi", "Playcontinuous.cgi", Root::continuous_or_path, true, false};
constexpr PlayCgi kPlayContinuousMp4{"playcontinuousmp4.cgi", "Playcontinuousmp4.cgi", Root::continuous_or_path, true,
                                     true};

bool is_play_id(const PlayCgi &cgi, const char *id)
{
    if (!id)
        return false;
    if (cgi.continuous)
        return is_recording_name(id, {"avi", "mp4", "ts"}, true);
    return is_recording_name(id, {"jpeg", "avi", "tar", "mp4", "ts"}, true);
}

// The folder holding the date folders: "path" when it lies within a mount directory, else the
// CGI's default; empty when there is none.
std::string play_root(const PlayCgi &cgi)
{
    if (cgi.root == Root::card)
        return kCardRoot;
    const char *path = get_cgi("path");
    if (path && *path && std::strlen(path) <= kRootMax)
        if (std::optional<MediaPath> within = confined_media_path(path))
            return within->system;
    if (cgi.root == Root::card_or_path)
        return kCardRoot;
    return nvram_safe_get("ContinuousRecording.C1.RecordPath");
}

struct Located {
    std::string path;  // system path of the recording
    uint64_t size = 0;
};

std::optional<Located> locate(const PlayCgi &cgi, const std::string &root, const std::string &id)
{
    std::optional<std::string> path = root.empty() ? std::nullopt : locate_recording(root, id, kLastOverflow);
    // The recording and every folder to it are the medium's own: a planted link finds nothing.
    struct stat st;
    if (!path || path->size() > kSenderPathMax || !unlinked_media_path(*path) ||
        ::lstat(root_path(*path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::string first = root + "/" + id.substr(0, 8) + "/" + id;
        sys_log(LOG_ERR, "%s ==> Can not find %s\n", cgi.log_name, first.c_str());
        return std::nullopt;
    }
    return Located{*path, static_cast<uint64_t>(st.st_size)};
}

void add_header_lines(httpd_fd *conn, const std::string &lines)
{
    std::string all = conn->extra_header;
    all += (all.empty() ? "" : "\r\n") + lines;
    if (all.size() < sizeof conn->extra_header)
        std::memcpy(conn->extra_header, all.c_str(), all.size() + 1);
}

int refuse(httpd_fd *conn, int code)
{
    handle_httpd_response_code(conn, code);
    init_cgi(nullptr);
    return CGI_ERROR_PAGE_SENT;
}

// The length and range lines of an MP4 reply; false when the range starts past the end.
bool media_header(httpd_fd *conn, uint64_t size)
{
    char lines[sizeof conn->extra_header];
    if (!conn->range_requested) {
        snprintf(lines, sizeof lines, "Content-Length: %" PRIu64, size);
    } else {
        uint64_t first = conn->range_start;
        if (first >= size)
            return false;
        // An end past the file is cut to its last byte; no end (0) runs to it.
        uint64_t last = conn->range_end == 0 || conn->range_end >= size ? size - 1 : conn->range_end;
        snprintf(lines, sizeof lines, "Content-Length: %" PRIu64 "\r\nContent-Range: bytes %" PRIu64 "-%" PRIu64 "/%" PRIu64,
                 last - first + 1, first, last, size);
    }
    add_header_lines(conn, lines);
    return true;
}

int play_in(const PlayCgi &cgi, const char *method, const char *url, httpd_fd *conn, int content_length)
{
    int r = cgi_in(method, url, conn, content_length, cgi.name);
    if (r != CGI_DONE)
        return r;
    const char *field = get_cgi("recordingid");
    if (!is_play_id(cgi, field))
        return refuse(conn, 404);
    std::string id = field;
    std::optional<Located> found = locate(cgi, play_root(cgi), id);
    if (!found)
        return refuse(conn, 404);
    if (!cgi.media) {
        add_header_lines(conn, "Content-Disposition: attachment; filename=" + id);
        return CGI_DONE;
    }
    if (!media_header(conn, found->size)) {
        std::string range = "Content-Range: bytes */" + std::to_string(found->size);
        my_send_error(conn->fd, 416, "Range Not Satisfiable", range.c_str(), "The range starts past the end of the file.");
        init_cgi(nullptr);
        return CGI_ERROR_PAGE_SENT;
    }
    return CGI_DONE;
}

void play_out(const PlayCgi &cgi, httpd_fd *conn)
{
    const char *field = get_cgi("recordingid");
    std::optional<Located> found;
    if (conn && is_play_id(cgi, field))
        found = locate(cgi, play_root(cgi), field);
    init_cgi(nullptr);
    if (!found)
        return;
    // A recording is kept after sending; the MP4 pair sends the range its head announced.
    if (cgi.media)
        do_file_with_thread_ranged(found->path.c_str(), conn);
    else
        do_file_with_thread_library(found->path.c_str(), conn);
}

}  // namespace

extern "C" {

int play_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    return play_in(kPlay, method, url, conn, content_length);
}

void play_cgi_out(const char *, httpd_fd *conn)
{
    play_out(kPlay, conn);
}

int playmp4_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    return play_in(kPlayMp4, method, url, conn, content_length);
}

void playmp4_cgi_out(const char *, httpd_fd *conn)
{
    play_out(kPlayMp4, conn);
}

int playcontinuous_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    return play_in(kPlayContinuous, method, url, conn, content_length);
}

void playcontinuous_cgi_out(const char *, httpd_fd *conn)
{
    play_out(kPlayContinuous, conn);
}

int playcontinuousmp4_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    return play_in(kPlayContinuousMp4, method, url, conn, content_length);
}

void playcontinuousmp4_cgi_out(const char *, httpd_fd *conn)
{
    play_out(kPlayContinuousMp4, conn);
}

}  // extern "C"

}  // namespace camcgi
