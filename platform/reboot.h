// Restarting the camera, and the system's second-and-microsecond wait.
#pragma once
#include <string>
#include <vector>

extern "C" {
// Reboots the device. arg is the request's stream (a FILE *) or null: its buffered reply is
// flushed first. Runs "reboot" through the command runner: on the simulated camera that only
// records the line (and <root>/.sim/reboots.log), and the call returns like every other; with
// the real runner under a root other than "/" nothing is rebooted.
void REBOOT(void *arg);
// Waits through the platform clock, so a fake clock returns at once.
void SLEEP(unsigned seconds, unsigned microseconds);
}

// Reboots requested so far, in order: "reboot" for REBOOT(0), "reboot stream" when a stream was given.
std::vector<std::string> reboot_recorded();
void reboot_clear_recorded();
