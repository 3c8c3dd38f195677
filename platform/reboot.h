// Restarting the camera, and the system's second-and-microsecond wait.
#pragma once
#include <string>
#include <vector>

extern "C" {
// Reboots the device. arg is the request's stream (a FILE *) or null: its buffered reply is
// flushed first, then the file systems are synced. Runs "reboot" through the command runner: on the simulated camera that only
// records the line (and <root>/.sim/reboots.log), and the call returns like every other; with
// the real runner under a root other than "/" nothing is rebooted.
void REBOOT(void *arg);
// Waits through the platform clock, so a fake clock returns at once.
void SLEEP(unsigned seconds, unsigned microseconds);
}

// Restarts the system at once with the Linux reboot call (RB_AUTOBOOT), after sync(). Recorded
// as "reboot(RB_AUTOBOOT)" on the simulated camera; under a root of its own nothing restarts.
void reboot_system_now();

// Reboots requested so far, in order: "reboot" for REBOOT(0), "reboot stream" when a stream was
// given, "reboot(RB_AUTOBOOT)" for reboot_system_now.
std::vector<std::string> reboot_recorded();
void reboot_clear_recorded();
