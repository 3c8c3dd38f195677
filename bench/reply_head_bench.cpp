// my_send_headers as the dispatcher calls it for a file row: the head composed alone, then
// composed and written into /dev/null and into a socket that is emptied outside the timing;
// allocations per head beside.
#include "bench/alloc_count.h"
#include "bench/bench_camera.h"
#include "camcgi/httpd.h"
#include "core/reply_head.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
const char kExtra[] = "Cache-Control: no-cache,no-store\r\nPragma: no-cache\r\nExpires: 0\r\nContent-Length: 4096";

// A simulated camera whose store holds the build date every head sends.
struct Store : bench::Camera {
    Store() : bench::Camera(std::map<std::string, std::string>{{"Properties.Firmware.BuildDate", "Tue, 05 Mar 2024 09:30:00 GMT"}}) {}
};

// The head alone, as my_send_headers composes it before its one write.
void BM_ReplyHeadCompose(benchmark::State &state)
{
    Store store;
    size_t allocations = 0;
    for (auto _ : state) {
        bench::AllocCount count;
        camcgi::ReplyHead head(200, "Ok", kExtra, "text/javascript", 0);
        benchmark::DoNotOptimize(head.data());
        allocations += count.count();
    }
    state.counters["allocs/head"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ReplyHeadCompose);

void BM_SendHeadersDevNull(benchmark::State &state)
{
    Store store;
    int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    size_t allocations = 0;
    for (auto _ : state) {
        bench::AllocCount count;
        benchmark::DoNotOptimize(my_send_headers(fd, 200, "Ok", kExtra, "text/javascript", 0));
        allocations += count.count();
    }
    state.counters["allocs/head"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    close(fd);
}
BENCHMARK(BM_SendHeadersDevNull);

void BM_SendHeadersSocket(benchmark::State &state)
{
    Store store;
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        state.SkipWithError("socketpair");
        return;
    }
    char drain[65536];
    int n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(my_send_headers(fds[0], 200, "Ok", kExtra, "text/javascript", 0));
        if (++n % 64 == 0) {
            state.PauseTiming();
            while (recv(fds[1], drain, sizeof drain, MSG_DONTWAIT) > 0) {
            }
            state.ResumeTiming();
        }
    }
    close(fds[0]);
    close(fds[1]);
}
BENCHMARK(BM_SendHeadersSocket);
}  // namespace
