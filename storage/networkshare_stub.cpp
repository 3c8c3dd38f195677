// Stand-ins for the storage subsystem's network-share and SD card controls, which are not built
// yet: they mount nothing and only record each call (in memory and in <root>/.sim/).
#include "storage/networkshare_stub.h"

#include "platform/command_runner.h"
#include "platform/files.h"
#include "platform/nvram.h"

#include <mutex>

namespace {
std::mutex g_mutex;
std::vector<std::string> g_calls;
std::vector<std::string> g_sd_calls;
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

extern "C" void sd_control(const char *command, int)
{
    std::string entry = std::string("sd_control ") + (command ? command : "");
    std::lock_guard<std::mutex> lock(g_mutex);
    g_sd_calls.push_back(entry);
    if (command_backend() == CommandBackend::simulated) {
        make_dirs("/.sim");
        append_file("/.sim/sd_control.log", entry + "\n");
    }
}

std::vector<std::string> sd_control_recorded_calls()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_sd_calls;
}

void sd_control_clear_recorded()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_sd_calls.clear();
}
