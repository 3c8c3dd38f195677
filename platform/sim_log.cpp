#include "platform/sim_log.h"

#include "platform/command_runner.h"
#include "platform/files.h"

void sim_log(const char *file_name, const std::string &line)
{
    if (command_backend() != CommandBackend::simulated)
        return;
    std::string path = std::string("/.sim/") + file_name;
    std::string text = line + "\n";
    if (append_file(path, text))
        return;
    // The directory is made on the first line under a root, not on every call.
    make_dirs("/.sim");
    append_file(path, text);
}

void sim_record(std::deque<std::string> &recorder, std::string entry)
{
    recorder.push_back(std::move(entry));
    while (recorder.size() > kSimRecordLimit)
        recorder.pop_front();
}

void CallRecorder::add(std::string entry)
{
    std::lock_guard<std::mutex> lock(mutex_);
    sim_log(file_name_, entry);
    sim_record(calls_, std::move(entry));
}

std::vector<std::string> CallRecorder::calls() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return {calls_.begin(), calls_.end()};
}

void CallRecorder::clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
}
