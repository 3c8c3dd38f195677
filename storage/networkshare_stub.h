// The storage subsystem's entries that settings call: the network-share (CIFS) command entry and
// the SD card command entry. Until that subsystem is built, stand-ins that only record their calls
// answer them.
#pragma once
#include <string>
#include <vector>

extern "C" int networkshare_control(const char *command);
extern "C" void sd_control(const char *command, int unused);

// The stand-ins' record: one "networkshare_control <command>" per call, in order.
std::vector<std::string> networkshare_recorded_calls();
void networkshare_clear_recorded();
// One "sd_control <command>" per call, in order (also in <root>/.sim/sd_control.log).
std::vector<std::string> sd_control_recorded_calls();
void sd_control_clear_recorded();
