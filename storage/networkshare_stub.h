// The network-share (CIFS) command entry of the storage subsystem.
// Until that subsystem is built, a stand-in that only records its calls answers it.
#pragma once
#include <string>
#include <vector>

extern "C" int networkshare_control(const char *command);

// The stand-in's record: one "networkshare_control <command>" per call, in order.
std::vector<std::string> networkshare_recorded_calls();
void networkshare_clear_recorded();
