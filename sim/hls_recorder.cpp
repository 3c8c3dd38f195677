#include "sim/hls_recorder.h"

#include "platform/files.h"
#include "platform/ipc_keys.h"
#include "platform/nvram.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <vector>

namespace {
constexpr int kMarkerPollMs = 100;

struct QueueMessage {
    long type;
    char text[128];
};

std::vector<std::string> read_segments(const std::string &dir)
{
    std::vector<std::string> out;
    for (int n = 0;; ++n) {
        std::ifstream f(dir + "/segment" + std::to_string(n) + ".ts", std::ios::binary);
        if (!f)
            return out;
        out.emplace_back(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
}
}  // namespace

SimHlsRecorder::~SimHlsRecorder()
{
    stop();
}

void SimHlsRecorder::start(const std::string &segments_dir)
{
    if (thread_.joinable())
        return;
    dir_ = segments_dir;
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
}

void SimHlsRecorder::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
        int queue = msgget(hls_queue_ipc_key(), 0);
        if (queue >= 0)
            msgctl(queue, IPC_RMID, nullptr);
    }
}

bool SimHlsRecorder::wait_stop(int ms)
{
    std::unique_lock<std::mutex> lock(mutex_);
    return wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
}

void SimHlsRecorder::run()
{
    std::vector<std::string> segments = read_segments(dir_);
    if (segments.empty())
        return;
    while (!file_exists("/tmp/ts_thread"))
        if (wait_stop(kMarkerPollMs))
            return;
    int queue = msgget(hls_queue_ipc_key(), IPC_CREAT | 0660);
    make_dirs("/hls");
    for (unsigned n = 0;; ++n) {
        std::string path = "/hls/sim" + std::to_string(n) + ".ts";
        write_file_atomic(path, segments[n % segments.size()]);
        QueueMessage msg = {1, {}};
        std::memcpy(msg.text, path.data(), std::min(path.size(), sizeof msg.text));
        if (queue >= 0)
            msgsnd(queue, &msg, path.size(), IPC_NOWAIT);
        int seconds = std::max(1, std::atoi(nvram_safe_get("ContinuousRecording.C2.Duration").c_str()));
        if (wait_stop(seconds * 1000))
            return;
    }
}
