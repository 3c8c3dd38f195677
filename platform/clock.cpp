#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {
std::atomic<bool> g_fake{false};
std::atomic<int64_t> g_fake_ms{0};       // monotonic milliseconds of the fake clock
std::atomic<time_t> g_fake_start{0};
std::atomic<bool> g_skip_sleeps{false};
std::atomic<int64_t> g_skipped_ms{0};  // slept by skipping, added to the real clock
}

extern "C" time_t get_time(time_t *out)
{
    time_t t = g_fake.load(std::memory_order_acquire)
                   ? g_fake_start.load() + g_fake_ms.load() / 1000
                   : std::time(nullptr) + static_cast<time_t>(g_skipped_ms.load() / 1000);
    if (out)
        *out = t;
    return t;
}

std::string http_date(time_t t)
{
    char date[64];
    return std::string(date, http_date_into(t, date, sizeof date));
}

size_t http_date_into(time_t t, char *out, size_t size)
{
    struct tm tm_utc;
    if (!out || size == 0 || !gmtime_r(&t, &tm_utc))
        return 0;
    size_t n = strftime(out, size, "%a, %d %b %Y %H:%M:%S GMT", &tm_utc);
    if (n == 0)
        out[0] = '\0';
    return n;
}

int64_t monotonic_ms()
{
    if (g_fake.load(std::memory_order_acquire))
        return g_fake_ms.load();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() + g_skipped_ms.load();
}

void sleep_ms(int64_t ms)
{
    if (ms <= 0)
        return;
    if (g_fake.load(std::memory_order_acquire)) {
        g_fake_ms.fetch_add(ms);
        std::this_thread::yield();
        return;
    }
    if (g_skip_sleeps.load(std::memory_order_acquire)) {
        g_skipped_ms.fetch_add(ms);
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void wait_ms(std::condition_variable &cv, std::unique_lock<std::mutex> &lock, int64_t ms)
{
    if (ms <= 0)
        return;
    if (g_fake.load(std::memory_order_acquire)) {
        lock.unlock();
        sleep_ms(ms);
        lock.lock();
        return;
    }
    cv.wait_for(lock, std::chrono::milliseconds(ms));
}

void clock_use_fake(bool on, time_t start_time)
{
    g_fake_start.store(start_time);
    g_fake_ms.store(0);
    g_fake.store(on, std::memory_order_release);
}

void clock_advance_ms(int64_t ms)
{
    g_fake_ms.fetch_add(ms);
}

void clock_skip_sleeps(bool on)
{
    g_skip_sleeps.store(on, std::memory_order_release);
}
