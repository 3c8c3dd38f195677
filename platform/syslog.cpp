#include "platform/syslog.h"

#include "platform/sim_log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <mutex>

namespace {
constexpr size_t kRingLines = 256;
std::mutex g_mutex;
std::deque<std::string> g_ring;
std::atomic<bool> g_forward{false};
}

extern "C" void sys_log(int priority, const char *fmt, ...)
{
    char line[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    if (g_forward.load())
        syslog(priority, "%s", line);
    sim_log("syslog.log", line);  // the simulated camera's log, readable beside its other logs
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

void set_syslog_forwarding(bool to_syslog)
{
    g_forward.store(to_syslog);
}
