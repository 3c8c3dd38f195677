#include "kirop/workers.h"

#include "core/dispatch_second.h"
#include "platform/clock.h"
#include "platform/command_runner.h"
#include "platform/no_sigpipe.h"
#include "platform/nvram.h"
#include "platform/path_root.h"
#include "platform/reboot.h"
#include "platform/timed_io.h"
#include "settings/applier_text.h"
#include "settings/firmware_sequencer.h"
#include "settings/handlers_reboot.h"
#include "storage/media_paths.h"
#include "storage/sd_control.h"
#include "streams/snapshot_socket.h"
#include "streams/talkback.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace camcgi {

std::atomic<int> vg_nSDFormatting{0};

namespace {
constexpr int kPiece = 2048;
constexpr int kWriteTimeoutMs = 1000;
constexpr int64_t kActionDelayMs = 2000;
constexpr int kTalkbackLeadTimeoutMs = 10000;
constexpr int kUnloadWaitMs = 10000;  // every worker's own waits end it well within this

// Workers still running. They use the path root to their end, so the library's unload waits
// for them (the threads are detached: nothing else orders their end before it).
std::mutex g_workers_mutex;
std::condition_variable g_workers_idle;
int g_workers = 0;

void worker_begins()
{
    std::lock_guard<std::mutex> lock(g_workers_mutex);
    ++g_workers;
}

void worker_ends()
{
    std::lock_guard<std::mutex> lock(g_workers_mutex);
    if (--g_workers == 0)
        g_workers_idle.notify_all();
}

struct WorkersWait {
    ~WorkersWait() { kirop_workers_wait_idle(kUnloadWaitMs); }
} g_workers_wait;

struct Launch {
    void *(*body)(void *);
    void *job;
};

void *run_worker(void *arg)
{
    std::unique_ptr<Launch> launch(static_cast<Launch *>(arg));
    block_sigpipe_in_this_thread();  // a client gone while its stream is flushed ends no server
    launch->body(launch->job);
    worker_ends();
    return nullptr;
}

// Counted before it starts, so an unload that follows at once still waits for it.
bool start_detached(void *(*body)(void *), void *job)
{
    worker_begins();
    auto *launch = new (std::nothrow) Launch{body, job};
    pthread_t thread;
    if (!launch || pthread_create(&thread, nullptr, run_worker, launch) != 0) {
        delete launch;
        worker_ends();
        return false;
    }
    pthread_detach(thread);
    return true;
}

void set_taken_over(httpd_fd *conn, int value)
{
    cgi_mutex_lock();
    conn->taken_over = value;
    cgi_mutex_unlock();
}

// The connection marked taken over, then the thread started; on failure the mark is cleared.
template <typename Job>
int take_over_and_start(httpd_fd *conn, void *(*body)(void *), std::unique_ptr<Job> job)
{
    set_taken_over(conn, 1);
    if (!start_detached(body, job.get())) {
        set_taken_over(conn, 0);
        return CGI_FAIL;
    }
    job.release();  // the thread frees it
    return CGI_DONE;
}

int job_socket(int socket, FILE *stream)
{
    return stream ? fileno(stream) : socket;
}

// Ends the client's connection, through its stream when it has one so no FILE is left behind.
template <typename Job>
void close_job_connection(Job &job)
{
    if (job.stream) {
        fflush(job.stream);
        shutdown(fileno(job.stream), SHUT_RDWR);
        fclose(job.stream);
    } else if (job.socket >= 0) {
        shutdown(job.socket, SHUT_RDWR);
        ::close(job.socket);
    }
    job.socket = -1;
    job.stream = nullptr;
}

bool file_exists(const std::string &system_path)
{
    struct stat st {};
    return !system_path.empty() && stat(root_path(system_path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The file's bytes after its head, in pieces of 2,048; false when a write failed.
bool send_file_body(int socket, const std::string &path)
{
    int fd = ::open(root_path(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        printf("do_file : open %s fail [%s]\n", path.c_str(), strerror(errno));
        return false;
    }
    char piece[kPiece];
    long sent = 0;
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(fd, piece, sizeof piece);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (g_F_n_WriteData(socket, piece, static_cast<int>(n), kWriteTimeoutMs) != n) {
            printf("do_file %s fail %ld [%s]\n", path.c_str(), sent + n, strerror(errno));
            ok = false;
            break;
        }
        sent += n;
    }
    ::close(fd);
    return ok;
}

bool write_text(int socket, const std::string &text)
{
    return g_F_n_WriteData(socket, text.data(), static_cast<int>(text.size()), kWriteTimeoutMs) ==
           static_cast<int>(text.size());
}

// A download's offered name inside its quoted filename: nothing that could end the quotes or
// the head line.
std::string offered_name(const char *name)
{
    std::string out;
    for (const char *p = name; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7f || c == '"')
            continue;
        out += static_cast<char>(c);
    }
    return out;
}

bool copy_field(char *field, size_t size, const char *text)
{
    size_t n = std::strlen(text);
    if (n >= size)
        return false;
    std::memcpy(field, text, n + 1);
    return true;
}

bool tls_front(const httpd_fd *conn)
{
    return conn->force_remote == 0 && strcasecmp(conn->peer_ip, "127.0.0.1") == 0;
}
}  // namespace

int start_reboot_worker()
{
    return start_detached(g_S_DoReboot, nullptr) ? 0 : -1;
}

int start_hard_reset_worker()
{
    return start_detached(g_S_DoHardReset, nullptr) ? 0 : -1;
}

int start_reset_worker()
{
    return start_detached(g_S_DoReset, nullptr) ? 0 : -1;
}

int start_firmware_upgrade_finish_worker()
{
    return start_detached(g_S_DoFirmwareUpgradeFinish, nullptr) ? 0 : -1;
}

int start_sd_format_worker()
{
    int idle = 0;
    if (!vg_nSDFormatting.compare_exchange_strong(idle, 1))
        return 1;
    if (!start_detached(g_S_FormatSD, nullptr)) {
        vg_nSDFormatting.store(0);
        return -1;
    }
    return 0;
}

int start_snapshot_worker(httpd_fd *conn, int profile)
{
    std::unique_ptr<SnapshotJob> job(new (std::nothrow) SnapshotJob);
    if (!job)
        return CGI_FAIL;
    job->socket = conn->fd;
    job->stream = conn->stream;
    job->profile = profile;
    copy_field(job->uid, sizeof job->uid, conn->uid);  // the record's 32 bytes always fit
    job->secure = tls_front(conn) ? 1 : 0;
    return take_over_and_start(conn, g_S_GetImgJPEG, std::move(job));
}

int start_sd_file_worker(httpd_fd *conn, const char *name, const char *path)
{
    if (!name || !path)
        return CGI_BAD_COMMAND;
    std::unique_ptr<SdFileJob> job(new (std::nothrow) SdFileJob);
    if (!job)
        return CGI_FAIL;
    if (!copy_field(job->name, sizeof job->name, name) || !copy_field(job->path, sizeof job->path, path))
        return CGI_BAD_COMMAND;  // a cut name would send another file, or offer a wrong name
    job->socket = conn->fd;
    job->stream = conn->stream;
    return take_over_and_start(conn, g_S_SendFile, std::move(job));
}

int start_talkback_worker(httpd_fd *conn)
{
    std::unique_ptr<TalkbackJob> job(new (std::nothrow) TalkbackJob);
    if (!job)
        return CGI_FAIL;
    job->socket = conn->fd;
    job->stream = conn->stream;
    return take_over_and_start(conn, g_S_HandleDevSpeaker, std::move(job));
}

int kirop_workers_running()
{
    std::lock_guard<std::mutex> lock(g_workers_mutex);
    return g_workers;
}

bool kirop_workers_wait_idle(int timeout_ms)
{
    std::unique_lock<std::mutex> lock(g_workers_mutex);
    return g_workers_idle.wait_for(lock, std::chrono::milliseconds(timeout_ms), [] { return g_workers == 0; });
}

}  // namespace camcgi

using namespace camcgi;

extern "C" void *g_S_DoReboot(void *)
{
    sleep_ms(kActionDelayMs);
    REBOOT(nullptr);
    return nullptr;
}

extern "C" void *g_S_DoHardReset(void *)
{
    sleep_ms(kActionDelayMs);
    handle_hardfactorydefault(nullptr);
    return nullptr;
}

extern "C" void *g_S_DoReset(void *)
{
    sleep_ms(kActionDelayMs);
    handle_factorydefault(nullptr);
    return nullptr;
}

extern "C" void *g_S_DoFirmwareUpgradeFinish(void *)
{
    g_S_HanldeFirmwareUpgradeOut(nullptr, "firmwareupgrade.cgi", nullptr, CGI_DONE);
    return nullptr;
}

extern "C" void *g_S_FormatSD(void *)
{
    vg_nSDFormatting.store(1);
    std::string mount_dir = nvram_safe_get("Storage.S0.MountDir");
    int recordings = std::atoi(nvram_safe_get("Properties.DynamicParam.MaxContinuousRecording").c_str());
    std::vector<int> paused;
    for (int c = 1; c <= recordings; ++c) {
        if (!same_nocase(nvram_safe_get("ContinuousRecording.C%d.Enabled", c).c_str(), "yes"))
            continue;
        if (!path_within(nvram_safe_get("ContinuousRecording.C%d.RecordPath", c), mount_dir))
            continue;
        paused.push_back(c);
        nvram_set(("ContinuousRecording.C" + std::to_string(c) + ".Enabled").c_str(), "no");
        sleep_ms(kActionDelayMs);
    }
    run_argv({"killall", "-9", "chk_sdstorage"});
    sd_control("format", nullptr);
    printf("format sd\n");
    run_argv_background({"chk_sdstorage"});
    for (int c : paused)
        nvram_set(("ContinuousRecording.C" + std::to_string(c) + ".Enabled").c_str(), "yes");
    vg_nSDFormatting.store(0);
    return nullptr;
}

extern "C" int g_F_n_WriteData(int socket, const void *buffer, int len, int timeout_ms)
{
    if (len < 1)
        return 0;
    if (socket < 0 || !buffer)
        return -1;
    NoSigpipe guard;  // for a descriptor that is not a socket
    const char *p = static_cast<const char *>(buffer);
    int done = 0;
    bool is_socket = true;
    while (done < len) {
        // Each write waits at most the time-out; a signal does not lengthen it.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            struct pollfd pfd {socket, POLLOUT, 0};
            int r = poll(&pfd, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                return -1;  // timed out, or the socket failed
            break;
        }
        ssize_t n = is_socket ? ::send(socket, p + done, static_cast<size_t>(len - done), MSG_NOSIGNAL | MSG_DONTWAIT)
                              : ::write(socket, p + done, static_cast<size_t>(len - done));
        if (n < 0 && is_socket && errno == ENOTSOCK) {
            is_socket = false;
            continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n <= 0)
            return -1;
        done += static_cast<int>(n);
    }
    return done;
}

extern "C" int g_S_SendImgFile(int socket, const char *path, const char *uid, int secure)
{
    if (!path)
        return -1;
    std::string file = path;
    long length = get_file_len(path);
    std::string head = "HTTP/1.1 200 OK\r\nServer: httpd\r\nCache-Control: no-store\r\nPragma: no-cache\r\n"
                       "Connection: close\r\nContent-Type: image/jpeg\r\nContent-Length: " +
                       std::to_string(length > 0 ? length : 0) + "\r\n";
    // The dispatcher's rule for the cookie line, with the job's view of the request.
    httpd_fd view{};
    view.force_remote = secure ? 0 : 1;
    if (secure)
        std::strcpy(view.peer_ip, "127.0.0.1");
    std::string cookie = uid_cookie_header(&view, uid);
    if (!cookie.empty())
        head += cookie + "\r\n";
    head += "\r\n";
    bool ok = write_text(socket, head) && send_file_body(socket, file);
    ::unlink(root_path(file).c_str());
    return ok ? 0 : -1;
}

extern "C" int g_S_GetJPEG(SnapshotJob *job)
{
    if (!job)
        return -1;
    char path[kSnapshotPathSize] = {};
    std::string mine;
    std::string version = nvram_safe_get("Properties.Firmware.SoftwareVersion");
    if (strncasecmp(version.c_str(), "6.S", 3) == 0) {
        // Already moved to a private name by the fetch.
        if (g_F_s_PemuriGetJPEG(job->profile, path))
            mine = path;
    } else if (g_F_s_GetProfileSnapshot(job->profile, path, nullptr, nullptr)) {
        // The encoder's file is moved to a name of our own; only that one is deleted.
        mine = move_to_private_jpeg(path);
    }
    if (!file_exists(mine))
        return -1;
    return g_S_SendImgFile(job_socket(job->socket, job->stream), mine.c_str(), job->uid, job->secure);
}

extern "C" void *g_S_GetImgJPEG(void *arg)
{
    std::unique_ptr<SnapshotJob> job(static_cast<SnapshotJob *>(arg));
    if (!job)
        return nullptr;
    g_S_GetJPEG(job.get());
    close_job_connection(*job);
    return nullptr;
}

extern "C" void *g_S_SendFile(void *arg)
{
    std::unique_ptr<SdFileJob> job(static_cast<SdFileJob *>(arg));
    if (!job)
        return nullptr;
    if (file_exists(job->path)) {
        int socket = job_socket(job->socket, job->stream);
        std::string head = "HTTP/1.1 200 OK\r\nServer: httpd\r\nCache-Control: no-store\r\nPragma: no-cache\r\n"
                           "Connection: close\r\nContent-Type: application/octet-stream\r\n"
                           "Content-Disposition: attachment; filename=\"" +
                           offered_name(job->name) + "\"\r\nContent-Length: " +
                           std::to_string(get_file_len(job->path)) + "\r\n\r\n";
        if (write_text(socket, head))
            send_file_body(socket, job->path);
    }
    close_job_connection(*job);
    return nullptr;
}

extern "C" void *g_S_HandleDevSpeaker(void *arg)
{
    std::unique_ptr<TalkbackJob> job(static_cast<TalkbackJob *>(arg));
    if (!job)
        return nullptr;
    int socket = job_socket(job->socket, job->stream);
    // The upload's first 4 bytes are not audio.
    char lead[4];
    size_t got = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTalkbackLeadTimeoutMs);
    while (got < sizeof lead && socket >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || can_read_with_timeout(socket, static_cast<int>(left.count())) != 1)
            break;
        ssize_t n = ::recv(socket, lead + got, sizeof lead - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    if (got == sizeof lead) {
        audio_set_encode_type(5);
        char mime[] = "audio/QRAS";
        if (handle_audio_over_http_tunnel_request(0, job->socket, job->stream, mime) == 0)
            return nullptr;  // the audio path owns the connection now
    }
    if (job->stream)
        fclose(job->stream);
    else if (job->socket >= 0)
        ::close(job->socket);
    return nullptr;
}
