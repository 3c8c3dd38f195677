// Stand-in for the storage subsystem's network-share control: it mounts nothing and only records
// each call (in memory and, on the simulated camera, in <root>/.sim/networkshare.log).
#include "platform/networkshare.h"

#include "platform/nvram.h"
#include "platform/sim_log.h"

#include <deque>
#include <mutex>

namespace {
std::mutex g_mutex;
std::deque<std::string> g_calls;
}

extern "C" int networkshare_control(const char *command)
{
    std::string entry = std::string("networkshare_control ") + (command ? command : "");
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        sim_log("networkshare.log", entry);
        sim_record(g_calls, std::move(entry));
    }
    // Without a network share the real control does nothing and says so.
    return nvram_safe_get("Properties.Network.NetworkShare") == "yes" ? 0 : 1;
}

std::vector<std::string> networkshare_recorded_calls()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return {g_calls.begin(), g_calls.end()};
}

void networkshare_clear_recorded()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_calls.clear();
}
