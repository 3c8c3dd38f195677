// Stand-in for the storage subsystem's network-share control, which is not built yet: it mounts
// nothing and only records each call (in memory and in <root>/.sim/networkshare.log).
#include "storage/networkshare_stub.h"

#include "platform/command_runner.h"
#include "platform/files.h"
#include "platform/nvram.h"

#include <mutex>

namespace {
std::mutex g_mutex;
std::vector<std::string> g_calls;
}

extern "C" int networkshare_control(const char *command)
{
    std::string entry = std::string("networkshare_control ") + (command ? command : "");
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_calls.push_back(entry);
        if (command_backend() == CommandBackend::simulated) {
            make_dirs("/.sim");
            append_file("/.sim/networkshare.log", entry + "\n");
        }
    }
    // Without a network share the real control does nothing and says so.
    return nvram_safe_get("Properties.Network.NetworkShare") == "yes" ? 0 : 1;
}

std::vector<std::string> networkshare_recorded_calls()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_calls;
}

void networkshare_clear_recorded()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_calls.clear();
}
