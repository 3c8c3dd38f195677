// Measures the index list of one day of 2,000 recordings in the plain layout: the first list,
// which scans the folder (waiting 1 ms a file, as on the camera) and writes the day's cache, and
// a later list, which copies the cache.
#include "platform/path_root.h"
#include "storage/recording_lists.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kRecordings = 2000;

// A day folder under a root of its own, and a client that reads whatever the lists send.
struct Day {
    std::string previous_root = path_root();
    std::string root;
    int fds[2] = {-1, -1};
    std::thread reader;
    std::atomic<long long> received{0};

    Day()
    {
        char tmpl[] = "/tmp/camcgi-lists-bench-XXXXXX";
        if (!mkdtemp(tmpl))
            std::abort();
        root = tmpl;
        set_path_root(root);
        std::filesystem::create_directories(root + "/tmp");
        std::filesystem::create_directories(root + "/mnt/sd/20240101");
        for (int i = 0; i < kRecordings; ++i) {
            char name[64];
            snprintf(name, sizeof name, "/mnt/sd/20240101/20240101_%02d%02d%02d.mp4", i / 3600, i / 60 % 60, i % 60);
            std::ofstream(root + name) << std::string(2048, 'x');
        }
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
            std::abort();
        reader = std::thread([this] {
            char buf[65536];
            for (ssize_t n; (n = ::read(fds[1], buf, sizeof buf)) > 0;)
                received += n;
        });
    }
    ~Day()
    {
        ::shutdown(fds[0], SHUT_RDWR);
        reader.join();
        ::close(fds[0]);
        ::close(fds[1]);
        set_path_root(previous_root);
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    void list()
    {
        camcgi::IndexListJob job{};
        job.socket = fds[0];
        snprintf(job.root, sizeof job.root, "/mnt/sd/");
        snprintf(job.date, sizeof job.date, "20240101");
        camcgi::g_S_HandleGetIndexListFromDate(&job, 1);
    }
    void drop_cache() { std::filesystem::remove(root + "/mnt/sd/20240101/fileinfo.inf"); }
};

void BM_DayListFirst(benchmark::State &state)
{
    Day day;
    for (auto _ : state) {
        state.PauseTiming();
        day.drop_cache();
        state.ResumeTiming();
        day.list();
    }
    state.counters["recordings"] = kRecordings;
}
BENCHMARK(BM_DayListFirst)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_DayListCached(benchmark::State &state)
{
    Day day;
    day.list();  // makes the cache
    for (auto _ : state)
        day.list();
    state.counters["recordings"] = kRecordings;
}
BENCHMARK(BM_DayListCached)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
