#include "streams/snapshot_socket.h"

#include "camcgi/httpd.h"
#include "platform/clock.h"
#include "platform/crypto.h"
#include "platform/fifo.h"
#include "platform/files.h"
#include "platform/message.h"
#include "platform/nvram.h"
#include "platform/path_root.h"
#include "platform/profile_library.h"
#include "platform/timed_io.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
constexpr int kIoLimitMs = 4000;      // the encoder gets this long to take and answer a request
constexpr int kDaemonWaitMs = 4000;   // the streaming daemon gets this long to write its picture
constexpr int kTrailerSize = 120;
constexpr const char *kPrivateFolder = "/tmp/snapshot_out";

struct Socket {
    int fd;
    ~Socket()
    {
        if (fd >= 0)
            close(fd);
    }
};

// Reads exactly n bytes before the deadline; n, or what the failing read gave (0 or less).
int read_exactly(int fd, void *buffer, int n, int64_t deadline_ms)
{
    int got = 0;
    while (got < n) {
        int left = static_cast<int>(deadline_ms - monotonic_ms());
        if (left <= 0 || can_read_with_timeout(fd, left) != 1)
            return got > 0 ? got : -1;
        ssize_t r = read(fd, static_cast<char *>(buffer) + got, static_cast<size_t>(n - got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return static_cast<int>(r);
        got += static_cast<int>(r);
    }
    return got;
}

void put_le32(unsigned char *p, int32_t v)
{
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(u >> (8 * i));
}

uint32_t get_le32(const unsigned char *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void request_payload(unsigned char out[16], int profile_index, int width, int height, int quality)
{
    put_le32(out, profile_index);
    put_le32(out + 4, width);
    put_le32(out + 8, height);
    put_le32(out + 12, quality);
}

bool parse_number(std::string_view s, int &out)
{
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

int video_standard()
{
    if (strcasecmp(nvram_safe_get("Properties.ImageSource.SensorType").c_str(), "CCD") != 0)
        return 0;
    return strcasecmp(nvram_safe_get("ImageSource.I0.Video.DetectedType").c_str(), "ntsc") == 0 ? 1 : 2;
}

bool is_regular(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace

namespace camcgi {
std::string move_to_private_jpeg(const std::string &system_path)
{
    if (!make_dirs(kPrivateFolder, 0700))
        return {};
    for (int attempt = 0; attempt < 8; ++attempt) {
        unsigned char r[8];
        if (!random_bytes(r, sizeof r))
            return {};
        std::string name = std::string(kPrivateFolder) + "/" + to_hex(std::string_view(reinterpret_cast<char *>(r), sizeof r)) + ".jpg";
        int fd = ::open(root_path(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return {};
        }
        ::close(fd);
        if (::rename(root_path(system_path).c_str(), root_path(name).c_str()) != 0) {
            ::unlink(root_path(name).c_str());
            return {};
        }
        return name;
    }
    return {};
}

std::string daemon_snapshot(int profile, std::string *awaited)
{
    std::string daemon_file = "/tmp/venc_info/snapshot/" + std::to_string(profile - 1) + ".jpg";
    if (awaited)
        *awaited = daemon_file;
    std::string moved;
    cgi_snapshot_mutex_lock();
    // A pipe without a reader fails at once; the daemon still gets its time to leave a picture.
    fifo_write("/tmp/stream", "snapshot::" + std::to_string(profile - 1) + "\n");
    int64_t deadline = monotonic_ms() + kDaemonWaitMs;
    while (!is_regular(root_path(daemon_file)) && monotonic_ms() <= deadline)
        sleep_ms(1);
    if (is_regular(root_path(daemon_file)))
        moved = move_to_private_jpeg(daemon_file);
    cgi_snapshot_mutex_unlock();
    return moved;
}
}  // namespace camcgi

extern "C" int g_F_n_GenJpegCmd(unsigned char *buffer, int type, const unsigned char *payload, int payload_length)
{
    if (!buffer || payload_length < 0 || payload_length > 0xfffe)
        return -1;
    int length = payload_length + 1;
    buffer[0] = camcgi::kJpegCmdStart;
    buffer[1] = static_cast<unsigned char>(length >> 8);
    buffer[2] = static_cast<unsigned char>(length & 0xff);
    buffer[3] = static_cast<unsigned char>(type);
    if (payload_length > 0)
        std::memcpy(buffer + 4, payload, static_cast<size_t>(payload_length));
    return payload_length + 4;
}

extern "C" int g_F_n_FullRead(int fd, void *buffer, int n)
{
    int r = read_exactly(fd, buffer, n, monotonic_ms() + kIoLimitMs);
    if (r != n)
        printf("full read have some error %d!\n", r);
    return r;
}

extern "C" int g_F_n_JpegGetFileFrameInfo(const char *path, unsigned char info[120])
{
    if (!path || !info)
        return 0;
    int fd = ::open(root_path(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        printf("Can't open file %s\n", path);
        return 0;
    }
    off_t end = lseek(fd, 0, SEEK_END);
    bool ok = end >= kTrailerSize && pread(fd, info, kTrailerSize, end - kTrailerSize) == kTrailerSize;
    ::close(fd);
    return ok ? 1 : 0;
}

extern "C" char *g_F_s_SendSnapshotCmd(const unsigned char payload[16], char *path_out, int *width_out,
                                       int *height_out)
{
    if (!payload || !path_out)
        return nullptr;
    Socket sock{create_client_unix_domain_socket("/tmp/venc_info/ctrl_sck")};
    if (sock.fd < 0)
        return nullptr;
    unsigned char request[20];
    int len = g_F_n_GenJpegCmd(request, camcgi::kJpegCmdSnapshot, payload, 16);
    int written = write_with_timeout(sock.fd, request, len, kIoLimitMs);
    if (written != len) {
        printf("Write fail. ret = %d\n", written);
        return nullptr;
    }
    int64_t deadline = monotonic_ms() + kIoLimitMs;
    unsigned char head[3];
    if (read_exactly(sock.fd, head, 3, deadline) != 3) {
        printf("read fail.\n");
        return nullptr;
    }
    if (head[0] != camcgi::kJpegCmdStart) {
        printf("start code incorrect.\n");
        return nullptr;
    }
    int length = head[1] << 8 | head[2];
    char body[kSnapshotPathSize];
    if (length < 1 || length >= static_cast<int>(sizeof body) || read_exactly(sock.fd, body, length, deadline) != length) {
        printf("read fail 2.\n");
        return nullptr;
    }
    if (body[0] != camcgi::kJpegCmdSnapshot) {
        printf("type fail.\n");
        return nullptr;
    }
    std::memcpy(path_out, body + 1, static_cast<size_t>(length - 1));
    path_out[length - 1] = '\0';
    if (width_out && height_out) {
        unsigned char info[kTrailerSize];
        if (g_F_n_JpegGetFileFrameInfo(path_out, info)) {
            *width_out = static_cast<int>(get_le32(info));
            *height_out = static_cast<int>(get_le32(info + 4));
        }
    }
    return path_out;
}

extern "C" char *g_F_s_GetProfileSnapshot(int profile, char *path_out, int *width_out, int *height_out)
{
    if (profile < 1 || profile > get_max_profile() + 1)
        return nullptr;
    unsigned char payload[16];
    request_payload(payload, profile - 1, 0, 0, 90);
    return g_F_s_SendSnapshotCmd(payload, path_out, width_out, height_out);
}

extern "C" int g_F_b_GetResolution(char *name, int *width, int *height)
{
    if (!name || !width || !height)
        return 0;
    query_resolution(name, width, height, video_standard(), nvram_safe_get("Properties.Hardware.Version").c_str(), "any");
    return *width != 0 && *height != 0 ? 1 : 0;
}

extern "C" char *g_F_s_GetSnapshot(char *size, int quality, char *path_out, int *width_out, int *height_out)
{
    if (!size)
        return nullptr;
    std::string text = size;
    std::replace(text.begin(), text.end(), 'X', 'x');
    int width = 0, height = 0;
    if (text.find('x') != std::string::npos) {
        std::string_view v = text;
        size_t x = v.find('x');
        if (!parse_number(v.substr(0, x), width) || !parse_number(v.substr(x + 1), height))
            return nullptr;  // "640x480x2" and the like
    } else if (!g_F_b_GetResolution(text.data(), &width, &height)) {
        return nullptr;
    }
    unsigned char payload[16];
    request_payload(payload, -1, width, height, quality);
    return g_F_s_SendSnapshotCmd(payload, path_out, width_out, height_out);
}

extern "C" char *g_F_s_PemuriGetJPEG(int profile, char *path_out)
{
    if (!path_out)
        return nullptr;
    std::string folder = "/tmp/snapshotfolder/" + std::to_string(profile - 1) + "/";
    std::string found;
    if (DIR *dir = opendir(root_path(folder).c_str())) {
        std::vector<std::string> names;
        while (struct dirent *e = readdir(dir)) {
            std::string name = e->d_name;
            if (name == "." || name == "..")
                continue;
            std::string full = root_path(folder + name);
            struct stat st;
            if (lstat(full.c_str(), &st) != 0)
                continue;
            if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && name.size() > 4 && name.compare(name.size() - 4, 4, ".jpg") == 0))
                names.push_back(name);
        }
        closedir(dir);
        std::sort(names.begin(), names.end());
        for (auto it = names.rbegin(); it != names.rend(); ++it)
            if (it->find(".jpg") != std::string::npos && is_regular(root_path(folder + *it))) {
                found = folder + *it;
                break;
            }
    }
    std::string moved;
    if (!found.empty())
        moved = camcgi::move_to_private_jpeg(found);
    if (moved.empty()) {
        moved = camcgi::daemon_snapshot(profile);
    }
    if (moved.empty())
        return nullptr;
    std::snprintf(path_out, kSnapshotPathSize, "%s", moved.c_str());
    return path_out;
}
