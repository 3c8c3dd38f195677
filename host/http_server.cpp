#include "host/http_server.h"

#include "camcgi/host_events.h"
#include "host/event_loop.h"
#include "host/reply_tracker.h"
#include "host/request_head.h"
#include "platform/clock.h"
#include "platform/nvram.h"
#include "platform/timed_io.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <event2/event.h>
#include <netinet/in.h>
#include <mutex>
#include <set>
#include <vector>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kDrainTimeoutMs = 2000;         // a closing client gets this long to stop sending
constexpr size_t kDrainLimit = 1024 * 1024;   // nor more than this is read and dropped
constexpr int kAcceptPauseMs = 100;           // out of descriptors: wait this long before accepting again

struct Connection {
    HttpServer::Impl *server = nullptr;
    int fd = -1;
    FILE *stream = nullptr;  // owns fd: fclose closes both
    std::string peer_ip;
    struct event *ev = nullptr;
    struct event *head_timer = nullptr;  // armed while a request head is awaited
    size_t drained = 0;
};

struct timeval ms_to_timeval(int ms)
{
    return {ms / 1000, (ms % 1000) * 1000};
}

template <size_t N>
void copy_field(char (&dst)[N], std::string_view src)
{
    size_t n = src.size() < N - 1 ? src.size() : N - 1;
    std::memcpy(dst, src.data(), n);
    dst[n] = '\0';
}

// The path the dispatchers expect: the target without its leading "/", the root staying "/".
std::string dispatch_path(const std::string &target)
{
    std::string_view rest = std::string_view(target).substr(1);
    if (rest.empty() || rest.front() == '?')
        return target;
    return std::string(rest);
}

// The methods of HTTP/1.1; the library reads any other as a GET, so it never meets one.
bool known_method(const std::string &method)
{
    static const char *const kMethods[] = {"GET", "HEAD", "POST", "PUT", "DELETE", "CONNECT", "OPTIONS", "TRACE"};
    for (const char *m : kMethods)
        if (method == m)
            return true;
    return false;
}

// The browser's copy of an asset is the one this firmware build serves: no body follows.
void send_not_modified(int fd)
{
    std::string date = http_date(get_time(nullptr));
    std::string head = std::string("HTTP/1.1 304 Not Modified\r\nDate: ") + date +
                       "\r\nConnection: close\r\nLast-Modified: " +
                       nvram_safe_get("Properties.Firmware.BuildDate") + "\r\n\r\n";
    write_with_timeout(fd, head.data(), static_cast<int>(head.size()), 1000);
}

bool taken_over(const httpd_fd &rec)
{
    // Writers set the flag under this mutex; a worker may already run beside us.
    cgi_mutex_lock();
    bool taken = rec.taken_over != 0;
    cgi_mutex_unlock();
    return taken;
}

// Connections the library gives back, taken by the running server on its loop.
struct Returned {
    int fd;
    FILE *stream;
};
std::mutex g_returned_mutex;  // guards the two below
HttpServer::Impl *g_running = nullptr;
std::vector<Returned> g_returned;

void close_returned(const Returned &r)
{
    if (r.stream)
        fclose(r.stream);
    else if (r.fd >= 0)
        ::close(r.fd);
}

}  // namespace

struct HttpServer::Impl {
    DispatchFn dispatch;
    HttpServerOptions options;
    int listen_fd = -1;
    uint16_t port = 0;
    struct event *accept_ev = nullptr;
    struct event *accept_pause_ev = nullptr;  // re-enables accept_ev after a lack of descriptors
    struct event *returned_ev = nullptr;      // active when the library gave connections back
    std::set<Connection *> conns;
    std::vector<char> read_buf = std::vector<char>(kMaxRequestHead + kGatherMax);  // the loop thread's

    void accept_all();
    void pause_accepting();
    void on_readable(Connection *c, short what);
    void serve(Connection *c, const RequestHead &head);
    void bad_request(Connection *c);
    void wait_for_head(Connection *c);
    void begin_close(Connection *c);
    void on_drain(Connection *c, short what);
    void forget(Connection *c);
    void close_now(Connection *c);
    void take_returned();
    void adopt(int fd, FILE *stream);

    static void accept_cb(evutil_socket_t, short, void *arg) { static_cast<Impl *>(arg)->accept_all(); }
    static void accept_pause_cb(evutil_socket_t, short, void *arg)
    {
        Impl *impl = static_cast<Impl *>(arg);
        if (impl->accept_ev)
            event_add(impl->accept_ev, nullptr);
    }
    static void returned_cb(evutil_socket_t, short, void *arg) { static_cast<Impl *>(arg)->take_returned(); }
    static void head_timeout_cb(evutil_socket_t, short, void *arg)
    {
        Connection *c = static_cast<Connection *>(arg);
        c->server->close_now(c);  // an idle or silent client gets no reply
    }
    static void read_cb(evutil_socket_t, short what, void *arg)
    {
        Connection *c = static_cast<Connection *>(arg);
        c->server->on_readable(c, what);
    }
    static void drain_cb(evutil_socket_t, short what, void *arg)
    {
        Connection *c = static_cast<Connection *>(arg);
        c->server->on_drain(c, what);
    }
};

HttpServer::HttpServer(DispatchFn dispatch, HttpServerOptions options) : impl_(std::make_unique<Impl>())
{
    impl_->dispatch = std::move(dispatch);
    impl_->options = std::move(options);
}

HttpServer::~HttpServer()
{
    close();
}

uint16_t HttpServer::port() const
{
    return impl_->port;
}

bool HttpServer::start(std::string *error)
{
    auto fail = [&](const std::string &why) {
        if (error)
            *error = why;
        if (impl_->listen_fd >= 0)
            ::close(impl_->listen_fd);
        impl_->listen_fd = -1;
        return false;
    };
    event_base *base = event_loop_base();
    if (!base)
        return fail("the event loop is not open");
    // A client that goes away mid-reply must not end the server.
    signal(SIGPIPE, SIG_IGN);

    struct sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(impl_->options.port);
    if (inet_pton(AF_INET, impl_->options.host.c_str(), &addr.sin_addr) != 1)
        return fail("not an IPv4 address: " + impl_->options.host);
    impl_->listen_fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (impl_->listen_fd < 0)
        return fail(std::string("socket: ") + strerror(errno));
    int one = 1;
    setsockopt(impl_->listen_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(impl_->listen_fd, reinterpret_cast<struct sockaddr *>(&addr), sizeof addr) != 0)
        return fail("cannot listen on " + impl_->options.host + ":" + std::to_string(impl_->options.port) +
                    ": " + strerror(errno));
    if (listen(impl_->listen_fd, 128) != 0)
        return fail(std::string("listen: ") + strerror(errno));
    socklen_t len = sizeof addr;
    if (getsockname(impl_->listen_fd, reinterpret_cast<struct sockaddr *>(&addr), &len) != 0)
        return fail(std::string("getsockname: ") + strerror(errno));
    impl_->port = ntohs(addr.sin_port);

    impl_->accept_ev = event_new(base, impl_->listen_fd, EV_READ | EV_PERSIST, Impl::accept_cb, impl_.get());
    if (!impl_->accept_ev || event_add(impl_->accept_ev, nullptr) != 0) {
        if (impl_->accept_ev)
            event_free(impl_->accept_ev);
        impl_->accept_ev = nullptr;
        return fail("cannot watch the listening socket");
    }
    impl_->returned_ev = event_new(base, -1, 0, Impl::returned_cb, impl_.get());
    if (!impl_->returned_ev)
        return fail("cannot create the event loop's events");
    std::lock_guard<std::mutex> lock(g_returned_mutex);
    g_running = impl_.get();
    return true;
}

void HttpServer::close()
{
    std::vector<Returned> left;
    {
        std::lock_guard<std::mutex> lock(g_returned_mutex);
        if (g_running == impl_.get()) {
            g_running = nullptr;
            left.swap(g_returned);
        }
    }
    for (const Returned &r : left)
        close_returned(r);
    if (impl_->returned_ev)
        event_free(impl_->returned_ev);
    impl_->returned_ev = nullptr;
    if (impl_->accept_pause_ev)
        event_free(impl_->accept_pause_ev);
    impl_->accept_pause_ev = nullptr;
    if (impl_->accept_ev)
        event_free(impl_->accept_ev);
    impl_->accept_ev = nullptr;
    if (impl_->listen_fd >= 0)
        ::close(impl_->listen_fd);
    impl_->listen_fd = -1;
    while (!impl_->conns.empty())
        impl_->close_now(*impl_->conns.begin());
}

// One connection a call: the listener is watched level-triggered, so the loop calls again while
// more wait, and no call is spent to learn that none is left.
void HttpServer::Impl::accept_all()
{
    for (bool accepted = false; !accepted;) {
        struct sockaddr_in peer = {};
        socklen_t len = sizeof peer;
        // Blocking for the library's streams and workers, for good: the library's timed I/O and
        // every read of ours ask for no wait on each call instead.
        int fd = accept4(listen_fd, reinterpret_cast<struct sockaddr *>(&peer), &len, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EMFILE || errno == ENFILE)
                pause_accepting();  // the listener stays readable: watching it now would spin
            return;
        }
        FILE *stream = fdopen(fd, "r+");
        if (!stream) {
            ::close(fd);
            continue;
        }
        // Nobody reads through the stream; writes through it go out at fflush. A socket's
        // stream is fully buffered, its buffer made at its first write: a file row never needs one.
        Connection *c = new Connection;
        c->server = this;
        c->fd = fd;
        c->stream = stream;
        char ip[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &peer.sin_addr, ip, sizeof ip);
        c->peer_ip = ip;
        conns.insert(c);
        wait_for_head(c);
        accepted = true;
    }
}

void HttpServer::Impl::take_returned()
{
    std::vector<Returned> taken;
    {
        std::lock_guard<std::mutex> lock(g_returned_mutex);
        taken.swap(g_returned);
    }
    for (const Returned &r : taken)
        adopt(r.fd, r.stream);
}

void HttpServer::Impl::adopt(int fd, FILE *stream)
{
    if (!stream)
        stream = fdopen(fd, "r+");
    struct sockaddr_in peer = {};
    socklen_t len = sizeof peer;
    if (!stream || getpeername(fd, reinterpret_cast<struct sockaddr *>(&peer), &len) != 0) {
        close_returned({fd, stream});
        return;
    }
    Connection *c = new Connection;
    c->server = this;
    c->fd = fd;
    c->stream = stream;
    char ip[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &peer.sin_addr, ip, sizeof ip);
    c->peer_ip = ip;
    conns.insert(c);
    wait_for_head(c);
}

void HttpServer::Impl::pause_accepting()
{
    if (!accept_pause_ev)
        accept_pause_ev = evtimer_new(event_loop_base(), accept_pause_cb, this);
    if (!accept_pause_ev)
        return;
    struct timeval tv = ms_to_timeval(kAcceptPauseMs);
    event_del(accept_ev);
    if (evtimer_add(accept_pause_ev, &tv) != 0)
        event_add(accept_ev, nullptr);
}

// The head is awaited edge-triggered: it is only peeked at, so nothing of a body is consumed,
// and a new edge comes with each new piece a slow client sends.
void HttpServer::Impl::wait_for_head(Connection *c)
{
    if (!c->ev)
        c->ev = event_new(event_loop_base(), c->fd, EV_READ | EV_ET | EV_PERSIST | EV_CLOSED, read_cb, c);
    if (!c->head_timer)
        c->head_timer = evtimer_new(event_loop_base(), head_timeout_cb, c);
    // One deadline for the whole head, so a client trickling bytes cannot hold the descriptor.
    struct timeval tv = ms_to_timeval(options.head_timeout_ms);
    if (!c->ev || !c->head_timer || event_add(c->ev, nullptr) != 0 || evtimer_add(c->head_timer, &tv) != 0) {
        close_now(c);
        return;
    }
    // Bytes that came while the loop was busy with the last request raise no new edge.
    event_active(c->ev, EV_READ, 0);
}

void HttpServer::Impl::on_readable(Connection *c, short what)
{
    // The head, and what the library will read after it, are only peeked at until all of it
    // is there: the library's reads then find their bytes at once, and a slow or silent client
    // holds only its own connection (its head deadline still runs).
    std::vector<char> &buf = read_buf;
    ssize_t n = recv(c->fd, buf.data(), buf.size(), MSG_PEEK | MSG_DONTWAIT);
    if (n == 0) {
        close_now(c);  // the client has gone
        return;
    }
    if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            return;
        close_now(c);
        return;
    }
    std::string_view seen(buf.data(), static_cast<size_t>(n));
    size_t end = find_head_end(seen.substr(0, kMaxRequestHead));
    if (end == std::string_view::npos) {
        if (seen.size() >= kMaxRequestHead)
            bad_request(c);  // more than a whole head without its end
        else if (what & EV_CLOSED)
            close_now(c);  // the client will send no more, and the head is not complete
        return;
    }
    std::optional<RequestHead> head = parse_request_head(seen.substr(0, end));
    if (!head) {
        bad_request(c);
        return;
    }
    if (!request_gathered(*head, seen.substr(end), (what & EV_CLOSED) != 0))
        return;  // the rest comes with a later edge, or the deadline closes the connection
    size_t got = 0;
    while (got < end) {
        ssize_t r = recv(c->fd, buf.data() + got, end - got, MSG_DONTWAIT);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            close_now(c);
            return;
        }
        got += static_cast<size_t>(r);
    }
    serve(c, *head);
}

void HttpServer::Impl::serve(Connection *c, const RequestHead &head)
{
    event_del(c->ev);
    evtimer_del(c->head_timer);

    httpd_fd rec;
    std::memset(&rec, 0, sizeof rec);
    rec.fd = c->fd;
    rec.stream = c->stream;
    rec.taken_over = 0;
    rec.force_remote = options.local_tls_front ? 0 : 1;
    copy_field(rec.url, head.target);
    copy_field(rec.peer_ip, c->peer_ip);
    copy_field(rec.method, head.method);
    copy_field(rec.content_type, head.content_type);
    copy_field(rec.user_agent, head.user_agent);
    copy_field(rec.referer, head.referer);
    copy_field(rec.uid, head.uid);
    if (head.range) {
        rec.range_requested = 1;
        rec.range_start = head.range->start;
        rec.range_end = head.range->end;
    }
    if (!known_method(head.method)) {
        handle_httpd_response_code(&rec, 501);
        begin_close(c);
        return;
    }
    std::string path = dispatch_path(head.target);
    const char *ims = head.if_modified_since.empty() ? nullptr : head.if_modified_since.c_str();
    if (check_304_return(path.c_str(), c->peer_ip.c_str(), ims) == 1) {
        send_not_modified(c->fd);
        begin_close(c);
        return;
    }

    ReplyTracker reply;
    watch_replies(c->fd, &reply);
    int code = dispatch(&rec, path.c_str(), head.target.c_str(),
                        head.authorization ? head.authorization->c_str() : nullptr, head.content_length,
                        head.method.c_str());
    if (code == 404 || code == 500 || code == 501)
        handle_httpd_response_code(&rec, code);
    unwatch_replies(c->fd);

    if (taken_over(rec)) {
        forget(c);  // its new owner closes socket and stream
        return;
    }
    fflush(c->stream);
    // A body the library left unread would be taken for the next request.
    bool body_left = head.content_length > 0 || head.has_transfer_encoding;
    if (request_wants_keep_alive(head) && reply.allows_keep_alive() && !body_left) {
        wait_for_head(c);
        return;
    }
    begin_close(c);
}

void HttpServer::Impl::bad_request(Connection *c)
{
    event_del(c->ev);
    evtimer_del(c->head_timer);
    my_send_error(c->fd, 400, "Bad Request", nullptr, "Your request has bad syntax or cannot be read.");
    begin_close(c);
}

// Closing with unread request bytes would reset the connection and could destroy the reply
// before the client reads it: stop sending, drop what still comes for a while, then close.
void HttpServer::Impl::begin_close(Connection *c)
{
    fflush(c->stream);
    if (c->ev)
        event_free(c->ev);
    c->ev = nullptr;
    if (c->head_timer)
        event_free(c->head_timer);
    c->head_timer = nullptr;
    if (shutdown(c->fd, SHUT_WR) != 0) {
        close_now(c);
        return;
    }
    c->ev = event_new(event_loop_base(), c->fd, EV_READ | EV_PERSIST, drain_cb, c);
    struct timeval tv = ms_to_timeval(kDrainTimeoutMs);
    if (!c->ev || event_add(c->ev, &tv) != 0) {
        close_now(c);
        return;
    }
    event_active(c->ev, EV_READ, 0);
}

void HttpServer::Impl::on_drain(Connection *c, short what)
{
    if (what & EV_TIMEOUT) {
        close_now(c);
        return;
    }
    char buf[4096];
    for (;;) {
        ssize_t n = recv(c->fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (n <= 0) {
            close_now(c);
            return;
        }
        c->drained += static_cast<size_t>(n);
        if (c->drained > kDrainLimit) {
            close_now(c);
            return;
        }
    }
}

void HttpServer::Impl::forget(Connection *c)
{
    if (c->ev)
        event_free(c->ev);
    if (c->head_timer)
        event_free(c->head_timer);
    conns.erase(c);
    delete c;
}

void HttpServer::Impl::close_now(Connection *c)
{
    if (c->ev)
        event_free(c->ev);
    c->ev = nullptr;
    if (c->head_timer)
        event_free(c->head_timer);
    c->head_timer = nullptr;
    fclose(c->stream);
    conns.erase(c);
    delete c;
}

extern "C" void return_connection(int fd, FILE *stream)
{
    std::lock_guard<std::mutex> lock(g_returned_mutex);
    if (!g_running || !g_running->returned_ev) {
        close_returned({fd, stream});
        return;
    }
    g_returned.push_back({fd, stream});
    event_active(g_running->returned_ev, EV_READ, 0);
}
