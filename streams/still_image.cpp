#include "streams/still_image.h"

#include "platform/clock.h"
#include "platform/crypto.h"
#include "platform/fifo.h"
#include "platform/files.h"
#include "platform/message.h"
#include "platform/nvram.h"
#include "platform/path_root.h"
#include "platform/syslog.h"
#include "streams/request_text.h"

#include <algorithm>
#include <arpa/inet.h>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <pthread.h>
#include <string>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern "C" {
int vg_tSnapshotTimestamp[21];
int vg_tGetSnapshotTimestamp[21];
}

namespace camcgi {
namespace {

constexpr const char *kBoundary = "==BRASKSTILLIMAGEBOUNDARY==";
constexpr const char *kService = "HTTP (STILL IMAGE)";
constexpr int kMaxProfile = 20;
constexpr int kStatsPeriodS = 20;
constexpr int kHeadRing = 16384;  // room for the heads of every frame slot, the script head included

void log_disconnect(StreamConn *c)
{
    write_connection_log("Disconnect", static_cast<StillImageConn *>(c)->peer_ip, kService);
}

void send_count()
{
    set_still_image_client_num(still_image_client_num());
}

// Producer threads by profile; set and cleared on the request thread.
std::mutex g_threads_mutex;
pthread_t g_threads[kProfileSlots];
bool g_thread_set[kProfileSlots];

template <size_t N>
void copy_text(char (&dst)[N], const std::string &src)
{
    size_t n = std::min(src.size(), N - 1);
    std::memcpy(dst, src.data(), n);
    dst[n] = '\0';
}

bool is_mjpeg(int profile)
{
    return strcasecmp(nvram_safe_get("Image.I0.Appearance%d.Format", profile).c_str(), "mjpeg") == 0;
}

// The profile a client asks for; 0 when none fits.
int choose_profile(int mode, const char *resolution, const char *profile, const char *profilename)
{
    int asked = given(profile) ? to_int(profile) : 0;
    if (mode == kStillSnapshotLoop)
        return asked >= 1 ? asked : get_max_profile();
    if (asked >= 1) {
        if (!is_mjpeg(asked)) {
            printf("add_still_image profile fail %s\n", profile);
            return 0;
        }
        return asked;
    }
    int top = std::min(to_int(nvram_safe_get("StreamProfile.MaxGroups")) + 1, kMaxProfile);
    for (int n = top; n >= 1; --n) {
        if (strcasecmp(nvram_safe_get("Image.I0.Appearance%d.Enabled", n).c_str(), "yes") != 0 || !is_mjpeg(n))
            continue;
        if (given(profilename)) {
            if (strcasecmp(nvram_safe_get("Image.I0.Appearance%d.Name", n).c_str(), profilename) == 0)
                return n;
        } else if (given(resolution)) {
            if (resolution_similar(resolution, nvram_safe_get("Image.I0.Appearance%d.Resolution", n).c_str()) == 0)
                return n;
        } else {
            return n;
        }
    }
    printf("No match profile %s\n", given(profilename) ? profilename : given(resolution) ? resolution : "");
    return 0;
}

// Reusable frames, each filled once and queued by reference to every client of the frame. The
// store follows the demand: frames no client holds any more are let go beyond a small reserve.
class FrameStore {
public:
    ~FrameStore()
    {
        for (SharedFrame *f : frames_)
            f->release();
    }
    SharedFrame *take(size_t length)
    {
        SharedFrame *found = nullptr;
        size_t idle = 0;
        for (auto it = frames_.begin(); it != frames_.end();) {
            SharedFrame *f = *it;
            bool free_now = f->only_owner();
            if (free_now && !found && f->capacity >= length) {
                found = f;
            } else if (free_now && (++idle > kReserve || f->capacity < length)) {
                it = frames_.erase(it);
                f->release();
                continue;
            }
            ++it;
        }
        if (found)
            return found;
        SharedFrame *f = new SharedFrame(length + length / 4);
        if (!f->data) {
            f->release();
            return nullptr;
        }
        frames_.push_back(f);
        return f;
    }

private:
    static constexpr size_t kReserve = 4;
    std::vector<SharedFrame *> frames_;
};

struct Stats {
    int64_t since_ms;
    int frames = 0;
};

void print_stats(Stats &stats, const char *what, const VideoProfileInfo &info)
{
    int64_t now = monotonic_ms();
    if (now - stats.since_ms < kStatsPeriodS * 1000)
        return;
    int maxfps = to_int(nvram_safe_get("Image.I0.Stream%d.FPS", info.profile));
    if (maxfps < 1 || maxfps > 30)
        maxfps = 30;
    printf("[%s %s] fps = %d maxfps = %d client_num = %d\n", what, info.resolution, stats.frames / kStatsPeriodS,
           maxfps, still_image_client_num());
    stats.since_ms = now;
    stats.frames = 0;
}

// The script-push chunk of one frame, made once for all its clients.
std::string script_chunk(const JpegFrame &frame)
{
    std::string line = "<script type='text/javascript'>window.parent.updateimg('" +
                       b64_encode(std::string_view(reinterpret_cast<const char *>(frame.data),
                                                   static_cast<size_t>(frame.length))) +
                       "');</script>\r\n";
    char size[16];
    snprintf(size, sizeof size, "%zX\r\n", line.size());
    return size + line + "\r\n";
}

const std::string &script_head()
{
    static const std::string head = [] {
        std::string h = "HTTP/1.1 200 OK\r\nServer: httpd\r\nCache-Control: no-store\r\nPragma: no-cache\r\n"
                        "Content-Type: text/html\r\nConnection: close\r\n\r\n";
        h += "<html><head>\r\n<!--";
        h.append(845, ' ');
        h += "\t\t";
        h.append(74, ' ');
        h += "-->\r\n</head>\r\n<body>\r\n\r\n";
        return h;
    }();
    return head;
}

// The frame, copied once into a frame every client of it shares; null when memory is short.
SharedFrame *share(FrameStore &store, const void *data, size_t length)
{
    SharedFrame *shared = store.take(length);
    if (!shared)
        return nullptr;
    std::memcpy(shared->data, data, length);
    shared->length = length;
    return shared;
}

// What one frame becomes for the clients: the JPEG, and for script-push clients its chunk.
struct FrameForClients {
    const JpegFrame &frame;
    FrameStore &jpegs;
    FrameStore &chunks;
    SharedFrame *jpeg = nullptr;
    SharedFrame *chunk = nullptr;  // made on the first script client

    SharedFrame *for_mode(int mode)
    {
        if (mode != kStillScript)
            return jpeg;
        if (!chunk) {
            std::string text = script_chunk(frame);
            chunk = share(chunks, text.data(), text.size());
        }
        return chunk;
    }
};

// Queues one frame to every client of the profile that wants it: the head into the client's
// ring, the frame by reference. multipart_only: the snapshot loop sends every mode but the
// single JPEG as multipart.
void fan_out(int profile, FrameForClients &out, bool multipart_only)
{
    const JpegFrame &frame = out.frame;
    char head[512];
    int64_t now_ms = monotonic_ms();
    std::lock_guard<std::mutex> lock(still_image_kind.mutex);
    for (StreamConn *base = still_image_kind.head; base; base = base->next) {
        StillImageConn *c = static_cast<StillImageConn *>(base);
        if (c->profile != profile)
            continue;
        if (c->min_interval_ms > 0 && now_ms - c->last_send_ms.load(std::memory_order_relaxed) <= c->min_interval_ms)
            continue;
        bool head_sent = c->head_sent.load(std::memory_order_relaxed);
        int mode = c->mode;
        if (multipart_only && mode == kStillScript)
            mode = kStillMjpeg;
        const char *head_bytes = head;
        int head_len = 0;
        if (mode == kStillSingle) {
            if (head_sent)
                continue;
            head_len = snprintf(head, sizeof head,
                                "HTTP/1.1 200 OK\r\nServer: httpd\r\nCache-Control: no-store\r\nPragma: no-cache\r\n"
                                "Connection: close\r\nContent-Type: image/jpeg\r\nContent-Length: %d\r\n\r\n",
                                frame.length);
        } else if (mode == kStillScript) {
            head_bytes = script_head().data();
            head_len = head_sent ? 0 : static_cast<int>(script_head().size());
        } else if (!head_sent) {
            head_len = snprintf(head, sizeof head,
                                "HTTP/1.1 200 OK\r\nServer: httpd\r\nCache-Control: no-store\r\nPragma: no-cache\r\n"
                                "Connection: close\r\nContent-Type: multipart/x-mixed-replace;boundary=%s\r\n\r\n"
                                "--%s\r\nContent-Type: image/jpeg\r\nContent-Length: %d\r\n\r\n",
                                kBoundary, kBoundary, frame.length);
        } else {
            head_len = snprintf(head, sizeof head, "\r\n--%s\r\nContent-Type: image/jpeg\r\nContent-Length: %d\r\n\r\n",
                                kBoundary, frame.length);
        }
        SharedFrame *body = out.for_mode(mode);
        if (!body)
            continue;  // no memory for the shared frame: nobody gets this one
        if (!stream_can_queue(c, head_len, static_cast<int>(body->length))) {
            int space = stream_free_space(c);
            printf("avail_send_buf fail %d %d\n", frame.length, space);
            sys_log(LOG_ERR, "avail_send_buf fail %d %d\n", frame.length, space);
            continue;
        }
        if (mode == kStillSingle)
            c->close_after_drain.store(true, std::memory_order_release);
        if (head_len > 0 && stream_append(c, head_bytes, head_len, mode != kStillSingle) != 0)
            continue;
        c->head_sent.store(true, std::memory_order_relaxed);
        stream_append_frame(c, body, true);
        c->last_send_ms.store(now_ms, std::memory_order_relaxed);
    }
    stream_kick_locked(still_image_kind);
}

// One frame to the clients of a profile.
void send_frame(int profile, const JpegFrame &frame, FrameStore &jpegs, FrameStore &chunks, bool multipart_only)
{
    FrameForClients out{frame, jpegs, chunks};
    out.jpeg = share(jpegs, frame.data, static_cast<size_t>(frame.length));
    if (!out.jpeg)
        return;
    fan_out(profile, out, multipart_only);
}

struct ProducerBuffers {
    std::unique_ptr<VideoProfileInfo> info;
    JpegFrame frame = {};
    ~ProducerBuffers() { free(frame.data); }
};

bool alloc_frame(ProducerBuffers &b, bool zeroed)
{
    int size = b.info->width * b.info->height * 3 / 2;
    if (size < 1)
        return false;
    b.frame.data = static_cast<uint8_t *>(zeroed ? calloc(static_cast<size_t>(size), 1) : malloc(static_cast<size_t>(size)));
    b.frame.capacity = b.frame.data ? size : 0;
    return b.frame.data != nullptr;
}

void snapshot_recorder(const char *word, int profile)
{
    char cmd[64];
    snprintf(cmd, sizeof cmd, "%s%d", word, profile);
    printf("[snapshot loop] cmd = [echo \"%s\" > /tmp/snapshot_rec]\n", cmd);
    fifo_write("/tmp/snapshot_rec", std::string(cmd) + "\n");
}

}  // namespace

StreamKind still_image_kind;
std::atomic<int> mutex_initialize{0};
std::atomic<int> still_image_running{0};

std::string stream_peer_text(int fd)
{
    struct sockaddr_storage addr = {};
    socklen_t len = sizeof addr;
    char text[INET6_ADDRSTRLEN] = {};
    if (getpeername(fd, reinterpret_cast<struct sockaddr *>(&addr), &len) != 0)
        return {};
    if (addr.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<struct sockaddr_in *>(&addr)->sin_addr, text, sizeof text);
    else if (addr.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<struct sockaddr_in6 *>(&addr)->sin6_addr, text, sizeof text);
    return text;
}

int read_picture_file(const std::string &native_path, JpegFrame *frame)
{
    int fd = ::open(native_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return -1;
    int got = 0;
    while (got < frame->capacity) {
        ssize_t n = ::read(fd, frame->data + got, static_cast<size_t>(frame->capacity - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<int>(n);
    }
    ::close(fd);
    frame->length = got;
    return got;
}


int send_data(StillImageConn *conn, const void *bytes, int length, int enable)
{
    return stream_append(conn, bytes, length, enable != 0);
}

int avail_send_buf(StillImageConn *conn)
{
    return stream_free_space(conn);
}

void conn_write(void *unused, void *conn)
{
    stream_write_cb(unused, conn);
}

void check_alive(void *unused, void *conn)
{
    stream_alive_cb(unused, conn);
}

void drop_conn(StillImageConn *conn)
{
    stream_drop(conn);
}

int still_write_timeout(const char *text)
{
    if (!given(text))
        return 1000;
    for (const char *p = text; *p; ++p)
        if (*p < '0' || *p > '9')
            return 1000;
    if (std::strlen(text) > 6)
        return 5000;
    int v = to_int(text, 1000);
    return std::clamp(v, 1, 5000);
}

}  // namespace camcgi

using namespace camcgi;

namespace {
void stop_producers_and_clients();

struct KindSetup {
    KindSetup()
    {
        still_image_kind.before_drop = log_disconnect;
        still_image_kind.after_drop = send_count;
        still_image_kind.write_cb = conn_write;
        still_image_kind.alive_cb = check_alive;
        still_image_kind.loop_flush = true;
    }
    // Unloading the library: no producer or source thread may outlive the lists they use.
    ~KindSetup();
} g_kind_setup;
}

KindSetup::~KindSetup()
{
    stop_still_image_streams();
}

void camcgi::stop_still_image_streams()
{
    // The producers stop asking first, so that none waits on a frame that will not come.
    still_image_running.store(0, std::memory_order_release);
    jpeg_source_stop_all();
    stop_producers_and_clients();
    jpeg_source_allow();
}

extern "C" int still_image_client_num(void)
{
    return stream_count(still_image_kind);
}

extern "C" int stream_client_num(void)
{
    return to_int(nvram_safe_get("STREAM_VIEWER")) + to_int(nvram_safe_get("HTTPSTREAM_VIEWER"));
}

extern "C" void set_still_image_client_num(int n)
{
    fifo_write("/tmp/message", "STILLIMAGE_VIEWER:" + std::to_string(n) + "\n");
}

extern "C" int check_client_num(VideoProfileInfo *profile)
{
    if (!profile)
        return 0;
    std::lock_guard<std::mutex> lock(still_image_kind.mutex);
    int n = 0;
    for (StreamConn *base = still_image_kind.head; base; base = base->next) {
        StillImageConn *c = static_cast<StillImageConn *>(base);
        if (resolution_similar(c->resolution, profile->resolution) != 0)
            continue;
        if (c->mode != kStillSingle || !c->head_sent.load(std::memory_order_relaxed))
            ++n;
    }
    return n;
}

extern "C" int check_exist_conn(int fd, FILE *stream)
{
    std::lock_guard<std::mutex> lock(still_image_kind.mutex);
    return stream_listed_locked(still_image_kind, fd, stream) ? 1 : 0;
}

// Called with the list's mutex held, so a producer and its first client appear together.
extern "C" int initialize_jpeg_loop(int profile, int mode)
{
    if (profile < 0 || profile >= kProfileSlots) {
        printf("initialize_jpeg_loop : wrong profile_num %d\n", profile);
        return -1;
    }
    std::lock_guard<std::mutex> lock(g_threads_mutex);
    if (g_thread_set[profile])
        return 0;
    VideoProfileInfo *info = static_cast<VideoProfileInfo *>(calloc(1, sizeof(VideoProfileInfo)));
    if (!info) {
        printf("initialize_jpeg_loop : malloc info fail\n");
        return -1;
    }
    qelt_get_profile_info(profile, info);
    info->profile = profile;
    void *(*body)(void *) = mode == kStillSnapshotLoop ? g_S_SnapshotLoop : jpeg_loop;
    int r = pthread_create(&g_threads[profile], nullptr, body, info);
    printf(mode == kStillSnapshotLoop ? "pthread_create jpeg_loop_thread (snapshot) %d\n"
                                      : "pthread_create jpeg_loop_thread (jpeg) %d\n",
           r);
    if (r != 0) {
        free(info);
        return -1;
    }
    g_thread_set[profile] = true;
    return 0;
}

extern "C" int add_still_image(int fd, FILE *stream, int mode, char *resolution, char *profile, char *profilename,
                               char *timeout_ms, char *interval_ms)
{
    if (fd < 0 || mode < kStillSingle || mode > kStillSnapshotLoop)
        return -1;
    still_image_running.store(1, std::memory_order_release);
    std::string peer = stream_peer_text(fd);
    int write_timeout = still_write_timeout(timeout_ms);
    if (check_exist_conn(fd, stream)) {
        printf("check_exist_conn %d\n", fd);
        return 0;
    }
    int viewers = stream_client_num() + still_image_client_num();
    if (to_int(nvram_safe_get("Image.MaxViewers")) <= viewers) {
        printf("cur_viewers %d\n", viewers);
        return -1;
    }
    mutex_initialize.store(1, std::memory_order_relaxed);
    int p = choose_profile(mode, resolution, profile, profilename);
    if (p < 1 || p > kMaxProfile)
        return -1;
    std::string chosen = nvram_safe_get("Image.I0.Appearance%d.Resolution", p);
    int width = 0, height = 0;
    query_resolution(chosen.c_str(), &width, &height, 0, nvram_safe_get("Properties.Hardware.Version").c_str(), "mjpeg");
    auto conn = std::make_unique<StillImageConn>();
    // Heads go into a small ring and frames by reference, within the frame-sized budget.
    if (width < 1 || height < 1 || !stream_alloc_ring(conn.get(), kHeadRing)) {
        printf("calloc send_buf %d fail\n", width * height);
        return -1;
    }
    conn->budget = width * height;
    conn->mode = mode;
    conn->profile = p;
    copy_text(conn->peer_ip, peer);
    copy_text(conn->resolution, chosen);
    conn->width = width;
    conn->height = height;
    conn->write_timeout_ms = write_timeout;
    conn->min_interval_ms = given(interval_ms) ? std::max(0, to_int(interval_ms)) : 0;
    {
        std::lock_guard<std::mutex> lock(still_image_kind.mutex);
        if (stream_listed_locked(still_image_kind, fd, stream))
            return 0;
        printf("initialize_jpeg_loop %d %s\n", p, chosen.c_str());
        if (initialize_jpeg_loop(p, mode) != 0)
            return -1;
        stream_link_locked(still_image_kind, conn.release(), fd, stream);
    }
    write_connection_log("Connect", peer.c_str(), kService);
    set_still_image_client_num(still_image_client_num());
    return 0;
}

namespace {
// Stops every producer, then drops every client.
void stop_producers_and_clients()
{
    still_image_running.store(0, std::memory_order_release);
    std::vector<pthread_t> joining;
    {
        std::lock_guard<std::mutex> lock(g_threads_mutex);
        // Every slot: a producer of a profile beyond the current bound must stop too.
        for (int p = 1; p < kProfileSlots; ++p) {
            if (!g_thread_set[p])
                continue;
            joining.push_back(g_threads[p]);
            g_thread_set[p] = false;
        }
    }
    for (pthread_t t : joining)
        pthread_join(t, nullptr);
    stream_drop_all(still_image_kind);
}
}  // namespace

extern "C" int update_still_image(void)
{
    printf("update_still_image\n");
    stop_producers_and_clients();
    return 0;
}

extern "C" void *jpeg_loop(void *arg)
{
    ProducerBuffers b;
    b.info.reset(static_cast<VideoProfileInfo *>(arg));
    if (!alloc_frame(b, false)) {
        sys_log(LOG_ERR, "malloc frame_data fail");
        printf("jpeg_loop : frame_data size %dx%d\n", b.info->width, b.info->height);
        free(b.info.release());
        return nullptr;
    }
    printf("jpeg_loop : frame_data size %dx%d\n", b.info->width, b.info->height);
    FrameStore jpegs, chunks;
    Stats stats{monotonic_ms()};
    while (still_image_running.load(std::memory_order_acquire) == 1) {
        print_stats(stats, "jpeg loop", *b.info);
        if (check_client_num(b.info.get()) < 1) {
            sleep_ms(500);
            continue;
        }
        b.frame.length = 0;
        jpeg_enc(b.info.get(), &b.frame);
        if (b.frame.length <= 0)
            continue;
        send_frame(b.info->profile, b.frame, jpegs, chunks, false);
        ++stats.frames;
    }
    free(b.info.release());
    printf("jpeg_loop exit\n");
    return nullptr;
}

extern "C" void *g_S_SnapshotLoop(void *arg)
{
    ProducerBuffers b;
    b.info.reset(static_cast<VideoProfileInfo *>(arg));
    int p = b.info->profile;
    if (!alloc_frame(b, true)) {
        sys_log(LOG_ERR, "malloc frame_data fail");
        free(b.info.release());
        return nullptr;
    }
    printf("[snapshot loop] frame_data size %dx%d\n", b.info->width, b.info->height);
    snapshot_recorder("start", p);
    FrameStore jpegs, chunks;
    Stats stats{monotonic_ms()};
    while (still_image_running.load(std::memory_order_acquire) == 1) {
        print_stats(stats, "snapshot loop", *b.info);
        if (check_client_num(b.info.get()) > 0) {
            if (vg_tSnapshotTimestamp[p] == 0)
                snapshot_recorder("start", p);
            if (g_F_n_GetSnapshot(p, &b.frame) != 0) {
                sleep_ms(100);
                continue;
            }
            send_frame(p, b.frame, jpegs, chunks, true);
            ++stats.frames;
            continue;
        }
        if (vg_tSnapshotTimestamp[p] > 0) {
            vg_tSnapshotTimestamp[p] = 0;
            vg_tGetSnapshotTimestamp[p] = 0;
            printf("[snapshot loop %d] set snapshot timestamp to 0\n", p);
            snapshot_recorder("stop", p);
        }
        sleep_ms(500);
    }
    snapshot_recorder("stop", p);
    free(b.info.release());
    printf("[snapshot loop] exit\n");
    return nullptr;
}

namespace {
bool is_regular(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The number the newest file of the folder starts with (alphabetical order), or 0.
int newest_in(const std::string &folder)
{
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        return 0;
    std::vector<std::string> names;
    while (struct dirent *e = readdir(dir)) {
        std::string name = e->d_name;
        if (name.size() >= 5 && name.compare(name.size() - 4, 4, ".jpg") == 0 && is_regular(folder + name))
            names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        if (it->find(".jpg") != std::string::npos)
            return to_int(it->substr(0, it->find_first_not_of("0123456789")));
    return 0;
}

}  // namespace

extern "C" int g_F_n_GetSnapshot(int profile, JpegFrame *frame)
{
    if (!frame || profile < 1 || profile >= kProfileSlots)
        return -2;
    frame->length = 0;
    int now = static_cast<int>(get_time(nullptr));
    if (now - vg_tGetSnapshotTimestamp[profile] < 1)
        return -2;
    vg_tGetSnapshotTimestamp[profile] = now;
    std::string folder = root_path("/tmp/snapshotfolder/" + std::to_string(profile - 1) + "/");
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return -2;
    int &taken = vg_tSnapshotTimestamp[profile];
    std::string path;
    if (taken < 1) {
        int newest = newest_in(folder);
        if (newest < 1)
            return -2;
        taken = newest;
        path = folder + std::to_string(taken) + ".jpg";
    } else {
        for (int n = taken + 1; n <= taken + 10; ++n) {
            std::string candidate = folder + std::to_string(n) + ".jpg";
            if (is_regular(candidate)) {
                taken = n;
                path = candidate;
                break;
            }
        }
        if (path.empty()) {
            path = folder + std::to_string(taken) + ".jpg";
            if (!is_regular(path))
                return -2;
        }
    }
    int got = read_picture_file(path, frame);
    if (got < 0)
        printf("do_file : open %s fail\n", path.c_str());
    return got > 0 ? 0 : -2;
}
