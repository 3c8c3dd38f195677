// The sender threads: a job never waits for another however many run, finished threads take
// the next jobs, and only so many of them wait.
#include "core/sender_threads.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <unistd.h>

using namespace camcgi;

namespace {
// Jobs that record their thread and hold it until released.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
    int finished = 0;
    bool open = false;
    std::set<pid_t> threads;

    static void job(void *arg)
    {
        Gate &g = *static_cast<Gate *>(arg);
        std::unique_lock<std::mutex> lock(g.mutex);
        g.threads.insert(gettid());
        ++g.running;
        g.changed.notify_all();
        g.changed.wait(lock, [&] { return g.open; });
        --g.running;
        ++g.finished;
        g.changed.notify_all();
    }
    template <typename Pred>
    bool wait_until(Pred pred)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), pred);
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }
};

TEST(SenderThreads, EveryJobRunsAtOnceAndFinishedThreadsTakeTheNext)
{
    Gate first;
    for (int i = 0; i < 24; ++i)
        ASSERT_EQ(run_on_sender_thread(Gate::job, &first), 0);
    ASSERT_TRUE(first.wait_until([&] { return first.running == 24; })) << "a job waited for another";
    EXPECT_EQ(first.threads.size(), 24u);
    first.release();
    ASSERT_TRUE(first.wait_until([&] { return first.finished == 24; }));
    ASSERT_TRUE(wait_idle_sender_threads(16, 20000)) << "sixteen finished threads wait, the others end";

    Gate second;
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(run_on_sender_thread(Gate::job, &second), 0);
    ASSERT_TRUE(second.wait_until([&] { return second.running == 16; }));
    for (pid_t t : second.threads)
        EXPECT_TRUE(first.threads.count(t)) << "a new thread was started while one waited";
    second.release();
    ASSERT_TRUE(second.wait_until([&] { return second.finished == 16; }));
    EXPECT_TRUE(wait_idle_sender_threads(16, 20000));
    EXPECT_LE(idle_sender_threads(), 16);
}
}  // namespace
