// What the simulated camera records of the calls that reach no real hardware or program.
#pragma once
#include <cstddef>
#include <deque>
#include <string>

// Recorders keep at most this many entries, dropping the oldest.
constexpr size_t kSimRecordLimit = 10000;

// Appends line and a newline to <root>/.sim/<file_name>; does nothing unless the command
// backend is simulated.
void sim_log(const char *file_name, const std::string &line);
// Adds entry to a recorder, dropping the oldest entry past kSimRecordLimit.
void sim_record(std::deque<std::string> &recorder, std::string entry);
