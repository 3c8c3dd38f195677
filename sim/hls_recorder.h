// The camera's HLS recorder as the simulated camera plays it: once the library's marker
// /tmp/ts_thread exists, it writes an H.264 MPEG-TS segment into /hls at once and then every
// ContinuousRecording.C2.Duration seconds (at least 1), in turn from the committed segments of
// sim/hls/, and posts each path on the HLS message queue. The queue is removed at stop.
#pragma once
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class SimHlsRecorder {
public:
    SimHlsRecorder() = default;
    ~SimHlsRecorder();  // stops it
    SimHlsRecorder(const SimHlsRecorder &) = delete;
    SimHlsRecorder &operator=(const SimHlsRecorder &) = delete;

    // segments_dir: the folder of segment<n>.ts files to write in turn.
    void start(const std::string &segments_dir);
    void stop();

private:
    void run();
    bool wait_stop(int ms);  // true when stopped meanwhile

    std::string dir_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
};
