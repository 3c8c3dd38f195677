// Sending a file on a detached thread of its own, so that the host's thread is free at once.
// The row output do_file_with_thread takes request paths, which stay inside the page tree;
// the library's own files go through the senders of core/file_sender.h.
#include "core/file_sender.h"

#include "core/page_path.h"
#include "core/page_tree.h"
#include "core/reply_head.h"
#include "core/sender_threads.h"
#include "core/tree_open.h"
#include "camcgi/host_events.h"
#include "platform/path_root.h"
#include "platform/timed_io.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <new>
#include <string>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

namespace camcgi {

namespace {

constexpr size_t kJobPathSize = 128;
constexpr size_t kPieceSize = 8192;
constexpr int kWriteTimeoutMs = 20000;
constexpr size_t kLoopReplyMax = 16384;  // a reply this small goes out from the request's thread when the socket takes it
constexpr uint64_t kKernelCallMax = 1u << 30;
constexpr uint64_t kLoopFileMax = 256 * 1024;  // larger files go to a sender at once
constexpr const char kTree[] = "/tmp/www/";

// A library file sends the whole file, unless its caller asks for the request's range.
enum class Origin { request, library, library_ranged, temporary };

struct DoFileJob {
    int fd;
    FILE *stream;
    char path[kJobPathSize];
    char peer[512];
    int delete_after;
    uint32_t range_start;
    uint32_t range_end;
    bool confined;  // a request's file: its real path must stay in the trees
    Origin origin;
    int file = -1;  // the file, when the request's thread opened it already
    uint64_t file_size = 0;
    char head[1024];  // the reply head, when the dispatcher left it to go out with the file
    size_t head_len = 0;
    bool kernel_pieces = true;  // whether the kernel may send the pieces after the first
    uint64_t sent_before = 0;   // file bytes the request's thread sent already
    bool announced = false;     // the sender's first line is printed
};

// Senders running: counted without a lock on the way, the lock taken only to wake a waiter.
std::atomic<int> g_running{0};
std::mutex g_running_mutex;
std::condition_variable g_running_idle;

void sender_started()
{
    g_running.fetch_add(1, std::memory_order_acq_rel);
}

void sender_ended()
{
    if (g_running.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        std::lock_guard<std::mutex> lock(g_running_mutex);  // a waiter is either before its check or waiting
        g_running_idle.notify_all();
    }
}

// The path as the system names it: a relative path lies in the page tree.
std::string named_path(const std::string &file)
{
    if (!file.empty() && file.front() == '/')
        return root_path(file);
    return root_path(kTree + file);
}

// The file to open: the named one, or the same name under the page tree when that is missing or empty.
std::string open_path(const std::string &file)
{
    std::string named = named_path(file);
    if (file.empty() || file.front() != '/')
        return named;  // a relative name lies in the page tree already
    struct stat st;
    if (::stat(named.c_str(), &st) == 0 && st.st_size > 0)
        return named;
    return root_path(kTree + file);
}

std::string real_path_of(const std::string &path)
{
    char buf[PATH_MAX];
    return ::realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

// The path an open descriptor really names, links resolved.
std::string real_path_of_fd(int fd)
{
    char buf[PATH_MAX];
    ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

bool lies_in(const std::string &real, const std::string &tree)
{
    return !tree.empty() && !real.empty() && real.compare(0, tree.size(), tree) == 0 &&
           (real.size() == tree.size() || real[tree.size()] == '/');
}

// The real paths of the page tree and the web root, resolved once under each path root: the
// trees do not move while the library serves from them.
struct TreeRoots {
    std::mutex mutex;
    std::string root;  // the path root they were resolved under
    std::string page, web;
};

// Whether a real path lies in the web root, or (with page_tree) in the page tree too: the page
// tree links folders of the web root, so a page's real path lies in one of the two.
bool in_trees(const std::string &real, bool page_tree)
{
    static TreeRoots *trees = new TreeRoots;  // lives as long as the process: senders use it to the end
    std::lock_guard<std::mutex> lock(trees->mutex);
    if (trees->root != path_root() || trees->page.empty() || trees->web.empty()) {
        trees->root = path_root();
        trees->page = real_path_of(root_path("/tmp/www"));
        trees->web = real_path_of(root_path("/www"));
    }
    return lies_in(real, trees->web) || (page_tree && lies_in(real, trees->page));
}

// A file opened beneath the trees, if it is a regular file; refused for a link met on the way.
int checked_regular(int fd, bool &refused, uint64_t *size)
{
    if (fd < 0) {
        refused = errno == ELOOP || errno == EXDEV;
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        refused = true;
        return -1;
    }
    if (size)
        *size = static_cast<uint64_t>(st.st_size);
    return fd;
}

// Opens a file to send: never through a link in its last component (the page folders are
// writable by every local user) except the page tree's own links to pages of the read-only web
// root, only a regular file, and for a request's file only one whose real path stays in the page
// tree or the web root. -1 with refused set for such a file; the file's size in *size.
int open_to_send(const std::string &path, bool confine, bool &refused, uint64_t *size = nullptr)
{
    refused = false;
    std::string tree = root_path(kTree);
    if (confine && path.compare(0, tree.size(), tree) == 0) {
        // The usual file needs no look at its real path; a link met on the way gets the full check.
        int fd = open_in_page_tree(std::string_view(path).substr(tree.size()));
        if (fd >= 0 || (errno != ENOSYS && errno != ELOOP && errno != EXDEV))
            return checked_regular(fd, refused, size);
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    bool link = fd < 0 && errno == ELOOP;
    if (link && confine && in_trees(real_path_of(path), false)) {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);  // a page linked unchanged
        link = false;
    }
    if (fd < 0) {
        refused = link;
        return -1;
    }
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok && confine)
        ok = in_trees(real_path_of_fd(fd), true);
    if (!ok) {
        ::close(fd);
        refused = true;
        return -1;
    }
    if (size)
        *size = static_cast<uint64_t>(st.st_size);
    return fd;
}

// Writes a reply head left for the sender, within the head's own time-out.
void write_held_head(DoFileJob &job)
{
    if (job.head_len > 0)
        write_with_timeout(job.fd, job.head, static_cast<int>(job.head_len), kHeadTimeoutMs);
    job.head_len = 0;
}

// Whether the socket carries a byte stream, where the reader sees no piece sizes.
bool byte_stream(int fd)
{
    int type = 0;
    socklen_t len = sizeof type;
    return ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) == 0 && type == SOCK_STREAM;
}

void set_cork(int fd, int on)
{
    ::setsockopt(fd, IPPROTO_TCP, TCP_CORK, &on, sizeof on);  // not TCP: nothing to hold back
}

// The whole length sent by the kernel as fast as the socket takes it, each stop waited on for
// at most the piece's time-out, the head held back to share its segment with the first bytes:
// 1 all sent, 0 the file ended first, -1 failed, -2 not for this descriptor (nothing of the
// file sent).
int send_all_by_kernel(DoFileJob &job, int file, uint64_t left)
{
    int flags = ::fcntl(job.fd, F_GETFL);
    if (flags < 0 || ::fcntl(job.fd, F_SETFL, flags | O_NONBLOCK) != 0)
        return -2;
    set_cork(job.fd, 1);
    int result = 1;
    if (job.head_len > 0) {
        int n = write_with_timeout(job.fd, job.head, static_cast<int>(job.head_len), kHeadTimeoutMs);
        job.head_len = 0;
        if (n < 1)
            result = -1;
    }
    bool first = true;
    while (result == 1 && left > 0) {
        bool ended = false;
        int want = static_cast<int>(std::min(left, kKernelCallMax));
        int sent = send_file_with_timeout(job.fd, file, want, kWriteTimeoutMs, &ended);
        if (sent == -2 && first) {
            result = -2;
            break;
        }
        first = false;
        if (sent < 1)
            result = ended ? 0 : -1;
        else if (ended)
            result = 0;
        else
            left -= static_cast<uint64_t>(sent);
    }
    set_cork(job.fd, 0);
    ::fcntl(job.fd, F_SETFL, flags);
    return result;
}

// Sends the file's bytes from start (a file of size bytes); true at the end of the file or when
// the length is sent, *complete only for the whole length. A head left for the sender goes out
// with the first piece.
bool send_bytes(DoFileJob &job, int file, uint64_t size, uint32_t start, uint32_t end, bool *complete)
{
    uint64_t left = range_send_length(size, start, end);
    left -= std::min(left, job.sent_before);
    *complete = false;
    // Over a byte stream the pieces are not seen: the kernel sends them all at once.
    if (left > kPieceSize && job.kernel_pieces && byte_stream(job.fd)) {
        int r = send_all_by_kernel(job, file, left);
        if (r != -2) {
            *complete = r == 1;
            return r >= 0;
        }
        job.kernel_pieces = false;
    }
    char buf[kPieceSize];
    bool by_kernel = false;  // the pieces after the first go from the file to the socket directly
    while (left > 0) {
        size_t want = static_cast<size_t>(std::min<uint64_t>(left, kPieceSize));
        if (by_kernel) {
            bool ended = false;
            int sent = send_file_with_timeout(job.fd, file, static_cast<int>(want), kWriteTimeoutMs, &ended);
            if (sent == -2) {
                by_kernel = false;  // not for this descriptor: read and write
                continue;
            }
            if (ended)
                return true;  // the file ended early
            if (sent < 1)
                return false;
            left -= static_cast<uint64_t>(sent);
            continue;
        }
        ssize_t n = ::read(file, buf, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;  // the file ended early
        int written;
        if (job.head_len > 0) {
            write_pair_with_timeout(job.fd, job.head, static_cast<int>(job.head_len), kHeadTimeoutMs, buf,
                                    static_cast<int>(n), kWriteTimeoutMs, &written);
            job.head_len = 0;
        } else {
            written = write_with_timeout(job.fd, buf, static_cast<int>(n), kWriteTimeoutMs);
        }
        if (written < 1)
            return false;
        left -= static_cast<uint64_t>(n);
        // More pieces to come: the socket (the sender's alone now) stops blocking, so the
        // kernel can send them straight from the file within each piece's time-out.
        if (left > 0 && !by_kernel && job.kernel_pieces) {
            int flags = ::fcntl(job.fd, F_GETFL);
            by_kernel = flags >= 0 && ::fcntl(job.fd, F_SETFL, flags | O_NONBLOCK) == 0;
            job.kernel_pieces = false;  // tried once
        }
    }
    *complete = true;
    return true;
}

// One close: the reply is all written, and the host read the request to its end.
void close_connection(DoFileJob &job)
{
    if (job.stream) {
        fflush(job.stream);
        fclose(job.stream);
        job.stream = nullptr;
        job.fd = -1;
    } else if (job.fd >= 0) {
        ::close(job.fd);
        job.fd = -1;
    }
}

void send_job(DoFileJob &job)
{
    std::string_view whole(job.path);
    std::string file(whole.substr(0, whole.find('?')));
    uint32_t start = 0, end = 0;
    bool ranged = job.origin == Origin::library_ranged ||
                  ((job.origin == Origin::request || job.origin == Origin::temporary) && path_keeps_range(file));
    if (ranged) {
        start = job.range_start;
        end = job.range_end;
    }
    // Whatever a handler wrote through the stream goes out before the file, after the head.
    if (job.stream && __fpending(job.stream) > 0)
        write_held_head(job);
    if (job.stream)
        fflush(job.stream);
    if (!job.announced)
        printf("do_file_thread : %s %d\n", job.path, job.fd);
    bool refused = false;
    bool complete = false;
    uint64_t size = job.file_size;
    int fd = job.file;
    job.file = -1;
    if (fd < 0)
        fd = open_to_send(open_path(file), job.confined, refused, &size);
    if (fd < 0) {
        int err = errno;
        write_held_head(job);
        printf("do_file (%d) : open %s fail (%d:%s)\n", job.fd, file.c_str(), err, strerror(err));
        if (!refused)
            add_do_file_last_error(job.path, job.peer);  // a refused file is not worth a retry
    } else {
        // A start the file cannot seek to leaves nothing to send; that is not a failed send.
        uint64_t from = start + job.sent_before;
        bool seek_failed = from > 0 && ::lseek(fd, static_cast<off_t>(from), SEEK_SET) < 0;
        if (!seek_failed && !send_bytes(job, fd, size, start, end, &complete)) {
            printf("do_file %s fail %d\n", job.path, job.fd);
            add_do_file_last_error(job.path, job.peer);
        }
        write_held_head(job);  // a file with nothing to send still has its head
        ::close(fd);
    }
    printf("********\n");
    // A playback head promises keep-alive with the body's length: once the whole length is out
    // the host reads the next request on the connection.
    if (complete && job.origin == Origin::library_ranged && job.fd >= 0) {
        int flags = ::fcntl(job.fd, F_GETFL);
        if (flags >= 0 && (flags & O_NONBLOCK))
            ::fcntl(job.fd, F_SETFL, flags & ~O_NONBLOCK);  // the host's connections block, as before
        return_connection(job.fd, job.stream);
        job.fd = -1;
        job.stream = nullptr;
    }
    close_connection(job);
    if (job.delete_after)
        ::unlink(named_path(file).c_str());
}

void do_file_job(void *arg)
{
    {
        std::unique_ptr<DoFileJob> job(static_cast<DoFileJob *>(arg));
        send_job(*job);
    }
    sender_ended();
}

void drop_temporary(const char *path, Origin origin)
{
    if (origin == Origin::temporary) {
        std::string_view whole(path);
        ::unlink(named_path(std::string(whole.substr(0, whole.find('?')))).c_str());
    }
}

// The file a request's row will send, opened on the request's thread when the row was found
// (so neither the sender nor do_file_preprocess opens or stats it again), and the reply head
// held for it, which its sender writes with the file's first bytes.
struct RowFile {
    int sock = -1;  // the connection it was prepared for; -1 for none
    std::string file;
    int fd = -1;  // -1 for a file that is missing
    uint64_t size = 0;
    std::string head;  // keeps its room between requests
    bool head_held = false;
};
thread_local RowFile t_row_file;

// The file the row output sends for a request path part: the root request sends the root page.
std::string_view row_file_name(std::string_view file)
{
    return file == "/" ? std::string_view("index.asp") : file;
}

// Moves the request's prepared file and held head into its sender's job.
void take_row_file(DoFileJob &job, std::string_view file)
{
    RowFile &rf = t_row_file;
    if (rf.sock < 0 || rf.sock != job.fd)
        return;
    if (rf.fd >= 0 && rf.file == file) {
        job.file = rf.fd;
        job.file_size = rf.size;
        rf.fd = -1;
    }
    if (rf.head_held) {
        std::memcpy(job.head, rf.head.data(), rf.head.size());
        job.head_len = rf.head.size();
        rf.head_held = false;
    }
}

// A larger prepared file over a byte stream: the head held back for the first bytes and what
// the socket takes at once sent by the kernel; the socket stays non-blocking, for the sender
// that may send the rest, and closes after this reply.
bool send_by_kernel_from_here(DoFileJob &job)
{
    // sendfile has no MSG_NOSIGNAL: only a host that ignores SIGPIPE has it called on its thread.
    static const bool sigpipe_ignored = [] {
        struct sigaction old = {};
        return ::sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
    }();
    int flags = ::fcntl(job.fd, F_GETFL);
    if (!sigpipe_ignored || !byte_stream(job.fd) || flags < 0 || ::fcntl(job.fd, F_SETFL, flags | O_NONBLOCK) != 0)
        return false;
    if (job.stream)
        fflush(job.stream);
    printf("do_file_thread : %s %d\n", job.path, job.fd);
    job.announced = true;
    ssize_t n = job.head_len > 0 ? ::send(job.fd, job.head, job.head_len, MSG_MORE | MSG_NOSIGNAL) : 0;
    if (n < 0)
        return false;  // the sender meets the same state and reports it
    size_t head_sent = static_cast<size_t>(n);
    std::memmove(job.head, job.head + head_sent, job.head_len - head_sent);
    job.head_len -= head_sent;
    if (job.head_len > 0)
        return false;
    off_t offset = 0;
    ssize_t sent = ::sendfile(job.fd, job.file, &offset, static_cast<size_t>(job.file_size));
    if (sent < 0)
        return false;
    job.sent_before = static_cast<uint64_t>(sent);
    return job.sent_before == job.file_size;
}

// A small prepared file sent at once with its head when the socket takes it all, so no sender
// thread is needed; what the socket did not take is left to the sender with the rest. True when
// the reply is all out.
bool send_from_here(DoFileJob &job)
{
    if (job.file < 0 || job.origin != Origin::request || job.file_size > kLoopFileMax || job.file_size == 0 ||
        (job.stream && __fpending(job.stream) > 0))
        return false;
    std::string_view whole(job.path);
    if (path_keeps_range(whole.substr(0, whole.find('?'))))
        return false;
    if (job.file_size + job.head_len > kLoopReplyMax)
        return send_by_kernel_from_here(job);
    char buf[kLoopReplyMax];
    ssize_t got = ::pread(job.file, buf, static_cast<size_t>(job.file_size), 0);
    if (got != static_cast<ssize_t>(job.file_size))
        return false;
    if (job.stream)
        fflush(job.stream);
    struct iovec iov[2] = {{job.head, job.head_len}, {buf, static_cast<size_t>(got)}};
    struct msghdr msg = {};
    msg.msg_iov = job.head_len > 0 ? iov : iov + 1;
    msg.msg_iovlen = job.head_len > 0 ? 2 : 1;
    ssize_t n = ::sendmsg(job.fd, &msg, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0)
        return false;  // the sender meets the same state and reports it
    printf("do_file_thread : %s %d\n", job.path, job.fd);
    job.announced = true;
    size_t head_sent = std::min(static_cast<size_t>(n), job.head_len);
    std::memmove(job.head, job.head + head_sent, job.head_len - head_sent);
    job.head_len -= head_sent;
    job.sent_before = static_cast<uint64_t>(n) - head_sent;
    return job.head_len == 0 && job.sent_before == job.file_size;
}

void start_sender(const char *path, httpd_fd *conn, Origin origin)
{
    if (!path || !conn)
        return;
    size_t len = std::strlen(path);
    if (len >= kJobPathSize) {
        drop_temporary(path, origin);
        return;  // a cut path would name another file
    }
    if (origin == Origin::request && !page_path_confined(std::string_view(path, std::strcspn(path, "?"))))
        return;  // outside the page tree: nothing is read, the host closes the connection
    DoFileJob *job = new (std::nothrow) DoFileJob{};
    if (!job) {
        drop_temporary(path, origin);
        return;
    }
    job->fd = conn->fd;
    job->stream = conn->stream;
    std::memcpy(job->path, path, len + 1);
    snprintf(job->peer, sizeof job->peer, "%s", conn->peer_ip);
    job->delete_after = origin == Origin::temporary ? 1 : 0;
    job->range_start = conn->range_start;
    job->range_end = conn->range_end;
    job->confined = origin == Origin::request;
    job->origin = origin;
    if (origin == Origin::request)
        take_row_file(*job, std::string_view(path, std::strcspn(path, "?")));

    cgi_mutex_lock();
    conn->taken_over = 1;
    cgi_mutex_unlock();

    if (send_from_here(*job)) {
        printf("********\n");
        ::close(job->file);
        close_connection(*job);
        delete job;
        return;
    }
    sender_started();
    int rc = run_on_sender_thread(do_file_job, job);
    if (rc != 0) {
        fprintf(stderr, "pthread_create: %s\n", strerror(rc));
        write_held_head(*job);
        if (job->file >= 0)
            ::close(job->file);
        close_connection(*job);
        drop_temporary(path, origin);
        delete job;
        sender_ended();
    }
}

}  // namespace

uint64_t range_send_length(uint64_t size, uint32_t start, uint32_t end)
{
    if (start >= size)
        return 0;
    if (end == 0)
        return size - start;
    if (end < start)
        return 0;
    uint64_t last = std::min<uint64_t>(end, size - 1);
    return last - start + 1;
}

bool path_keeps_range(std::string_view file_path)
{
    return file_path.find("playmp4") != std::string_view::npos || file_path.find("hls") != std::string_view::npos;
}

int file_senders_running()
{
    return g_running.load(std::memory_order_acquire);
}

bool wait_file_senders_idle(int timeout_ms)
{
    std::unique_lock<std::mutex> lock(g_running_mutex);
    return g_running_idle.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                                   [] { return g_running.load(std::memory_order_acquire) == 0; });
}

bool page_file_refused(std::string_view file)
{
    if (file == "/")
        file = "index.asp";  // the root request is answered with the root page
    bool refused = false;
    int fd = open_to_send(root_path(kTree + std::string(file)), true, refused);
    if (fd >= 0)
        ::close(fd);
    return refused;
}

bool prepare_row_file(std::string_view file, int sock)
{
    end_row_file();
    RowFile &rf = t_row_file;
    rf.sock = sock;
    rf.file.assign(row_file_name(file));
    bool refused = false;
    rf.fd = open_to_send(root_path(kTree + rf.file), true, refused, &rf.size);
    return !refused;
}

bool hold_head_for_row_file(int sock, const char *head, size_t len)
{
    RowFile &rf = t_row_file;
    if (sock < 0 || rf.sock != sock || rf.head_held || len > sizeof DoFileJob::head)
        return false;
    rf.head.assign(head, len);
    rf.head_held = true;
    return true;
}

void end_row_file()
{
    RowFile &rf = t_row_file;
    if (rf.head_held)
        write_with_timeout(rf.sock, rf.head.data(), static_cast<int>(rf.head.size()), kHeadTimeoutMs);
    if (rf.fd >= 0)
        ::close(rf.fd);
    rf.fd = -1;
    rf.sock = -1;
    rf.head_held = false;
}

bool row_file_missing(int sock)
{
    const RowFile &rf = t_row_file;
    return rf.sock != sock || rf.fd < 0;
}

extern "C" void do_file_with_thread(const char *path, httpd_fd *conn)
{
    if (path && (std::strcmp(path, "/") == 0 || std::strncmp(path, "/?", 2) == 0))
        path = "index.asp";  // the root request is answered with the root page
    start_sender(path, conn, Origin::request);
}

extern "C" void do_file_with_thread_delete_after(const char *path, httpd_fd *conn)
{
    start_sender(path, conn, Origin::temporary);
}

extern "C" void do_file_with_thread_library(const char *path, httpd_fd *conn)
{
    start_sender(path, conn, Origin::library);
}

extern "C" void do_file_with_thread_ranged(const char *path, httpd_fd *conn)
{
    start_sender(path, conn, Origin::library_ranged);
}

extern "C" int do_file_preprocess(const char *, const char *url, httpd_fd *conn, const char *, int)
{
    if (!conn)
        return CGI_FAIL;
    std::string_view target = url ? url : "";
    if (!target.empty() && target.front() == '/')
        target.remove_prefix(1);
    std::string file(target.substr(0, target.find('?')));
    if (file.size() >= kJobPathSize || !page_path_confined(file)) {
        handle_httpd_response_code(conn, 404);
        return CGI_ERROR_PAGE_SENT;
    }
    const RowFile &rf = t_row_file;
    long size = rf.sock == conn->fd && rf.fd >= 0 && rf.file == file ? static_cast<long>(rf.size)
                                                                     : get_file_len((kTree + file).c_str());
    uint64_t length = size > 0 ? static_cast<uint64_t>(size) : 0;
    if (path_keeps_range(file))
        length = range_send_length(length, conn->range_start, conn->range_end);
    std::string lines = conn->extra_header;
    lines += (lines.empty() ? "" : "\r\n") + std::string("Content-Length: ") + std::to_string(length);
    // A cut line would be a wrong length; without it the client reads to the close.
    if (lines.size() < sizeof conn->extra_header)
        std::memcpy(conn->extra_header, lines.c_str(), lines.size() + 1);
    return CGI_DONE;
}

}  // namespace camcgi
