#include "streams/stream_conn.h"

#include "camcgi/host_events.h"
#include "platform/clock.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace camcgi {

namespace {
constexpr int kAliveMs = 5000;
constexpr int kGatherPieces = 16;  // ring runs and frames sent by one call

int ring_used(const StreamConn *c)
{
    int r = c->read_index.load(std::memory_order_acquire);
    int w = c->write_index.load(std::memory_order_acquire);
    return w >= r ? w - r : c->ring_size - r + w;
}

int ring_free(const StreamConn *c)
{
    if (c->ring_size < 1)
        return 0;
    return c->ring_size - 1 - ring_used(c);
}

// What the loop thread sends next: ring bytes up to the next referenced frame, or that frame.
struct Chunk {
    const uint8_t *data = nullptr;
    size_t length = 0;
    bool frame = false;
};

Chunk next_chunk(StreamConn *c)
{
    // The write index first: a ring byte seen makes every frame queued before it visible too.
    int w = c->write_index.load(std::memory_order_acquire);
    uint32_t refs_w = c->refs_write.load(std::memory_order_acquire);
    int r = c->read_index.load(std::memory_order_relaxed);
    uint32_t refs_r = c->refs_read.load(std::memory_order_relaxed);
    Chunk chunk;
    uint64_t limit = UINT64_MAX;
    if (refs_r != refs_w) {
        const StreamConn::FrameRef &front = c->frame_refs[refs_r % StreamConn::kFrameSlots];
        if (front.ring_pos == c->ring_sent) {
            chunk.data = front.frame->data + c->ref_offset;
            chunk.length = front.frame->length - c->ref_offset;
            chunk.frame = true;
            return chunk;
        }
        limit = front.ring_pos - c->ring_sent;
    }
    if (w == r)
        return chunk;
    size_t run = w > r ? static_cast<size_t>(w - r) : static_cast<size_t>(c->ring_size - r);
    chunk.data = c->ring + r;
    chunk.length = std::min<uint64_t>(run, limit);
    return chunk;
}

void consume(StreamConn *c, const Chunk &chunk, size_t n)
{
    if (chunk.frame) {
        c->ref_offset += n;
        c->ref_bytes.fetch_sub(static_cast<int64_t>(n), std::memory_order_release);
        if (n < chunk.length)
            return;
        uint32_t refs_r = c->refs_read.load(std::memory_order_relaxed);
        StreamConn::FrameRef &front = c->frame_refs[refs_r % StreamConn::kFrameSlots];
        front.frame->release();
        front.frame = nullptr;
        c->ref_offset = 0;
        c->refs_read.store(refs_r + 1, std::memory_order_release);
        return;
    }
    int r = c->read_index.load(std::memory_order_relaxed) + static_cast<int>(n);
    if (r >= c->ring_size)
        r = 0;
    c->ring_sent += n;
    c->read_index.store(r, std::memory_order_release);
}

// Whether the socket can take bytes (or has an error to report) within ms.
bool writable_within(int fd, int ms)
{
    for (;;) {
        struct pollfd p = {fd, POLLOUT, 0};
        int n = poll(&p, 1, ms);
        if (n < 0 && errno == EINTR)
            continue;
        return n > 0;
    }
}

// Up to max pieces of what is queued, in order, without consuming them; their sum in *total.
int gather(StreamConn *c, struct iovec *iov, int max, size_t *total)
{
    int w = c->write_index.load(std::memory_order_acquire);
    uint32_t refs_w = c->refs_write.load(std::memory_order_acquire);
    int r = c->read_index.load(std::memory_order_relaxed);
    uint32_t refs_r = c->refs_read.load(std::memory_order_relaxed);
    uint64_t sent = c->ring_sent;
    size_t offset = c->ref_offset;
    int n = 0;
    *total = 0;
    while (n < max) {
        uint64_t limit = UINT64_MAX;
        if (refs_r != refs_w) {
            const StreamConn::FrameRef &front = c->frame_refs[refs_r % StreamConn::kFrameSlots];
            if (front.ring_pos == sent) {
                iov[n].iov_base = front.frame->data + offset;
                iov[n].iov_len = front.frame->length - offset;
                *total += iov[n++].iov_len;
                offset = 0;
                ++refs_r;
                continue;
            }
            limit = front.ring_pos - sent;
        }
        if (w == r)
            break;
        size_t run = w > r ? static_cast<size_t>(w - r) : static_cast<size_t>(c->ring_size - r);
        size_t len = static_cast<size_t>(std::min<uint64_t>(run, limit));
        iov[n].iov_base = c->ring + r;
        iov[n].iov_len = len;
        *total += iov[n++].iov_len;
        r += static_cast<int>(len);
        if (r >= c->ring_size)
            r = 0;
        sent += len;
    }
    return n;
}

void consume_bytes(StreamConn *c, size_t n)
{
    while (n > 0) {
        Chunk chunk = next_chunk(c);
        if (chunk.length == 0)
            return;
        size_t k = std::min(n, chunk.length);
        consume(c, chunk, k);
        n -= k;
    }
}

enum class Sent { all, full, gone };

// Sends what is queued, many pieces a call, until the socket takes no more.
Sent send_queued(StreamConn *c)
{
    for (;;) {
        struct iovec iov[kGatherPieces];
        size_t total = 0;
        int pieces = gather(c, iov, kGatherPieces, &total);
        if (total == 0)
            return Sent::all;
        struct msghdr msg = {};
        msg.msg_iov = iov;
        msg.msg_iovlen = static_cast<size_t>(pieces);
        ssize_t n = sendmsg(c->fd, &msg, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return Sent::full;
        if (n <= 0)
            return Sent::gone;
        consume_bytes(c, static_cast<size_t>(n));
        if (static_cast<size_t>(n) < total)
            return Sent::full;
    }
}

// A full socket that took nothing within the client's write time-out is no longer waited on
// until the next append (loop thread).
void give_up_if_stalled(StreamConn *c, int64_t now_ms)
{
    int wait = c->write_wait_ms();
    if (!c->write_armed || wait < 0 || c->stalled_since_ms == 0 || now_ms - c->stalled_since_ms < wait)
        return;
    set_event_enabled(c->write_event, 0);
    c->write_armed = false;
    c->stalled_since_ms = 0;
}

void arm_write(StreamConn *c, int64_t now_ms)
{
    c->write_armed = true;
    c->stalled_since_ms = now_ms;
    set_event_enabled(c->write_event, 1);
}

// Under the kind's mutex: the queued bytes were taken; whether the producer should wake the loop.
void want_flush(StreamConn *c)
{
    c->flush_wanted = true;
    c->kind->kick_pending = true;
}

bool flushed_by_loop(const StreamConn *c)
{
    return c->kind && c->kind->loop_flush && c->kind->flush_event;
}

void set_sent(StreamConn *c)
{
    c->last_send.store(get_time(nullptr), std::memory_order_release);
}

void drop_locked(StreamConn *c)
{
    StreamKind *kind = c->kind;
    if (kind->before_drop)
        kind->before_drop(c);
    if (c->write_event)
        remove_event(c->write_event);
    c->write_event = nullptr;
    if (c->alive_timer)
        remove_event(c->alive_timer);
    c->alive_timer = nullptr;
    if (c->stream) {
        fflush(c->stream);
        shutdown(fileno(c->stream), SHUT_RDWR);
        fclose(c->stream);
        c->stream = nullptr;
        c->fd = -1;
    } else if (c->fd >= 0) {
        shutdown(c->fd, SHUT_RDWR);
        close(c->fd);
        c->fd = -1;
    }
    if (c->next)
        c->next->prev = c->prev;
    if (c->prev)
        c->prev->next = c->next;
    else if (kind->head == c)
        kind->head = c->next;
    delete c;
}

// When the last client has gone, the loop no longer watches the kind's wake-up.
void release_flush_if_idle(StreamKind &kind)
{
    void *event = nullptr;
    int fd = -1;
    {
        std::lock_guard<std::mutex> lock(kind.mutex);
        if (kind.head || !kind.flush_event)
            return;
        event = kind.flush_event;
        fd = kind.flush_fd;
        kind.flush_event = nullptr;
        kind.flush_fd = -1;
        kind.kick_pending = false;
    }
    remove_event(event);
    ::close(fd);
}

// The loop's pass over a kind's clients after a producer queued: each client's new bytes in
// one call; a client whose socket is full waits on its own write event.
void flush_cb(void *, void *context)
{
    StreamKind *kind = static_cast<StreamKind *>(context);
    int64_t now = monotonic_ms();
    bool dropped = false;
    {
        std::lock_guard<std::mutex> lock(kind->mutex);
        uint64_t count;
        if (kind->flush_fd < 0 || ::read(kind->flush_fd, &count, sizeof count) < 0)
            return;  // a wake-up already taken by an earlier pass
        for (StreamConn *c = kind->head; c;) {
            StreamConn *next = c->next;
            give_up_if_stalled(c, now);
            if (c->write_armed || !c->flush_wanted) {
                c = next;
                continue;
            }
            c->flush_wanted = false;
            Sent sent = send_queued(c);
            if (sent == Sent::gone || (sent == Sent::all && c->close_after_drain.load(std::memory_order_acquire))) {
                drop_locked(c);
                dropped = true;
            } else if (sent == Sent::full) {
                arm_write(c, now);
            }
            c = next;
        }
    }
    if (dropped && kind->after_drop)
        kind->after_drop();
    if (dropped)
        release_flush_if_idle(*kind);
}

// Loop-flush kinds: called while the socket can take bytes again.
void flush_write_cb(StreamConn *c)
{
    for (;;) {
        Sent sent = send_queued(c);
        if (sent == Sent::gone) {
            stream_drop(c);
            return;
        }
        if (sent == Sent::full) {
            c->stalled_since_ms = monotonic_ms();  // it took bytes: its time-out starts again
            return;
        }
        if (c->close_after_drain.load(std::memory_order_acquire)) {
            stream_drop(c);
            return;
        }
        set_event_enabled(c->write_event, 0);
        c->write_armed = false;
        c->stalled_since_ms = 0;
        // A producer may have queued between the last look and the disable.
        if (stream_empty(c))
            return;
        c->write_armed = true;
        set_event_enabled(c->write_event, 1);
    }
}
}  // namespace

SharedFrame::SharedFrame(size_t cap) : data(static_cast<uint8_t *>(std::malloc(cap ? cap : 1))), capacity(data ? cap : 0)
{
}

SharedFrame::~SharedFrame()
{
    std::free(data);
}

void SharedFrame::release()
{
    if (refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

StreamConn::~StreamConn()
{
    uint32_t r = refs_read.load(std::memory_order_relaxed), w = refs_write.load(std::memory_order_relaxed);
    for (; r != w; ++r)
        if (SharedFrame *f = frame_refs[r % kFrameSlots].frame)
            f->release();
    std::free(ring);
}

bool stream_alloc_ring(StreamConn *conn, int size)
{
    if (size < 2)
        return false;
    conn->ring = static_cast<uint8_t *>(std::calloc(static_cast<size_t>(size), 1));
    if (!conn->ring)
        return false;
    conn->ring_size = size;
    return true;
}

bool stream_listed_locked(StreamKind &kind, int fd, FILE *stream)
{
    for (StreamConn *c = kind.head; c; c = c->next) {
        if (fd >= 0 && c->fd == fd)
            return true;
        if (stream && c->stream && c->stream == stream)
            return true;
    }
    return false;
}

void stream_link_locked(StreamKind &kind, StreamConn *conn, int fd, FILE *stream)
{
    conn->kind = &kind;
    conn->fd = fd;
    conn->stream = stream;
    if (stream)
        fflush(stream);  // nothing the host buffered may follow the stream's bytes
    conn->prev = nullptr;
    conn->next = kind.head;
    if (kind.head)
        kind.head->prev = conn;
    kind.head = conn;
    if (kind.loop_flush && kind.flush_fd < 0) {
        kind.flush_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        kind.flush_event = kind.flush_fd >= 0 ? add_fd_event(kind.flush_fd, 0, 0, flush_cb, &kind) : nullptr;
        if (!kind.flush_event && kind.flush_fd >= 0) {
            ::close(kind.flush_fd);  // no loop to watch it: each client's write event does the work
            kind.flush_fd = -1;
        }
    }
    conn->write_event = add_fd_event(fd, 1, 0, kind.write_cb, conn);
    conn->alive_timer = add_timer_event(kAliveMs, 0, kind.alive_cb, conn);
    if (conn->write_event)
        set_event_enabled(conn->write_event, 0);
}

namespace {
int64_t budget_free(const StreamConn *c)
{
    int64_t size = c->budget > 0 ? c->budget : c->ring_size;
    return size - 1 - ring_used(c) - c->ref_bytes.load(std::memory_order_acquire);
}
}  // namespace

int stream_free_space(const StreamConn *conn)
{
    int64_t free = std::min<int64_t>(ring_free(conn), budget_free(conn));
    return free > 0 ? static_cast<int>(free) : 0;
}

bool stream_can_queue(const StreamConn *conn, int ring_bytes, int frame_bytes)
{
    if (ring_free(conn) < ring_bytes || budget_free(conn) < static_cast<int64_t>(ring_bytes) + frame_bytes)
        return false;
    return frame_bytes == 0 || stream_frame_slot_free(conn);
}

bool stream_empty(const StreamConn *conn)
{
    return conn->write_index.load(std::memory_order_acquire) == conn->read_index.load(std::memory_order_acquire) &&
           conn->refs_write.load(std::memory_order_acquire) == conn->refs_read.load(std::memory_order_acquire);
}

bool stream_frame_slot_free(const StreamConn *c)
{
    return c->refs_write.load(std::memory_order_relaxed) - c->refs_read.load(std::memory_order_acquire) <
           static_cast<uint32_t>(StreamConn::kFrameSlots);
}

int stream_append(StreamConn *c, const void *bytes, int length, bool enable)
{
    if (length < 0 || !stream_can_queue(c, length, 0))
        return -1;
    const uint8_t *src = static_cast<const uint8_t *>(bytes);
    int w = c->write_index.load(std::memory_order_relaxed);
    int first = std::min(length, c->ring_size - w);
    std::memcpy(c->ring + w, src, static_cast<size_t>(first));
    if (first < length)
        std::memcpy(c->ring, src + first, static_cast<size_t>(length - first));
    w += length;
    if (w >= c->ring_size)
        w -= c->ring_size;
    c->ring_appended += static_cast<uint64_t>(length);
    c->write_index.store(w, std::memory_order_release);
    if (enable && flushed_by_loop(c))
        want_flush(c);
    else if (enable && c->write_event)
        set_event_enabled(c->write_event, 1);
    set_sent(c);
    return 0;
}

int stream_append_frame(StreamConn *c, SharedFrame *frame, bool enable)
{
    uint32_t w = c->refs_write.load(std::memory_order_relaxed);
    uint32_t r = c->refs_read.load(std::memory_order_acquire);
    if (w - r >= StreamConn::kFrameSlots || budget_free(c) < static_cast<int64_t>(frame->length))
        return -1;
    frame->hold();
    StreamConn::FrameRef &slot = c->frame_refs[w % StreamConn::kFrameSlots];
    slot.frame = frame;
    slot.ring_pos = c->ring_appended;
    c->ref_bytes.fetch_add(static_cast<int64_t>(frame->length), std::memory_order_release);
    c->refs_write.store(w + 1, std::memory_order_release);
    if (enable && flushed_by_loop(c))
        want_flush(c);
    else if (enable && c->write_event)
        set_event_enabled(c->write_event, 1);
    set_sent(c);
    return 0;
}

void stream_kick_locked(StreamKind &kind)
{
    if (!kind.kick_pending || kind.flush_fd < 0)
        return;
    kind.kick_pending = false;
    uint64_t one = 1;
    ssize_t n = ::write(kind.flush_fd, &one, sizeof one);
    (void)n;  // a counter already at its limit wakes the loop anyway
}

void stream_write_cb(void *, void *context)
{
    StreamConn *c = static_cast<StreamConn *>(context);
    if (c->write_armed) {
        flush_write_cb(c);
        return;
    }
    int wait_ms = c->write_wait_ms();
    bool gave_up = false;
    for (;;) {
        Chunk chunk = next_chunk(c);
        if (chunk.length == 0)
            break;
        if (wait_ms >= 0 && !writable_within(c->fd, wait_ms)) {
            gave_up = true;
            break;
        }
        ssize_t n = send(c->fd, chunk.data, chunk.length, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;  // the loop calls again once the socket takes more
        if (n <= 0) {
            stream_drop(c);
            return;
        }
        consume(c, chunk, static_cast<size_t>(n));
    }
    if (c->close_after_drain.load(std::memory_order_acquire)) {
        stream_drop(c);
        return;
    }
    set_event_enabled(c->write_event, 0);
    // A producer may have queued between the last look and the disable; a client that took
    // nothing within its time-out waits for the next append instead.
    if (!gave_up && !stream_empty(c))
        set_event_enabled(c->write_event, 1);
}

void stream_alive_cb(void *, void *context)
{
    StreamConn *c = static_cast<StreamConn *>(context);
    time_t now = get_time(nullptr);
    time_t last = c->last_send.load(std::memory_order_acquire);
    if (last == 0) {
        // A producer's append may come at the same moment; it sets a newer time anyway.
        time_t expected = 0;
        c->last_send.compare_exchange_strong(expected, now, std::memory_order_acq_rel);
        return;
    }
    give_up_if_stalled(c, monotonic_ms());
    if (now - last < c->kind->silence_limit_s)
        return;
    if (c->kind->announce_silent_drop)
        printf("socket %d didn't send anything and drop this!!\n", c->fd);
    stream_drop(c);
}

void stream_drop(StreamConn *conn)
{
    StreamKind *kind = conn->kind;
    {
        std::lock_guard<std::mutex> lock(kind->mutex);
        drop_locked(conn);
    }
    if (kind->after_drop)
        kind->after_drop();
    release_flush_if_idle(*kind);
}

void stream_drop_all(StreamKind &kind)
{
    bool dropped = false;
    {
        std::lock_guard<std::mutex> lock(kind.mutex);
        while (kind.head) {
            drop_locked(kind.head);
            dropped = true;
        }
    }
    if (dropped && kind.after_drop)
        kind.after_drop();
    release_flush_if_idle(kind);
}

int stream_count(StreamKind &kind)
{
    std::lock_guard<std::mutex> lock(kind.mutex);
    int n = 0;
    for (StreamConn *c = kind.head; c; c = c->next)
        ++n;
    return n;
}

}  // namespace camcgi
