// The camera's audio daemon as the simulated camera plays it. It serves its Unix sockets under
// the path root, one listener each, from a table:
// - /tmp/aenc_info/playback takes 16-bit PCM for the speaker at the playing speed (16,000 bytes
//   a second) and appends it to <root>/.sim/playback.pcm.
// - /tmp/aenc_info/pipe gives the microphone's capture: G.711 mu-law of a 1 kHz tone, 8,000
//   bytes a second in 20 ms pieces. A product of series 5 or older gets the same pieces in the
//   encoder's shared block instead, under its semaphore, once the library has attached.
// It also plays the camera's WAV player: "wavplay FILE" takes as long as the clip plays
// (16,000 bytes a second), and "killall wavplay" ends it at once; /etc/wav/w1.wav is a small clip.
#pragma once
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SimAudioDaemon {
public:
    SimAudioDaemon() = default;
    ~SimAudioDaemon();  // stops it
    SimAudioDaemon(const SimAudioDaemon &) = delete;
    SimAudioDaemon &operator=(const SimAudioDaemon &) = delete;

    // Listens on the sockets under the current path root; false (with why) when it cannot.
    bool start(std::string *error = nullptr);
    void stop();

    // What one served socket does with each connection, on a thread of its own.
    using Server = void (SimAudioDaemon::*)(int conn);

private:
    struct Listener {
        const char *path;
        Server serve;
        int fd;
    };
    void run();
    void serve_playback(int conn);
    void serve_capture(int conn);
    void fill_shared_block();
    bool stopping() const;

    std::vector<Listener> listeners_;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    std::thread block_thread_;
    std::vector<std::thread> connections_;
    mutable std::mutex mutex_;
    bool stopping_ = false;
};
