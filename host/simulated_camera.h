// The simulated camera's scripted answers to the commands the library runs.
#pragma once
#include <string>

// Scripts the simulated command runner from the files in sim_dir (wireless_scan.txt, ...).
void script_simulated_camera(const std::string &sim_dir);
