#include "platform/reboot.h"

#include "platform/clock.h"
#include "platform/command_runner.h"
#include "platform/path_root.h"
#include "platform/sim_log.h"
#include "platform/syslog.h"

#include <cstdio>
#include <deque>
#include <mutex>

namespace {
std::mutex g_mutex;
std::deque<std::string> g_reboots;
}

void REBOOT(void *arg)
{
    if (arg)
        std::fflush(static_cast<FILE *>(arg));  // the reply must leave before the camera goes down
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        std::string entry = arg ? "reboot stream" : "reboot";
        sim_log("reboots.log", entry);
        sim_record(g_reboots, std::move(entry));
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
    return {g_reboots.begin(), g_reboots.end()};
}

void reboot_clear_recorded()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_reboots.clear();
}
