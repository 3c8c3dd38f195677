// Multipart uploads into memory, the socket readers of the firmware receivers, and the two
// generic upload CGIs: any file kept as /tmp/file.tgz, and the alarm sound clip.
#include "core/upload.h"

#include "platform/files.h"
#include "platform/nvram.h"
#include "platform/syslog.h"
#include "platform/timed_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace camcgi {

namespace {

constexpr size_t kMaxBoundary = 255;
constexpr size_t kPartHeadWindow = 2048;
constexpr size_t kMaxFileName = 127;
constexpr int kReadPiece = 1024;
constexpr int kBufferWaitMs = 10000;
constexpr long kMiB = 1024 * 1024;

constexpr long kUploadFileCap = 10 * kMiB;
constexpr long kUploadAudioCap = 512000;
constexpr int kReplyTimeoutMs = 4000;
constexpr char kUploadFilePath[] = "/tmp/file.tgz";
constexpr char kAudioClipName[] = "audio.wav";
constexpr char kDefaultAlarmClip[] = "/etc/wav/w1.wav";

// Bounded search: binary bodies may hold NULs anywhere.
size_t find_bytes(std::string_view text, std::string_view what, size_t from = 0)
{
    if (from > text.size())
        return std::string_view::npos;
    auto it = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), what.begin(), what.end());
    return it == text.end() ? std::string_view::npos : static_cast<size_t>(it - text.begin());
}

long setting_number(const char *key, long fallback)
{
    std::string text = nvram_safe_get("%s", key);
    char *end = nullptr;
    errno = 0;
    long n = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || end == text.c_str() || *end != '\0' || errno == ERANGE)
        return fallback;
    return n;
}

// 1 readable, 0 nothing within wait_ms, -1 error.
int wait_readable(int fd, int wait_ms)
{
    for (;;) {
        struct pollfd p = {fd, POLLIN, 0};
        int n = ::poll(&p, 1, wait_ms);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || (n > 0 && (p.revents & POLLNVAL)))
            return -1;
        return n > 0 ? 1 : 0;
    }
}

// One read of at most len bytes: bytes read, 0 at the end, -1 on an error.
ssize_t read_some(int fd, char *buf, size_t len)
{
    for (;;) {
        ssize_t n = ::recv(fd, buf, len, MSG_DONTWAIT);
        if (n < 0 && errno == ENOTSOCK)
            n = ::read(fd, buf, len);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            return -2;  // nothing after all: wait again
        return n;
    }
}

enum class BodyRead { complete, ended, timed_out, too_slow };

// Reads up to len bytes of the body within the deadline and above the pace's floor; got
// receives the count.
BodyRead read_body(int fd, char *buf, size_t len, const IoDeadline &deadline, size_t &got)
{
    got = 0;
    BodyPace pace;
    while (got < len) {
        int ready = wait_readable(fd, std::min(deadline.left_ms(), pace.wait_ms(got)));
        if (ready < 0)
            return BodyRead::ended;
        if (deadline.passed())
            return BodyRead::timed_out;
        if (pace.behind(got))
            return BodyRead::too_slow;
        if (ready == 0)
            continue;
        ssize_t n = read_some(fd, buf + got, std::min<size_t>(kReadPiece, len - got));
        if (n == -2)
            continue;
        if (n <= 0)
            return BodyRead::ended;
        got += static_cast<size_t>(n);
    }
    return BodyRead::complete;
}

int answer(httpd_fd *conn, std::string_view text)
{
    return write_with_timeout(conn->fd, text.data(), static_cast<int>(text.size()), kReplyTimeoutMs);
}

void answer_size_error(httpd_fd *conn)
{
    my_send_headers(conn->fd, 200, "Ok", nullptr, "text/html", 0);
    answer(conn, "result=File Size Error!\r\n\n\r\n");
}

// The result of an upload CGI's input: a file too large is answered here, any other failure is 500.
int upload_failed(httpd_fd *conn, int result)
{
    release_upload(conn);
    if (result == CGI_UPLOAD_SIZE) {
        answer_size_error(conn);
        return CGI_UPLOAD_SIZE;
    }
    return CGI_FAIL;
}

// cgi_file_in_capped, with the file itself held to file_cap.
int receive_capped_file(const char *method, const char *url, httpd_fd *conn, int content_length, long file_cap)
{
    int r = cgi_file_in_capped(method, url, conn, content_length, file_cap);
    if (r == CGI_DONE && conn->cgi_file_size > file_cap)
        return CGI_UPLOAD_SIZE;
    return r;
}

bool wants_delete(const char *text)
{
    return text && std::strstr(text, "action=delete");
}

}  // namespace

std::string mtd_folder()
{
    std::string p = nvram_safe_get("Properties.Hardware.MTDPath");
    if (p.empty() || p[0] != '/' || p.find("..") != std::string::npos)
        return {};
    for (unsigned char c : p)
        if (c < 0x20 || c == 0x7f)
            return {};
    if (p.back() != '/')
        p += '/';
    return p;
}

UploadLimits upload_limits()
{
    long set = setting_number("Properties.Firmware.UpgradeFileSize", 0);
    long mib = set > 0 ? std::min<long>(set, INT32_MAX / kMiB) : 16;  // a content length is an int
    long fetch_mib = mib;
    if (nvram_safe_get("Properties.Firmware.SoftwareVersion").find("7.I") != std::string::npos)
        mib = 70;
    long timeout = setting_number("Properties.Firmware.UpgradeTimeout", 0);
    return {mib * kMiB, timeout < 1 ? 300 : static_cast<int>(std::min<long>(timeout, 86400)), fetch_mib * kMiB};
}

int find_multipart_file(std::string_view body, MultipartFile &out, const char **why)
{
    static const char *const kBoundaryError = "boundary error";
    static const char *const kUnknownError = "Unknow error";
    auto fail = [&](const char *reason) {
        if (why)
            *why = reason;
        return static_cast<int>(CGI_UPLOAD_FORMAT);
    };
    out = MultipartFile();
    size_t eol = find_bytes(body, "\r\n");
    if (eol == std::string_view::npos || eol == 0 || eol > kMaxBoundary)
        return fail(kBoundaryError);
    std::string delimiter = "\r\n" + std::string(body.substr(0, eol));
    // The headers start after the boundary line's CR LF; their empty line may be that CR LF itself.
    std::string_view window = body.substr(eol, 2 + kPartHeadWindow + 2);
    size_t blank = find_bytes(window, "\r\n\r\n");
    if (eol + 2 >= body.size() || blank == std::string_view::npos)
        return fail(kBoundaryError);
    size_t head_end = eol + blank;
    size_t start = head_end + 4;
    if (start >= body.size())
        return fail(kBoundaryError);

    std::string_view heads = body.substr(eol, head_end - eol);
    size_t at = find_bytes(heads, "filename=\"");
    if (at != std::string_view::npos) {
        std::string_view name = heads.substr(at + 10);
        name = name.substr(0, std::min(name.find_first_of("\"\r\n"), kMaxFileName));
        out.name.assign(name);
    }
    size_t close = find_bytes(body, delimiter, start);
    if (close == std::string_view::npos) {
        out = MultipartFile();
        return fail(kUnknownError);
    }
    out.start = start;
    out.size = close - start;
    return CGI_DONE;
}

void *alloc_upload_buffer(size_t size)
{
    void *buf = std::calloc(1, size);
    if (!buf) {
        remove_matching_files("/tmp", ".avi");
        remove_matching_files("/tmp", ".b64");
        buf = std::calloc(1, size);
    }
    if (!buf)
        sys_log(LOG_ERR, "Memory is not enough");
    return buf;
}

int cgi_file_in_capped(const char *, const char *, httpd_fd *conn, int content_length, long file_cap)
{
    if (!conn)
        return CGI_UPLOAD_FORMAT;
    release_upload(conn);
    UploadLimits limits = upload_limits();
    long max_body = std::min(limits.max_body, file_cap + kUploadFraming);
    if (content_length > max_body || content_length < 1) {
        sys_log(LOG_ERR, "Firmware size exceed %dM, len=%d", static_cast<int>(limits.max_body / kMiB), content_length);
        return CGI_UPLOAD_SIZE;
    }
    size_t len = static_cast<size_t>(content_length);
    char *buf = static_cast<char *>(alloc_upload_buffer(len + 1));
    if (!buf)
        return CGI_NO_MEMORY;

    size_t got = 0;
    IoDeadline deadline(body_deadline_ms(content_length, limits.timeout_s));
    BodyRead read = read_body(conn->fd, buf, len, deadline, got);
    if (read == BodyRead::timed_out || read == BodyRead::too_slow) {
        if (read == BodyRead::timed_out)
            sys_log(LOG_ERR, "Upload firmware timeout: exceed %d seconds", limits.timeout_s);
        else
            sys_log(LOG_ERR, "Upload timeout: the body came slower than %zu bytes a second after %zu bytes",
                    kBodyFloorBytesPerSecond, kBodyGraceBytes);
        std::free(buf);
        return CGI_TIMEOUT;
    }
    MultipartFile file;
    const char *why = "";
    // A body cut short is searched only as far as it came.
    if (find_multipart_file(std::string_view(buf, got), file, &why) != CGI_DONE) {
        sys_log(LOG_ERR, "Upload firmware fail: %s", why);
        std::free(buf);
        return CGI_UPLOAD_FORMAT;
    }
    conn->upload_buffer = buf;
    conn->cgi_file_start = buf + file.start;
    conn->cgi_file_size = static_cast<int>(file.size);
    std::snprintf(conn->cgi_file_name, sizeof conn->cgi_file_name, "%s", file.name.c_str());
    fprintf(stderr, "Debug: cgi_parse:%d file start : %d\n", __LINE__, static_cast<int>(file.start));
    fprintf(stderr, "Debug: cgi_parse:%d filesize : %d\n", __LINE__, conn->cgi_file_size);
    return CGI_DONE;
}

extern "C" int cgi_file_in(const char *method, const char *url, httpd_fd *conn, int content_length)
{
    return cgi_file_in_capped(method, url, conn, content_length, upload_limits().max_body);
}

std::string_view uploaded_file(const httpd_fd *conn)
{
    if (!conn || !conn->upload_buffer || !conn->cgi_file_start || conn->cgi_file_size <= 0)
        return {};
    return {conn->cgi_file_start, static_cast<size_t>(conn->cgi_file_size)};
}

bool store_uploaded_file(const httpd_fd *conn, std::string_view system_path, mode_t mode)
{
    return write_file_atomic(system_path, uploaded_file(conn), mode);
}

void release_upload(httpd_fd *conn)
{
    if (!conn)
        return;
    std::free(conn->upload_buffer);
    conn->upload_buffer = nullptr;
    conn->cgi_file_start = nullptr;
    conn->cgi_file_size = 0;
}

extern "C" int g_F_n_GetLineFromSocket(int fd, char *buf, int size, int timeout_ms)
{
    if (fd < 0)
        return -CGI_SOCKET_ERROR;
    if (!buf || size < 1)
        return -CGI_NO_MEMORY;
    IoDeadline deadline(timeout_ms);
    int count = 0;
    for (;;) {
        int ready = wait_readable(fd, deadline.left_ms());
        if (ready < 0)
            return -CGI_SOCKET_ERROR;
        if (ready == 0 || deadline.passed())
            return -CGI_NO_DATA;
        char c;
        ssize_t n = read_some(fd, &c, 1);
        if (n == -2)
            continue;
        if (n <= 0)
            return -CGI_SOCKET_ERROR;
        if (c == '\n') {
            buf[count] = c;
            return count;
        }
        buf[count++] = c;
        if (count >= size)
            return -CGI_NO_MEMORY;
    }
}

extern "C" int g_F_n_GetBufferFromSocket(int fd, char *buf, int length, int timeout_ms)
{
    if (fd < 0)
        return -CGI_SOCKET_ERROR;
    if (length <= 0)
        return length == 0 ? 0 : -CGI_UPLOAD_SIZE;
    if (!buf)
        return -CGI_SOCKET_ERROR;
    IoDeadline deadline(timeout_ms);
    int got = 0;
    while (got < length) {
        int left = deadline.left_ms();
        int ready = wait_readable(fd, std::min(left, kBufferWaitMs));
        if (ready < 0)
            return -CGI_SOCKET_ERROR;
        if (ready == 0)
            return -CGI_NO_DATA;
        ssize_t n = read_some(fd, buf + got, static_cast<size_t>(length - got));
        if (n == -2)
            continue;
        if (n <= 0)
            return -CGI_SOCKET_ERROR;
        got += static_cast<int>(n);
        if (got < length && deadline.passed())
            return -CGI_TIMEOUT;
    }
    return got;
}

extern "C" {

int uploadfile_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    int r = receive_capped_file(method, url, conn, content_length, kUploadFileCap);
    if (r != CGI_DONE)
        return upload_failed(conn, r);
    // Stored here, so that a file that cannot be written is answered 500, not "OK".
    bool stored = store_uploaded_file(conn, kUploadFilePath);
    release_upload(conn);
    if (!stored) {
        sys_log(LOG_ERR, "uploadfile: cannot write %s", kUploadFilePath);
        return CGI_FAIL;
    }
    return CGI_DONE;
}

void uploadfile_cgi_out(const char *, httpd_fd *conn)
{
    release_upload(conn);
    answer(conn, "result=OK\r\n\n\r\n");
}

int uploadaudio_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    if (wants_delete(url))
        return CGI_DONE;  // no body to read: the output function resets the clip
    std::string folder = mtd_folder();
    if (folder.empty()) {
        sys_log(LOG_ERR, "uploadaudio: no clip folder (Properties.Hardware.MTDPath)");
        return CGI_FAIL;
    }
    int r = receive_capped_file(method, url, conn, content_length, kUploadAudioCap);
    if (r != CGI_DONE)
        return upload_failed(conn, r);
    // The new clip replaces audio.wav first; only then do the other clips go.
    bool stored = store_uploaded_file(conn, folder + kAudioClipName);
    release_upload(conn);
    if (!stored) {
        sys_log(LOG_ERR, "uploadaudio: cannot write %s%s", folder.c_str(), kAudioClipName);
        return CGI_FAIL;
    }
    remove_matching_files(folder, ".wav", kAudioClipName);
    return CGI_DONE;
}

void uploadaudio_cgi_out(const char *path, httpd_fd *conn)
{
    if (wants_delete(path)) {
        remove_matching_files(mtd_folder(), ".wav");
        nvram_set("Audio.UploadFileExist", "no");
        nvram_set("Audio.AlarmOutFile", kDefaultAlarmClip);
    } else {
        nvram_set("Audio.UploadFileExist", "yes");
    }
    release_upload(conn);
    answer(conn, "result=OK\r\n\n\r\n");
}

}  // extern "C"

}  // namespace camcgi
