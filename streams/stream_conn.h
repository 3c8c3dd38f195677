// One client that stays connected to receive a stream: its socket, a ring send buffer drained
// by the host's loop thread, a write event and an alive timer. Every stream kind lists its
// clients through these operations; a kind adds its own fields by deriving from StreamConn.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace camcgi {

// A frame that many image clients queue by reference, so it is copied once whatever their number.
// Its owner holds one reference; it frees itself when the last one goes.
struct SharedFrame {
    uint8_t *data = nullptr;
    size_t length = 0;
    size_t capacity = 0;
    std::atomic<int> refs{1};

    explicit SharedFrame(size_t cap);
    ~SharedFrame();
    SharedFrame(const SharedFrame &) = delete;
    SharedFrame &operator=(const SharedFrame &) = delete;
    void hold() { refs.fetch_add(1, std::memory_order_relaxed); }
    void release();
    bool only_owner() const { return refs.load(std::memory_order_acquire) == 1; }
};

struct StreamConn;

// Host loop callbacks; context is the connection.
void stream_write_cb(void *unused, void *context);
void stream_alive_cb(void *unused, void *context);

// A kind's list of clients and what differs between kinds.
struct StreamKind {
    std::mutex mutex;              // guards the list and every append
    StreamConn *head = nullptr;
    // Registered on the host's loop for each client: the kind's write and alive callbacks.
    void (*write_cb)(void *unused, void *context) = stream_write_cb;
    void (*alive_cb)(void *unused, void *context) = stream_alive_cb;
    int silence_limit_s = 30;      // dropped after this long without an append
    bool announce_silent_drop = false;
    void (*before_drop)(StreamConn *conn) = nullptr;  // under the mutex, before the unlink
    void (*after_drop)() = nullptr;                   // after the mutex is released
    // The loop sends what a producer queued in one pass over the clients, woken once per frame
    // (stream_kick_locked); a client's write event is armed only while its socket is full.
    bool loop_flush = false;
    int flush_fd = -1;            // eventfd the loop watches; -1 while no client is listed
    void *flush_event = nullptr;
    bool kick_pending = false;    // under the mutex: a client was queued since the last kick
};

struct StreamConn {
    StreamConn *next = nullptr, *prev = nullptr;
    int fd = -1;
    FILE *stream = nullptr;
    void *write_event = nullptr;
    void *alive_timer = nullptr;
    StreamKind *kind = nullptr;

    // The ring holds at most ring_size - 1 bytes; read == write is empty. The producer alone
    // moves write_index, the loop thread alone read_index.
    uint8_t *ring = nullptr;
    int ring_size = 0;
    // What ring bytes and referenced frames together may fill, as a ring of this size would;
    // 0: the ring's own size. Image kinds keep their heads in a small ring and their frames by
    // reference against a budget of a frame's size.
    int budget = 0;
    std::atomic<int> read_index{0};
    std::atomic<int> write_index{0};

    // Frames queued by reference, each sent once the ring bytes queued before it have gone.
    static constexpr int kFrameSlots = 8;
    struct FrameRef {
        SharedFrame *frame = nullptr;
        uint64_t ring_pos = 0;  // ring bytes appended before the frame
    };
    FrameRef frame_refs[kFrameSlots];
    std::atomic<uint32_t> refs_read{0};
    std::atomic<uint32_t> refs_write{0};
    std::atomic<int64_t> ref_bytes{0};  // referenced bytes not yet sent
    uint64_t ring_appended = 0;         // producer's count of ring bytes
    uint64_t ring_sent = 0;             // loop thread's count of ring bytes
    size_t ref_offset = 0;              // loop thread's position in the front frame

    std::atomic<time_t> last_send{0};   // last successful append; the alive timer also sets it
    std::atomic<bool> head_sent{false}; // the kind's head is queued
    std::atomic<bool> close_after_drain{false};
    // Loop-flush kinds: bytes queued since the last pass (set by the producer, under the mutex);
    // the write event armed because the socket was full, since when, and whether the wait for
    // it outlasted write_wait_ms (loop thread).
    bool flush_wanted = false;
    bool write_armed = false;
    int64_t stalled_since_ms = 0;

    StreamConn() = default;
    virtual ~StreamConn();
    // How long the write callback waits for the socket to take bytes before each write; -1: it
    // never waits (the loop calls again once the socket is writable).
    virtual int write_wait_ms() const { return -1; }
    StreamConn(const StreamConn &) = delete;
    StreamConn &operator=(const StreamConn &) = delete;
};

// Allocates the ring of size bytes (zeroed); false when memory is short.
bool stream_alloc_ring(StreamConn *conn, int size);
// Under the kind's mutex: whether a listed client has this socket, or this stream (streams are
// compared only when both are given).
bool stream_listed_locked(StreamKind &kind, int fd, FILE *stream);
// Under the kind's mutex: links conn at the head, sets its socket and registers its write event
// (disabled) and its 5,000 ms alive timer on the host's loop.
void stream_link_locked(StreamKind &kind, StreamConn *conn, int fd, FILE *stream);

// Bytes that can still be queued: what the budget leaves after the ring bytes and the referenced
// bytes waiting, and never more than the ring's free space.
int stream_free_space(const StreamConn *conn);
// Whether ring_bytes into the ring and a frame of frame_bytes by reference (0: none) fit together.
bool stream_can_queue(const StreamConn *conn, int ring_bytes, int frame_bytes);
// Under the kind's mutex: 0 queued, -1 refused for lack of space (nothing queued).
int stream_append(StreamConn *conn, const void *bytes, int length, bool enable);
int stream_append_frame(StreamConn *conn, SharedFrame *frame, bool enable);
bool stream_empty(const StreamConn *conn);
// Whether one more frame can be queued by reference (its bytes still count against the space).
bool stream_frame_slot_free(const StreamConn *conn);

// Under the kind's mutex, from a producer: wakes the loop once to send what was queued.
void stream_kick_locked(StreamKind &kind);

// Closes and frees one client (takes the kind's mutex).
void stream_drop(StreamConn *conn);
void stream_drop_all(StreamKind &kind);
int stream_count(StreamKind &kind);

}  // namespace camcgi
