// The camera's streaming daemon as the simulated camera plays it: it takes stream hand-offs on
// <root>/tmp/avhs_domain.sock, appends "<reserved> <profile> <kind> <type>" for each to
// <root>/.sim/handoffs.log, and for a stream (kinds 0, 2 and 4) answers on the passed socket
// with a short text/plain HTTP/1.0 reply whose body is "handoff" and the four numbers, then
// closes its copy. Reload notices (kind 1) are only recorded.
#pragma once
#include <string>
#include <thread>

class SimStreamingDaemon {
public:
    SimStreamingDaemon() = default;
    ~SimStreamingDaemon();  // stops it
    SimStreamingDaemon(const SimStreamingDaemon &) = delete;
    SimStreamingDaemon &operator=(const SimStreamingDaemon &) = delete;

    // Listens on the socket under the current path root; false (with why) when it cannot.
    bool start(std::string *error = nullptr);
    void stop();

private:
    void run();

    int listen_fd_ = -1;
    int wake_[2] = {-1, -1};
    std::thread thread_;
};
