#include "platform/reboot.h"

#include "platform/clock.h"
#include "platform/command_runner.h"
#include "platform/path_root.h"
#include "platform/sim_log.h"
#include "platform/syslog.h"

#include <cstdio>
#include <deque>
#include <mutex>
#include <sys/reboot.h>
#include <unistd.h>

namespace {
std::mutex g_mutex;
std::deque<std::string> g_reboots;

void record(std::string entry)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    sim_log("reboots.log", entry);
    sim_record(g_reboots, std::move(entry));
}

// A real restart only of the camera itself, never of a machine that runs the system under a root of its own.
bool restarts_this_machine()
{
    return command_backend() == CommandBackend::real && path_root().empty();
}
}

void REBOOT(void *arg)
{
    if (arg)
        std::fflush(static_cast<FILE *>(arg));  // the reply must leave before the camera goes down
    record(arg ? "reboot stream" : "reboot");
    sys_log(LOG_ERR, "REBOOT");
    if (restarts_this_machine())
        ::sync();  // what the upgrade or the settings just wrote must reach the flash first
    // The simulated runner only records the line; a real one reboots only the camera itself,
    // never a machine that runs the system under a root of its own.
    if (command_backend() == CommandBackend::simulated || path_root().empty())
        run_command("reboot");
    else
        sys_log(LOG_ERR, "REBOOT: root %s is not the camera's, nothing rebooted", path_root().c_str());
}

void reboot_system_now()
{
    record("reboot(RB_AUTOBOOT)");
    sys_log(LOG_ERR, "REBOOT: restart now");
    if (!restarts_this_machine())
        return;
    ::sync();
    ::reboot(RB_AUTOBOOT);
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
