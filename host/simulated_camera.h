// The simulated camera's scripted answers to the commands the library runs.
#pragma once
#include <string>

// Scripts the simulated command runner from the files in sim_dir (wireless_scan.txt, ...), plays
// the storage media (host/simulated_storage.h) and puts a card in the slot when the root has none.
void script_simulated_camera(const std::string &sim_dir);
