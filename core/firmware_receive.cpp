#include "core/firmware_receive.h"

#include "platform/connection.h"
#include "platform/files.h"
#include "platform/firmware.h"
#include "platform/path_root.h"
#include "platform/syslog.h"
#include "platform/timed_io.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>
#include <strings.h>
#include <unistd.h>
#include <vector>

namespace camcgi {

namespace {

constexpr int kReceiveBuffer = 512 * 1024;
constexpr int kLineSize = 1024;
constexpr int kLineWaitMs = 10000;
constexpr int kBlockWaitMs = 10000;
constexpr int kRequestWriteMs = 3000;
constexpr size_t kMaxPartHeads = 2048 + 256;  // boundary line and part headers
constexpr int kMaxReplyLines = 100;

struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};

// Written before the first image is renamed over its target and removed after the last: one
// line "<target> <temporary file name>" per image, "<target> -" for an image the package
// removes. Found at start, it finishes the switch.
constexpr char kInstallMarker[] = "/mnt/ubifs_rec/install.pending";
const char *const kImages[] = {kUbootImage, kRootfsImage, kFwImage};

std::string file_name_of(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The temporary of target named in a marker line: a name temp_path_beside gives, beside it.
bool staged_name_of(std::string_view target, std::string_view name)
{
    std::string prefix = file_name_of(std::string(target)) + ".tmp";
    return name.size() == prefix.size() + 16 && name.compare(0, prefix.size(), prefix) == 0 &&
           name.find_first_not_of("0123456789abcdef", prefix.size()) == std::string_view::npos;
}

// Renames the images a marker names over their targets, those whose temporary is still there.
void finish_marked_switch(const std::string &marker)
{
    for (size_t pos = 0; pos < marker.size();) {
        size_t end = std::min(marker.find('\n', pos), marker.size());
        std::string_view line(marker.data() + pos, end - pos);
        pos = end + 1;
        size_t blank = line.find(' ');
        if (blank == std::string_view::npos)
            continue;
        std::string_view target = line.substr(0, blank), name = line.substr(blank + 1);
        bool ours = std::any_of(std::begin(kImages), std::end(kImages), [&](const char *t) { return target == t; });
        if (ours && name == "-")
            remove_file(target);
        if (!ours || !staged_name_of(target, name))
            continue;  // only our own images and names
        std::string native = root_path(target);
        std::string temp = native.substr(0, native.rfind('/') + 1) + std::string(name);
        if (::access(temp.c_str(), F_OK) == 0)
            ::rename(temp.c_str(), native.c_str());
    }
}

// Temporary image files of one package: removed unless the package was installed.
class StagedImages {
public:
    ~StagedImages()
    {
        for (const auto &[temp, target] : staged_)
            ::unlink(temp.c_str());
    }
    // A fresh temporary name beside target (a system path).
    std::string stage(const char *target)
    {
        std::string temp = temp_path_beside(root_path(target));
        staged_.emplace_back(temp, target);
        return temp;
    }
    // Every staged image over its target and the removed images (null entries skipped) gone, as
    // one recoverable step: the marker first, so that a crash between two renames is finished at
    // the next start; false when one could not be put in place.
    bool install(std::initializer_list<const char *> removed)
    {
        std::string marker;
        for (const auto &[temp, target] : staged_)
            marker += std::string(target) + " " + file_name_of(temp) + "\n";
        for (const char *target : removed)
            if (target)
                marker += std::string(target) + " -\n";
        if (!write_file_atomic(kInstallMarker, marker, 0600))
            return false;
        bool ok = true;
        for (const auto &[temp, target] : staged_)
            if (::rename(temp.c_str(), root_path(target).c_str()) != 0)
                ok = false;
        for (const char *target : removed)
            if (target)
                remove_file(target);
        remove_file(kInstallMarker);
        staged_.clear();
        return ok;
    }

private:
    std::vector<std::pair<std::string, const char *>> staged_;
};

void print_header(const FirmwarePackageHeader &h)
{
    printf("pck desc: %s\n", h.desc);
    printf("pck magic: 0x%08x\n", h.magic);
    printf("pck uboot_crc: 0x%08x\n", h.uboot_crc);
    printf("pck rootfs_crc: 0x%08x\n", h.rootfs_crc);
    printf("pck fw_crc: 0x%08x\n", h.fw_crc);
    printf("pck uboot size: %d\n", h.uboot_size);
    printf("pck rootfs size: %d\n", h.rootfs_size);
    printf("pck fw size: %d\n", h.fw_size);
}

// Reads the boundary line and part headers above the pace's floor; consumed receives their
// bytes. 1000 or a failure.
int read_part_heads(int fd, size_t &consumed, const BodyPace &pace)
{
    char line[kLineSize];
    consumed = 0;
    for (bool first = true;; first = false) {
        int n = g_F_n_GetLineFromSocket(fd, line, sizeof line, std::min(kLineWaitMs, pace.wait_ms(consumed)));
        if (n == -CGI_NO_DATA && pace.behind(consumed))
            return CGI_TIMEOUT;  // the heads trickle in slower than the floor
        if (n < 0)
            return CGI_SOCKET_ERROR;
        if (n == 0)
            return CGI_TIMEOUT;
        consumed += static_cast<size_t>(n) + 1;
        if (pace.behind(consumed))
            return CGI_TIMEOUT;
        if (consumed > kMaxPartHeads)
            return CGI_UPLOAD_FORMAT;
        if (!first && n < 3)
            return CGI_DONE;  // the bare CR LF after the headers
    }
}

bool host_name_char(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

// A host name or IPv4 address, or an IPv6 address in brackets.
bool valid_host(std::string_view host)
{
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        std::string_view inner = host.substr(1, host.size() - 2);
        return std::all_of(inner.begin(), inner.end(),
                           [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.'; });
    }
    if (host.empty() || host.size() > 253 || host.front() == '-' || host.front() == '.')
        return false;
    return std::all_of(host.begin(), host.end(), host_name_char);
}

bool parse_port(std::string_view text, int &port)
{
    if (text.empty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    port = std::atoi(std::string(text).c_str());
    return port >= 1 && port <= 65535;
}

// "Content-Length:" with blanks and tabs, then digits and nothing else: the length, else -1.
long reply_length(std::string_view line)
{
    std::string_view v = line.substr(std::strlen("Content-Length:"));
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t'))
        v.remove_prefix(1);
    while (!v.empty() && (v.back() == '\r' || v.back() == ' ' || v.back() == '\t'))
        v.remove_suffix(1);
    if (v.empty() || v.size() > 10 || !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    return std::strtol(std::string(v).c_str(), nullptr, 10);
}

bool starts_nocase(std::string_view line, std::string_view word)
{
    return line.size() >= word.size() && strncasecmp(line.data(), word.data(), word.size()) == 0;
}

// "HTTP/1.x 200", then a blank or the line's end.
bool is_ok_status(std::string_view line)
{
    if (!starts_nocase(line, "HTTP/1.") || line.size() < 12 || line.substr(8, 4) != " 200")
        return false;
    return line.size() == 12 || line[12] == ' ' || line[12] == '\r';
}

// Reads the reply head; length receives its Content-Length. 0 when the body may be read.
int read_reply_head(int fd, const IoDeadline &deadline, long &length)
{
    char line[kLineSize + 1];
    length = -1;
    bool chunked = false;
    for (int i = 0;; ++i) {
        if (i > kMaxReplyLines || deadline.passed())
            return -CGI_SOCKET_ERROR;
        int n = g_F_n_GetLineFromSocket(fd, line, kLineSize, std::min(kLineWaitMs, deadline.left_ms()));
        if (n < 0)
            return -CGI_SOCKET_ERROR;
        std::string_view text(line, static_cast<size_t>(n));
        if (i == 0) {
            // Only a whole 200 reply carries a package; a missing file and every other status do not.
            if (text.find("404 Not Found") != std::string_view::npos || !is_ok_status(text))
                return -CGI_NOT_FOUND;
            continue;
        }
        if (n + 1 <= 3)
            break;
        if (text.find("404 Not Found") != std::string_view::npos)
            return -CGI_NOT_FOUND;
        if (starts_nocase(text, "Content-Length:"))
            length = reply_length(text);
        else if (starts_nocase(text, "Transfer-Encoding:"))
            chunked = true;
    }
    if (chunked)
        length = -1;  // a chunked body is never taken for the package
    return 0;
}

}  // namespace

void finish_firmware_switch()
{
    if (std::optional<std::string> marker = read_file(kInstallMarker)) {
        finish_marked_switch(*marker);
        remove_file(kInstallMarker);
    }
    // What a crash during reception left: our own staged names beside the images, and the marker's.
    for (const char *image : kImages)
        remove_leftover_temporaries(image);
    remove_leftover_temporaries(kInstallMarker);
}

bool parse_firmware_url(const char *url, FirmwareUrl &out)
{
    out = FirmwareUrl();
    if (!url)
        return false;
    std::string_view u(url);
    size_t at = u.find("http://");
    if (at == std::string_view::npos)
        return false;
    std::string_view rest = u.substr(at + 7);
    size_t slash = rest.find('/');
    if (slash == std::string_view::npos)
        return false;
    std::string_view authority = rest.substr(0, slash);
    std::string_view file = rest.substr(slash + 1);
    file = file.substr(0, file.find('&'));
    if (size_t userinfo = authority.rfind('@'); userinfo != std::string_view::npos)
        authority.remove_prefix(userinfo + 1);
    std::string_view host = authority;
    size_t colon = authority.rfind(':');
    if (colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos) {
        host = authority.substr(0, colon);
        if (!parse_port(authority.substr(colon + 1), out.port))
            return false;
    }
    if (!valid_host(host) || file.empty())
        return false;
    for (unsigned char c : file)
        if (c <= 0x20 || c == 0x7f)
            return false;  // a blank or a line break would start another request line
    out.host = host.front() == '[' ? std::string(host.substr(1, host.size() - 2)) : std::string(host);
    out.host_header.assign(authority);
    out.file.assign(file);
    return true;
}

std::string firmware_url_for_log(const char *url)
{
    if (!url)
        return {};
    std::string u(url);
    size_t at = u.find("http://");
    if (at == std::string::npos)
        return u;
    size_t start = at + 7;
    size_t end = u.find('/', start);
    size_t userinfo = u.rfind('@', end == std::string::npos ? std::string::npos : end);
    if (userinfo != std::string::npos && userinfo >= start)
        u.replace(start, userinfo - start, "***");
    return u;
}

int g_F_n_GetImgToNand(int fd, int size, const char *real_path, char *buf, int buf_size, uint32_t crc,
                       const IoDeadline &deadline, PackageDigest *digest)
{
    if (size < 1)
        return CGI_DONE;
    int out = ::open(real_path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        printf("Open %s fail\n", real_path);
        return CGI_FAIL;
    }
    uint32_t computed = 0;
    int left = size;
    while (left > 0) {
        int piece = std::min(left, buf_size);
        int n = g_F_n_GetBufferFromSocket(fd, buf, piece, std::max(1, std::min(kBlockWaitMs, deadline.left_ms())));
        if (n < 0) {
            ::close(out);
            return CGI_SOCKET_ERROR;  // every reader failure, a stalled sender's included
        }
        if (deadline.passed()) {
            ::close(out);
            return CGI_TIMEOUT;
        }
        computed = crc32_update(computed, buf, static_cast<size_t>(n));
        if (digest)
            digest->update(buf, static_cast<size_t>(n));
        if (!write_fully(out, std::string_view(buf, static_cast<size_t>(n)))) {
            ::close(out);
            return CGI_SOCKET_ERROR;
        }
        left -= n;
    }
    if (::fsync(out) != 0 || ::close(out) != 0)
        return CGI_SOCKET_ERROR;
    printf("Match pck uboot_crc: 0x%08x 0x%08x\n", crc, computed);
    if (computed != crc) {
        printf("g_F_n_GetImgToNand: Firmware CRC not match\n");
        return CGI_CRC_MISMATCH;
    }
    return CGI_DONE;
}

extern "C" int g_F_n_FirmwareUpgradeToNand(const char *, const char *, httpd_fd *conn, int content_length)
{
    firmware_note_streamed_package(false);
    if (!conn)
        return CGI_SOCKET_ERROR;
    UploadLimits limits = upload_limits();
    if (content_length < 1 || content_length > limits.max_body) {
        sys_log(LOG_ERR, "Firmware size exceed %dM, len=%d", static_cast<int>(limits.max_body >> 20), content_length);
        return CGI_UPLOAD_SIZE;
    }
    std::unique_ptr<char, FreeDeleter> buf(static_cast<char *>(std::calloc(1, kReceiveBuffer)));
    if (!buf) {
        printf("g_F_n_FirmwareUpgradeToNand : calloc %d fail\n", kReceiveBuffer);
        return CGI_NO_MEMORY;
    }
    // The whole body within the time its announced size takes at the floor (and the time-out).
    IoDeadline deadline(body_deadline_ms(content_length, limits.timeout_s));
    BodyPace pace;
    size_t consumed = 0;
    if (int r = read_part_heads(conn->fd, consumed, pace); r != CGI_DONE)
        return r;

    unsigned char head[kFirmwareHeaderSize];
    if (g_F_n_GetBufferFromSocket(conn->fd, reinterpret_cast<char *>(head), sizeof head,
                                  std::max(1, std::min(kBlockWaitMs, deadline.left_ms()))) < 0)
        return CGI_SOCKET_ERROR;
    FirmwarePackageHeader h = parse_firmware_header(head);
    print_header(h);
    if (h.magic != kFirmwareMagic) {
        printf("Checksum fail %x\n", h.magic);
        return -1;
    }
    // Sizes first: nothing is written for a package that cannot fit the body it came in.
    int64_t images = firmware_images_length(h);
    int64_t needed = static_cast<int64_t>(consumed) + int64_t{kFirmwareHeaderSize} + images + int64_t{kSignatureTrailerSize};
    if (images >= 0 && needed > content_length && needed - int64_t{kSignatureTrailerSize} <= content_length) {
        sys_log(LOG_ERR, "firmware package refused: unsigned package");
        return CGI_UPLOAD_SIZE;  // header and images fit the body: only the signature trailer is missing
    }
    if (images < 0 || needed > content_length) {
        sys_log(LOG_ERR, "firmware package sizes do not fit its length %d", content_length);
        return CGI_UPLOAD_SIZE;
    }

    PackageDigest digest;
    digest.update(head, sizeof head);
    StagedImages staged;
    make_dirs("/mnt/ubifs_rec");
    struct Image {
        const char *target;
        int32_t size;
        uint32_t crc;
    };
    const Image parts[] = {{kUbootImage, h.uboot_size, h.uboot_crc},
                           {kRootfsImage, h.rootfs_size, h.rootfs_crc},
                           {kFwImage, h.fw_size, h.fw_crc}};
    for (const Image &image : parts) {
        if (image.size <= 0)
            continue;
        std::string temp = staged.stage(image.target);
        if (temp.empty())
            return CGI_FAIL;
        int r = g_F_n_GetImgToNand(conn->fd, image.size, temp.c_str(), buf.get(), kReceiveBuffer, image.crc, deadline, &digest);
        if (r != CGI_DONE)
            return r;
    }

    unsigned char trailer[kSignatureTrailerSize];
    if (g_F_n_GetBufferFromSocket(conn->fd, reinterpret_cast<char *>(trailer), kSignatureTrailerHead, kBlockWaitMs) < 0)
        return CGI_SOCKET_ERROR;
    if (std::memcmp(trailer, "FWSG", 4) != 0 || trailer[4] != kSignatureSize || trailer[5] || trailer[6] || trailer[7]) {
        sys_log(LOG_ERR, "firmware package refused: unsigned package");
        return CGI_CRC_MISMATCH;
    }
    if (g_F_n_GetBufferFromSocket(conn->fd, reinterpret_cast<char *>(trailer) + kSignatureTrailerHead, kSignatureSize,
                                  kBlockWaitMs) < 0)
        return CGI_SOCKET_ERROR;
    std::array<unsigned char, 32> md;
    if (!digest.finish(md) || !signature_verifies(md, signature_of_trailer(trailer))) {
        sys_log(LOG_ERR, "firmware package refused: signature does not verify");
        return CGI_CRC_MISMATCH;
    }
    // Only now, with the package proven whole, does a missing image remove its old file, in
    // the same recoverable step as the renames.
    const char *none = nullptr;
    if (!staged.install({h.rootfs_size == 0 ? kRootfsImage : none, h.fw_size == 0 ? kFwImage : none})) {
        sys_log(LOG_ERR, "firmware images could not be put in place");
        return CGI_SOCKET_ERROR;
    }
    firmware_note_streamed_package(true);
    return CGI_DONE;
}

extern "C" int g_F_n_GetFWIn(const char *, const char *fw_url, httpd_fd *conn, int)
{
    if (!conn)
        return -CGI_SOCKET_ERROR;
    UploadLimits limits = upload_limits();
    FirmwareUrl url;
    if (!parse_firmware_url(fw_url, url))
        return -CGI_NOT_FOUND;
    fprintf(stderr, "Debug: cgi_parse:%d CHECK >>> IP:%s,Port:%d,FWname:%s\n", __LINE__, url.host.c_str(), url.port,
            url.file.c_str());
    IoDeadline deadline(int64_t{limits.timeout_s} * 1000);
    int fd = get_connection(url.host.c_str(), url.port);
    if (fd < 1) {
        sys_log(LOG_ERR, "get_connection %s:%d Fail", url.host.c_str(), url.port);
        return -CGI_SOCKET_ERROR;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    std::string request = "GET /" + url.file +
                          " HTTP/1.1\r\nAccept: text/html, application/xhtml+xml, */*\r\nAccept-Language: zh-TW\r\n"
                          "User-Agent: Mozilla/5.0 (Windows NT 6.1; WOW64; Trident/7.0; rv:11.0) like Gecko\r\n"
                          "Accept-Encoding: identity\r\nHost: " +
                          url.host_header + "\r\nConnection: Keep-Alive\r\n\r\n";
    int sent = write_with_timeout(fd, request.data(), static_cast<int>(request.size()), kRequestWriteMs);
    if (sent != static_cast<int>(request.size())) {
        sys_log(LOG_ERR, "write_with_timeout Fail %d != %d", sent, static_cast<int>(request.size()));
        return -CGI_SOCKET_ERROR;
    }
    long length = -1;
    if (int r = read_reply_head(fd, deadline, length); r != 0)
        return r;
    if (length <= 0 || length > limits.max_fetch) {
        sys_log(LOG_ERR, "Firmware size is not correct %ld", length);
        return -CGI_UPLOAD_SIZE;
    }
    char *buf = static_cast<char *>(alloc_upload_buffer(static_cast<size_t>(length) + 1));
    if (!buf)
        return -CGI_NO_MEMORY;
    int r = g_F_n_GetBufferFromSocket(fd, buf, static_cast<int>(length), std::max(1, deadline.left_ms()));
    if (r != length) {
        std::free(buf);
        return r < 0 ? r : -CGI_SOCKET_ERROR;
    }
    release_upload(conn);
    conn->upload_buffer = buf;
    conn->cgi_file_start = buf;
    conn->cgi_file_size = static_cast<int>(length);
    return CGI_DONE;
}

}  // namespace camcgi
