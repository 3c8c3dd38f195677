#include "streams/still_jpeg.h"

#include "core/token_parsing.h"
#include "platform/clock.h"
#include "platform/nvram.h"
#include "platform/path_root.h"
#include "platform/profile_library.h"
#include "platform/syslog.h"
#include "platform/timed_io.h"
#include "streams/request_text.h"
#include "streams/snapshot_socket.h"
#include "streams/still_image.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <netinet/in.h>
#include <string>
#include <strings.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

extern "C" {
pthread_t vg_tGetJpegLoopThread[21];
}

namespace camcgi {
StreamKind still_jpeg_kind;
std::mutex &vg_tSJpegMutex = still_jpeg_kind.mutex;
std::atomic<int> vg_nSJpegMutexInitialize{0};
std::atomic<int> vg_n_StillJpegRunning{1};

int g_F_n_SendData(StillJpegConn *conn, const void *bytes, int length)
{
    return stream_append(conn, bytes, length, true);
}

int g_F_n_AvailSendBuf(StillJpegConn *conn)
{
    return stream_free_space(conn);
}

void g_S_ConnWrite(void *unused, void *conn)
{
    stream_write_cb(unused, conn);
}

void g_S_SJpegConnCheckAlive(void *unused, void *conn)
{
    stream_alive_cb(unused, conn);
}

void g_S_DropConn(StillJpegConn *conn)
{
    stream_drop(conn);
}
}  // namespace camcgi

using namespace camcgi;

namespace {

constexpr const char *kBoundary = "==STILLJPEGBOUNDARY==";
constexpr int kEmptyChecks = 50;  // 500 ms apart: a producer leaves 25 s after its last client
constexpr int kRetryMs = 500;

struct GetJpegLoopJob {
    int index;
    int width;
    int height;
    char resolution[64];
    int profile;  // 0: by resolution
};

// Producer slots, guarded by the list's mutex: a producer starts, and its first client is
// listed, in one hold of it. A producer that left marks its slot finished and is joined by
// the next start or by the unload.
bool g_slot_set[kStillJpegSlots];
bool g_slot_finished[kStillJpegSlots];

template <size_t N>
void copy_text(char (&dst)[N], const char *src)
{
    std::snprintf(dst, N, "%s", src ? src : "");
}

// Profiles 1..n take the top slots, one each, counted down from the last.
int profile_count()
{
    return std::clamp(to_int(nvram_safe_get("StreamProfile.MaxGroups")) + 1, 1, kStillJpegSlots - 1);
}

// One picture to every client of the job's index whose interval has passed.
void fan_out(const GetJpegLoopJob &job, const JpegFrame &frame)
{
    char head[512];
    int64_t now_ms = monotonic_ms();
    std::lock_guard<std::mutex> lock(vg_tSJpegMutex);
    for (StreamConn *base = still_jpeg_kind.head; base; base = base->next) {
        StillJpegConn *c = static_cast<StillJpegConn *>(base);
        if (c->source_index != job.index)
            continue;
        if (c->min_interval_ms > 0 && c->head_sent.load(std::memory_order_relaxed) &&
            now_ms - c->last_send_ms.load(std::memory_order_relaxed) < c->min_interval_ms)
            continue;
        bool first = !c->head_sent.load(std::memory_order_relaxed);
        int head_len = g_F_n_GenerateHdr(head, sizeof head, first ? 1 : 0, frame.length);
        int space = g_F_n_AvailSendBuf(c);
        if (space < frame.length + head_len) {
            printf("[STILL_JPEG]g_S_GetJpegLoop: avail_send_buf fail %d %d\n", frame.length, space);
            sys_log(LOG_ERR, "avail_send_buf fail %d %d\n", frame.length, space);
            continue;
        }
        if (g_F_n_SendData(c, head, head_len) != 0)
            continue;
        c->head_sent.store(true, std::memory_order_relaxed);
        g_F_n_SendData(c, frame.data, frame.length);
        c->last_send_ms.store(now_ms, std::memory_order_relaxed);
    }
}

bool no_client()
{
    std::lock_guard<std::mutex> lock(vg_tSJpegMutex);
    return still_jpeg_kind.head == nullptr;
}

// The producer's leaving: under the list's mutex, unless a client came in the meantime.
bool leave_if_no_client(int index)
{
    std::lock_guard<std::mutex> lock(vg_tSJpegMutex);
    if (still_jpeg_kind.head)
        return false;
    g_slot_finished[index] = true;
    return true;
}

void mark_finished(int index)
{
    std::lock_guard<std::mutex> lock(vg_tSJpegMutex);
    g_slot_finished[index] = true;
}

}  // namespace

int camcgi::still_jpeg_profile_slot(int profile)
{
    return kStillJpegSlots - std::clamp(profile, 1, kStillJpegSlots - 1);
}

bool camcgi::still_jpeg_producer_running(int index)
{
    if (index < 0 || index >= kStillJpegSlots)
        return false;
    std::lock_guard<std::mutex> lock(vg_tSJpegMutex);
    return g_slot_set[index] && !g_slot_finished[index];
}

extern "C" int g_F_n_GenerateHdr(char *out, int size, int first, int length)
{
    int n = first ? snprintf(out, static_cast<size_t>(size),
                             "HTTP/1.1 200 OK\r\nServer: httpd\r\nCache-Control: no-store\r\nPragma: no-cache\r\n"
                             "Connection: close\r\nContent-Type: multipart/x-mixed-replace;boundary=%s\r\n\r\n"
                             "--%s\r\nContent-Type: image/jpeg\r\nContent-Length: %d\r\n\r\n",
                             kBoundary, kBoundary, length)
                  : snprintf(out, static_cast<size_t>(size), "\r\n--%s\r\nContent-Type: image/jpeg\r\nContent-Length: %d\r\n\r\n",
                             kBoundary, length);
    return std::clamp(n, 0, size - 1);
}

extern "C" long g_F_n_TimeDiff(const struct timeval *later, const struct timeval *earlier)
{
    return (later->tv_sec - earlier->tv_sec) * 1000L + (later->tv_usec - earlier->tv_usec) / 1000L;
}

extern "C" int g_F_n_StillJpegClientNum(void)
{
    return stream_count(still_jpeg_kind);
}

extern "C" int g_F_n_CheckExistConn(int fd, FILE *stream)
{
    std::lock_guard<std::mutex> lock(vg_tSJpegMutex);
    return stream_listed_locked(still_jpeg_kind, fd, stream) ? 1 : 0;
}

extern "C" int g_F_n_GetOneJPEG(int profile, char *resolution, JpegFrame *frame)
{
    if (!frame)
        return -2;
    frame->length = 0;
    char path[kSnapshotPathSize] = {};
    char *got = nullptr;
    if (profile >= 1) {
        got = g_F_s_GetProfileSnapshot(profile, path, nullptr, nullptr);
        if (!got) {
            printf("[STILL_JPEG] g_F_n_GetOneJPEG : get jpeg file fail (via profile no %d)\n", profile);
            return -2;
        }
    } else {
        got = resolution ? g_F_s_GetSnapshot(resolution, 90, path, nullptr, nullptr) : nullptr;
        if (!got) {
            printf("[STILL_JPEG] g_F_n_GetOneJPEG : get jpeg file fail\n");
            return -2;
        }
    }
    if (!path[0] || get_file_len(path) <= 0) {
        printf("[STILL_JPEG] g_F_n_GetOneJPEG : file %s is not exist\n", path);
        return -2;
    }
    // The encoder's file becomes one of our own first, so the only file deleted is ours.
    std::string mine = move_to_private_jpeg(path);
    if (mine.empty()) {
        printf("[STILL_JPEG] g_F_n_GetOneJPEG : open %s fail\n", path);
        return -2;
    }
    int bytes = read_picture_file(root_path(mine), frame);
    if (bytes < 0)
        printf("[STILL_JPEG] g_F_n_GetOneJPEG : open %s fail\n", mine.c_str());
    ::unlink(root_path(mine).c_str());
    return bytes > 0 ? 0 : -2;
}

extern "C" void *g_S_GetJpegLoop(void *arg)
{
    std::unique_ptr<GetJpegLoopJob> job(static_cast<GetJpegLoopJob *>(arg));
    JpegFrame frame = {};
    size_t size = static_cast<size_t>(job->width) * static_cast<size_t>(job->height) * 3 / 2;
    frame.data = size > 0 ? static_cast<uint8_t *>(malloc(size)) : nullptr;
    frame.capacity = static_cast<int>(size);
    if (!frame.data) {
        sys_log(LOG_ERR, "malloc frame_data fail");
        printf("[STILL_JPEG] g_S_GetJpegLoop: %d exit\n", job->index);
        mark_finished(job->index);
        return nullptr;
    }
    int empty_checks = 0;
    bool left = false;
    while (vg_n_StillJpegRunning.load(std::memory_order_acquire) == 1) {
        if (no_client()) {
            if (++empty_checks >= kEmptyChecks && leave_if_no_client(job->index)) {
                left = true;
                break;
            }
            sleep_ms(kRetryMs);
            continue;
        }
        if (g_F_n_GetOneJPEG(job->profile, job->resolution, &frame) == -2) {
            printf("[STILL_JPEG] g_S_GetJpegLoop : NO_IMAGE_RETURN");
            sleep_ms(kRetryMs);
        } else {
            fan_out(*job, frame);
        }
        empty_checks = 0;
    }
    printf("[STILL_JPEG] g_S_GetJpegLoop: %d exit\n", job->index);
    if (!left)
        mark_finished(job->index);
    free(frame.data);
    return nullptr;
}

// Called with the list's mutex held (the add), so a producer and its first client appear together.
extern "C" int g_F_n_InitializeGetJpegLoop(int index, int profile, char *resolution, int width, int height)
{
    if (!given(resolution)) {
        printf("[STILL_JPEG] g_F_n_InitializeGetJpegLoop : resolution is null\n");
        return 0;
    }
    if (index < 0 || index >= kStillJpegSlots)
        return 0;
    if (g_slot_set[index] && !g_slot_finished[index])
        return 0;
    if (g_slot_set[index]) {
        pthread_join(vg_tGetJpegLoopThread[index], nullptr);  // it has left already
        g_slot_set[index] = false;
    }
    GetJpegLoopJob *job = new (std::nothrow) GetJpegLoopJob{};
    if (!job) {
        printf("[STILL_JPEG] g_F_n_InitializeGetJpegLoop : malloc info fail\n");
        return 0;
    }
    job->index = index;
    job->profile = profile;
    job->width = width;
    job->height = height;
    copy_text(job->resolution, resolution);
    vg_n_StillJpegRunning.store(1, std::memory_order_release);
    int r = pthread_create(&vg_tGetJpegLoopThread[index], nullptr, g_S_GetJpegLoop, job);
    printf("[STILL_JPEG] pthread_create g_S_GetJpegLoop %d %s\n", r, resolution);
    if (r != 0) {
        delete job;
        return 0;
    }
    g_slot_set[index] = true;
    g_slot_finished[index] = false;
    return 0;
}

extern "C" int g_F_n_AddStillJpeg(int fd, FILE *stream, int profile, char *resolution, char *timeout_ms,
                                  char *interval_ms)
{
    if (fd < 0)
        return -1;
    if (profile < 1 && !given(resolution))
        return -1;
    if (g_F_n_CheckExistConn(fd, stream)) {
        printf("[STILL_JPEG] check_exist_conn %d\n", fd);
        return 0;
    }
    int index = 0;
    int profiles = profile_count();
    std::string size_text;
    if (profile >= 1) {
        if (profile > profiles) {
            printf("[STILL_JPEG] The profile no %d is not support (max. %d)\n", profile, profiles);
            return -1;
        }
        index = still_jpeg_profile_slot(profile);
        size_text = nvram_safe_get("Image.I0.Appearance%d.Resolution", profile);
    } else {
        std::string list = nvram_safe_get("Properties.Image.Resolution");
        Tokens tokens(token_parsing(list.c_str(), ","));
        if (!tokens) {
            printf("[STILL_JPEG] token_parsing error!\n");
            return -1;
        }
        index = -1;
        // Slots above the resolutions' belong to the profiles.
        int usable = std::min(tokens->count, kStillJpegSlots - profiles);
        for (int i = 0; i < usable; ++i)
            if (tokens->tokens[i] && strcasecmp(tokens->tokens[i], resolution) == 0) {
                index = i;
                break;
            }
        if (index < 0) {
            printf("[STILL_JPEG] The resolution %s is not support (%s)\n", resolution, list.c_str());
            return -1;
        }
        size_text = resolution;
    }
    if (g_F_n_StillJpegClientNum() >= kStillJpegMaxClients) {
        printf("[STILL_JPEG] Service is Full (%d)\n", kStillJpegMaxClients);
        return -1;
    }
    vg_nSJpegMutexInitialize.store(1, std::memory_order_relaxed);
    int width = 0, height = 0;
    query_resolution(size_text.c_str(), &width, &height, 0, nvram_safe_get("Properties.Hardware.Version").c_str(),
                     "mjpeg");
    if (width < 1 || height < 1) {
        printf("[STILL_JPEG] calloc send_buf %d fail\n", width * height);
        return -1;
    }
    auto conn = std::make_unique<StillJpegConn>();
    std::string peer = stream_peer_text(fd);
    std::lock_guard<std::mutex> lock(vg_tSJpegMutex);
    if (stream_listed_locked(still_jpeg_kind, fd, stream))
        return 0;
    int listed = 0;
    for (StreamConn *c = still_jpeg_kind.head; c; c = c->next)
        ++listed;
    if (listed >= kStillJpegMaxClients) {
        printf("[STILL_JPEG] Service is Full (%d)\n", kStillJpegMaxClients);
        return -1;
    }
    if (!stream_alloc_ring(conn.get(), width * height)) {
        printf("[STILL_JPEG] calloc send_buf %d fail\n", width * height);
        return -1;
    }
    copy_text(conn->peer_ip, peer.c_str());
    copy_text(conn->resolution, size_text.c_str());
    conn->write_timeout_ms = still_write_timeout(timeout_ms);
    conn->min_interval_ms = given(interval_ms) ? std::max(0, to_int(interval_ms)) : 0;
    conn->source_index = index;
    printf("[STILL_JPEG] initialize_jpeg_loop %d %s\n", index, size_text.c_str());
    g_F_n_InitializeGetJpegLoop(index, profile >= 1 ? profile : 0, size_text.data(), width, height);
    stream_link_locked(still_jpeg_kind, conn.release(), fd, stream);
    return 0;
}

void camcgi::stop_still_jpeg_streams()
{
    vg_n_StillJpegRunning.store(0, std::memory_order_release);
    std::vector<pthread_t> joining;
    {
        std::lock_guard<std::mutex> lock(vg_tSJpegMutex);
        for (int i = 0; i < kStillJpegSlots; ++i) {
            if (!g_slot_set[i])
                continue;
            joining.push_back(vg_tGetJpegLoopThread[i]);
            g_slot_set[i] = false;
            g_slot_finished[i] = false;
        }
    }
    for (pthread_t t : joining)
        pthread_join(t, nullptr);
    stream_drop_all(still_jpeg_kind);
    vg_n_StillJpegRunning.store(1, std::memory_order_release);
}

namespace {
struct KindSetup {
    KindSetup()
    {
        still_jpeg_kind.write_cb = g_S_ConnWrite;
        still_jpeg_kind.alive_cb = g_S_SJpegConnCheckAlive;
    }
    // Unloading the library: no producer may outlive the list it feeds.
    ~KindSetup() { stop_still_jpeg_streams(); }
} g_kind_setup;
}  // namespace
