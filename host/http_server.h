// The development host's HTTP/1.x server on the host's event loop: accepts connections, reads
// each request head without touching the body, fills an httpd_fd and hands it to a dispatch
// function, answers error pages, and keeps a connection open only where request and reply allow.
#pragma once
#include "camcgi/httpd.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Returns what a dispatcher returns: 200, 203, 404, 500 or 501.
using DispatchFn = std::function<int(httpd_fd *conn, const char *path, const char *url,
                                     const char *authorization, int content_length,
                                     const char *method)>;

struct HttpServerOptions {
    std::string host = "127.0.0.1";  // IPv4 address to listen on
    uint16_t port = 0;               // 0 picks a free port
    bool local_tls_front = false;    // loopback peers then count as the camera's own TLS front end
    int head_timeout_ms = 10000;     // a connection without a whole request head by then is closed
};

class HttpServer {
public:
    HttpServer(DispatchFn dispatch, HttpServerOptions options);
    ~HttpServer();  // closes the listener and every connection it still owns
    HttpServer(const HttpServer &) = delete;
    HttpServer &operator=(const HttpServer &) = delete;

    // Listens on the loop of event_loop_base(); call before the loop runs or on its thread.
    bool start(std::string *error = nullptr);
    uint16_t port() const;  // the real port once started
    // Closes the listener and the connections; call on the loop thread or with the loop stopped,
    // and before event_loop_close.
    void close();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};
