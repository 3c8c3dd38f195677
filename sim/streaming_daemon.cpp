#include "sim/streaming_daemon.h"

#include "platform/files.h"
#include "platform/path_root.h"
#include "platform/sim_log.h"
#include "platform/timed_io.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {
constexpr char kSocket[] = "/tmp/avhs_domain.sock";
constexpr int kMessageBytes = 16;
constexpr int kQuietMs = 2000;  // a connection that says nothing for this long is dropped
constexpr int kReplyTimeoutMs = 1000;
constexpr int kMaxPassed = 4;

// One request as the daemon reads it: four 32-bit little-endian numbers.
uint32_t number_at(const unsigned char *bytes, int index)
{
    const unsigned char *p = bytes + 4 * index;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool readable(int fd, int timeout_ms)
{
    struct pollfd p = {fd, POLLIN, 0};
    int r;
    do {
        r = ::poll(&p, 1, timeout_ms);
    } while (r < 0 && errno == EINTR);
    return r > 0;
}

// Reads one 16-byte message and the descriptors that came with it; false at the end.
bool read_message(int conn, unsigned char (&bytes)[kMessageBytes], std::vector<int> &passed)
{
    int got = 0;
    while (got < kMessageBytes) {
        if (!readable(conn, kQuietMs))
            return false;
        struct iovec iov = {bytes + got, static_cast<size_t>(kMessageBytes - got)};
        alignas(struct cmsghdr) char control[CMSG_SPACE(kMaxPassed * sizeof(int))] = {};
        struct msghdr hdr = {};
        hdr.msg_iov = &iov;
        hdr.msg_iovlen = 1;
        hdr.msg_control = control;
        hdr.msg_controllen = sizeof control;
        ssize_t n = ::recvmsg(conn, &hdr, MSG_CMSG_CLOEXEC);
        if (n < 0 && errno == EINTR)
            continue;
        for (struct cmsghdr *c = CMSG_FIRSTHDR(&hdr); c; c = CMSG_NXTHDR(&hdr, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
                continue;
            size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (size_t i = 0; i < count; ++i) {
                int fd;
                std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
                passed.push_back(fd);
            }
        }
        if (n <= 0)
            return false;
        got += static_cast<int>(n);
    }
    return true;
}

void answer(int client, const std::string &numbers)
{
    std::string body = "handoff " + numbers + "\r\n";
    std::string reply = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\n\r\n" + body;
    write_with_timeout(client, reply.data(), static_cast<int>(reply.size()), kReplyTimeoutMs);
}

void serve(int conn)
{
    unsigned char bytes[kMessageBytes];
    std::vector<int> passed;
    while (read_message(conn, bytes, passed)) {
        uint32_t kind = number_at(bytes, 2);
        std::string numbers = std::to_string(number_at(bytes, 0)) + " " + std::to_string(number_at(bytes, 1)) + " " +
                              std::to_string(kind) + " " + std::to_string(number_at(bytes, 3));
        sim_log("handoffs.log", numbers);
        bool stream = kind == 0 || kind == 2 || kind == 4;
        if (stream && !passed.empty())
            answer(passed.front(), numbers);
        for (int fd : passed)
            ::close(fd);
        passed.clear();
    }
    for (int fd : passed)
        ::close(fd);
}
}  // namespace

SimStreamingDaemon::~SimStreamingDaemon()
{
    stop();
}

bool SimStreamingDaemon::start(std::string *error)
{
    auto fail = [&](const std::string &why) {
        if (error)
            *error = why + ": " + std::strerror(errno);
        stop();
        return false;
    };
    if (listen_fd_ >= 0)
        return true;
    make_dirs("/tmp");
    std::string path = root_path(kSocket);
    struct sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) {
        errno = ENAMETOOLONG;
        return fail("streaming daemon socket " + path);
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    ::unlink(path.c_str());
    listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<struct sockaddr *>(&addr), sizeof addr) != 0 ||
        ::listen(listen_fd_, 16) != 0)
        return fail("streaming daemon socket " + path);
    if (::pipe2(wake_, O_CLOEXEC) != 0)
        return fail("streaming daemon wake pipe");
    thread_ = std::thread([this] { run(); });
    return true;
}

void SimStreamingDaemon::stop()
{
    if (thread_.joinable()) {
        char b = 1;
        (void)!::write(wake_[1], &b, 1);
        thread_.join();
    }
    for (int *fd : {&listen_fd_, &wake_[0], &wake_[1]})
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
}

void SimStreamingDaemon::run()
{
    for (;;) {
        struct pollfd p[2] = {{listen_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (p[1].revents)
            return;
        int conn = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (conn < 0)
            continue;
        serve(conn);
        ::close(conn);
    }
}
