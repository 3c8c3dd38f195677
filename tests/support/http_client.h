// A small HTTP client for tests over loopback: raw bytes out, one parsed response in.
// Every wait has a time-out, so a test never hangs on a server that does not answer.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct HttpResponse {
    std::string status_line;  // "HTTP/1.1 404 Not Found"
    int status = 0;
    std::string head;         // status line and headers as received, ending with the blank line
    std::vector<std::pair<std::string, std::string>> headers;  // in order
    std::string body;
    // The first header of that name (ignoring case), or nullopt.
    std::optional<std::string> header(std::string_view name) const;
};

class HttpClient {
public:
    explicit HttpClient(uint16_t port, int timeout_ms = 5000);  // connects to 127.0.0.1:port
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    bool connected() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    bool send(std::string_view bytes);
    // Reads one response: the body by its Content-Length, else up to the close.
    // nullopt when no complete response came in time.
    std::optional<HttpResponse> read_response();
    // True when the server closes (or resets) the connection within timeout_ms; other bytes
    // that come meanwhile are dropped.
    bool wait_closed(int timeout_ms);
    // Every byte that comes until the server closes (or resets) the connection; nullopt when it
    // is still open after timeout_ms.
    std::optional<std::string> read_until_closed(int timeout_ms);
    void close();

private:
    bool fill(int timeout_ms);  // reads more into buf_; false on time-out, close or error

    int fd_ = -1;
    int timeout_ms_;
    bool eof_ = false;
    std::string buf_;
};

// One request on a fresh connection.
std::optional<HttpResponse> http_exchange(uint16_t port, std::string_view request, int timeout_ms = 5000);
// "GET <target> HTTP/1.1" with a Host line, the extra lines (each ending in CR LF) and the blank line.
std::string http_get(std::string_view target, std::string_view extra_lines = "");
// "POST <target> HTTP/1.1" with a Host line, Content-Type and Content-Length, the extra lines and the body.
std::string http_post(std::string_view target, std::string_view content_type, std::string_view body,
                      std::string_view extra_lines = "");
