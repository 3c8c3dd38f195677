// Motion-data fan-out: N motion.cgi clients of camcgi-host --simulate over loopback, the detector
// played by its event-data file. Per client the parts a second (median and lowest), the host's
// CPU (its loop thread and the whole process, in per cent of one core) and its resident memory
// as the measured time starts and as it ends. MOTION_FANOUT_SECONDS sets the measured time
// (default 10).
#include "tests/support/host_process.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kReaderThreads = 4;
const std::string kBoundary = "--ipcammdb\r\n";

int run_seconds()
{
    const char *s = std::getenv("MOTION_FANOUT_SECONDS");
    int v = s ? std::atoi(s) : 0;
    return v > 0 ? v : 10;
}

// One client: counts the boundaries of its multipart stream, one split across reads included.
struct Client {
    int fd = -1;
    std::string tail;
    std::atomic<long> parts{0};
    std::atomic<bool> failed{false};
    void feed(const char *p, size_t n)
    {
        tail.append(p, n);
        for (size_t at = tail.find(kBoundary); at != std::string::npos; at = tail.find(kBoundary, at + 1))
            ++parts;
        size_t keep = kBoundary.size() - 1;
        if (tail.size() > keep)
            tail.erase(0, tail.size() - keep);
    }
};

int connect_to(uint16_t port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<struct sockaddr *>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

long ticks_of(const std::string &stat_path)
{
    std::ifstream in(stat_path);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    size_t rp = text.rfind(')');
    if (rp == std::string::npos)
        return 0;
    std::istringstream rest(text.substr(rp + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14)
            utime = std::atol(field.c_str());
        if (i == 15)
            stime = std::atol(field.c_str());
    }
    return utime + stime;
}

long rss_kb(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

void MotionFanout(benchmark::State &state)
{
    int clients = static_cast<int>(state.range(0));
    HostProcess host({"--set", "Properties.Motion.Motion=yes", "--set", "Properties.DynamicParam.MaxMotion=4"},
                     [](const TempRoot &root) {
                         std::filesystem::create_directories(root.path("/.sim/eventdata"));
                         std::ofstream(root.path("/.sim/eventdata/motion")) << "10 50\n20 60\n30 70\n40 80\n";
                     });
    if (!host.started()) {
        state.SkipWithError(("host did not start: " + host.error()).c_str());
        return;
    }
    std::string proc = "/proc/" + std::to_string(host.pid());
    for (auto _ : state) {
        std::vector<std::unique_ptr<Client>> cs;
        std::string req = "GET /motion.cgi HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Basic YWRtaW46YWRtaW4=\r\n\r\n";
        for (int i = 0; i < clients; ++i) {
            auto c = std::make_unique<Client>();
            c->fd = connect_to(host.port());
            if (c->fd < 0 || send(c->fd, req.data(), req.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(req.size())) {
                state.SkipWithError("cannot connect a client");
                return;
            }
            cs.push_back(std::move(c));
        }
        std::atomic<bool> stop{false};
        std::vector<std::thread> readers;
        for (int t = 0; t < kReaderThreads; ++t) {
            readers.emplace_back([&, t] {
                int ep = epoll_create1(EPOLL_CLOEXEC);
                for (size_t i = static_cast<size_t>(t); i < cs.size(); i += kReaderThreads) {
                    struct epoll_event ev = {};
                    ev.events = EPOLLIN;
                    ev.data.ptr = cs[i].get();
                    epoll_ctl(ep, EPOLL_CTL_ADD, cs[i]->fd, &ev);
                }
                std::vector<char> buf(1 << 16);
                struct epoll_event evs[64];
                while (!stop.load(std::memory_order_relaxed)) {
                    int n = epoll_wait(ep, evs, 64, 100);
                    for (int k = 0; k < n; ++k) {
                        Client *c = static_cast<Client *>(evs[k].data.ptr);
                        ssize_t got = recv(c->fd, buf.data(), buf.size(), MSG_DONTWAIT);
                        if (got > 0)
                            c->feed(buf.data(), static_cast<size_t>(got));
                        else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                            c->failed = true;
                            epoll_ctl(ep, EPOLL_CTL_DEL, c->fd, nullptr);
                        }
                    }
                }
                close(ep);
            });
        }
        // Warm-up until every client has its first parts, then the measured time.
        auto warm_end = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < warm_end &&
               std::any_of(cs.begin(), cs.end(), [](const auto &c) { return c->parts.load() < 2; }))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::vector<long> start_parts;
        for (auto &c : cs)
            start_parts.push_back(c->parts.load());
        long rss_start = rss_kb(host.pid());
        long loop_start = ticks_of(proc + "/task/" + std::to_string(host.pid()) + "/stat");
        long all_start = ticks_of(proc + "/stat");
        auto t0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(run_seconds()));
        double secs = std::chrono::duration<double>(Clock::now() - t0).count();
        long loop_ticks = ticks_of(proc + "/task/" + std::to_string(host.pid()) + "/stat") - loop_start;
        long all_ticks = ticks_of(proc + "/stat") - all_start;
        long rss_end = rss_kb(host.pid());
        std::vector<double> rate;
        int failed = 0;
        for (size_t i = 0; i < cs.size(); ++i) {
            rate.push_back(static_cast<double>(cs[i]->parts.load() - start_parts[i]) / secs);
            failed += cs[i]->failed.load() ? 1 : 0;
        }
        stop = true;
        for (auto &r : readers)
            r.join();
        for (auto &c : cs)
            close(c->fd);
        std::sort(rate.begin(), rate.end());
        double hz = static_cast<double>(sysconf(_SC_CLK_TCK));
        state.counters["parts_s_median"] = rate[rate.size() / 2];
        state.counters["parts_s_lowest"] = rate.front();
        state.counters["cpu_loop_pct"] = 100.0 * static_cast<double>(loop_ticks) / hz / secs;
        state.counters["cpu_host_pct"] = 100.0 * static_cast<double>(all_ticks) / hz / secs;
        state.counters["rss_start_MB"] = static_cast<double>(rss_start) / 1024.0;
        state.counters["rss_end_MB"] = static_cast<double>(rss_end) / 1024.0;
        state.counters["failed_clients"] = failed;
        state.SetIterationTime(secs);
    }
    host.stop();
}

BENCHMARK(MotionFanout)->Arg(1)->Arg(500)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
