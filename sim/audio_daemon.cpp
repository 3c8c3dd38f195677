#include "sim/audio_daemon.h"

#include "platform/command_runner.h"
#include "platform/files.h"
#include "platform/ipc_keys.h"
#include "platform/nvram.h"
#include "platform/semaphore.h"
#include "platform/path_root.h"
#include "platform/timed_io.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
constexpr int kBytesPerSecond = 16000;  // 8,000 samples of 16 bits
constexpr char kPlaybackLog[] = "/.sim/playback.pcm";
// One line for each playback connection the library closed, once the speaker took its last byte.
constexpr char kPlaybackEnds[] = "/.sim/playback.log";
constexpr char kDefaultClip[] = "/etc/wav/w1.wav";
constexpr int kPollMs = 100;
constexpr int kCapturePieceMs = 20;
constexpr int kCapturePiece = 160;  // 20 ms of 8,000 mu-law bytes a second

// The audio encoder's block of series up to 5, as the library reads it.
struct EncoderBlock {
    unsigned char data[7200];
    int32_t length;
    int32_t attached;
    int32_t consumed;
    int32_t sem_id;
};

unsigned char ulaw(int sample)
{
    int sign = sample < 0 ? 0x80 : 0;
    if (sign)
        sample = -sample;
    sample = std::min(sample, 32635) + 0x84;
    int exponent = 7;
    for (int mask = 0x4000; exponent > 0 && !(sample & mask); mask >>= 1)
        --exponent;
    int mantissa = sample >> (exponent + 3) & 0x0f;
    return static_cast<unsigned char>(~(sign | exponent << 4 | mantissa));
}

// One piece of the 1 kHz tone: eight samples a cycle at 8 kHz.
std::string tone_piece()
{
    std::string piece;
    for (int i = 0; i < kCapturePiece; ++i)
        piece += static_cast<char>(ulaw(static_cast<int>(8000 * std::sin(2 * M_PI * (i % 8) / 8.0))));
    return piece;
}

// The WAV player's clips, shared by every daemon of the process: the runner's hooks outlive one.
struct WavPlayer {
    std::mutex mutex;
    std::condition_variable killed;
    unsigned kills = 0;
};

WavPlayer &wav_player()
{
    static WavPlayer *w = new WavPlayer;
    return *w;
}

void play_wav(const std::vector<std::string> &words)
{
    long size = words.size() > 1 ? get_file_len(words[1].c_str()) : 0;
    auto length = std::chrono::milliseconds(size > 44 ? (size - 44) * 1000 / kBytesPerSecond : 0);
    WavPlayer &w = wav_player();
    std::unique_lock<std::mutex> lock(w.mutex);
    unsigned kills = w.kills;
    w.killed.wait_for(lock, length, [&] { return w.kills != kills; });
}

void put16(std::string &s, unsigned v)
{
    s += char(v & 0xff);
    s += char(v >> 8 & 0xff);
}

void put32(std::string &s, unsigned v)
{
    put16(s, v & 0xffff);
    put16(s, v >> 16);
}

// A quarter of a second of a 440 Hz tone, 8 kHz mono 16-bit.
std::string default_clip()
{
    std::string pcm;
    for (int i = 0; i < kBytesPerSecond / 8; ++i)
        put16(pcm, static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * i / 8000.0))));
    std::string wav = "RIFF";
    put32(wav, static_cast<unsigned>(36 + pcm.size()));
    wav += "WAVEfmt ";
    put32(wav, 16);
    put16(wav, 1);
    put16(wav, 1);
    put32(wav, 8000);
    put32(wav, kBytesPerSecond);
    put16(wav, 2);
    put16(wav, 16);
    wav += "data";
    put32(wav, static_cast<unsigned>(pcm.size()));
    return wav + pcm;
}

int listen_on(const char *system_path, std::string *why)
{
    std::string path = root_path(system_path);
    std::string dir = std::string(system_path).substr(0, std::string(system_path).rfind('/'));
    make_dirs(dir);
    struct sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) {
        *why = "audio daemon socket " + path + ": path too long";
        return -1;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    ::unlink(path.c_str());
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<struct sockaddr *>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0) {
        *why = "audio daemon socket " + path + ": " + std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}
}  // namespace

SimAudioDaemon::~SimAudioDaemon()
{
    stop();
}

bool SimAudioDaemon::start(std::string *error)
{
    if (thread_.joinable())
        return true;
    std::string why;
    // The sockets the daemon serves; a further one is a row here and a member function.
    const struct {
        const char *path;
        Server serve;
    } served[] = {
        {"/tmp/aenc_info/playback", &SimAudioDaemon::serve_playback},
        {"/tmp/aenc_info/pipe", &SimAudioDaemon::serve_capture},
    };
    for (const auto &s : served) {
        int fd = listen_on(s.path, &why);
        if (fd < 0) {
            if (error)
                *error = why;
            stop();
            return false;
        }
        listeners_.push_back({s.path, s.serve, fd});
    }
    if (::pipe2(wake_, O_CLOEXEC) != 0) {
        if (error)
            *error = std::string("audio daemon wake pipe: ") + std::strerror(errno);
        stop();
        return false;
    }
    if (!file_exists(kDefaultClip)) {
        make_dirs("/etc/wav");
        write_file_atomic(kDefaultClip, default_clip());
    }
    sim_hook_command("wavplay", [](const std::vector<std::string> &words) {
        play_wav(words);
        return SimCommandReply{};
    });
    sim_play_command("'killall' 'wavplay'", [](const std::string &) {
        WavPlayer &w = wav_player();
        std::lock_guard<std::mutex> lock(w.mutex);
        ++w.kills;
        w.killed.notify_all();
    });
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = false;
    }
    thread_ = std::thread([this] { run(); });
    if (std::atoi(nvram_safe_get("Properties.Firmware.SoftwareVersion").c_str()) <= 5)
        block_thread_ = std::thread([this] { fill_shared_block(); });
    return true;
}

void SimAudioDaemon::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    if (thread_.joinable()) {
        char b = 1;
        (void)!::write(wake_[1], &b, 1);
        thread_.join();
    }
    if (block_thread_.joinable())
        block_thread_.join();
    for (std::thread &t : connections_)
        t.join();
    connections_.clear();
    for (Listener &l : listeners_)
        ::close(l.fd);
    listeners_.clear();
    for (int *fd : {&wake_[0], &wake_[1]})
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
}

bool SimAudioDaemon::stopping() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return stopping_;
}

void SimAudioDaemon::run()
{
    std::vector<struct pollfd> p;
    for (;;) {
        p.clear();
        for (const Listener &l : listeners_)
            p.push_back({l.fd, POLLIN, 0});
        p.push_back({wake_[0], POLLIN, 0});
        if (::poll(p.data(), p.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (p.back().revents)
            return;
        for (size_t i = 0; i < listeners_.size(); ++i) {
            if (!p[i].revents)
                continue;
            int conn = ::accept4(listeners_[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (conn < 0)
                continue;
            Server serve = listeners_[i].serve;
            connections_.emplace_back([this, serve, conn] {
                (this->*serve)(conn);
                ::close(conn);
            });
        }
    }
}

void SimAudioDaemon::serve_playback(int conn)
{
    auto begun = std::chrono::steady_clock::now();
    long long taken = 0;
    char buf[1600];
    while (!stopping()) {
        // Take no more than the speaker has played since the first byte.
        auto played = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begun);
        long long allowed = kBytesPerSecond * played.count() / 1000 + static_cast<long long>(sizeof buf);
        if (taken >= allowed) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        if (can_read_with_timeout(conn, kPollMs) <= 0)
            continue;
        size_t want = static_cast<size_t>(std::min<long long>(allowed - taken, sizeof buf));
        ssize_t n = ::read(conn, buf, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            append_file(kPlaybackEnds, "played " + std::to_string(taken) + "\n");
        if (n <= 0)
            return;
        if (taken == 0)
            begun = std::chrono::steady_clock::now();
        taken += n;
        append_file(kPlaybackLog, std::string_view(buf, static_cast<size_t>(n)));
    }
}

void SimAudioDaemon::serve_capture(int conn)
{
    const std::string piece = tone_piece();
    auto next = std::chrono::steady_clock::now();
    while (!stopping()) {
        if (::send(conn, piece.data(), piece.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(piece.size()))
            return;
        next += std::chrono::milliseconds(kCapturePieceMs);
        std::this_thread::sleep_until(next);
    }
}

void SimAudioDaemon::fill_shared_block()
{
    int id = shmget(audio_enc_ipc_key(), sizeof(EncoderBlock), IPC_CREAT | 0660);
    void *at = id < 0 ? reinterpret_cast<void *>(-1) : shmat(id, nullptr, 0);
    if (at == reinterpret_cast<void *>(-1))
        return;
    auto *block = static_cast<EncoderBlock *>(at);
    const std::string piece = tone_piece();
    auto next = std::chrono::steady_clock::now();
    while (!stopping()) {
        next += std::chrono::milliseconds(kCapturePieceMs);
        std::this_thread::sleep_until(next);
        if (block->attached != 1 || sema_p(block->sem_id) != 0)
            continue;
        if (block->consumed || block->length < 0 || block->length + kCapturePiece > 7200) {
            block->length = 0;
            block->consumed = 0;
        }
        std::memcpy(block->data + block->length, piece.data(), piece.size());
        block->length += kCapturePiece;
        sema_v(block->sem_id);
    }
    shmdt(at);
    shmctl(id, IPC_RMID, nullptr);
}
