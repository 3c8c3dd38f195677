#include "platform/syslog.h"

#include "platform/sim_log.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <mutex>

namespace {
constexpr size_t kRingLines = 256;
std::mutex g_mutex;
std::deque<std::string> g_ring;
std::atomic<bool> g_forward{false};

// A line repeated within a second of its last written copy is counted, not written again.
constexpr auto kRepeatWindow = std::chrono::seconds(1);
std::mutex g_repeat_mutex;  // guards the three below and keeps the log's lines in order
std::string g_last_line;
std::chrono::steady_clock::time_point g_last_written;
int g_repeats = 0;

void write_line(int priority, const char *line)
{
    if (g_forward.load())
        syslog(priority, "%s", line);
    sim_log("syslog.log", line);  // the simulated camera's log, readable beside its other logs
}

void write_repeats_locked(int priority)
{
    if (g_repeats == 0)
        return;
    char notice[64];
    snprintf(notice, sizeof notice, "last message repeated %d times", g_repeats);
    write_line(priority, notice);
    g_repeats = 0;
}

int g_last_priority = LOG_INFO;
}

extern "C" void sys_log(int priority, const char *fmt, ...)
{
    char line[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    {
        std::lock_guard<std::mutex> lock(g_repeat_mutex);
        auto now = std::chrono::steady_clock::now();
        if (g_last_line == line && now - g_last_written < kRepeatWindow) {
            ++g_repeats;
        } else {
            write_repeats_locked(g_last_priority);
            write_line(priority, line);
            g_last_line = line;
            g_last_priority = priority;
            g_last_written = now;
        }
    }
    if (LOG_PRI(priority) > LOG_ERR)
        return;  // only errors and worse are kept
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_ring.size() == kRingLines)
        g_ring.pop_front();
    g_ring.emplace_back(line);
}

std::vector<std::string> syslog_ring()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return {g_ring.begin(), g_ring.end()};
}

void syslog_ring_clear()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_ring.clear();
}

void syslog_flush_repeats()
{
    std::lock_guard<std::mutex> lock(g_repeat_mutex);
    write_repeats_locked(g_last_priority);
    g_last_line.clear();
}

void set_syslog_forwarding(bool to_syslog)
{
    g_forward.store(to_syslog);
}
