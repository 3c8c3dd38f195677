#include "platform/reboot.h"

#include "platform/clock.h"
#include "platform/command_runner.h"
#include "platform/files.h"
#include "platform/path_root.h"
#include "platform/syslog.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex g_mutex;
std::vector<std::string> g_reboots;
}

void REBOOT(void *arg)
{
    if (arg)
        std::fflush(static_cast<FILE *>(arg));  // the reply must leave before the camera goes down
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_reboots.push_back(arg ? "reboot stream" : "reboot");
        if (command_backend() == CommandBackend::simulated) {
            make_dirs("/.sim");
            append_file("/.sim/reboots.log", g_reboots.back() + "\n");
        }
    }
    sys_log(LOG_ERR, "REBOOT");
    // The simulated runner only records the line; a real one reboots only the camera itself,
    // never a machine that runs the system under a root of its own.
    if (command_backend() == CommandBackend::simulated || path_root().empty())
        run_command("reboot");
    else
        sys_log(LOG_ERR, "REBOOT: root %s is not the camera's, nothing rebooted", path_root().c_str());
}

void SLEEP(unsigned seconds, unsigned microseconds)
{
    sleep_ms(static_cast<int64_t>(seconds) * 1000 + (microseconds + 999) / 1000);  // never shorter than asked
}

std::vector<std::string> reboot_recorded()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_reboots;
}

void reboot_clear_recorded()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_reboots.clear();
}
