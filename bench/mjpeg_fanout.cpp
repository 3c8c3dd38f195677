// MJPEG fan-out: N clients of one 1920x1080 profile at 30 fps from camcgi-host --simulate over
// loopback. Per client the frames a second (median and lowest), the host's CPU (its loop thread
// and the whole process, in per cent of one core) and its resident memory as the run starts and
// as it ends. MJPEG_FANOUT_SECONDS sets the measured time of each run (default 10; 300 for the
// five-minute memory figure).
//
// SideBySide/N: the same frames (taken from camcgi-host's stream) also from one_copy_mjpeg_server,
// the common design that copies each frame into each client's buffer, with N clients for
// MJPEG_SIDE_SECONDS (20) each, the two taking turns MJPEG_SIDE_ROUNDS (3) times; medians of
// the rounds, and camcgi-host's figures over the other's as ratios. The serving threads are
// pinned: camcgi-host's loop thread to MJPEG_HOST_CPU (2), its other threads (the simulated
// encoder) to MJPEG_HOST_OTHER_CPUS (4), the other server to MJPEG_PEER_CPU (3). Run the program
// itself on other cores (taskset). CAMCGI_HOST_BINARY names another camcgi-host build.
#include "tests/support/host_process.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kReaderThreads = 8;

int run_seconds()
{
    const char *s = std::getenv("MJPEG_FANOUT_SECONDS");
    int v = s ? std::atoi(s) : 0;
    return v > 0 ? v : 10;
}

// One client: counts the parts of its multipart stream.
struct Client {
    int fd = -1;
    std::string head;       // bytes of the part header being read
    size_t skip = 0;        // JPEG bytes still to pass over
    bool in_stream = false; // the HTTP head has been read
    std::atomic<long> frames{0};
    std::atomic<bool> failed{false};

    void feed(const char *p, size_t n)
    {
        while (n > 0) {
            if (skip > 0) {
                size_t k = std::min(skip, n);
                skip -= k;
                p += k;
                n -= k;
                continue;
            }
            // Header bytes up to the blank line.
            const char *nl = static_cast<const char *>(memchr(p, '\n', n));
            size_t take = nl ? static_cast<size_t>(nl - p) + 1 : n;
            head.append(p, take);
            p += take;
            n -= take;
            if (head.size() > 4096) {
                failed = true;
                return;
            }
            if (head.size() < 4 || head.compare(head.size() - 4, 4, "\r\n\r\n") != 0)
                continue;
            if (!in_stream) {
                in_stream = head.find("multipart/x-mixed-replace") != std::string::npos;
                if (!in_stream) {
                    failed = true;
                    return;
                }
                // The first part's header follows the stream head in the same block.
                size_t at = head.find("Content-Length: ");
                if (at == std::string::npos) {
                    head.clear();
                    continue;
                }
            }
            size_t at = head.find("Content-Length: ");
            if (at == std::string::npos) {
                if (head == "\r\n\r\n" || head.find_first_not_of("\r\n") == std::string::npos)
                    continue;
                failed = true;
                return;
            }
            size_t len = 0;
            std::from_chars(head.data() + at + 16, head.data() + head.size(), len);
            skip = len;
            head.clear();
            ++frames;
        }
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


struct Measure {
    double fps_median = 0, fps_lowest = 0, cpu_serving = 0, cpu_all = 0, rss_start_mb = 0, rss_end_mb = 0;
    int failed = 0;
    double failed_count = 0;  // the same, for the medians
    std::string error;
};

// N clients of the stream on port for seconds; serving_tid is the thread whose CPU is counted.
Measure measure(uint16_t port, pid_t pid, pid_t serving_tid, int clients, int seconds)
{
    Measure m;
    std::string proc = "/proc/" + std::to_string(pid);
    // The readers run while the clients connect: a server that is not read from waits on them.
    std::vector<std::unique_ptr<Client>> cs;
    std::atomic<bool> stop{false};
    std::vector<int> eps;
    std::vector<std::thread> readers;
    for (int t = 0; t < kReaderThreads; ++t) {
        int ep = epoll_create1(EPOLL_CLOEXEC);
        eps.push_back(ep);
        readers.emplace_back([&stop, ep] {
            std::vector<char> buf(1 << 20);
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
        });
    }
    auto end_readers = [&] {
        stop = true;
        for (auto &r : readers)
            r.join();
        for (int ep : eps)
            close(ep);
        for (auto &c : cs)
            close(c->fd);
    };
    std::string req = "GET /video.mjpg HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Basic YWRtaW46YWRtaW4=\r\n\r\n";
    for (int i = 0; i < clients; ++i) {
        auto c = std::make_unique<Client>();
        c->fd = connect_to(port);
        if (c->fd < 0 || send(c->fd, req.data(), req.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(req.size())) {
            m.error = "cannot connect a client";
            if (c->fd >= 0)
                close(c->fd);
            end_readers();
            return m;
        }
        struct epoll_event ev = {};
        ev.events = EPOLLIN;
        ev.data.ptr = c.get();
        epoll_ctl(eps[static_cast<size_t>(i % kReaderThreads)], EPOLL_CTL_ADD, c->fd, &ev);
        cs.push_back(std::move(c));
    }
    // Warm-up until every client has its first frames, then the measured time.
    auto warm_end = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < warm_end &&
           std::any_of(cs.begin(), cs.end(), [](const auto &c) { return c->frames.load() < 3; }))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::vector<long> start_frames;
    for (auto &c : cs)
        start_frames.push_back(c->frames.load());
    std::string serving_stat = proc + "/task/" + std::to_string(serving_tid) + "/stat";
    long rss_start = rss_kb(pid);
    long loop_start = ticks_of(serving_stat);
    long all_start = ticks_of(proc + "/stat");
    auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    double secs = std::chrono::duration<double>(Clock::now() - t0).count();
    long loop_ticks = ticks_of(serving_stat) - loop_start;
    long all_ticks = ticks_of(proc + "/stat") - all_start;
    long rss_end = rss_kb(pid);
    std::vector<double> fps;
    for (size_t i = 0; i < cs.size(); ++i) {
        fps.push_back(static_cast<double>(cs[i]->frames.load() - start_frames[i]) / secs);
        m.failed += cs[i]->failed.load() ? 1 : 0;
    }
    end_readers();
    std::sort(fps.begin(), fps.end());
    double hz = static_cast<double>(sysconf(_SC_CLK_TCK));
    m.failed_count = m.failed;
    m.fps_median = fps[fps.size() / 2];
    m.fps_lowest = fps.front();
    m.cpu_serving = 100.0 * static_cast<double>(loop_ticks) / hz / secs;
    m.cpu_all = 100.0 * static_cast<double>(all_ticks) / hz / secs;
    m.rss_start_mb = static_cast<double>(rss_start) / 1024.0;
    m.rss_end_mb = static_cast<double>(rss_end) / 1024.0;
    return m;
}

std::vector<std::string> host_args(int max_viewers)
{
    return {"--set", "Image.I0.Appearance3.Resolution=1920x1080", "--set", "Image.I0.Stream3.FPS=30",
            "--set", "Image.MaxViewers=" + std::to_string(max_viewers)};
}

void MjpegFanout(benchmark::State &state)
{
    int clients = static_cast<int>(state.range(0));
    HostProcess host(host_args(250));
    if (!host.started()) {
        state.SkipWithError(("host did not start: " + host.error()).c_str());
        return;
    }
    for (auto _ : state) {
        Measure m = measure(host.port(), host.pid(), host.pid(), clients, run_seconds());
        if (!m.error.empty()) {
            state.SkipWithError(m.error.c_str());
            return;
        }
        state.counters["fps_median"] = m.fps_median;
        state.counters["fps_lowest"] = m.fps_lowest;
        state.counters["cpu_loop_pct"] = m.cpu_serving;
        state.counters["cpu_host_pct"] = m.cpu_all;
        state.counters["rss_start_MB"] = m.rss_start_mb;
        state.counters["rss_end_MB"] = m.rss_end_mb;
        state.counters["failed_clients"] = m.failed;
        state.SetIterationTime(run_seconds());
    }
    host.stop();
}

BENCHMARK(MjpegFanout)->Arg(1)->Arg(50)->Arg(200)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int env_int(const char *name, int fallback)
{
    const char *s = std::getenv(name);
    int v = s ? std::atoi(s) : 0;
    return v > 0 ? v : fallback;
}

// "2" or "4-6,8" as a CPU set.
cpu_set_t cpus_of(const char *name, const char *fallback)
{
    const char *s = std::getenv(name);
    std::string text = s && *s ? s : fallback;
    cpu_set_t set;
    CPU_ZERO(&set);
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, ',');) {
        int a = std::atoi(part.c_str()), b = a;
        if (size_t dash = part.find('-'); dash != std::string::npos)
            b = std::atoi(part.c_str() + dash + 1);
        for (int c = a; c <= b; ++c)
            CPU_SET(c, &set);
    }
    return set;
}

// Every thread of pid on others, serving_tid on its own set.
void pin(pid_t pid, pid_t serving_tid, const cpu_set_t &serving, const cpu_set_t &others)
{
    std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR *d = opendir(dir.c_str());
    if (!d)
        return;
    while (struct dirent *e = readdir(d)) {
        pid_t tid = std::atoi(e->d_name);
        if (tid > 0)
            sched_setaffinity(tid, sizeof(cpu_set_t), tid == serving_tid ? &serving : &others);
    }
    closedir(d);
}

// JPEG frames of camcgi-host's stream, as "length, bytes" records in a file.
bool capture_frames(uint16_t port, const std::string &file, int count)
{
    int fd = connect_to(port);
    std::string req = "GET /video.mjpg HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Basic YWRtaW46YWRtaW4=\r\n\r\n";
    if (fd < 0 || send(fd, req.data(), req.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(req.size()))
        return false;
    std::string data;
    std::vector<std::string> frames;
    char buf[1 << 16];
    auto end = Clock::now() + std::chrono::seconds(20);
    size_t at = 0;
    while (static_cast<int>(frames.size()) < count && Clock::now() < end) {
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        data.append(buf, static_cast<size_t>(n));
        for (;;) {
            size_t cl = data.find("Content-Length: ", at);
            size_t blank = cl == std::string::npos ? cl : data.find("\r\n\r\n", cl);
            if (blank == std::string::npos)
                break;
            size_t len = static_cast<size_t>(std::atol(data.c_str() + cl + 16));
            if (data.size() < blank + 4 + len)
                break;
            frames.push_back(data.substr(blank + 4, len));
            at = blank + 4 + len;
        }
    }
    close(fd);
    std::ofstream out(file, std::ios::binary);
    for (const std::string &f : frames) {
        uint32_t len = static_cast<uint32_t>(f.size());
        out.write(reinterpret_cast<const char *>(&len), sizeof len);
        out.write(f.data(), static_cast<std::streamsize>(f.size()));
    }
    return static_cast<int>(frames.size()) == count && out.good();
}

// The one-copy server, started on the frames file; its port in *port.
pid_t start_peer(const std::string &frames, uint16_t *port)
{
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, p[1], STDOUT_FILENO);
    std::string bin = ONE_COPY_SERVER_BINARY, fps = "30";
    char *argv[] = {bin.data(), const_cast<char *>(frames.c_str()), fps.data(), nullptr};
    pid_t pid = -1;
    int rc = posix_spawn(&pid, bin.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(p[1]);
    if (rc != 0) {
        close(p[0]);
        return -1;
    }
    char line[64] = {};
    ssize_t n = read(p[0], line, sizeof line - 1);
    close(p[0]);
    unsigned v = 0;
    if (n <= 0 || sscanf(line, "listening on %u", &v) != 1) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    *port = static_cast<uint16_t>(v);
    return pid;
}

double median_of(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void SideBySide(benchmark::State &state)
{
    int clients = static_cast<int>(state.range(0));
    int seconds = env_int("MJPEG_SIDE_SECONDS", 20);
    int rounds = env_int("MJPEG_SIDE_ROUNDS", 3);
    cpu_set_t host_cpu = cpus_of("MJPEG_HOST_CPU", "2"), host_others = cpus_of("MJPEG_HOST_OTHER_CPUS", "4");
    cpu_set_t peer_cpu = cpus_of("MJPEG_PEER_CPU", "3");
    HostProcess host(host_args(clients + 50));
    if (!host.started()) {
        state.SkipWithError(("host did not start: " + host.error()).c_str());
        return;
    }
    pin(host.pid(), host.pid(), host_cpu, host_others);
    std::string frames = host.root().dir() + "/one_copy_frames.bin";
    uint16_t peer_port = 0;
    pid_t peer = capture_frames(host.port(), frames, 30) ? start_peer(frames, &peer_port) : -1;
    if (peer < 0) {
        state.SkipWithError("the one-copy server did not start");
        return;
    }
    pin(peer, peer, peer_cpu, peer_cpu);
    for (auto _ : state) {
        std::vector<Measure> ours, theirs;
        for (int r = 0; r < rounds; ++r) {
            for (int turn = 0; turn < 2; ++turn) {
                bool host_turn = (turn == 0) == (r % 2 == 0);
                pin(host.pid(), host.pid(), host_cpu, host_others);  // threads started since
                Measure m = host_turn ? measure(host.port(), host.pid(), host.pid(), clients, seconds)
                                      : measure(peer_port, peer, peer, clients, seconds);
                if (!m.error.empty()) {
                    state.SkipWithError(m.error.c_str());
                    break;
                }
                (host_turn ? ours : theirs).push_back(m);
                // The clients' sockets close before the next turn; the host drops them meanwhile.
                std::this_thread::sleep_for(std::chrono::seconds(2));
            }
        }
        auto med = [](const std::vector<Measure> &ms, double Measure::*f) {
            std::vector<double> v;
            for (const Measure &m : ms)
                v.push_back(m.*f);
            return median_of(v);
        };
        double hf = med(ours, &Measure::fps_median), pf = med(theirs, &Measure::fps_median);
        double hc = med(ours, &Measure::cpu_serving), pc = med(theirs, &Measure::cpu_serving);
        double hr = med(ours, &Measure::rss_end_mb), pr = med(theirs, &Measure::rss_end_mb);
        state.counters["host_fps_median"] = hf;
        state.counters["host_fps_lowest"] = med(ours, &Measure::fps_lowest);
        state.counters["peer_fps_median"] = pf;
        state.counters["peer_fps_lowest"] = med(theirs, &Measure::fps_lowest);
        state.counters["host_cpu_pct"] = hc;
        state.counters["peer_cpu_pct"] = pc;
        state.counters["host_rss_MB"] = hr;
        state.counters["peer_rss_MB"] = pr;
        state.counters["fps_ratio"] = pf > 0 ? hf / pf : 0;
        state.counters["cpu_ratio"] = pc > 0 ? hc / pc : 0;
        state.counters["rss_ratio"] = pr > 0 ? hr / pr : 0;
        state.counters["host_failed_clients"] = med(ours, &Measure::failed_count);
        state.counters["peer_failed_clients"] = med(theirs, &Measure::failed_count);
        state.SetIterationTime(static_cast<double>(seconds) * 2 * rounds);
    }
    kill(peer, SIGTERM);
    waitpid(peer, nullptr, 0);
    host.stop();
}

BENCHMARK(SideBySide)->Arg(200)->Arg(500)->Arg(1000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
