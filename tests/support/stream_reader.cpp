#include "tests/support/stream_reader.h"

#include <cerrno>
#include <chrono>
#include <charconv>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;
int left_ms(Clock::time_point end)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}
}

StreamReader::StreamReader(uint16_t port) : client_(port), fd_(client_.fd()) {}

StreamReader::~StreamReader()
{
    close();
}

void StreamReader::close()
{
    client_.close();
    fd_ = -1;
}

bool StreamReader::get(std::string_view target)
{
    return client_.send(http_get(target, "Authorization: Basic YWRtaW46YWRtaW4=\r\n"));
}

bool StreamReader::send(std::string_view request)
{
    return client_.send(request);
}

bool StreamReader::read_at_least(size_t n, int timeout_ms)
{
    auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    char chunk[65536];
    while (buf_.size() < n) {
        if (fd_ < 0 || closed_)
            return false;
        struct pollfd p = {fd_, POLLIN, 0};
        int r = poll(&p, 1, left_ms(end));
        if (r <= 0)
            return false;
        ssize_t got = recv(fd_, chunk, sizeof chunk, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            closed_ = true;
            return buf_.size() >= n;
        }
        buf_.append(chunk, static_cast<size_t>(got));
    }
    return true;
}

std::optional<size_t> StreamReader::read_until(std::string_view text, size_t from, int timeout_ms)
{
    auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        size_t at = buf_.find(text, from);
        if (at != std::string::npos)
            return at + text.size();
        if (!read_at_least(buf_.size() + 1, left_ms(end)))
            return std::nullopt;
    }
}

bool StreamReader::wait_closed(int timeout_ms)
{
    auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!closed_) {
        if (!read_at_least(buf_.size() + 1, left_ms(end)) && !closed_)
            return false;
    }
    return true;
}

std::optional<StreamReader::Part> StreamReader::next_part(std::string_view boundary, int timeout_ms)
{
    std::string line = "--" + std::string(boundary) + "\r\n";
    auto start = read_until(line, 0, timeout_ms);
    if (!start)
        return std::nullopt;
    auto head_end = read_until("\r\n\r\n", *start, timeout_ms);
    if (!head_end)
        return std::nullopt;
    Part part;
    part.head = buf_.substr(*start, *head_end - *start);
    size_t at = part.head.find("Content-Length: ");
    if (at == std::string::npos)
        return std::nullopt;
    size_t length = 0;
    std::from_chars(part.head.data() + at + 16, part.head.data() + part.head.size(), length);
    if (!read_at_least(*head_end + length, timeout_ms))
        return std::nullopt;
    part.jpeg = buf_.substr(*head_end, length);
    buf_.erase(0, *head_end + length);
    return part;
}

long long sim_frame_number(std::string_view jpeg)
{
    size_t at = jpeg.find("frame=");
    if (at == std::string_view::npos || at > 200)
        return -1;
    long long n = -1;
    std::from_chars(jpeg.data() + at + 6, jpeg.data() + jpeg.size(), n);
    return n;
}

std::pair<int, int> jpeg_dimensions(std::string_view j)
{
    size_t i = 2;
    while (i + 9 < j.size()) {
        if (static_cast<unsigned char>(j[i]) != 0xFF)
            return {0, 0};
        unsigned char marker = static_cast<unsigned char>(j[i + 1]);
        size_t len = static_cast<unsigned char>(j[i + 2]) << 8 | static_cast<unsigned char>(j[i + 3]);
        if (marker >= 0xC0 && marker <= 0xC2) {
            int h = static_cast<unsigned char>(j[i + 5]) << 8 | static_cast<unsigned char>(j[i + 6]);
            int w = static_cast<unsigned char>(j[i + 7]) << 8 | static_cast<unsigned char>(j[i + 8]);
            return {w, h};
        }
        i += 2 + len;
    }
    return {0, 0};
}
