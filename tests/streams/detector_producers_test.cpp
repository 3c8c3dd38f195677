// The detector producers and the I/O thread on the fake clock, with no loop running: the tests
// fire the alive timers and drain the rings themselves, and walk the producer through its held
// sleeps.
#include "platform/clock.h"
#include "platform/platform.h"
#include "streams/detector_pushes.h"
#include "streams/event_data.h"
#include "streams/io_cgis.h"
#include "tests/support/temp_root.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {
using namespace camcgi;

struct Pair {
    int sv[2] = {-1, -1};
    Pair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0); }
    ~Pair()
    {
        if (sv[0] >= 0)
            close(sv[0]);
        if (sv[1] >= 0)
            close(sv[1]);
    }
    // What has arrived, waiting up to ms for more after each read; stops at the peer's close.
    std::string read(int ms, bool *closed = nullptr)
    {
        std::string out;
        char buf[8192];
        for (;;) {
            struct pollfd p = {sv[1], POLLIN, 0};
            if (poll(&p, 1, ms) <= 0)
                return out;
            ssize_t n = recv(sv[1], buf, sizeof buf, 0);
            if (n <= 0) {
                if (closed)
                    *closed = true;
                return out;
            }
            out.append(buf, static_cast<size_t>(n));
        }
    }
};

void start_platform(const TempRoot &root, std::map<std::string, std::string> settings)
{
    PlatformOptions options;
    options.root = root.dir();
    options.simulate = true;
    options.settings = std::move(settings);
    ASSERT_TRUE(platform_start(options));
}

class MotionProducer : public testing::Test {
protected:
    void SetUp() override
    {
        start_platform(root, {{"Properties.Motion.Motion", "yes"}, {"Properties.DynamicParam.MaxMotion", "2"}});
        clock_use_fake(true);
        clock_hold_sleeps(true);
        // A read's wait never lasts the 5 ms of an empty check, so the two are told apart.
        event_source_period(kEventMotion, 1000);
        EventSample sample;
        sample.values[0] = 7, sample.values[1] = 70, sample.values[2] = 8, sample.values[3] = 80;
        event_source_post(kEventMotion, sample);
    }
    void TearDown() override
    {
        clock_hold_sleeps(false);
        stop_detector_pushes();
        clock_use_fake(false);
        event_sources_reset();
        platform_stop();
    }
    static PushProducer &producer() { return motion_push.producer; }
    static int clients() { return stream_count(producer().kind); }
    // Lets the producer reach its next held sleep (or its end); that sleep's length, -1 at the end.
    static int64_t next_sleep()
    {
        EXPECT_TRUE(wait_until([] { return clock_held_sleeps() > 0 || producer().running.load() == 0; }));
        return producer().running.load() == 0 ? -1 : clock_next_held_wake_ms();
    }
    TempRoot root;
};

TEST_F(MotionProducer, ASilentClientGoesAfterThirtySecondsTheProducerAfterTenEmptyChecksAndAnAddRestartsIt)
{
    Pair silent;
    char none[] = "5";  // no such window: the client never gets a part
    ASSERT_EQ(add_motiondata_cgi(silent.sv[0], nullptr, none), 0);
    silent.sv[0] = -1;  // the drop closes it
    EXPECT_EQ(producer().running.load(), 1);
    StreamConn *conn = producer().kind.head;
    ASSERT_NE(conn, nullptr);
    md_check_alive(nullptr, conn);  // the first firing
    int64_t dropped_after = -1;
    for (int s = 5; s <= 40 && dropped_after < 0; s += 5) {
        for (int64_t left = 5000; left > 0;) {  // five seconds of the producer's reads and passes
            int64_t step = std::min(left, std::max<int64_t>(next_sleep(), 1));
            clock_advance_ms(step);
            left -= step;
        }
        md_check_alive(nullptr, conn);
        if (clients() == 0)
            dropped_after = s;
    }
    EXPECT_GE(dropped_after, 30);
    EXPECT_LE(dropped_after, 35);
    bool closed = false;
    EXPECT_EQ(silent.read(1000, &closed), "") << "not even the head";
    EXPECT_TRUE(closed);

    int empty_sleeps = 0;
    for (int64_t sleep = next_sleep(); sleep >= 0; sleep = next_sleep()) {
        ASSERT_LT(empty_sleeps, 20) << "the producer keeps running with no client";
        if (sleep == kPushEmptySleepMs)
            ++empty_sleeps;
        clock_advance_ms(sleep);
    }
    EXPECT_GE(empty_sleeps, kPushEmptyChecks - 1);
    EXPECT_LE(empty_sleeps, kPushEmptyChecks);

    Pair next;
    char all[] = "";
    ASSERT_EQ(add_motiondata_cgi(next.sv[0], nullptr, all), 0);
    next.sv[0] = -1;
    EXPECT_EQ(producer().running.load(), 1) << "the add restarts the producer";
    const std::string part = "--ipcammdb\r\nContent-Type: text/plain\r\n\r\n"
                             "group=0;level=7;threshold=70;\r\ngroup=1;level=8;threshold=80;\r\n";
    std::string got;
    for (int i = 0; i < 10 && got.find(part) == std::string::npos; ++i) {
        clock_advance_ms(std::max<int64_t>(next_sleep(), 1));
        ASSERT_TRUE(wait_until([] { return clock_held_sleeps() > 0; }));
        {
            std::lock_guard<std::mutex> lock(producer().kind.mutex);
            ASSERT_NE(producer().kind.head, nullptr);
        }
        md_conn_write(nullptr, producer().kind.head);
        got += next.read(0);
    }
    EXPECT_EQ(got.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << got;
    EXPECT_NE(got.find("boundary=ipcammdb\r\n\r\n" + part), std::string::npos) << got;
}

TEST(IoThread, TheZelmBrandInvertsInputsOnlyInTheInputModes)
{
    TempRoot root;
    start_platform(root, {{"Brand.Brand", "Zelm"}, {"Input.NbrOfInputs", "2"}, {"Output.NbrOfOutputs", "0"},
                          {"IOPort.I0.Direction", "input"}, {"IOPort.I0.Input.Name", "DI1"},
                          {"IOPort.I1.Direction", "input"}, {"IOPort.I1.Input.Name", "DI2"}});
    clock_use_fake(true);  // the thread's reads of the event sources return at once
    EventSample lines;
    lines.state = 0b01;  // input 1 active, input 2 not
    event_source_post(kEventInputs, lines);
    struct Case {
        int mode;
        uint32_t mask;
        const char *lines;
    } cases[] = {
        {kIoInputCheck, 0b110, "input1=0\r\ninput2=1\r\n"},
        {kIoInputCheckActive, 0b110, "input1=inactive\r\ninput2=active\r\n"},
        {kIoPortCheck, 0b11, "DI1=1\r\nDI2=0\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        Pair pair;
        FILE *stream = fdopen(pair.sv[0], "w");
        ASSERT_NE(stream, nullptr);
        pair.sv[0] = -1;  // the pass closes it
        ASSERT_EQ(io_cgi_init(stream, c.mode, c.mask), 1);
        bool closed = false;
        EXPECT_EQ(pair.read(10000, &closed), c.lines);
        EXPECT_TRUE(closed) << "a once-mode is closed after its answer";
    }
    stop_io_cgis();
    clock_use_fake(false);
    event_sources_reset();
    platform_stop();
}

}  // namespace
