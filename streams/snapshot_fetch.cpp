#include "streams/snapshot_fetch.h"

#include "platform/avhs_handoff.h"
#include "platform/clock.h"
#include "platform/path_root.h"
#include "platform/timed_io.h"
#include "streams/snapshot_socket.h"

#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int kPiece = 2048;
constexpr int kWriteTimeoutMs = 1000;
constexpr int kUnloadWaitMs = 10000;  // a sender's own time-outs end it well within this

// Senders still running. They use the path root to their end, so the library's unload waits
// for them (the threads are detached: nothing else orders their end before it).
std::mutex g_senders_mutex;
std::condition_variable g_senders_idle;
int g_senders = 0;

struct SenderMark {
    SenderMark()
    {
        std::lock_guard<std::mutex> lock(g_senders_mutex);
        ++g_senders;
    }
    ~SenderMark()
    {
        std::lock_guard<std::mutex> lock(g_senders_mutex);
        if (--g_senders == 0)
            g_senders_idle.notify_all();
    }
};

struct SendersWait {
    ~SendersWait()
    {
        std::unique_lock<std::mutex> lock(g_senders_mutex);
        for (int64_t waited = 0; g_senders > 0 && waited < kUnloadWaitMs; waited += 100)
            wait_ms(g_senders_idle, lock, 100);
    }
} g_senders_wait;

// Ends the client's connection, through its stream when it has one so no FILE is left behind.
void close_client(int fd, FILE *stream)
{
    if (stream) {
        fflush(stream);
        shutdown(fileno(stream), SHUT_RDWR);
        fclose(stream);
    } else if (fd >= 0) {
        shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
}

// The head and the file in pieces; a failed write ends the sending.
void send_snapshot(int fd, const std::string &system_path)
{
    std::string full = root_path(system_path);
    int file = ::open(full.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (file < 0) {
        printf("do_file : open %s fail\n", system_path.c_str());
        return;
    }
    struct stat st;
    if (fstat(file, &st) != 0) {
        ::close(file);
        return;
    }
    char head[320];
    int n = snprintf(head, sizeof head,
                     "HTTP/1.1 200 OK\r\nServer: httpd\r\nCache-Control: no-store\r\nPragma: no-cache\r\n"
                     "Connection: close\r\nContent-Type: image/jpeg\r\nContent-Length: %d\r\n\r\n",
                     static_cast<int>(st.st_size));
    if (write_with_timeout(fd, head, n, kWriteTimeoutMs) != n) {
        printf("do_file %s fail %d\n", system_path.c_str(), n);
        ::close(file);
        return;
    }
    char piece[kPiece];
    for (;;) {
        ssize_t got = ::read(file, piece, sizeof piece);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        int sent = write_with_timeout(fd, piece, static_cast<int>(got), kWriteTimeoutMs);
        if (sent != got) {
            printf("do_file %s fail %d\n", system_path.c_str(), sent);
            break;
        }
    }
    ::close(file);
}
}  // namespace

extern "C" int g_S_SendHTTPSpookData(int client, int profile, int type, int kind)
{
    return camcgi::send_avhs_request(client, static_cast<uint32_t>(profile), static_cast<uint32_t>(kind),
                                     static_cast<uint32_t>(type));
}

extern "C" int g_F_n_IsIntStr(const char *text)
{
    if (!text || !*text)
        return 0;
    for (const char *p = text; *p; ++p)
        if (*p < '0' || *p > '9')
            return 0;
    return 1;
}

extern "C" void *g_S_GetSnapshotJPEG(void *arg)
{
    SenderMark running;
    std::unique_ptr<SnapshotJob> job(static_cast<SnapshotJob *>(arg));
    if (!job)
        return nullptr;
    std::string awaited;
    // The daemon's file is moved to a private name of our own; only that one is deleted.
    std::string mine = camcgi::daemon_snapshot(job->profile, &awaited);
    if (mine.empty()) {
        printf("No Snapshot - vm_sFile = %s\n", awaited.c_str());
    } else {
        send_snapshot(job->stream ? fileno(job->stream) : job->fd, mine);
        ::unlink(root_path(mine).c_str());
    }
    close_client(job->fd, job->stream);
    return nullptr;
}
