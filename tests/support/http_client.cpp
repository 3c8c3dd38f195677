#include "tests/support/http_client.h"
#include "host/header_text.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

int ms_left(Clock::time_point end)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}


bool parse_head(const std::string &head, HttpResponse &out)
{
    out.head = head;
    std::string_view rest(head);
    size_t eol = rest.find("\r\n");
    out.status_line = std::string(rest.substr(0, eol));
    if (out.status_line.compare(0, 5, "HTTP/") != 0 || out.status_line.size() < 12)
        return false;
    out.status = std::atoi(out.status_line.c_str() + 9);
    rest.remove_prefix(eol + 2);
    while (rest.size() > 2) {
        eol = rest.find("\r\n");
        std::string_view line = rest.substr(0, eol);
        rest.remove_prefix(eol + 2);
        size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            return false;
        out.headers.emplace_back(std::string(line.substr(0, colon)), std::string(trim(line.substr(colon + 1))));
    }
    return true;
}

}  // namespace

std::optional<std::string> HttpResponse::header(std::string_view name) const
{
    for (const auto &[n, v] : headers)
        if (n.size() == name.size() && strncasecmp(n.data(), name.data(), n.size()) == 0)
            return v;
    return std::nullopt;
}

HttpClient::HttpClient(uint16_t port, int timeout_ms) : timeout_ms_(timeout_ms)
{
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return;
    struct sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<struct sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

HttpClient::~HttpClient()
{
    close();
}

void HttpClient::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool HttpClient::send(std::string_view bytes)
{
    if (fd_ < 0)
        return false;
    auto end = Clock::now() + std::chrono::milliseconds(timeout_ms_);
    while (!bytes.empty()) {
        struct pollfd p = {fd_, POLLOUT, 0};
        if (poll(&p, 1, ms_left(end)) <= 0)
            return false;
        ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool HttpClient::fill(int timeout_ms)
{
    if (fd_ < 0 || eof_)
        return false;
    struct pollfd p = {fd_, POLLIN, 0};
    int r;
    do
        r = poll(&p, 1, timeout_ms);
    while (r < 0 && errno == EINTR);
    if (r <= 0)
        return false;
    char tmp[16384];
    ssize_t n = recv(fd_, tmp, sizeof tmp, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return true;
    if (n <= 0) {
        eof_ = true;
        return false;
    }
    buf_.append(tmp, static_cast<size_t>(n));
    return true;
}

std::optional<HttpResponse> HttpClient::read_response()
{
    auto end = Clock::now() + std::chrono::milliseconds(timeout_ms_);
    size_t head_end;
    while ((head_end = buf_.find("\r\n\r\n")) == std::string::npos)
        if (!fill(ms_left(end)))
            return std::nullopt;
    HttpResponse r;
    if (!parse_head(buf_.substr(0, head_end + 4), r))
        return std::nullopt;
    buf_.erase(0, head_end + 4);
    if (std::optional<std::string> len = r.header("Content-Length")) {
        char *end_digits = nullptr;
        size_t want = std::strtoul(len->c_str(), &end_digits, 10);
        if (len->empty() || *end_digits != '\0')
            return std::nullopt;
        while (buf_.size() < want)
            if (!fill(ms_left(end)))
                return std::nullopt;
        r.body = buf_.substr(0, want);
        buf_.erase(0, want);
        return r;
    }
    while (fill(ms_left(end))) {
    }
    if (!eof_)
        return std::nullopt;  // neither a length nor a close in time
    r.body.swap(buf_);
    return r;
}

bool HttpClient::wait_closed(int timeout_ms)
{
    if (fd_ < 0)
        return true;
    auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (eof_)
            return true;
        struct pollfd p = {fd_, POLLIN, 0};
        int r = poll(&p, 1, ms_left(end));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        char tmp[4096];
        ssize_t n = recv(fd_, tmp, sizeof tmp, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            return true;
    }
}

std::optional<std::string> HttpClient::read_until_closed(int timeout_ms)
{
    auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (fill(ms_left(end))) {
    }
    if (!eof_)
        return std::nullopt;
    std::string bytes;
    bytes.swap(buf_);
    return bytes;
}

std::optional<HttpResponse> http_exchange(uint16_t port, std::string_view request, int timeout_ms)
{
    HttpClient client(port, timeout_ms);
    if (!client.send(request))
        return std::nullopt;
    return client.read_response();
}

std::string http_get(std::string_view target, std::string_view extra_lines)
{
    std::string r = "GET ";
    r += target;
    r += " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    r += extra_lines;
    r += "\r\n";
    return r;
}

std::string http_post(std::string_view target, std::string_view content_type, std::string_view body,
                      std::string_view extra_lines)
{
    std::string r = "POST ";
    r += target;
    r += " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: ";
    r += content_type;
    r += "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    r += extra_lines;
    r += "\r\n";
    r += body;
    return r;
}
