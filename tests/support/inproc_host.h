// The host's HTTP server run inside the test process, on a thread of its own, with a dispatch
// function of the test's own, over a fresh root with the platform (simulated) and the library
// started: tests drive their own tables through real loopback HTTP.
#pragma once
#include "host/http_server.h"
#include "tests/support/temp_root.h"

#include <map>
#include <memory>
#include <string>
#include <thread>

struct InprocOptions {
    std::map<std::string, std::string> settings;  // applied to the store before start
    bool local_tls_front = false;
    std::string product{};                        // a profile of sim/products ("BK3110"), or none
};

class InprocHost {
public:
    // Throws std::runtime_error when the platform, the library or the server does not start.
    explicit InprocHost(DispatchFn dispatch, InprocOptions options = {});
    ~InprocHost();  // stops the loop and the server, then the library and the platform
    InprocHost(const InprocHost &) = delete;
    InprocHost &operator=(const InprocHost &) = delete;

    uint16_t port() const { return server_->port(); }
    const TempRoot &root() const { return root_; }

private:
    void teardown();

    TempRoot root_;
    std::unique_ptr<HttpServer> server_;
    std::thread loop_;
    bool platform_ = false, library_ = false, loop_open_ = false;
};
