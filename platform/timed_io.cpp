#include "platform/timed_io.h"

#include "platform/no_sigpipe.h"
#include "platform/path_root.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <optional>
#include <poll.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

std::atomic<write_observer_fn> g_write_observer{nullptr};
thread_local bool t_sigpipe_blocked = false;  // by block_sigpipe_in_this_thread, for good

// I/O waits use the real clock: the fake clock does not move while poll sleeps.
class Deadline {
public:
    explicit Deadline(int timeout_ms)
        : end_(std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms))
    {
    }
    int left_ms() const
    {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - std::chrono::steady_clock::now());
        return left.count() > 0 ? static_cast<int>(left.count()) : 0;
    }

private:
    std::chrono::steady_clock::time_point end_;
};

enum class Wait { ready, timed_out, failed };

// Waits for events on fd until the deadline; POLLHUP and POLLERR count as ready for reads,
// so that the read itself reports the end or the error.
Wait wait_for(int fd, short events, const Deadline &deadline)
{
    for (;;) {
        struct pollfd p = {fd, events, 0};
        int n = ::poll(&p, 1, deadline.left_ms());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Wait::failed;
        if (n == 0)
            return Wait::timed_out;
        if (p.revents & POLLNVAL)
            return Wait::failed;
        if ((events & POLLOUT) && (p.revents & (POLLERR | POLLHUP)))
            return Wait::failed;
        return Wait::ready;
    }
}

bool is_socket(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

bool would_block(int err)
{
    return err == EAGAIN || err == EWOULDBLOCK;
}

// One non-blocking write step. On a blocking pipe a write of at most PIPE_BUF bytes after
// POLLOUT does not wait, so larger writes go in pieces of that size.
ssize_t write_step(int fd, bool socket, const char *p, size_t left)
{
    if (socket)
        return ::send(fd, p, left, MSG_NOSIGNAL | MSG_DONTWAIT);
    NoSigpipe guard;
    return ::write(fd, p, left < PIPE_BUF ? left : PIPE_BUF);
}

}  // namespace

extern "C" int write_with_timeout(int fd, const void *buf, int len, int timeout_ms)
{
    if (fd < 0 || len < 0 || (!buf && len > 0))
        return -1;
    if (len == 0)
        return 0;
    Deadline deadline(timeout_ms);
    const char *p = static_cast<const char *>(buf);
    int done = 0;
    // A socket takes what fits at once: it is waited on only once it is full. Anything else
    // (a pipe, a file) answers the first send with ENOTSOCK and is waited on before each write.
    bool socket = true;
    bool wait_first = false;
    while (done < len) {
        if (wait_first) {
            Wait w = wait_for(fd, POLLOUT, deadline);
            if (w == Wait::timed_out)
                return 0;  // the rest would not fit in time: the stream is unusable, report failure
            if (w == Wait::failed)
                return -1;
        }
        ssize_t n = socket ? ::send(fd, p + done, static_cast<size_t>(len - done), MSG_NOSIGNAL | MSG_DONTWAIT)
                           : write_step(fd, false, p + done, static_cast<size_t>(len - done));
        if (n < 0 && socket && errno == ENOTSOCK) {
            socket = false;
            wait_first = true;
            continue;
        }
        if (n < 0 && (errno == EINTR || would_block(errno))) {
            wait_first = !socket || errno != EINTR;
            continue;
        }
        if (n <= 0)
            return -1;
        if (write_observer_fn observe = g_write_observer.load())
            observe(fd, p + done, static_cast<int>(n));
        done += static_cast<int>(n);
        wait_first = !socket;
    }
    return done;
}

extern "C" int write_pair_with_timeout(int fd, const void *first, int first_len, int first_timeout_ms,
                                       const void *second, int second_len, int second_timeout_ms, int *second_result)
{
    int ignored;
    int &second_out = second_result ? *second_result : ignored;
    second_out = -1;
    if (fd < 0 || first_len < 0 || second_len < 0 || (!first && first_len > 0) || (!second && second_len > 0))
        return -1;
    struct iovec iov[2] = {{const_cast<void *>(first), static_cast<size_t>(first_len)},
                           {const_cast<void *>(second), static_cast<size_t>(second_len)}};
    std::optional<Deadline> deadline(std::in_place, first_timeout_ms);
    int first_done = 0, second_done = 0;
    if (first_len == 0)
        deadline.emplace(second_timeout_ms);
    while (first_done < first_len || second_done < second_len) {
        struct msghdr msg = {};
        msg.msg_iov = first_done < first_len ? iov : iov + 1;
        msg.msg_iovlen = first_done < first_len ? 2 : 1;
        ssize_t n = ::sendmsg(fd, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == ENOTSOCK && first_done == 0 && second_done == 0) {
            int r = write_with_timeout(fd, first, first_len, first_timeout_ms);
            second_out = r < 1 && first_len > 0 ? -1 : write_with_timeout(fd, second, second_len, second_timeout_ms);
            return r;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && would_block(errno)) {
            Wait w = wait_for(fd, POLLOUT, *deadline);
            if (w == Wait::ready)
                continue;
            int failed = w == Wait::timed_out ? 0 : -1;  // as write_with_timeout reports each
            if (first_done < first_len)
                return failed;
            second_out = failed;
            return first_done;
        }
        if (n <= 0) {
            if (first_done < first_len)
                return -1;
            return first_done;
        }
        write_observer_fn observe = g_write_observer.load();
        size_t got = static_cast<size_t>(n);
        if (first_done < first_len) {
            size_t part = std::min(got, iov[0].iov_len);
            if (observe)
                observe(fd, iov[0].iov_base, static_cast<int>(part));
            first_done += static_cast<int>(part);
            iov[0].iov_base = static_cast<char *>(iov[0].iov_base) + part;
            iov[0].iov_len -= part;
            got -= part;
            if (first_done == first_len)
                deadline.emplace(second_timeout_ms);  // second's time-out runs from here
        }
        if (got > 0) {
            if (observe)
                observe(fd, iov[1].iov_base, static_cast<int>(got));
            second_done += static_cast<int>(got);
            iov[1].iov_base = static_cast<char *>(iov[1].iov_base) + got;
            iov[1].iov_len -= got;
        }
    }
    second_out = second_done;
    return first_done;
}

extern "C" int send_file_with_timeout(int sock, int file, int len, int timeout_ms, bool *file_ended)
{
    if (file_ended)
        *file_ended = false;
    if (sock < 0 || file < 0 || len < 0)
        return -1;
    Deadline deadline(timeout_ms);
    std::optional<NoSigpipe> guard;  // sendfile takes no MSG_NOSIGNAL
    if (!t_sigpipe_blocked)
        guard.emplace();
    int done = 0;
    while (done < len) {
        ssize_t n = ::sendfile(sock, file, nullptr, static_cast<size_t>(len - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && would_block(errno)) {
            Wait w = wait_for(sock, POLLOUT, deadline);
            if (w == Wait::timed_out)
                return 0;
            if (w == Wait::failed)
                return -1;
            continue;
        }
        if (n < 0 && done == 0 && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP))
            return -2;
        if (n < 0)
            return -1;
        if (n == 0) {
            if (file_ended)
                *file_ended = true;
            break;
        }
        done += static_cast<int>(n);
        deadline = Deadline(timeout_ms);  // the time-out counts from the socket's last progress
    }
    return done;
}

extern "C" int fgets_with_timeout(int fd, char *buf, int size, int timeout_ms)
{
    if (!buf || size < 1)
        return -1;
    buf[0] = '\0';
    if (fd < 0 || size < 2)
        return -1;
    Deadline deadline(timeout_ms);
    const bool socket = is_socket(fd);
    const int max = size - 1;
    int got = 0;
    while (got < max) {
        Wait w = wait_for(fd, POLLIN, deadline);
        if (w == Wait::timed_out)
            got = -1;  // a line the sender never finished is not a line
        if (w != Wait::ready)
            break;
        ssize_t n;
        bool line_end = false;
        if (socket) {
            n = ::recv(fd, buf + got, static_cast<size_t>(max - got), MSG_PEEK | MSG_DONTWAIT);
            if (n > 0) {
                const void *nl = std::memchr(buf + got, '\n', static_cast<size_t>(n));
                if (nl) {
                    n = static_cast<const char *>(nl) - (buf + got) + 1;
                    line_end = true;
                }
                // Take exactly the peeked bytes up to the line end; the rest stays queued.
                n = ::recv(fd, buf + got, static_cast<size_t>(n), MSG_DONTWAIT);
                if (n > 0 && buf[got + n - 1] != '\n')
                    line_end = false;
            }
        } else {
            n = ::read(fd, buf + got, 1);
            if (n == 1 && buf[got] == '\n')
                line_end = true;
        }
        if (n < 0 && (errno == EINTR || would_block(errno)))
            continue;
        if (n < 0) {
            if (got == 0) {
                buf[0] = '\0';
                return -1;
            }
            break;
        }
        if (n == 0)
            break;  // end of stream
        got += static_cast<int>(n);
        if (line_end)
            break;
    }
    if (got < 0) {
        buf[0] = '\0';
        return 0;
    }
    buf[got] = '\0';
    return got;
}

extern "C" int safe_read(int fd, void *buf, int len)
{
    if (fd < 0 || !buf || len <= 0)
        return -1;
    Deadline deadline(0);  // only what is already there: a drain must not delay every reply
    for (;;) {
        Wait w = wait_for(fd, POLLIN, deadline);
        if (w == Wait::timed_out)
            return 0;
        if (w == Wait::failed)
            return -1;
        ssize_t n = is_socket(fd) ? ::recv(fd, buf, static_cast<size_t>(len), MSG_DONTWAIT)
                                  : ::read(fd, buf, static_cast<size_t>(len));
        if (n < 0 && (errno == EINTR || would_block(errno)))
            continue;
        return static_cast<int>(n);
    }
}

extern "C" int can_read_with_timeout(int fd, int timeout_ms)
{
    if (fd < 0)
        return -1;
    switch (wait_for(fd, POLLIN, Deadline(timeout_ms))) {
    case Wait::ready:
        return 1;
    case Wait::timed_out:
        return 0;
    case Wait::failed:
        break;
    }
    return -1;
}

extern "C" long get_file_len(const char *path)
{
    if (!path)
        return -1;
    struct stat st;
    if (::stat(root_path(path).c_str(), &st) != 0)
        return -1;
    return static_cast<long>(st.st_size);
}

void block_sigpipe_in_this_thread()
{
    sigset_t pipe_set;
    sigemptyset(&pipe_set);
    sigaddset(&pipe_set, SIGPIPE);
    t_sigpipe_blocked = pthread_sigmask(SIG_BLOCK, &pipe_set, nullptr) == 0;
}

void set_write_observer(write_observer_fn fn)
{
    g_write_observer.store(fn);
}
