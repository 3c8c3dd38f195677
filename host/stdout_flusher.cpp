#include "host/stdout_flusher.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {
constexpr auto kFlushPeriod = std::chrono::milliseconds(100);
constexpr size_t kBufferSize = 64 * 1024;

std::mutex g_mutex;
std::condition_variable g_wake;
bool g_stop = false;
std::thread g_thread;

void flush_loop()
{
    std::unique_lock<std::mutex> lock(g_mutex);
    while (!g_stop) {
        g_wake.wait_for(lock, kFlushPeriod);
        fflush(stdout);
    }
}
}  // namespace

void stdout_flusher_start()
{
    if (isatty(STDOUT_FILENO)) {
        setvbuf(stdout, nullptr, _IOLBF, 0);
        return;
    }
    setvbuf(stdout, nullptr, _IOFBF, kBufferSize);
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_thread.joinable())
        return;
    g_stop = false;
    g_thread = std::thread(flush_loop);
    std::atexit(stdout_flusher_stop);
}

void stdout_flusher_stop()
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_stop = true;
    }
    g_wake.notify_all();
    if (g_thread.joinable() && g_thread.get_id() != std::this_thread::get_id())
        g_thread.join();
    fflush(stdout);
}
