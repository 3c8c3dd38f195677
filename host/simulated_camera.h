// The simulated camera beside the library: scripted answers to the commands it runs, and the
// daemons' pipes it writes.
#pragma once
#include <string>

// Scripts the simulated command runner from the files in sim_dir (wireless_scan.txt, ...), plays
// the storage media (host/simulated_storage.h) and puts a card in the slot when the root has none.
void script_simulated_camera(const std::string &sim_dir);
// Puts the test key of sim_dir at /etc/firmware/pubkey.pem when the root has no key there, so
// that packages signed with sim_dir's test private key verify.
void provide_firmware_test_key(const std::string &sim_dir);

// A simulated daemon's part in the lines the reader hears: called on the reader's thread with
// the pipe's system path and each line (without its line feed), after the line is logged.
using SimPipeLineFn = void (*)(const std::string &pipe, const std::string &line);

// Makes every pipe sim_dir/pipes.txt names under the root and reads them on a thread of its
// own, appending each line with its pipe's path to <root>/.sim/messages.log and handing it to
// on_line when given. False, with the reason, when a pipe cannot be made.
bool start_simulated_pipes(const std::string &sim_dir, std::string *error, SimPipeLineFn on_line = nullptr);
void stop_simulated_pipes();
