#include "platform/sim_log.h"

#include "platform/command_runner.h"
#include "platform/files.h"
#include "platform/path_root.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
// The logs stay open between lines: a line costs one write, not an open and a close.
struct OpenLog {
    std::string path;
    int fd;
};
constexpr size_t kMaxOpenLogs = 8;  // the oldest is closed past this (each test root has its own)
std::mutex g_logs_mutex;            // guards g_logs and keeps each log's lines in order
std::vector<OpenLog> g_logs;

int open_log(const std::string &path)
{
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

// The open log of path; a log removed since it was opened is made again.
int log_fd(const std::string &path)
{
    for (auto it = g_logs.begin(); it != g_logs.end(); ++it) {
        if (it->path != path)
            continue;
        struct stat st;
        if (::fstat(it->fd, &st) == 0 && st.st_nlink > 0)
            return it->fd;
        ::close(it->fd);
        g_logs.erase(it);
        break;
    }
    int fd = open_log(path);
    if (fd < 0) {
        // The directory is made on the first line under a root, not on every call.
        make_dirs("/.sim");
        fd = open_log(path);
    }
    if (fd < 0)
        return -1;
    if (g_logs.size() >= kMaxOpenLogs) {
        ::close(g_logs.front().fd);
        g_logs.erase(g_logs.begin());
    }
    g_logs.push_back({path, fd});
    return fd;
}
}  // namespace

void sim_log(const char *file_name, const std::string &line)
{
    if (command_backend() != CommandBackend::simulated)
        return;
    std::string path = root_path(std::string("/.sim/") + file_name);
    std::string text = line + "\n";
    std::lock_guard<std::mutex> lock(g_logs_mutex);
    int fd = log_fd(path);
    for (size_t done = 0; fd >= 0 && done < text.size();) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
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
