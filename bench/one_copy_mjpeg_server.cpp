// The common MJPEG server design, for comparison with camcgi-host: one epoll thread; at each
// frame time the frame is copied once into each client's buffer behind its part header, and a
// client whose buffer has no room for it misses the frame. The heads are camcgi-host's.
//
//   one_copy_mjpeg_server FRAMES_FILE FPS
//
// FRAMES_FILE holds frames as a 4-byte little-endian length and the JPEG bytes, sent in turn.
// Listens on 127.0.0.1 on a free port and prints "listening on PORT"; ends on SIGTERM.
#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

const char kBoundary[] = "==BRASKSTILLIMAGEBOUNDARY==";
constexpr size_t kRequestMax = 4096;
constexpr size_t kRoom = 1920 * 1080;  // as camcgi-host's ring: width x height bytes of the profile

struct Client {
    int fd = -1;
    std::string request;
    bool streaming = false;
    std::string buf;  // bytes not yet sent from sent on; grows to what is queued, at most kRoom
    size_t sent = 0;
    bool head_sent = false;
    bool want_out = false;
};

std::vector<std::string> load_frames(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> frames;
    uint32_t len;
    while (in.read(reinterpret_cast<char *>(&len), sizeof len)) {
        std::string f(len, '\0');
        if (!in.read(f.data(), len))
            break;
        frames.push_back(std::move(f));
    }
    return frames;
}

volatile sig_atomic_t g_stop = 0;

void set_out(int ep, Client &c, bool on)
{
    if (c.want_out == on)
        return;
    c.want_out = on;
    struct epoll_event ev = {};
    ev.events = on ? EPOLLIN | EPOLLOUT : EPOLLIN;
    ev.data.fd = c.fd;
    epoll_ctl(ep, EPOLL_CTL_MOD, c.fd, &ev);
}

// Sends what the client's buffer holds; false when the client has gone.
bool flush(int ep, Client &c)
{
    while (c.sent < c.buf.size()) {
        ssize_t n = send(c.fd, c.buf.data() + c.sent, c.buf.size() - c.sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            set_out(ep, c, true);
            return true;
        }
        if (n <= 0)
            return false;
        c.sent += static_cast<size_t>(n);
    }
    c.buf.clear();
    c.sent = 0;
    set_out(ep, c, false);
    return true;
}

// The frame behind its part header, copied into the client's buffer when it has room.
void queue_frame(Client &c, const std::string &frame)
{
    char head[512];
    int len;
    if (!c.head_sent) {
        len = snprintf(head, sizeof head,
                       "HTTP/1.1 200 OK\r\nServer: httpd\r\nCache-Control: no-store\r\nPragma: no-cache\r\n"
                       "Connection: close\r\nContent-Type: multipart/x-mixed-replace;boundary=%s\r\n\r\n"
                       "--%s\r\nContent-Type: image/jpeg\r\nContent-Length: %zu\r\n\r\n",
                       kBoundary, kBoundary, frame.size());
    } else {
        len = snprintf(head, sizeof head, "\r\n--%s\r\nContent-Type: image/jpeg\r\nContent-Length: %zu\r\n\r\n",
                       kBoundary, frame.size());
    }
    if (c.sent > 0) {  // keep the unsent bytes at the front
        c.buf.erase(0, c.sent);
        c.sent = 0;
    }
    if (kRoom - std::min(kRoom, c.buf.size()) < static_cast<size_t>(len) + frame.size())
        return;  // a slow client misses this frame
    c.buf.append(head, static_cast<size_t>(len));
    c.buf.append(frame);
    c.head_sent = true;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: one_copy_mjpeg_server FRAMES_FILE FPS\n");
        return 2;
    }
    std::vector<std::string> frames = load_frames(argv[1]);
    int fps = std::atoi(argv[2]);
    if (frames.empty() || fps < 1)
        return 2;
    signal(SIGTERM, [](int) { g_stop = 1; });
    int lfd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    struct sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t alen = sizeof addr;
    if (bind(lfd, reinterpret_cast<struct sockaddr *>(&addr), sizeof addr) != 0 || listen(lfd, 1024) != 0 ||
        getsockname(lfd, reinterpret_cast<struct sockaddr *>(&addr), &alen) != 0)
        return 1;
    int ep = epoll_create1(EPOLL_CLOEXEC);
    int tfd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    struct itimerspec period = {};
    period.it_interval.tv_nsec = 1000000000L / fps;
    period.it_value.tv_nsec = period.it_interval.tv_nsec;
    timerfd_settime(tfd, 0, &period, nullptr);
    for (int fd : {lfd, tfd}) {
        struct epoll_event ev = {};
        ev.events = EPOLLIN;
        ev.data.fd = fd;
        epoll_ctl(ep, EPOLL_CTL_ADD, fd, &ev);
    }
    printf("listening on %u\n", unsigned(ntohs(addr.sin_port)));
    fflush(stdout);
    std::unordered_map<int, Client> clients;
    size_t next_frame = 0;
    struct epoll_event evs[256];
    while (!g_stop) {
        int n = epoll_wait(ep, evs, 256, 200);
        for (int i = 0; i < n; ++i) {
            int fd = evs[i].data.fd;
            if (fd == lfd) {
                for (int c; (c = accept4(lfd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;) {
                    clients[c].fd = c;
                    struct epoll_event ev = {};
                    ev.events = EPOLLIN;
                    ev.data.fd = c;
                    epoll_ctl(ep, EPOLL_CTL_ADD, c, &ev);
                }
            } else if (fd == tfd) {
                uint64_t ticks;
                if (read(tfd, &ticks, sizeof ticks) != sizeof ticks)
                    continue;
                const std::string &frame = frames[next_frame++ % frames.size()];
                std::vector<int> gone;
                for (auto &[cfd, c] : clients) {
                    if (!c.streaming)
                        continue;
                    queue_frame(c, frame);
                    if (!c.want_out && !flush(ep, c))
                        gone.push_back(cfd);
                }
                for (int g : gone) {
                    close(g);
                    clients.erase(g);
                }
            } else {
                auto it = clients.find(fd);
                if (it == clients.end())
                    continue;
                Client &c = it->second;
                bool alive = true;
                if (evs[i].events & EPOLLIN) {
                    char buf[4096];
                    ssize_t got = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
                    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
                        alive = false;
                    else if (got > 0 && !c.streaming) {
                        c.request.append(buf, static_cast<size_t>(got));
                        c.streaming = c.request.find("\r\n\r\n") != std::string::npos;
                        alive = c.request.size() <= kRequestMax;
                    }
                }
                if (alive && (evs[i].events & EPOLLOUT))
                    alive = flush(ep, c);
                if (!alive) {
                    close(fd);
                    clients.erase(it);
                }
            }
        }
    }
    for (auto &[cfd, c] : clients)
        close(cfd);
    return 0;
}
