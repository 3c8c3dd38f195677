// The notify streams on the fake clock, with no loop running: the tests fire the alive timers
// and drain the rings themselves, and walk the sender thread through its held sleeps.
#include "platform/clock.h"
#include "platform/command_runner.h"
#include "platform/nvram.h"
#include "platform/platform.h"
#include "streams/event_data.h"
#include "streams/notify_stream.h"
#include "tests/support/temp_root.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <cstring>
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
        if (sv[1] >= 0)
            close(sv[1]);
    }
    std::string drain()
    {
        std::string out;
        char buf[8192];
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

class NotifyStream : public testing::Test {
protected:
    void SetUp() override
    {
        PlatformOptions options;
        options.root = root.dir();
        options.simulate = true;
        options.settings = {{"Properties.Motion.Motion", "no"}, {"Properties.Audio.Detection", "no"},
                            {"Input.NbrOfInputs", "0"}, {"Output.NbrOfOutputs", "0"},
                            {"Brand.ProdShortName", "Cam\r\nx=1"}, {"SD_STATUS", "OK"}};
        ASSERT_TRUE(platform_start(options));
        sim_script_words("sd_control", {});
        clock_use_fake(true);
    }
    void TearDown() override
    {
        clock_hold_sleeps(false);
        stop_notify_streams();
        clock_use_fake(false);
        vg_tNotifyState.temperature_sensor = 0;
        event_sources_reset();
        platform_stop();
    }
    // A client on the list without the add's threads.
    NotifyStreamConn *listed(Pair &pair, bool oneshot)
    {
        auto *c = new NotifyStreamConn;
        EXPECT_TRUE(stream_alloc_ring(c, kNotifyRingSize));
        c->oneshot = oneshot;
        std::lock_guard<std::mutex> lock(notify_stream_kind.mutex);
        stream_link_locked(notify_stream_kind, c, pair.sv[0], nullptr);
        pair.sv[0] = -1;  // the drop closes it
        return c;
    }
    // One collection and one sender pass; what the client received.
    std::string pass(NotifyStreamConn *c, Pair &pair)
    {
        int changed = g_F_n_GetNotifyData();
        {
            std::lock_guard<std::mutex> lock(notify_stream_kind.mutex);
            notify_stream_pass_locked(changed);
        }
        g_S_ConnNotifyStreamWrite(nullptr, c);
        return pair.drain();
    }
    TempRoot root;
};

TEST_F(NotifyStream, AStreamingClientIsDroppedSixtySecondsAfterItsLastAppend)
{
    Pair pair;
    NotifyStreamConn *c = listed(pair, false);
    notify_stream_kind.alive_cb(nullptr, c);  // the first firing stands for the first send
    testing::internal::CaptureStdout();
    for (int s = 5; s < 60; s += 5) {
        clock_advance_ms(5000);
        notify_stream_kind.alive_cb(nullptr, c);
        ASSERT_EQ(g_F_n_CheckNotifystreamClientNum(), 1) << "dropped after " << s << " s";
    }
    clock_advance_ms(5000);
    notify_stream_kind.alive_cb(nullptr, c);
    EXPECT_EQ(g_F_n_CheckNotifystreamClientNum(), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("didn't send anything and drop this!!"), std::string::npos);
}

TEST_F(NotifyStream, AOneShotGoesAtTheSecondFiringWhenAnsweredElseOnceNineSecondsHavePassed)
{
    for (bool answered : {true, false}) {
        SCOPED_TRACE(answered ? "answered" : "not answered");
        Pair pair;
        NotifyStreamConn *c = listed(pair, true);
        c->answered = answered ? 1 : 0;
        testing::internal::CaptureStdout();
        notify_stream_kind.alive_cb(nullptr, c);
        clock_advance_ms(5000);
        notify_stream_kind.alive_cb(nullptr, c);
        EXPECT_EQ(stream_count(notify_stream_kind), answered ? 0 : 1);
        if (!answered) {
            clock_advance_ms(5000);
            notify_stream_kind.alive_cb(nullptr, c);
            EXPECT_EQ(stream_count(notify_stream_kind), 0) << "10 s since the first firing";
        }
        testing::internal::GetCapturedStdout();
    }
}

TEST_F(NotifyStream, TheOneShotAnswerCarriesItsLengthAndTheStreamsFirstContentEveryKey)
{
    Pair one, stream;
    NotifyStreamConn *o = listed(one, true);
    NotifyStreamConn *s = listed(stream, false);
    std::string sent = pass(s, stream);
    std::string answer = one.drain();
    size_t body_at = answer.find("\r\n\r\n") + 4;
    std::string body = answer.substr(body_at);
    EXPECT_NE(answer.find("Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n"),
              std::string::npos)
        << answer;
    EXPECT_EQ(o->answered.load(), 1);
    EXPECT_EQ(sent.find("HTTP/1.1 200 OK\r\n"), 0u);
    EXPECT_EQ(sent.substr(sent.find("\r\n\r\n") + 4), body) << "one content, by two roads";
    EXPECT_EQ(body.find("md1=off\r\nmdv1=0\r\ninput1=off\r\nrecording=off\r\n"), 0u) << body;
    EXPECT_NE(body.find("\r\nautofocusbusy=no\r\ncameraname=Cam\r\n"), std::string::npos) << "the name ends at its line break";
    EXPECT_EQ(body.find("storage"), std::string::npos) << "storagefull and storagefail only when on";
    EXPECT_EQ(pass(s, stream), "") << "nothing changed";
}

TEST_F(NotifyStream, StorageFullIsSentOnlyWhenItTurnsOn)
{
    Pair pair;
    NotifyStreamConn *c = listed(pair, false);
    nvram_set("STORAGE_FULL", "1");
    EXPECT_NE(pass(c, pair).find("\r\nstoragefull=on\r\n"), std::string::npos);
    nvram_set("STORAGE_FULL", "0");
    EXPECT_EQ(pass(c, pair), "");
    nvram_set("STORAGE_FULL", "1");
    EXPECT_EQ(pass(c, pair), "storagefull=on\r\n");
}

TEST_F(NotifyStream, TheTemperatureGoesAsTpFUnlessTheUnitIsZero)
{
    vg_tNotifyState.temperature_sensor = 1;
    nvram_set("TemperatureSensor.Temperature", "25");
    nvram_set("Temperature.Detection.Enable", "yes");
    nvram_set("Temperature.Detection.HighDetect", "yes");
    nvram_set("Temperature.Detection.HighThreshold", "25");
    for (const char *unit : {"1", "0"}) {
        SCOPED_TRACE(unit);
        nvram_set("Temperature.Detection.Unit", unit);
        Pair pair;
        NotifyStreamConn *c = listed(pair, false);
        std::string got = pass(c, pair);
        bool celsius = std::string(unit) == "0";
        EXPECT_NE(got.find("\r\ntd=hot\r\n" + std::string(celsius ? "tpC=25" : "tpF=77") + "\r\nautofocusbusy="),
                  std::string::npos)
            << got;
        EXPECT_EQ(got.find(celsius ? "tpF" : "tpC"), std::string::npos);
        g_S_DropNotifyStreamConn(c);
    }
    EXPECT_EQ(sim_recorded_commands().back(), "gpio Temp -q");
}

TEST_F(NotifyStream, AStalledClientsRefusedKeepAliveLeavesTheReadingOneItsOwn)
{
    Pair reading_pair, stalled_pair;
    NotifyStreamConn *reading = listed(reading_pair, false);
    NotifyStreamConn *stalled = listed(stalled_pair, false);  // at the head, served first
    pass(reading, reading_pair);
    std::string filler(static_cast<size_t>(g_F_n_AvailNotifyStreamSendBuf(stalled)), 'x');
    {
        std::lock_guard<std::mutex> lock(notify_stream_kind.mutex);
        ASSERT_EQ(g_F_n_SendNotifyStreamData(stalled, filler.data(), static_cast<int>(filler.size())), 0);
    }
    clock_advance_ms(30000);
    EXPECT_EQ(pass(reading, reading_pair), "keep_alive\r\n");
}

TEST_F(NotifyStream, TheThreadsStopTwentySecondsAfterTheLastClientAndANewOneGetsEveryKey)
{
    clock_hold_sleeps(true);
    auto step = [] {
        clock_advance_ms(1000);
        return wait_until([] { return clock_held_sleeps() == 1 || vg_tNotifyState.running.load() == 0; });
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Pair pair;
        int fd = pair.sv[0];
        pair.sv[0] = -1;
        ASSERT_EQ(g_F_n_AddNotifyStreamCGI(fd, nullptr, 0), 0);
        EXPECT_EQ(vg_tNotifyState.running.load(), 1);
        ASSERT_TRUE(wait_until([] { return clock_held_sleeps() == 1; })) << "the sender's first pass";
        NotifyStreamConn *c = nullptr;
        {
            std::lock_guard<std::mutex> lock(notify_stream_kind.mutex);
            c = static_cast<NotifyStreamConn *>(notify_stream_kind.head);
        }
        g_S_ConnNotifyStreamWrite(nullptr, c);
        std::string got = pair.drain();
        EXPECT_NE(got.find("md1=off\r\nmdv1=0\r\ninput1=off\r\n"), std::string::npos) << got;
        EXPECT_NE(got.find("cameraname=Cam\r\n"), std::string::npos);
        g_S_DropNotifyStreamConn(c);
        // The first second ends the pass's own sleep; then come 20 empty checks.
        for (int s = 0; s < 20; ++s)
            ASSERT_TRUE(step());
        EXPECT_EQ(vg_tNotifyState.running.load(), 1) << "19 empty checks";
        clock_advance_ms(1000);
        EXPECT_TRUE(wait_until([] { return vg_tNotifyState.running.load() == 0; })) << "the 20th";
    }
}

}  // namespace
