// The built camcgi-host run as a child process over a fresh root:
// --root <temp root> --listen 127.0.0.1:0 --simulate and the extra arguments.
#pragma once
#include "tests/support/temp_root.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

class HostProcess {
public:
    // Starts the host and waits (up to timeout_ms) for its listening line.
    explicit HostProcess(std::vector<std::string> extra_args = {}, int timeout_ms = 15000);
    // The same, with prepare given the fresh root before the host starts (files it reads at start).
    HostProcess(std::vector<std::string> extra_args, const std::function<void(const TempRoot &)> &prepare,
                int timeout_ms = 15000);
    ~HostProcess();  // stops it if it still runs
    HostProcess(const HostProcess &) = delete;
    HostProcess &operator=(const HostProcess &) = delete;

    bool started() const { return port_ != 0; }
    const std::string &error() const { return error_; }  // why it did not start
    uint16_t port() const { return port_; }
    pid_t pid() const { return pid_; }
    const TempRoot &root() const { return root_; }
    std::string output();  // standard output so far; all of it once stop or kill_hard returned

    // Sends SIGTERM and waits; the exit status, 128 + signal when a signal ended it, or -1
    // when it had to be killed after timeout_ms.
    int stop(int timeout_ms = 10000);
    // Ends it at once with SIGKILL, as a crash would.
    int kill_hard();

private:
    void start(std::vector<std::string> extra_args, int timeout_ms);
    int wait_exit(int timeout_ms);
    void finish_output();

    TempRoot root_;
    pid_t pid_ = -1;
    int out_fd_ = -1;
    uint16_t port_ = 0;
    std::string error_;
    std::mutex out_mutex_;
    std::string out_;
    std::thread reader_;
};
