// The generic stream connection: ring edges, frames queued by reference, the existence test,
// the silence drop and the hand-over between a producer thread and the loop thread.
#include "platform/clock.h"
#include "streams/still_image.h"
#include "streams/still_jpeg.h"
#include "streams/stream_conn.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {
using namespace camcgi;

struct Pair {
    int sv[2] = {-1, -1};
    Pair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0); }
    ~Pair()
    {
        for (int fd : sv)
            if (fd >= 0)
                close(fd);
    }
    // Everything the far end has received so far.
    std::string drain()
    {
        std::string out;
        char buf[65536];
        for (;;) {
            struct pollfd p = {sv[1], POLLIN, 0};
            if (poll(&p, 1, 0) <= 0)
                return out;
            ssize_t n = recv(sv[1], buf, sizeof buf, 0);
            if (n <= 0)
                return out;
            out.append(buf, static_cast<size_t>(n));
        }
    }
};

// A connection that is not on any loop: its event handles stay 0.
std::unique_ptr<StreamConn> conn_with_ring(int size, int fd = -1)
{
    auto c = std::make_unique<StreamConn>();
    EXPECT_TRUE(stream_alloc_ring(c.get(), size));
    c->fd = fd;
    return c;
}

std::string letters(int n, char first = 'a')
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += static_cast<char>(first + i % 26);
    return s;
}

TEST(StreamRing, HoldsOneByteLessThanItsSizeAndRefusesWithoutChange)
{
    struct Case {
        const char *what;
        int size;
        int queued, sent;  // moved through the ring before the test append
        int append;
        bool accepted;
    };
    const Case cases[] = {
        {"empty ring, exactly the free space", 8, 0, 0, 7, true},
        {"empty ring, one byte more", 8, 0, 0, 8, false},
        {"read behind write, exactly the free space", 8, 5, 2, 4, true},
        {"read behind write, one byte more", 8, 5, 2, 5, false},
        {"write wrapped before read, exactly the free space", 8, 10, 6, 3, true},
        {"write wrapped before read, one byte more", 8, 10, 6, 4, false},
        {"full ring, a single byte", 8, 7, 0, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Pair pair;
        auto conn = conn_with_ring(c.size, pair.sv[0]);
        // Move the indices: send c.sent bytes through in pieces, then leave the rest queued.
        for (int sent = 0; sent < c.sent;) {
            int q = std::min(c.size - 1, c.sent - sent);
            ASSERT_EQ(stream_append(conn.get(), letters(q).data(), q, false), 0);
            stream_write_cb(nullptr, conn.get());
            pair.drain();
            sent += q;
        }
        int rest = c.queued - c.sent;
        ASSERT_EQ(stream_append(conn.get(), letters(rest).data(), rest, false), 0);
        int queued = c.queued, sent = c.sent;
        int used = queued - sent;
        ASSERT_EQ(stream_free_space(conn.get()), c.size - 1 - used);
        int read = conn->read_index.load(), write = conn->write_index.load();
        EXPECT_EQ(stream_append(conn.get(), letters(c.append).data(), c.append, false) == 0, c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(conn->read_index.load(), read);
            EXPECT_EQ(conn->write_index.load(), write);
        }
    }
}

TEST(StreamRing, ARunPastTheEndGoesOutInOrderAndTheReadIndexWraps)
{
    Pair pair;
    auto conn = conn_with_ring(16, pair.sv[0]);
    ASSERT_EQ(stream_append(conn.get(), "0123456789", 10, false), 0);
    stream_write_cb(nullptr, conn.get());
    EXPECT_EQ(pair.drain(), "0123456789");
    ASSERT_EQ(conn->read_index.load(), 10);
    // 12 bytes from index 10: six to the end, six from index 0.
    std::string wrap = letters(12, 'A');
    ASSERT_EQ(stream_append(conn.get(), wrap.data(), 12, false), 0);
    EXPECT_EQ(conn->write_index.load(), 6);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(conn->ring), 6), wrap.substr(6));
    stream_write_cb(nullptr, conn.get());
    EXPECT_EQ(pair.drain(), wrap);
    EXPECT_EQ(conn->read_index.load(), 6);
    EXPECT_TRUE(stream_empty(conn.get()));
}

TEST(StreamRing, FramesByReferenceGoOutBetweenTheirHeadsAndCountAgainstTheSpace)
{
    Pair pair;
    auto conn = conn_with_ring(64, pair.sv[0]);
    SharedFrame *f1 = new SharedFrame(32), *f2 = new SharedFrame(32);
    std::memcpy(f1->data, "FRAME-ONE", 9);
    f1->length = 9;
    std::memcpy(f2->data, "FRAME-TWO!", 10);
    f2->length = 10;
    ASSERT_EQ(stream_append(conn.get(), "<h1>", 4, false), 0);
    ASSERT_EQ(stream_append_frame(conn.get(), f1, false), 0);
    ASSERT_EQ(stream_append(conn.get(), "<h2>", 4, false), 0);
    ASSERT_EQ(stream_append_frame(conn.get(), f2, false), 0);
    EXPECT_EQ(stream_free_space(conn.get()), 63 - 8 - 19);
    EXPECT_FALSE(f1->only_owner());
    SharedFrame *big = new SharedFrame(64);
    big->length = 40;
    EXPECT_EQ(stream_append_frame(conn.get(), big, false), -1) << "a frame beyond the space is refused";
    EXPECT_TRUE(big->only_owner());
    big->release();
    stream_write_cb(nullptr, conn.get());
    EXPECT_EQ(pair.drain(), "<h1>FRAME-ONE<h2>FRAME-TWO!");
    EXPECT_TRUE(f1->only_owner() && f2->only_owner()) << "sent frames are let go";
    EXPECT_EQ(stream_free_space(conn.get()), 63);
    f1->release();
    f2->release();
}

TEST(StreamRing, ABudgetLetsFramesByReferencePastASmallRingOfHeads)
{
    Pair pair;
    auto conn = conn_with_ring(64, pair.sv[0]);
    conn->budget = 1000;  // holds 999 bytes, as a ring of 1000 would
    SharedFrame *frame = new SharedFrame(600);
    frame->length = 600;
    EXPECT_TRUE(stream_can_queue(conn.get(), 10, 600));
    EXPECT_FALSE(stream_can_queue(conn.get(), 64, 0)) << "heads still need room in the ring";
    ASSERT_EQ(stream_append(conn.get(), "head-1\r\n", 8, false), 0);
    ASSERT_EQ(stream_append_frame(conn.get(), frame, false), 0);
    EXPECT_EQ(stream_free_space(conn.get()), 63 - 8) << "bytes to copy are bound by the ring";
    EXPECT_TRUE(stream_can_queue(conn.get(), 8, 383));
    EXPECT_FALSE(stream_can_queue(conn.get(), 8, 384)) << "one byte past the budget";
    EXPECT_EQ(stream_append_frame(conn.get(), frame, false), -1);
    stream_write_cb(nullptr, conn.get());
    EXPECT_EQ(pair.drain().size(), 608u);
    EXPECT_EQ(stream_free_space(conn.get()), 63) << "an empty connection is bound by its ring again";
    frame->release();
}

TEST(StreamRing, FrameSlotsRunOutBeforeTheSpaceDoes)
{
    auto conn = conn_with_ring(1024);
    SharedFrame *f = new SharedFrame(4);
    f->length = 1;
    for (int i = 0; i < StreamConn::kFrameSlots; ++i)
        ASSERT_EQ(stream_append_frame(conn.get(), f, false), 0);
    EXPECT_FALSE(stream_frame_slot_free(conn.get()));
    EXPECT_EQ(stream_append_frame(conn.get(), f, false), -1);
    conn.reset();  // the connection lets go of what it still holds
    EXPECT_TRUE(f->only_owner());
    f->release();
}

TEST(StreamList, ASocketOrStreamAlreadyListedIsFoundAndNullStreamsNeverMatch)
{
    StreamKind kind;
    Pair a, b;
    FILE *stream = fdopen(dup(b.sv[0]), "r+");
    ASSERT_NE(stream, nullptr);
    {
        std::lock_guard<std::mutex> lock(kind.mutex);
        stream_link_locked(kind, conn_with_ring(16).release(), a.sv[0], nullptr);
        stream_link_locked(kind, conn_with_ring(16).release(), fileno(stream), stream);
        EXPECT_TRUE(stream_listed_locked(kind, a.sv[0], nullptr));
        EXPECT_TRUE(stream_listed_locked(kind, 999, stream));
        EXPECT_FALSE(stream_listed_locked(kind, 998, nullptr)) << "two missing streams are not the same stream";
        EXPECT_EQ(kind.head->fd, fileno(stream)) << "new records go to the head";
        EXPECT_EQ(kind.head->prev, nullptr);
    }
    EXPECT_EQ(stream_count(kind), 2);
    a.sv[0] = -1;  // closed by the drop
    stream_drop_all(kind);
    EXPECT_EQ(stream_count(kind), 0);
}

TEST(StreamAlive, AClientWithoutAppendsIsDroppedBetween30And35SecondsAfterTheFirstFiring)
{
    clock_use_fake(true);
    struct Case {
        const char *what;
        bool appends_every_firing;
        bool dropped;
    };
    for (const Case &c : {Case{"silent", false, true}, Case{"fed", true, false}}) {
        SCOPED_TRACE(c.what);
        StreamKind kind;
        Pair pair;
        StreamConn *conn = conn_with_ring(64).release();
        {
            std::lock_guard<std::mutex> lock(kind.mutex);
            stream_link_locked(kind, conn, pair.sv[0], nullptr);
        }
        pair.sv[0] = -1;
        clock_advance_ms(1700);  // the timer's phase is not a whole second
        time_t first = get_time(nullptr);
        int64_t dropped_after = -1;
        for (int firing = 0; firing < 12 && dropped_after < 0; ++firing) {
            if (c.appends_every_firing && firing > 0) {
                std::lock_guard<std::mutex> lock(kind.mutex);
                ASSERT_EQ(stream_append(conn, "x", 1, false), 0);
                stream_write_cb(nullptr, conn);
            }
            stream_alive_cb(nullptr, conn);
            if (stream_count(kind) == 0)
                dropped_after = get_time(nullptr) - first;
            else
                clock_advance_ms(5000);
        }
        if (c.dropped) {
            EXPECT_GE(dropped_after, 30);
            EXPECT_LE(dropped_after, 35);
        } else {
            EXPECT_EQ(dropped_after, -1);
            stream_drop_all(kind);
        }
    }
    clock_use_fake(false);
}

TEST(StreamWrite, APeerThatClosedIsDroppedAtTheNextWrite)
{
    StreamKind kind;
    Pair pair;
    StreamConn *conn = conn_with_ring(64).release();
    {
        std::lock_guard<std::mutex> lock(kind.mutex);
        stream_link_locked(kind, conn, pair.sv[0], nullptr);
        ASSERT_EQ(stream_append(conn, "hello", 5, false), 0);
    }
    pair.sv[0] = -1;
    close(pair.sv[1]);
    pair.sv[1] = -1;
    stream_write_cb(nullptr, conn);
    EXPECT_EQ(stream_count(kind), 0);
}

// A pair whose sending side holds only a few kilobytes, so a large queue needs many writes.
void shrink(Pair &pair)
{
    int small = 4096;
    setsockopt(pair.sv[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    setsockopt(pair.sv[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
}

int64_t elapsed_ms(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

TEST(ThreadsStreamWrite, ImageKindsWaitUpToTheirTimeOutForTheSocketToTakeBytes)
{
    struct Kind {
        const char *what;
        std::unique_ptr<StreamConn> (*make)(int timeout_ms);
        void (*write)(void *, void *);  // the kind's write callback, as registered
    };
    const Kind kinds[] = {
        {"still image",
         [](int t) -> std::unique_ptr<StreamConn> {
             auto c = std::make_unique<StillImageConn>();
             c->write_timeout_ms = t;
             return c;
         },
         conn_write},
        {"snapshot stream",
         [](int t) -> std::unique_ptr<StreamConn> {
             auto c = std::make_unique<StillJpegConn>();
             c->write_timeout_ms = t;
             return c;
         },
         g_S_ConnWrite},
    };
    const std::string payload = letters(200000);
    for (const Kind &kind : kinds) {
        SCOPED_TRACE(kind.what);
        {
            // A reader that takes the bytes as they come: one call sends them all.
            Pair pair;
            shrink(pair);
            auto conn = kind.make(5000);
            ASSERT_TRUE(stream_alloc_ring(conn.get(), 1 << 18));
            conn->fd = pair.sv[0];
            ASSERT_EQ(stream_append(conn.get(), payload.data(), static_cast<int>(payload.size()), false), 0);
            std::string got;
            std::thread reader([&] {
                char buf[4096];
                while (got.size() < payload.size()) {
                    ssize_t n = recv(pair.sv[1], buf, sizeof buf, 0);
                    if (n <= 0)
                        return;
                    got.append(buf, static_cast<size_t>(n));
                }
            });
            kind.write(nullptr, conn.get());
            EXPECT_TRUE(stream_empty(conn.get())) << "the callback waited for the reader instead of returning";
            shutdown(pair.sv[0], SHUT_WR);  // the reader ends whatever came
            reader.join();
            EXPECT_TRUE(got == payload);
        }
        {
            // Nobody reads: the callback gives up after the time-out with the rest still queued.
            Pair pair;
            shrink(pair);
            auto conn = kind.make(150);
            ASSERT_TRUE(stream_alloc_ring(conn.get(), 1 << 18));
            conn->fd = pair.sv[0];
            ASSERT_EQ(stream_append(conn.get(), payload.data(), static_cast<int>(payload.size()), false), 0);
            auto start = std::chrono::steady_clock::now();
            kind.write(nullptr, conn.get());
            EXPECT_GE(elapsed_ms(start), 150);
            EXPECT_FALSE(stream_empty(conn.get()));
        }
    }
}

TEST(StreamWrite, ASingleJpegClientThatTakesNothingWithinItsTimeOutIsDropped)
{
    StreamKind kind;
    Pair pair;
    shrink(pair);
    auto conn = std::make_unique<StillImageConn>();
    conn->write_timeout_ms = 100;
    ASSERT_TRUE(stream_alloc_ring(conn.get(), 1 << 18));
    StreamConn *c = conn.release();
    const std::string picture = letters(200000);
    {
        std::lock_guard<std::mutex> lock(kind.mutex);
        stream_link_locked(kind, c, pair.sv[0], nullptr);
        ASSERT_EQ(stream_append(c, picture.data(), static_cast<int>(picture.size()), false), 0);
    }
    pair.sv[0] = -1;  // closed by the drop
    c->close_after_drain.store(true);
    stream_write_cb(nullptr, c);
    EXPECT_EQ(stream_count(kind), 0);
    std::string got = pair.drain();
    EXPECT_LT(got.size(), picture.size()) << "the picture is cut where the client stopped taking it";
}

TEST(StillJpegOperations, QueueSendAndDropThroughTheKindsNamedOperations)
{
    clock_use_fake(true);
    StreamKind kind;
    Pair a, b;
    auto *quiet = new StillJpegConn, *dropped = new StillJpegConn;
    ASSERT_TRUE(stream_alloc_ring(quiet, 64));
    ASSERT_TRUE(stream_alloc_ring(dropped, 64));
    {
        std::lock_guard<std::mutex> lock(kind.mutex);
        stream_link_locked(kind, quiet, a.sv[0], nullptr);
        stream_link_locked(kind, dropped, b.sv[0], nullptr);
        EXPECT_EQ(g_F_n_AvailSendBuf(quiet), 63);
        EXPECT_EQ(g_F_n_SendData(quiet, letters(64).data(), 64), -1);
        EXPECT_EQ(g_F_n_SendData(quiet, "picture", 7), 0);
    }
    a.sv[0] = b.sv[0] = -1;  // closed by the drops
    g_S_ConnWrite(nullptr, quiet);
    EXPECT_EQ(a.drain(), "picture");
    g_S_DropConn(dropped);
    EXPECT_EQ(stream_count(kind), 1);
    // 30 s after its last append the client goes, without a word.
    clock_advance_ms(30000);
    testing::internal::CaptureStdout();
    g_S_SJpegConnCheckAlive(nullptr, quiet);
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(stream_count(kind), 0);
    clock_use_fake(false);
}

TEST(ThreadsStreamRing, AProducerThreadAndTheLoopThreadMeetOnlyInTheIndices)
{
    Pair pair;
    int big = 1 << 20;
    setsockopt(pair.sv[0], SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
    StreamKind kind;
    auto conn = conn_with_ring(4096, pair.sv[0]);
    constexpr int kBlocks = 3000;
    std::atomic<bool> done{false};
    std::string expected;
    std::thread producer([&] {
        SharedFrame *frame = new SharedFrame(700);
        std::memset(frame->data, '#', 700);
        frame->length = 700;
        for (int i = 0; i < kBlocks;) {
            std::string block = "<" + std::to_string(i) + ">";
            std::lock_guard<std::mutex> lock(kind.mutex);
            bool by_ref = i % 3 == 0;
            int need = static_cast<int>(block.size()) + (by_ref ? 700 : 0);
            if (stream_free_space(conn.get()) < need || (by_ref && !stream_frame_slot_free(conn.get())))
                continue;  // the ring is full: try again, as the next frame would
            ASSERT_EQ(stream_append(conn.get(), block.data(), static_cast<int>(block.size()), false), 0);
            expected += block;
            if (by_ref) {
                ASSERT_EQ(stream_append_frame(conn.get(), frame, false), 0);
                expected.append(700, '#');
            }
            ++i;
        }
        frame->release();
        done.store(true);
    });
    std::string got;
    while (!done.load() || !stream_empty(conn.get())) {
        stream_write_cb(nullptr, conn.get());
        got += pair.drain();
    }
    producer.join();
    got += pair.drain();
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected) << "the bytes arrive whole and in order";
}

}  // namespace
