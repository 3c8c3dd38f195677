// The network-share (CIFS) command entry the storage subsystem will provide. Until it is built,
// the platform's stand-in answers: it mounts nothing and records each call.
#pragma once
#include <string>
#include <vector>

extern "C" int networkshare_control(const char *command);

// The stand-in's record: one "networkshare_control <command>" per call, in order.
std::vector<std::string> networkshare_recorded_calls();
void networkshare_clear_recorded();
