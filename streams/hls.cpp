#include "streams/hls.h"

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/ipc_keys.h"
#include "platform/nvram.h"
#include "platform/path_root.h"
#include "platform/timed_io.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string_view>
#include <strings.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace camcgi {
namespace {
constexpr int kMessageText = 128;
constexpr int kPieceSize = 8192;
constexpr int kPieceGapMs = 10;
constexpr int kPieceWriteMs = 2000;
constexpr int kPlaylistWriteMs = 1000;
constexpr int kPlaylistMax = 4095;

std::mutex g_segment_mutex;
HlsSegment *g_newest = nullptr;
HlsSegment *g_oldest = nullptr;
int g_count = 0;

std::mutex g_client_mutex;
HlsClient g_clients[kHlsSlots];

std::mutex g_start_mutex;
int g_started = -1;

// The producer and client threads, and the count of running senders, so the library's unload can
// end them all before its code goes.
std::thread g_file_thread;
std::thread g_client_thread;
std::atomic<bool> g_stopping{false};
std::atomic<int> g_queue{-1};
// Never destroyed: a sender still ending while the process exits finds them whole.
std::mutex &g_run_mutex = *new std::mutex;
std::condition_variable &g_run_changed = *new std::condition_variable;
int g_senders = 0;

void sender_done()
{
    std::lock_guard<std::mutex> lock(g_run_mutex);
    --g_senders;
    g_run_changed.notify_all();
}

std::mutex g_playlist_mutex;
time_t g_last_advance = 1;
int g_sequence = 0;

struct HlsMessage {
    long type;
    char text[kMessageText];
};

// Only "/hls/<name>.ts" with a plain name: a queued path never leads outside the folder.
bool segment_path(const char *path, std::string_view *name)
{
    std::string_view p(path);
    std::string_view prefix = "/hls/";
    if (p.substr(0, prefix.size()) != prefix)
        return false;
    std::string_view n = p.substr(prefix.size());
    if (n.size() <= 3 || n.substr(n.size() - 3) != ".ts" || n.find('/') != n.npos || n.find("..") != n.npos)
        return false;
    for (char c : n)
        if (static_cast<unsigned char>(c) < 0x20)
            return false;
    *name = n;
    return true;
}

void delete_segment_file(const char *path)
{
    std::string_view name;
    if (!segment_path(path, &name))
        return;
    int dir = ::open(root_path(kHlsDir).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return;
    ::unlinkat(dir, std::string(name).c_str(), 0);
    ::close(dir);
}

void close_client_socket(HlsClient *c)
{
    if (c->stream) {
        fflush(c->stream);
        shutdown(fileno(c->stream), SHUT_RDWR);
        fclose(c->stream);
        c->stream = nullptr;
    } else if (c->fd >= 0) {
        shutdown(c->fd, SHUT_RDWR);
        ::close(c->fd);
    }
    c->fd = -1;
}

void close_request(FILE *stream, int fd)
{
    HlsClient c;
    c.stream = stream;
    c.fd = fd;
    close_client_socket(&c);
}

void g_S_DoTsFile()
{
    remove_matching_files(kHlsDir, ".ts");
    int key = hls_queue_ipc_key();
    printf("g_S_DoTsFile start %d\n", key);
    int queue = msgget(key, IPC_CREAT | 0660);
    if (queue < 0) {
        printf("msgget fail %d\n", errno);
        return;
    }
    g_queue.store(queue);
    write_file_atomic(kHlsMarker, "");
    while (!g_stopping.load()) {
        HlsMessage msg = {};
        ssize_t n = msgrcv(queue, &msg, kMessageText, 0, 0);
        if (g_stopping.load())
            break;  // the wake-up of the unload
        if (n < 0) {
            sleep_ms(100);
            continue;
        }
        char path[kMessageText + 1] = {};
        std::memcpy(path, msg.text, static_cast<size_t>(n));
        printf("g_S_DoTsFile %ld %s\n", msg.type, path);
        hls_take_announcement(path);
    }
}

void g_F_nSendTsThread(HlsClient *client)
{
    block_sigpipe_in_this_thread();
    printf("do_file_thread : %s %d\n", client->name, client->size);
    int file = ::open(root_path(client->name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (file < 0) {
        printf("do_file : open %s fail\n", client->name);
    } else {
        char head[512];
        int n = snprintf(head, sizeof head,
                         "HTTP/1.1 200 OK\r\nCache-Control: no-cache\r\nPragma: no-cache\r\nConnection: close\r\n"
                         "Content-Length: %d\r\nAccess-Control-Allow-Origin: *\r\nContent-Type: video/MP2T\r\n\r\n",
                         client->size);
        if (write_with_timeout(client->fd, head, n, kPieceWriteMs) > 0) {
            char buf[kPieceSize];
            for (bool first = true;; first = false) {
                ssize_t got = ::read(file, buf, sizeof buf);
                if (got <= 0)
                    break;
                if (g_stopping.load())
                    break;
                if (!first)
                    sleep_ms(kPieceGapMs);
                if (write_with_timeout(client->fd, buf, static_cast<int>(got), kPieceWriteMs) < 1)
                    break;
            }
        }
        printf("do_file_thread ok : %s %d\n", client->name, client->size);
        ::close(file);
    }
    g_F_n_RemoveTsClient(client);
    sender_done();
}

void g_S_DoTsClient()
{
    printf("g_S_DoTsClient start\n");
    while (!g_stopping.load())
        if (hls_client_pass() == 0)
            sleep_ms(300);
}

void end_threads()
{
    g_stopping.store(true);
    // A message of our own ends the producer's wait on the queue; with the queue full it is
    // not waiting.
    int queue = g_queue.load();
    if (queue >= 0) {
        HlsMessage wake = {1, {}};
        msgsnd(queue, &wake, 0, IPC_NOWAIT);
    }
    if (g_file_thread.joinable())
        g_file_thread.join();
    if (g_client_thread.joinable())
        g_client_thread.join();
    {
        std::unique_lock<std::mutex> lock(g_run_mutex);
        g_run_changed.wait(lock, [] { return g_senders == 0; });
    }
    g_queue.store(-1);
}

void start_threads_if_needed()
{
    std::lock_guard<std::mutex> lock(g_start_mutex);
    if (g_started < 0)
        g_F_n_InitTsThread();
}
}  // namespace

void g_F_n_InitTsThread()
{
    {
        std::lock_guard<std::mutex> lock(g_client_mutex);
        for (HlsClient &c : g_clients)
            if (!c.busy && c.fd < 0)
                c = HlsClient{};
    }
    if (g_started >= 0)
        return;
    g_stopping.store(false);
    try {
        g_file_thread = std::thread(g_S_DoTsFile);
        g_client_thread = std::thread(g_S_DoTsClient);
    } catch (const std::system_error &) {
        end_threads();
        return;
    }
    g_started = 0;
}

void stop_hls()
{
    end_threads();
    std::lock_guard<std::mutex> lock(g_start_mutex);
    g_started = -1;
}

int g_F_n_AddTsClient(FILE *stream, int fd, char *path)
{
    int first = 0, second = 0;
    int read = sscanf(path, "%d_%d.ts", &first, &second);
    if (read != 2)
        read = sscanf(path, "/%d_%d.ts", &first, &second);
    printf("g_F_n_AddTsClient %d %d %s\n", first, second, path);
    if (read != 2)
        second = 0;
    printf("g_F_n_AddTsClient %d %d\n", first, second);
    std::lock_guard<std::mutex> lock(g_client_mutex);
    HlsClient *c = second >= 0 ? &g_clients[second % kHlsSlots] : nullptr;
    if (!c || c->fd >= 0 || c->busy) {
        printf("g_S_DoTsClient not ready\n");
        close_request(stream, fd);
        return -1;
    }
    c->time = get_time(nullptr);
    c->fd = fd;
    c->stream = stream;
    c->name[0] = '\0';
    c->size = 0;
    c->busy = 0;
    return 0;
}

int g_F_n_GetNextTsFile(char *previous, HlsClient *client)
{
    std::lock_guard<std::mutex> lock(g_segment_mutex);
    HlsSegment *chosen = nullptr;
    if (!previous || !previous[0]) {
        if (!g_newest)
            return 0;
        chosen = g_newest->next ? g_newest->next : g_newest;
    } else {
        HlsSegment *found = g_newest;
        while (found && strcasecmp(found->name, previous) != 0)
            found = found->next;
        if (found && found->prev) {
            chosen = found->prev;
        } else {
            if (!g_newest || strstr(previous, g_newest->name))
                return 0;
            chosen = g_newest;
        }
    }
    ++chosen->readers;
    snprintf(client->name, sizeof client->name, "%s", chosen->name);
    client->size = chosen->size;
    return 1;
}

int g_F_n_RemoveTsClient(HlsClient *client)
{
    if (!client)
        return -1;
    printf("g_F_n_RemoveTsClient %d %s\n", client->fd, client->name);
    if (client->name[0]) {
        std::lock_guard<std::mutex> lock(g_segment_mutex);
        for (HlsSegment *s = g_newest; s; s = s->next)
            if (strstr(s->name, client->name)) {
                if (s->readers > 0)
                    --s->readers;
                break;
            }
    }
    std::lock_guard<std::mutex> lock(g_client_mutex);
    close_client_socket(client);
    client->stream = nullptr;
    client->busy = 0;
    return 0;
}

bool hls_take_announcement(const char *path)
{
    std::string_view name;
    struct stat st;
    if (!segment_path(path, &name) || ::stat(root_path(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        printf("No %s\n", path);
        return false;
    }
    auto *s = new HlsSegment;
    snprintf(s->name, sizeof s->name, "%s", path);
    s->arrival = get_time(nullptr);
    s->size = static_cast<int>(st.st_size);
    HlsSegment *removed = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_segment_mutex);
        s->next = g_newest;
        if (g_newest)
            g_newest->prev = s;
        g_newest = s;
        if (!g_oldest)
            g_oldest = s;
        ++g_count;
        if (g_count > 2 && g_oldest->readers == 0) {
            removed = g_oldest;
            g_oldest = removed->prev;
            g_oldest->next = nullptr;
            --g_count;
            delete_segment_file(removed->name);
        }
    }
    if (removed) {
        printf("ts : unlink %s\n", removed->name);
        delete removed;
    }
    return true;
}

int hls_client_pass()
{
    int started = 0;
    time_t now = get_time(nullptr);
    std::lock_guard<std::mutex> lock(g_client_mutex);
    for (int i = 0; i < kHlsSlots; ++i) {
        HlsClient *c = &g_clients[i];
        if (c->fd < 0 || c->busy)
            continue;
        HlsClient *previous = &g_clients[(i + kHlsSlots - 1) % kHlsSlots];
        if (g_F_n_GetNextTsFile(previous->name, c)) {
            c->busy = 1;
            {
                std::lock_guard<std::mutex> run(g_run_mutex);
                ++g_senders;
            }
            try {
                std::thread(g_F_nSendTsThread, c).detach();
            } catch (const std::system_error &) {
                c->busy = 0;
                sender_done();
                continue;
            }
            printf("g_F_n_GetNextTsFile %s %s\n", previous->name, c->name);
            ++started;
        } else if (now - c->time >= kHlsWaitLimitS) {
            // Nothing came for it: the slot is freed for the next request.
            close_client_socket(c);
        }
    }
    return started;
}

std::string hls_playlist(int duration, int sequence)
{
    char text[kPlaylistMax + 1];
    int n = snprintf(text, sizeof text, "#EXTM3U\n#EXT-X-TARGETDURATION:%d\n#EXT-X-VERSION:3\n#EXT-X-MEDIA-SEQUENCE:%d\n",
                     duration, sequence);
    for (int i = 0; i < 3 && n < kPlaylistMax; ++i)
        n += snprintf(text + n, sizeof text - static_cast<size_t>(n), "#EXTINF:%d\n0_%d.ts\n", duration, sequence + i);
    return text;
}

std::vector<std::string> hls_segments()
{
    std::vector<std::string> out;
    std::lock_guard<std::mutex> lock(g_segment_mutex);
    for (HlsSegment *s = g_newest; s; s = s->next)
        out.push_back(std::string(s->name) + ":" + std::to_string(s->readers));
    return out;
}

int hls_slot_fd(int slot)
{
    std::lock_guard<std::mutex> lock(g_client_mutex);
    return g_clients[slot].fd;
}

void hls_reset()
{
    {
        std::lock_guard<std::mutex> lock(g_segment_mutex);
        while (g_newest) {
            HlsSegment *s = g_newest;
            g_newest = s->next;
            delete s;
        }
        g_oldest = nullptr;
        g_count = 0;
    }
    std::lock_guard<std::mutex> lock(g_client_mutex);
    for (HlsClient &c : g_clients) {
        if (!c.busy)
            close_client_socket(&c);
        c = HlsClient{};
    }
}

}  // namespace camcgi

using namespace camcgi;

extern "C" int do_file_ts(const char *, const char *url, httpd_fd *conn, const char *, int)
{
    cgi_mutex_lock();
    conn->taken_over = 1;
    cgi_mutex_unlock();
    start_threads_if_needed();
    std::string path = url;
    g_F_n_AddTsClient(conn->stream, conn->fd, path.data());
    return CGI_DONE;
}

extern "C" int do_file_m3u8(const char *, const char *, httpd_fd *conn, const char *, int)
{
    int d = std::atoi(nvram_safe_get("ContinuousRecording.C2.Duration").c_str());
    start_threads_if_needed();
    int sequence;
    {
        std::lock_guard<std::mutex> lock(g_playlist_mutex);
        time_t now = get_time(nullptr);
        if (now - g_last_advance >= d) {
            ++g_sequence;
            g_last_advance = now;
        }
        sequence = g_sequence;
    }
    std::string playlist = hls_playlist(d, sequence);
    char reply[kPlaylistMax + 512];
    int n = snprintf(reply, sizeof reply,
                     "HTTP/1.1 200 OK\r\nCache-Control: no-cache\r\nPragma: no-cache\r\nConnection: close\r\n"
                     "Content-Type: text/plain\r\nContent-Length: %d\r\nAccess-Control-Allow-Origin: *\r\n\r\n%s",
                     static_cast<int>(playlist.size()), playlist.c_str());
    write_with_timeout(conn->fd, reply, n, kPlaylistWriteMs);
    return CGI_DONE;
}
