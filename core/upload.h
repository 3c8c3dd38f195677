// Multipart file uploads: the body read into memory once, its one file part located in it, and
// the file stored at a fixed path. The two timed socket readers of the firmware receivers.
//
// A CGI that takes a file calls cgi_file_in_capped (or cgi_file_in) in its input function, reads
// uploaded_file(conn), stores it with store_uploaded_file and ends with release_upload(conn).
#pragma once
#include "camcgi/httpd.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace camcgi {
// What a multipart body may hold beyond its file: boundaries and part headers.
inline constexpr long kUploadFraming = 64 * 1024;

struct UploadLimits {
    long max_body;  // bytes: Properties.Firmware.UpgradeFileSize MiB (70 on "7.I", 16 when unset)
    int timeout_s;  // Properties.Firmware.UpgradeTimeout seconds (300 when below 1)
    long max_fetch; // bytes a download may bring: UpgradeFileSize MiB (16 when below 1)
};
UploadLimits upload_limits();

// A receive deadline on the real clock, as the timed I/O keeps its waits: a test's fake clock
// does not move while a socket is waited on.
class IoDeadline {
public:
    explicit IoDeadline(int64_t timeout_ms) : end_(std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms)) {}
    int left_ms() const
    {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - std::chrono::steady_clock::now()).count();
        return left <= 0 ? 0 : left > INT32_MAX ? INT32_MAX : static_cast<int>(left);
    }
    bool passed() const { return std::chrono::steady_clock::now() >= end_; }

private:
    std::chrono::steady_clock::time_point end_;
};

// The slowest a body may arrive while the request thread waits for it: after its first 64 KiB
// (the grace), 16 KiB a second on average since its reading began. A body that falls behind is
// given up with the time-out's reply, so a trickling client holds the thread for seconds, not
// for the whole Properties.Firmware.UpgradeTimeout.
inline constexpr size_t kBodyGraceBytes = 64 * 1024;
inline constexpr size_t kBodyFloorBytesPerSecond = 16 * 1024;
class BodyPace {
public:
    BodyPace() : start_(std::chrono::steady_clock::now()) {}
    // True when got bytes are fewer than the floor asks by now.
    bool behind(size_t got) const { return got + kBodyGraceBytes < due(elapsed_ms()); }
    // How long a wait may last before got bytes fall behind (at least 1 ms).
    int wait_ms(size_t got) const
    {
        int64_t at = static_cast<int64_t>((got + kBodyGraceBytes) * 1000 / kBodyFloorBytesPerSecond);
        int64_t left = at - elapsed_ms();
        return left < 1 ? 1 : left > INT32_MAX ? INT32_MAX : static_cast<int>(left);
    }

private:
    int64_t elapsed_ms() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count();
    }
    static size_t due(int64_t ms) { return static_cast<size_t>(ms) * kBodyFloorBytesPerSecond / 1000; }
    std::chrono::steady_clock::time_point start_;
};

// The longest a body of length bytes may take at the floor, and never more than timeout_s.
inline int64_t body_deadline_ms(int64_t length, int timeout_s)
{
    int64_t at_floor = (std::max<int64_t>(length, 0) + int64_t{kBodyGraceBytes}) * 1000 / int64_t{kBodyFloorBytesPerSecond};
    return std::min<int64_t>(int64_t{timeout_s} * 1000, at_floor);
}

// The one file part of a multipart body.
struct MultipartFile {
    size_t start = 0;  // first file byte inside the body
    size_t size = 0;
    std::string name;  // the part's file name, at most 127 characters; never a path to open
};
// 1000 when body (binary, read only within its length) holds a file part; 1005 otherwise, with
// why set to "boundary error" or "Unknow error".
int find_multipart_file(std::string_view body, MultipartFile &out, const char **why = nullptr);

}  // namespace camcgi

extern "C" {
// 1000 file found; 1005 format error; 1006 size error; 1008 out of memory; 1009 time-out.
// On 1000 the record's upload fields hold the body and its file; on failure they are empty.
int cgi_file_in(const char *method, const char *url, httpd_fd *conn, int content_length);
// Bytes before the line feed, left at that position (no NUL written); -1008 line longer than
// the buffer, -1015 socket error or closed, -1017 time-out.
int g_F_n_GetLineFromSocket(int fd, char *buf, int size, int timeout_ms);
// length when exactly that many bytes came; -1009 time-out with the length not all there,
// -1015 socket error or closed, -1017 no data within a wait (10 s, or the time-out's rest).
int g_F_n_GetBufferFromSocket(int fd, char *buf, int length, int timeout_ms);

// uploadfile.cgi (any file, kept as /tmp/file.tgz) and uploadaudio.cgi (the alarm sound clip).
int uploadfile_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                      int content_length);
void uploadfile_cgi_out(const char *path, httpd_fd *conn);
int uploadaudio_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                       int content_length);
void uploadaudio_cgi_out(const char *path, httpd_fd *conn);
}

namespace camcgi {
// cgi_file_in for a CGI whose file may be at most file_cap bytes: a body longer than file_cap
// and kUploadFraming is refused with 1006 before anything is read or allocated.
int cgi_file_in_capped(const char *method, const char *url, httpd_fd *conn, int content_length, long file_cap);
// A zero-filled block of size bytes for a received body; when memory is short the camera's
// leftover clips ("/tmp/*.avi", "/tmp/*.b64") are removed and it is tried once more. Free with free().
void *alloc_upload_buffer(size_t size);
// The uploaded file's bytes (empty when there is none).
std::string_view uploaded_file(const httpd_fd *conn);
// Writes the uploaded file to system_path through a temporary name beside it and a rename.
bool store_uploaded_file(const httpd_fd *conn, std::string_view system_path, mode_t mode = 0644);
// The folder the product keeps uploaded clips and pictures in (Properties.Hardware.MTDPath): an
// absolute path with no ".." and no control bytes, ending in "/"; empty when it names no such folder.
std::string mtd_folder();
// Frees the body and clears the upload fields; harmless when there is none.
void release_upload(httpd_fd *conn);
}  // namespace camcgi
