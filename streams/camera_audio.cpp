#include "streams/camera_audio.h"

#include "core/message_pages.h"
#include "platform/clock.h"
#include "platform/ipc_keys.h"
#include "platform/message.h"
#include "platform/nvram.h"
#include "platform/semaphore.h"
#include "platform/timed_io.h"
#include "streams/live_cgis.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <strings.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace camcgi {

StreamKind audio_kind;

namespace {
constexpr int kIpcMode = 0660;  // the audio encoder's group shares the block, no one else
constexpr int kBitrateSeconds = 3;

std::atomic<bool> g_loop_started{false};
std::atomic<bool> g_loop_stop{false};

// Capture state of series above 5.
std::atomic<int> g_capture_flag{0};
std::atomic<unsigned> g_capture_run{0};  // a capture thread of an older run ends at its next check
std::atomic<int> g_capture_threads{0};   // counted by the starter, so a stop can be waited on
std::mutex g_capture_mutex;
uint8_t g_capture_buf[kAudioPieceSize];
int g_capture_fill = 0;

// The block of series up to 5; only the producer touches it.
AudioEncBlock *g_block = nullptr;
bool g_attached = false;

struct KindSetup {
    KindSetup()
    {
        audio_kind.write_cb = audio_conn_write;
        audio_kind.alive_cb = check_audio_conn_alive;
        audio_kind.announce_silent_drop = true;
    }
} g_kind_setup;

bool setting_is(const char *key, const char *value)
{
    return strcasecmp(nvram_safe_get("%s", key).c_str(), value) == 0;
}

void audio_loop()
{
    char mime[32];
    audio_mime_type(mime);
    auto *piece_buf = new (std::nothrow) uint8_t[kAudioPieceSize];
    if (piece_buf && audio_enc_init() == 0) {
        int64_t period_start = monotonic_ms();
        long period_bytes = 0;
        while (!g_loop_stop.load()) {
            if (audio_receive_client_num() == 0) {
                sleep_ms(500);
                continue;
            }
            int64_t now = monotonic_ms();
            if (now - period_start >= kBitrateSeconds * 1000) {
                printf("[audio loop] bitrate = %d\n", static_cast<int>(period_bytes / kBitrateSeconds));
                period_start = now;
                period_bytes = 0;
            }
            AudioPiece piece = {piece_buf, 0, 0};
            int r = audio_enc(&piece);
            if (r == -5 || r == -7) {
                sleep_ms(50);
                continue;
            }
            if (r == -15) {
                audio_enc_init();
                sleep_ms(500);
                continue;
            }
            if (r < 0 || piece.length <= 0)
                continue;
            audio_send_piece(mime, piece_buf, piece.length);
            period_bytes += piece.length;
        }
    }
    delete[] piece_buf;
    audio_enc_stop();
    g_loop_started.store(false);
}

void audio_capture_loop_body(unsigned run)
{
    block_sigpipe_in_this_thread();
    printf("audio_capture_loop start\n");
    auto current = [run] { return g_capture_flag.load() == 1 && g_capture_run.load() == run; };
    int fd = create_client_unix_domain_socket(kAudioCapturePath);
    if (fd < 0) {
        printf("create_client_unix_domain_socket %s fail\n", kAudioCapturePath);
        if (g_capture_run.load() == run)
            g_capture_flag.store(0);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(g_capture_mutex);
        g_capture_fill = 0;
    }
    uint8_t buf[kAudioPieceSize];
    while (current()) {
        int ready = can_read_with_timeout(fd, 1000);
        if (ready < 0) {
            printf("can_read_with_timeout %d\n", ready);
            break;
        }
        if (ready == 0)
            continue;
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) {
            ::close(fd);
            fd = -1;
            // A stopped capture must not reach the encoder again.
            if (!current())
                break;
            fd = create_client_unix_domain_socket(kAudioCapturePath);
            if (fd < 0) {
                printf("create_client_unix_domain_socket %s fail\n", kAudioCapturePath);
                break;
            }
            continue;
        }
        std::lock_guard<std::mutex> lock(g_capture_mutex);
        if (g_capture_fill + n <= kAudioPieceSize) {
            std::memcpy(g_capture_buf + g_capture_fill, buf, static_cast<size_t>(n));
            g_capture_fill += static_cast<int>(n);
        } else {
            std::memcpy(g_capture_buf, buf, static_cast<size_t>(n));
            g_capture_fill = static_cast<int>(n);
        }
    }
    if (fd >= 0)
        ::close(fd);
    if (g_capture_run.load() == run)
        g_capture_flag.store(0);
}

void audio_capture_loop(unsigned run)
{
    audio_capture_loop_body(run);
    g_capture_threads.fetch_sub(1);
}

// Queues head and piece together or neither, so a multipart part never goes without its audio.
void append_with_head(AudioConn *c, const char *head, const uint8_t *piece, int length)
{
    int head_length = static_cast<int>(strlen(head));
    if (!stream_can_queue(c, head_length + length, 0))
        return;
    if (head_length)
        stream_append(c, head, head_length, true);
    stream_append(c, piece, length, true);
    c->head_sent.store(true);
}
}  // namespace

void check_audio_mime(char *out, const char *encoding)
{
    const char *mime = "";
    if (strcasecmp(encoding, "g711") == 0)
        mime = "audio/basic";
    else if (strcasecmp(encoding, "g721") == 0 || strcasecmp(encoding, "AAC") == 0)
        mime = "audio/32KADPCM";
    else if (strcasecmp(encoding, "g723") == 0)
        mime = "audio/G723";
    snprintf(out, 32, "%s", mime);
}

bool audio_series_above_5()
{
    return std::atoi(nvram_safe_get("Properties.Firmware.SoftwareVersion").c_str()) > 5;
}

void audio_mime_type(char *out)
{
    if (audio_series_above_5())
        snprintf(out, 32, "audio/raw");
    else
        check_audio_mime(out, nvram_safe_get("AudioSource.A0.AudioEncoding").c_str());
}

int add_audio_receive(int fd, FILE *stream, char *httptype)
{
    bool expected = false;
    if (g_loop_started.compare_exchange_strong(expected, true)) {
        try {
            std::thread(audio_loop).detach();
        } catch (const std::system_error &) {
            g_loop_started.store(false);
            return -1;
        }
    }
    auto *conn = new (std::nothrow) AudioConn;
    if (!conn || !stream_alloc_ring(conn, kAudioRingSize)) {
        delete conn;
        return -1;
    }
    std::lock_guard<std::mutex> lock(audio_kind.mutex);
    if (stream_listed_locked(audio_kind, fd, stream)) {
        delete conn;
        return 0;
    }
    socklen_t len = sizeof conn->peer;
    getpeername(fd, reinterpret_cast<struct sockaddr *>(&conn->peer), &len);
    snprintf(conn->httptype, sizeof conn->httptype, "%s", httptype ? httptype : "singlepart");
    stream_link_locked(audio_kind, conn, fd, stream);
    return 0;
}

namespace {
// Waits on the real clock, however the camera's waits are simulated; false after limit_ms.
template <typename Done> bool wait_real(Done done, int limit_ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
}  // namespace

void stop_camera_audio()
{
    g_loop_stop.store(true);
    bool ended = wait_real([] { return !g_loop_started.load(); }, 5000);
    audio_enc_stop_v6();
    wait_real([] { return !audio_capture_running(); }, 5000);
    stream_drop_all(audio_kind);
    // A loop that never ended keeps the flag, so none other starts beside it.
    if (ended)
        g_loop_stop.store(false);
}

int audio_receive_client_num()
{
    return stream_count(audio_kind);
}

int check_exist_audio_conn(int fd, FILE *stream)
{
    std::lock_guard<std::mutex> lock(audio_kind.mutex);
    return stream_listed_locked(audio_kind, fd, stream) ? 1 : 0;
}

int send_audio_data(AudioConn *conn, const void *bytes, int length)
{
    return stream_append(conn, bytes, length, true);
}

int avail_audio_send_buf(const AudioConn *conn)
{
    return stream_free_space(conn);
}

void audio_conn_write(void *unused, void *context)
{
    stream_write_cb(unused, context);
}

void check_audio_conn_alive(void *unused, void *context)
{
    stream_alive_cb(unused, context);
}

void drop_audio_conn(AudioConn *conn)
{
    stream_drop(conn);
}

void audio_send_piece(const char *mime, const uint8_t *piece, int length)
{
    std::string first_single = std::string("HTTP/1.1 200 OK\r\nContent-Type: ") + mime + "\r\n\r\n";
    std::string first_multi = std::string("HTTP/1.1 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=") +
                              kAudioBoundary + "\r\n\r\n--" + kAudioBoundary + "\r\nContent-Type: " + mime + "\r\n\r\n";
    std::string part = std::string("--") + kAudioBoundary + "\r\nContent-Type: " + mime + "\r\n\r\n";
    std::lock_guard<std::mutex> lock(audio_kind.mutex);
    for (StreamConn *base = audio_kind.head; base; base = base->next) {
        auto *c = static_cast<AudioConn *>(base);
        bool sent = c->head_sent.load();
        if (strcmp(c->httptype, "singlepart") == 0)
            append_with_head(c, sent ? "" : first_single.c_str(), piece, length);
        else
            append_with_head(c, sent ? part.c_str() : first_multi.c_str(), piece, length);
    }
}

int audio_enc_init()
{
    return audio_series_above_5() ? audio_enc_init_v6() : audio_enc_init_v5(audio_enc_ipc_key(), audio_sem_ipc_key());
}

int audio_enc(AudioPiece *piece)
{
    return audio_series_above_5() ? audio_enc_v6(piece) : audio_enc_v5(piece);
}

void audio_enc_stop()
{
    if (audio_series_above_5())
        audio_enc_stop_v6();
    else
        audio_enc_stop_v5();
}

int audio_enc_init_v6()
{
    int expected = 0;
    if (g_capture_flag.compare_exchange_strong(expected, 1)) {
        unsigned run = g_capture_run.fetch_add(1) + 1;
        g_capture_threads.fetch_add(1);
        try {
            std::thread(audio_capture_loop, run).detach();
        } catch (const std::system_error &) {
            g_capture_threads.fetch_sub(1);
            g_capture_flag.store(0);
        }
    }
    sleep_ms(100);
    return 0;
}

int audio_enc_v6(AudioPiece *piece)
{
    if (g_capture_flag.load() == 0) {
        printf("audio_enc_v6: AUDIO_LIB_UNINIT\n");
        return -15;
    }
    std::lock_guard<std::mutex> lock(g_capture_mutex);
    int moved = g_capture_fill;
    if (moved == 0)
        return -5;
    if (piece->offset + moved > kAudioPieceSize)
        piece->offset = 0;
    std::memcpy(piece->data + piece->offset, g_capture_buf, static_cast<size_t>(moved));
    piece->length = piece->offset + moved;
    g_capture_fill = 0;
    return 0;
}

void audio_enc_stop_v6()
{
    g_capture_flag.store(0);
}

bool audio_capture_running()
{
    return g_capture_threads.load() > 0;
}

int audio_capture_fill()
{
    std::lock_guard<std::mutex> lock(g_capture_mutex);
    return g_capture_fill;
}

int audio_enc_init_v5(int block_key, int sem_key)
{
    if (g_attached)
        return 0;
    int shm = shmget(block_key, sizeof(AudioEncBlock), IPC_CREAT | kIpcMode);
    if (shm < 0) {
        printf("shmget %s\n", strerror(errno));
        return -9;
    }
    void *at = shmat(shm, nullptr, 0);
    if (at == reinterpret_cast<void *>(-1)) {
        printf("shmat %s\n", strerror(errno));
        return -9;
    }
    auto *block = static_cast<AudioEncBlock *>(at);
    int sem = sema_init(sem_key);
    if (sem < 0) {
        printf("semaphore_init %s\n", strerror(errno));
        shmdt(at);
        return -8;
    }
    block->sem_id = sem;
    block->length = 0;
    g_block = block;
    g_attached = true;
    block->attached = 1;
    return 0;
}

int audio_enc_v5(AudioPiece *piece)
{
    if (!g_attached)
        return -15;
    if (sema_p(g_block->sem_id) != 0)
        return -7;
    int result = -5;
    int length = g_block->length;
    if (length > 0 && length <= kAudioPieceSize && g_block->consumed == 0) {
        std::memcpy(piece->data, g_block->data, static_cast<size_t>(length));
        piece->length = length;
        g_block->length = 0;
        g_block->consumed = 1;
        result = 4;
    }
    sema_v(g_block->sem_id);
    return result;
}

void audio_enc_stop_v5()
{
    if (!g_attached)
        return;
    if (g_block->sem_id >= 0) {
        printf("semahpore_uninit\n");
        sema_uninit(g_block->sem_id);
    }
    printf("shmdt\n");
    shmdt(g_block);
    g_block = nullptr;
    g_attached = false;
}

}  // namespace camcgi

using namespace camcgi;

extern "C" int receive_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    if (!setting_is("Properties.Audio.Audio", "yes") || setting_is("Audio.A0.Enabled", "no")) {
        send_cgi_error(conn, "[MSG_SYSBUSY]", "English", nullptr, nullptr, 1);
        return CGI_INVALID;
    }
    cgi_in(method, url, conn, content_length, strstr(url, "receive.cgi") ? "receive.cgi" : "fromserver.cgi");
    char empty[] = "";
    char *httptype = get_cgi("httptype");
    mark_stream_socket(conn->fd, 2);
    if (add_audio_receive(conn->fd, conn->stream, httptype ? httptype : empty) != 0) {
        send_cgi_error(conn, "[MSG_SYSBUSY]", "English", nullptr, nullptr, 1);
    } else {
        cgi_mutex_lock();
        conn->taken_over = 1;
        cgi_mutex_unlock();
    }
    init_cgi(nullptr);
    return CGI_DONE;
}
