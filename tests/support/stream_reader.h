// A raw loopback client for stream tests: sends a request and reads what the camera streams,
// multipart parts included. Every wait is bounded.
#pragma once
#include "tests/support/http_client.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class StreamReader {
public:
    explicit StreamReader(uint16_t port);
    ~StreamReader();
    StreamReader(const StreamReader &) = delete;
    StreamReader &operator=(const StreamReader &) = delete;

    bool connected() const { return client_.connected(); }
    bool get(std::string_view target);  // GET with the administrator's Basic credentials
    bool send(std::string_view request);  // a request as given (a signed Kirop one, say)
    // Reads until the buffer holds at least n bytes (false on time-out, close or error).
    bool read_at_least(size_t n, int timeout_ms = 5000);
    // Reads up to and including the text; the position after it, or nullopt.
    std::optional<size_t> read_until(std::string_view text, size_t from = 0, int timeout_ms = 5000);
    bool wait_closed(int timeout_ms);
    void close();
    const std::string &data() const { return buf_; }
    void drop_front(size_t n) { buf_.erase(0, n); }

    // One multipart part: its header lines and its JPEG, read after the boundary line.
    struct Part {
        std::string head;
        std::string jpeg;
    };
    // The next part after the stream head (first call) or after the previous part.
    std::optional<Part> next_part(std::string_view boundary, int timeout_ms = 5000);

private:
    HttpClient client_;
    int fd_ = -1;
    std::string buf_;
    bool closed_ = false;
};

// The number the simulated encoder stamps into a picture's comment ("frame=<n>"), or -1.
long long sim_frame_number(std::string_view jpeg);
// Width and height from a JPEG's start-of-frame marker; {0, 0} when it has none.
std::pair<int, int> jpeg_dimensions(std::string_view jpeg);
