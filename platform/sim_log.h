// What the simulated camera records of the calls that reach no real hardware or program.
#pragma once
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

// Recorders keep at most this many entries, dropping the oldest.
constexpr size_t kSimRecordLimit = 10000;

// Appends line and a newline to <root>/.sim/<file_name>; does nothing unless the command
// backend is simulated.
void sim_log(const char *file_name, const std::string &line);
// Adds entry to a recorder, dropping the oldest entry past kSimRecordLimit.
void sim_record(std::deque<std::string> &recorder, std::string entry);

// The calls a stand-in answered, in order: kept in memory (up to kSimRecordLimit) and, in
// simulation, appended to <root>/.sim/<file_name>. Safe to use from any thread.
class CallRecorder {
public:
    explicit CallRecorder(const char *file_name) : file_name_(file_name) {}
    void add(std::string entry);
    std::vector<std::string> calls() const;
    void clear();

private:
    const char *file_name_;
    mutable std::mutex mutex_;
    std::deque<std::string> calls_;
};
