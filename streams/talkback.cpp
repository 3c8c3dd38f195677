#include "streams/talkback.h"

#include "platform/clock.h"
#include "platform/command_runner.h"
#include "platform/message.h"
#include "platform/nvram.h"
#include "platform/syslog.h"
#include "platform/timed_io.h"
#include "streams/audio_decoder.h"
#include "streams/audio_mix_queue.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sched.h>
#include <string>
#include <strings.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace camcgi {
namespace {

constexpr char kPlaybackSocket[] = "/tmp/aenc_info/playback";
constexpr int kPartialMax = 800;
constexpr int kUploadTimeoutS = 10;
constexpr int kReadyWaitS = 10;
constexpr int kQrasHeader = 40;
constexpr int kQrasBlock = 1024;
constexpr int kPartHeaderMax = 512;
constexpr int kPlaybackWriteMs = 3000;
constexpr size_t kWavPathMax = 127;

struct CodecRow {
    int codec;
    const char *mime;  // the request type that selects it
    int frame;         // bytes of one PCM frame
    const char *line;  // printed when the playback thread starts
};

const CodecRow kCodecs[] = {
    {1, "audio/basic", 1600, "AUDIO_CODEC_G711_ULAW"},
    {2, "audio/32KADPCM", 3200, "AUDIO_CODEC_G726_32"},
    {3, "audio/G723", 4266, "AUDIO_CODEC_G726_24"},
    {4, "audio/pcm", 800, "AUDIO_CODEC_MONO_PCM"},
    {5, "audio/QRAS", 800, "AUDIO_CODEC_MONO_QRASPCM"},
    {6, "audio/mbasic", 1600, "AUDIO_CODEC_M_G711_ULAW"},
    {7, "audio/mabasic", 1600, "AUDIO_CODEC_M_G711_ALAW"},
    {8, "audio/mpcm", 800, "AUDIO_CODEC_M_PCM"},
    {9, "audio/aac", 2048, "AUDIO_CODEC_AAC"},
    {10, "audio/abasic", 1600, "AUDIO_CODEC_G711_ALAW"},
};

// The type a restarted thread is started with, by codec.
const char *const kRestartMime[] = {nullptr,      "audio/basic", "audio/32KADPCM", "audio/G723",
                                    "audio/pcm",  "audio/pcm",   "audio/basic",    "audio/abasic",
                                    "audio/pcm",  "audio/aac",   "audio/abasic"};

const CodecRow *codec_row(int codec)
{
    for (const CodecRow &r : kCodecs)
        if (r.codec == codec)
            return &r;
    return nullptr;
}

struct Slot {
    int fd = -1;  // -1: free
    FILE *stream = nullptr;
    time_t last_data = 0;
    unsigned char partial[kPartialMax] = {};
    int partial_length = 0;
    unsigned char flag = 0;
    int block_counter = 0;
    // Each upload's own decoder and part state, so that concurrent uploads never mix their bytes.
    AudioDecoder *decoder = nullptr;
    int part_left = 0;
    std::string part_header;
    // Set by other threads: the playback thread closes the descriptor, so it never reads a
    // number the system has given to another file meanwhile.
    bool close_requested = false;
};

struct Talkback {
    std::mutex mutex;  // the slot mutex: slots, WAV control, ready
    std::condition_variable ready_changed;
    bool ready = false;
    Slot slots[kUploadSlots];
    int wav_mode = 3;
    int wav_count = 0;
    std::string wav_path;

    std::atomic<int> codec{1};
    std::atomic<int> slots_in_use{kUploadSlots};
    std::atomic<bool> running{false};  // claimed by whoever starts the thread
    std::atomic<bool> stop{false};
    std::mutex thread_mutex;  // starts and joins
    std::thread thread;
    std::atomic<std::thread::id> thread_id{};
};

// Kept for the life of the process: a request may meet the slot mutex at any time.
Talkback &tb()
{
    static Talkback *t = new Talkback;
    return *t;
}

int occupied_locked(const Talkback &t)
{
    int n = 0;
    for (const Slot &s : t.slots)
        n += s.fd >= 0;
    return n;
}

// Closes a slot on the playback thread, with the mutex held.
void close_slot_locked(Slot &s, AudioMixQueue *queue)
{
    if (s.fd < 0)
        return;
    if (queue)
        cleanEntryByFd(queue, s.fd);
    adec_release(&s.decoder);
    if (s.stream)
        fclose(s.stream);
    else
        ::close(s.fd);
    sys_log(LOG_DEBUG, "del fd %d", s.fd);
    s.stream = nullptr;
    s.fd = -1;
    s.close_requested = false;
    s.part_left = 0;
    s.part_header.clear();
}

void unmute_when_idle()
{
    Talkback &t = tb();
    int occupied;
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        occupied = occupied_locked(t);
    }
    if (occupied == 0)
        g_F_n_SetAudioMute(0);
}

bool wait_ready()
{
    Talkback &t = tb();
    std::unique_lock<std::mutex> lock(t.mutex);
    return t.ready_changed.wait_for(lock, std::chrono::seconds(kReadyWaitS), [&] { return t.ready; });
}

void playback_loop();

void start_thread()
{
    Talkback &t = tb();
    bool expected = false;
    if (!t.running.compare_exchange_strong(expected, true))
        return;  // it runs, or another caller is starting it
    std::lock_guard<std::mutex> lock(t.thread_mutex);
    if (t.thread.joinable())
        t.thread.join();  // one that ended by itself
    t.stop = false;
    t.thread = std::thread(playback_loop);
    sys_log(LOG_DEBUG, "handle_audio_over_http_tunnel_request");
}

void stop_thread()
{
    Talkback &t = tb();
    std::lock_guard<std::mutex> lock(t.thread_mutex);
    if (!t.thread.joinable())
        return;
    t.stop = true;
    t.thread.join();
    t.stop = false;
    t.running = false;
}

// Reads the 40-byte header of a QRAS block, waiting a little for its rest.
bool read_block_header(int fd)
{
    unsigned char header[kQrasHeader];
    int got = 0;
    while (got < kQrasHeader) {
        ssize_t n = ::read(fd, header + got, static_cast<size_t>(kQrasHeader - got));
        if (n > 0) {
            got += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN && can_read_with_timeout(fd, 1000) > 0)
            continue;
        if (n == 0)
            errno = ECONNRESET;
        return false;
    }
    return true;
}

// Reads a part's header lines; true once a part's length is known.
bool read_part_header(Slot &s)
{
    char line[kPartHeaderMax + 1];
    while (static_cast<int>(s.part_header.size()) < kPartHeaderMax && !s.part_header.ends_with("\r\n\r\n")) {
        int room = kPartHeaderMax - static_cast<int>(s.part_header.size()) + 1;
        int n = fgets_with_timeout(s.fd, line, room, 1);
        if (n <= 0)
            break;
        s.part_header.append(line, static_cast<size_t>(n));
    }
    if (!s.part_header.ends_with("\r\n\r\n") && static_cast<int>(s.part_header.size()) < kPartHeaderMax)
        return false;  // the rest of the header comes later
    size_t at = s.part_header.find("Content-Length:");
    int length = at == std::string::npos ? 0 : atoi(s.part_header.c_str() + at + strlen("Content-Length:"));
    s.part_header.clear();
    s.part_left = length > 0 ? length : 0;
    return s.part_left > 0;
}

// One read of a slot's socket into its partial input: the bytes read, 0 when nothing came this
// pass, -1 when the upload has ended.
int read_slot(Slot &s, int codec)
{
    int want = kPartialMax - s.partial_length;
    if (codec == 5) {
        if (s.block_counter == 0 && !read_block_header(s.fd)) {
            printf("read QRAS header fail: errno %d (%s)\n", errno, strerror(errno));
            return -1;
        }
        if (s.block_counter >= 225)
            want = std::min(want, kQrasBlock - s.block_counter);
    } else if (codec >= 6 && codec <= 8) {
        if (s.part_left == 0 && !read_part_header(s))
            return 0;
        want = std::min(want, s.part_left);
    }
    ssize_t n;
    do {
        n = ::read(s.fd, s.partial + s.partial_length, static_cast<size_t>(want));
    } while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return 0;  // the socket had nothing more after all
    if (n <= 0)
        return -1;
    if (codec == 5)
        s.block_counter = (s.block_counter + static_cast<int>(n)) % kQrasBlock;
    else if (codec >= 6 && codec <= 8)
        s.part_left -= static_cast<int>(n);
    s.partial_length += static_cast<int>(n);
    return static_cast<int>(n);
}

void queue_pcm(AudioMixQueue *queue, int fd, const unsigned char *pcm, int length, int frame)
{
    int at = 0;
    for (; length - at >= frame; at += frame)
        push(queue, pcm + at, fd);
    if (length - at > 0)
        sys_log(LOG_ERR, "%s,%d: something wrong. len = %d\n", "playback_loop", __LINE__, length - at);
}

// Decodes one frame of a slot's input (with new bytes when given) into the queue.
void decode_into_queue(Slot &s, AudioMixQueue *queue, int frame, const unsigned char *in, int in_length)
{
    if (!s.decoder)
        return;
    static thread_local int16_t pcm[4096];
    int length = sizeof pcm;
    if (adec_decode(s.decoder, in, in_length, pcm, &length) == 0 && length > 0)
        queue_pcm(queue, s.fd, reinterpret_cast<unsigned char *>(pcm), length, frame);
}

void play_wav_if_asked(Talkback &t)
{
    std::string path;
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        if (t.wav_count == 0)
            return;
        if (t.wav_count > 0)
            --t.wav_count;
        path = t.wav_path;
    }
    run_argv({"wavplay", path});
}

struct Active {
    Slot *slot;
    int fd;
};

void playback_loop()
{
    Talkback &t = tb();
    t.thread_id = std::this_thread::get_id();
    int codec = t.codec;
    const CodecRow *row = codec_row(codec);
    int frame = row ? row->frame : 1600;
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        for (int i = 0; i < t.slots_in_use; ++i)
            t.slots[i] = Slot{};
    }
    printf("%s\n", row ? row->line : "AUDIO_CODEC_UNKNOWN");
    auto *queue = new (std::nothrow) AudioMixQueue;
    if (!queue || initQueue(queue, frame) != 0) {
        sys_log(LOG_ERR, queue ? "Initial wav queue faile" : "Can't alloc memory !");
        delete queue;
        t.running = false;
        return;
    }
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        t.ready = true;
    }
    t.ready_changed.notify_all();
    int playback = -1;
    std::vector<Active> active;
    std::vector<struct pollfd> polls;
    bool unmute = false;

    while (!t.stop) {
        active.clear();
        {
            std::lock_guard<std::mutex> lock(t.mutex);
            time_t now = get_time(nullptr);
            for (Slot &s : t.slots) {
                if (s.fd < 0)
                    continue;
                if (!s.close_requested && now - s.last_data > kUploadTimeoutS) {
                    printf("audio upload timeout fd=%d\n", s.fd);
                    s.close_requested = true;
                }
                if (s.close_requested) {
                    close_slot_locked(s, queue);
                    unmute = true;
                    continue;
                }
                active.push_back({&s, s.fd});
            }
        }
        if (unmute) {
            unmute = false;
            unmute_when_idle();
        }

        if (active.empty()) {
            if (playback < 0) {
                play_wav_if_asked(t);
            } else {
                ::close(playback);
                playback = -1;
            }
            checkTimeout(queue);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(t.mutex);
            t.wav_count = 0;
        }
        if (playback < 0) {
            playback = create_client_unix_domain_socket(kPlaybackSocket);
            if (playback < 0) {
                sys_log(LOG_ERR, "Can't open /tmp/aenc_info/playback");
                sys_log(LOG_ERR, "Can't open audio playback device!");
                std::lock_guard<std::mutex> lock(t.mutex);
                for (Active &a : active)
                    a.slot->close_requested = true;
                continue;
            }
            for (Active &a : active)
                adec_release(&a.slot->decoder);
        }
        for (Active &a : active)
            if (!a.slot->decoder)
                adec_init(&a.slot->decoder, &codec);

        polls.clear();
        for (Active &a : active)
            polls.push_back({a.fd, POLLIN, 0});
        int ready = ::poll(polls.data(), polls.size(), 1);
        if (ready <= 0) {
            checkTimeout(queue);
            for (Active &a : active)
                decode_into_queue(*a.slot, queue, frame, nullptr, 0);
        } else {
            for (size_t i = 0; i < active.size(); ++i) {
                Slot &s = *active[i].slot;
                if (!polls[i].revents)
                    continue;
                int n = read_slot(s, codec);
                if (n < 0) {
                    std::lock_guard<std::mutex> lock(t.mutex);
                    close_slot_locked(s, queue);
                    unmute = true;
                    continue;
                }
                if (n == 0)
                    continue;
                s.last_data = get_time(nullptr);
                decode_into_queue(s, queue, frame, s.partial, s.partial_length);
                s.partial_length = 0;
            }
        }
        if (playback >= 0) {
            if (unsigned char *mixed = pop(queue)) {
                if (write_with_timeout(playback, mixed, frame, kPlaybackWriteMs) != frame) {
                    ::close(playback);
                    playback = -1;
                }
            }
        }
        sched_yield();
    }

    if (playback >= 0)
        ::close(playback);
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        t.ready = false;
        for (Slot &s : t.slots)
            close_slot_locked(s, queue);
    }
    cleanQueue(queue);
    delete queue;
    sys_log(LOG_DEBUG, "playback loop stop !");
}

}  // namespace

const char *talkback_codec_mime(int codec)
{
    return codec >= 1 && codec <= 10 ? kRestartMime[codec] : nullptr;
}

int talkback_mime_codec(const char *mime)
{
    if (!mime)
        return 0;
    for (const CodecRow &r : kCodecs)
        if (strcasecmp(r.mime, mime) == 0)
            return r.codec;
    return 0;
}

void talkback_shutdown()
{
    stop_thread();
    g_F_n_SetAudioMute(0);
}

int talkback_uploads()
{
    Talkback &t = tb();
    std::lock_guard<std::mutex> lock(t.mutex);
    return occupied_locked(t);
}

}  // namespace camcgi

using namespace camcgi;

extern "C" {

int handle_audio_over_http_tunnel_request(int, int fd, FILE *stream, char *mime)
{
    Talkback &t = tb();
    start_thread();
    int codec = talkback_mime_codec(mime);
    if (codec == 0) {
        sys_log(LOG_ERR, "unsupport audio type [%s]!", mime ? mime : "");
        return -1;
    }
    if (codec != t.codec) {
        sys_log(LOG_ERR, "unsupported audio type !");
        return -1;
    }
    if (fd < 0)
        return 0;
    if (!wait_ready())
        return -1;
    g_F_n_SetAudioMute(1);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    run_argv({"killall", "wavplay"});
    int occupied = 0;
    bool taken = false;
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        if (!t.ready)
            return -1;  // the thread is ending: no slot would be read
        for (int i = 0; i < t.slots_in_use && !taken; ++i) {
            Slot &s = t.slots[i];
            if (s.fd >= 0)
                continue;
            s = Slot{};
            s.fd = fd;
            s.stream = stream;
            s.last_data = get_time(nullptr);
            sys_log(LOG_DEBUG, "add fd = %d", fd);
            taken = true;
        }
        occupied = occupied_locked(t);
    }
    if (!taken)
        return -1;
    printf("%d audio upload\n", occupied);
    return 0;
}

int audio_set_encode_type(int codec)
{
    Talkback &t = tb();
    if (codec == t.codec)
        return 0;
    sys_log(LOG_DEBUG, "Set audio codec %d", codec);
    t.codec = codec;
    if (t.running) {
        stop_thread();
        handle_audio_over_http_tunnel_request(0, -1, nullptr, const_cast<char *>(talkback_codec_mime(codec)));
    }
    return 0;
}

int audio_set_post_number(int n)
{
    tb().slots_in_use = std::clamp(n, 1, kUploadSlots);
    return 0;
}

int stop_all_audio_tunnel(void)
{
    Talkback &t = tb();
    if (!t.running)
        return 0;
    std::lock_guard<std::mutex> lock(t.mutex);
    for (Slot &s : t.slots)
        if (s.fd >= 0 && !s.close_requested) {
            printf("kick audio upload fd=%d\n", s.fd);
            s.close_requested = true;
        }
    return 0;
}

int audio_playback_wav(int mode, int count, char *path)
{
    Talkback &t = tb();
    bool ready;
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        ready = t.ready;
    }
    if (!ready) {
        handle_audio_over_http_tunnel_request(0, -1, nullptr, const_cast<char *>(talkback_codec_mime(t.codec)));
        wait_ready();
    }
    std::lock_guard<std::mutex> lock(t.mutex);
    t.wav_mode = mode;
    t.wav_count = mode == 1 ? -1 : mode == 2 ? count : 0;
    if (path)
        t.wav_path = std::string(path).substr(0, kWavPathMax);
    return 0;
}

int g_F_n_SetAudioMute(int on)
{
    if (nvram_safe_get("Audio.A0.MuteOnTunnel") != "on")
        return 0;
    const char *flag = nvram_safe_get("AudioSource.A0.InputType") == "line" ? "-L" : "-M";
    run_argv({"mixer2", flag, std::to_string(on)});
    sys_log(LOG_ERR, "mixer2 %s %d", flag, on);
    return 0;
}

void audio_tunnel_remove_fd(int fd)
{
    Talkback &t = tb();
    if (!wait_ready())
        return;
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        for (Slot &s : t.slots)
            if (s.fd == fd && fd >= 0) {
                s.close_requested = true;  // the playback thread closes it and unmutes
                found = true;
            }
    }
    if (!found)
        unmute_when_idle();
}

}  // extern "C"
