// The simulated camera's scripted answers to the commands the library runs.
#pragma once
#include <string>

// Scripts the simulated command runner from the files in sim_dir (wireless_scan.txt, ...).
void script_simulated_camera(const std::string &sim_dir);
// Puts the test key of sim_dir at /etc/firmware/pubkey.pem when the root has no key there, so
// that packages signed with sim_dir's test private key verify.
void provide_firmware_test_key(const std::string &sim_dir);
// Scripts the commands named by the files of <root>/.sim/replies/, in the order of their names:
// line 1 the command's leading shell words, line 2 its exit status (-1: it could not be
// started), the rest its standard output. The number of files read.
int script_reply_files();
