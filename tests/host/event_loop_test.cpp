// The event functions the host lends the library, used the way stream connections and login
// sessions use them: producer threads enable write events while the loop drains, timers fire
// until removed, and events are removed from their own callback and from other threads.
#include "camcgi/host_events.h"
#include "host/event_loop.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

class LoopThread {
public:
    LoopThread()
    {
        std::string error;
        if (!event_loop_open(&error))
            throw std::runtime_error(error);
        thread_ = std::thread([] { event_loop_run(); });
    }
    ~LoopThread()
    {
        event_loop_stop();
        thread_.join();
        event_loop_close();
    }

private:
    std::thread thread_;
};

// Returns once the loop has gone round at least n more times (a 1 ms timer fired n times):
// an event that is enabled and ready would have been called in that time.
void loop_turns(int n)
{
    std::atomic<int> fired{0};
    void *t = add_timer_event(1, 0, [](void *, void *c) { (*static_cast<std::atomic<int> *>(c))++; }, &fired);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(wait_until([&] { return fired.load() >= n; }));
    remove_event(t);
}

// A stream connection in miniature: a queue the producers fill and the write callback drains.
struct Stream {
    int fd = -1;    // our end
    int peer = -1;  // the client's end
    std::mutex mutex;
    std::string pending;
    void *write_ev = nullptr;
    void *timer = nullptr;
    std::atomic<int> timer_fired{0};
};

void drain_stream(void *, void *context)
{
    Stream *s = static_cast<Stream *>(context);
    std::lock_guard<std::mutex> lock(s->mutex);
    while (!s->pending.empty()) {
        ssize_t n = send(s->fd, s->pending.data(), s->pending.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n <= 0)
            break;
        s->pending.erase(0, static_cast<size_t>(n));
    }
    if (s->pending.empty())
        set_event_enabled(s->write_ev, 0);
}

void count_timer(void *, void *context)
{
    static_cast<Stream *>(context)->timer_fired++;
}

std::string read_exactly(int fd, size_t want)
{
    std::string got;
    char buf[8192];
    while (got.size() < want) {
        struct pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0)
            break;
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        got.append(buf, static_cast<size_t>(n));
    }
    return got;
}

TEST(EventLoopThreads, ProducersEnableWriteEventsWhileTheLoopDrains)
{
    LoopThread loop;
    constexpr int kStreams = 4, kProducers = 4, kLines = 1500;
    std::vector<std::unique_ptr<Stream>> streams;
    for (int i = 0; i < kStreams; ++i) {
        auto s = std::make_unique<Stream>();
        int sv[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        s->fd = sv[0];
        s->peer = sv[1];
        std::lock_guard<std::mutex> lock(s->mutex);
        s->write_ev = add_fd_event(s->fd, 1, 0, drain_stream, s.get());
        s->timer = add_timer_event(20, 0, count_timer, s.get());
        ASSERT_NE(s->write_ev, nullptr);
        ASSERT_NE(s->timer, nullptr);
        set_event_enabled(s->write_ev, 0);
        streams.push_back(std::move(s));
    }

    auto line = [](int producer, int n) { return std::to_string(producer) + ":" + std::to_string(n) + "\n"; };
    size_t per_stream = 0;
    for (int p = 0; p < kProducers; ++p)
        for (int n = 0; n < kLines; ++n)
            per_stream += line(p, n).size();

    std::vector<std::string> received(kStreams);
    std::vector<std::thread> readers;
    for (int i = 0; i < kStreams; ++i)
        readers.emplace_back([&, i] { received[i] = read_exactly(streams[i]->peer, per_stream); });
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&, p] {
            for (int n = 0; n < kLines; ++n)
                for (auto &s : streams) {
                    std::lock_guard<std::mutex> lock(s->mutex);
                    s->pending += line(p, n);
                    set_event_enabled(s->write_ev, 1);
                }
        });
    for (std::thread &t : producers)
        t.join();
    for (std::thread &t : readers)
        t.join();

    for (int i = 0; i < kStreams; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(received[i].size(), per_stream);
        // Nothing lost, nothing reordered within a producer.
        std::map<int, int> next;
        size_t at = 0;
        while (at < received[i].size()) {
            size_t colon = received[i].find(':', at), nl = received[i].find('\n', at);
            int p = std::stoi(received[i].substr(at, colon - at));
            int n = std::stoi(received[i].substr(colon + 1, nl - colon - 1));
            ASSERT_EQ(n, next[p]) << "producer " << p;
            next[p] = n + 1;
            at = nl + 1;
        }
    }
    for (auto &s : streams) {
        // A timer fires every period, with no re-arming.
        EXPECT_TRUE(wait_until([&] { return s->timer_fired.load() >= 2; }));
        remove_event(s->write_ev);
        remove_event(s->timer);
        close(s->fd);
        close(s->peer);
    }
}

// Counts that outlive the context they belong to.
struct Counts {
    std::atomic<int> writes{0};
    std::atomic<int> timers{0};
    std::atomic<bool> torn_down{false};
};

struct Session {
    explicit Session(Counts *c) : counts(c) {}
    Counts *counts;
    std::mutex mutex;  // set-up and tear-down happen under it, as in the library's lists
    void *write_ev = nullptr;
    void *timer = nullptr;
};

void session_write(void *, void *context)
{
    static_cast<Session *>(context)->counts->writes++;
}

// On its third firing the timer tears the whole connection down, as the silence rule does.
void session_timer(void *, void *context)
{
    Session *s = static_cast<Session *>(context);
    if (++s->counts->timers < 3)
        return;
    {
        std::lock_guard<std::mutex> lock(s->mutex);
        remove_event(s->write_ev);
        s->write_ev = nullptr;
        remove_event(s->timer);
        s->timer = nullptr;
    }
    Counts *counts = s->counts;
    delete s;
    counts->torn_down = true;
}

TEST(EventLoopThreads, CallbackRemovesItsOwnEventAndItsPartner)
{
    LoopThread loop;
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    Counts counts;
    Session *s = new Session(&counts);
    void *write_ev, *timer;
    {
        std::lock_guard<std::mutex> lock(s->mutex);
        write_ev = s->write_ev = add_fd_event(sv[0], 1, 0, session_write, s);  // stays enabled: writable
        timer = s->timer = add_timer_event(15, 0, session_timer, s);
    }
    ASSERT_NE(write_ev, nullptr);
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(wait_until([&] { return counts.torn_down.load(); }));
    ASSERT_EQ(counts.timers.load(), 3);
    int writes = counts.writes.load();
    EXPECT_GT(writes, 0);
    loop_turns(50);  // more than three of the removed timer's periods
    EXPECT_EQ(counts.timers.load(), 3);
    EXPECT_EQ(counts.writes.load(), writes);
    close(sv[0]);
    close(sv[1]);
}

struct Busy {
    std::atomic<int> *calls;
    std::vector<int> scratch = std::vector<int>(64, 0);
};

void busy_write(void *, void *context)
{
    Busy *b = static_cast<Busy *>(context);
    (*b->calls)++;
    for (int &v : b->scratch)  // touches the context for a while
        v++;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    for (int &v : b->scratch)
        v--;
}

TEST(EventLoopThreads, RemoveFromAnotherThreadWaitsForTheRunningCallback)
{
    LoopThread loop;
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    for (int round = 0; round < 50; ++round) {
        std::atomic<int> calls{0};
        Busy *b = new Busy{&calls};
        void *h = add_fd_event(sv[0], 1, 0, busy_write, b);
        ASSERT_NE(h, nullptr);
        while (calls.load() < 2)
            std::this_thread::yield();
        remove_event(h);
        int after = calls.load();
        delete b;  // safe at once: the callback is not running and will not run again
        loop_turns(2);
        EXPECT_EQ(calls.load(), after);
    }
    close(sv[0]);
    close(sv[1]);
}

TEST(EventLoopThreads, DisabledEventWaitsAndTimerCanBePausedAndNoHandleIsHarmless)
{
    LoopThread loop;
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    Counts counts;
    Session s(&counts);
    // A new event may fire before the caller disables it; the library's callbacks allow for it.
    void *w = add_fd_event(sv[0], 1, 0, session_write, &s);
    set_event_enabled(w, 0);
    loop_turns(2);
    int writes = counts.writes.load();
    loop_turns(10);
    EXPECT_EQ(counts.writes.load(), writes) << "the loop went round with the socket writable";
    set_event_enabled(w, 1);
    EXPECT_TRUE(wait_until([&] { return counts.writes.load() > writes; }));
    remove_event(w);

    std::atomic<int> fired{0};
    void *t = add_timer_event(10, 0, [](void *, void *c) { (*static_cast<std::atomic<int> *>(c))++; }, &fired);
    set_event_enabled(t, 0);
    loop_turns(2);
    int firings = fired.load();
    loop_turns(50);  // several periods
    EXPECT_EQ(fired.load(), firings);
    set_event_enabled(t, 1);
    EXPECT_TRUE(wait_until([&] { return fired.load() >= firings + 2; }));
    remove_event(t);

    EXPECT_EQ(add_fd_event(-1, 1, 0, session_write, &s), nullptr);
    EXPECT_EQ(add_timer_event(1000, 0, nullptr, &s), nullptr);
    set_event_enabled(nullptr, 1);
    remove_event(nullptr);
    close(sv[0]);
    close(sv[1]);
}

}  // namespace
