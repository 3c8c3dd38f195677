// The platform clock's quick waits for the simulated camera.
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

TEST(Clock, SkippedSleepsReturnAtOnceAndMoveTheClockOn)
{
    const auto real_start = std::chrono::steady_clock::now();
    const int64_t start_ms = monotonic_ms();
    const time_t start_s = get_time(nullptr);
    clock_skip_sleeps(true);
    sleep_ms(100000);
    clock_skip_sleeps(false);
    // A 100-second wait took far less than that, yet the clock says it passed.
    EXPECT_LT(std::chrono::steady_clock::now() - real_start, std::chrono::seconds(50));
    EXPECT_GE(monotonic_ms() - start_ms, 100000);
    EXPECT_GE(get_time(nullptr) - start_s, 100);
}

}  // namespace

namespace {

TEST(Clock, HeldSleepWaitsUntilTheFakeClockReachesItsEnd)
{
    clock_use_fake(true);
    clock_hold_sleeps(true);
    std::atomic<bool> woke{false};
    std::thread sleeper([&] {
        sleep_ms(300);
        woke = true;
    });
    // polls the condition: the sleep shows up as held with its whole length to go
    while (clock_next_held_wake_ms() != 300)
        std::this_thread::yield();
    clock_advance_ms(299);
    EXPECT_EQ(clock_next_held_wake_ms(), 1);
    EXPECT_FALSE(woke);
    clock_advance_ms(1);
    sleeper.join();
    EXPECT_TRUE(woke);
    EXPECT_EQ(clock_next_held_wake_ms(), -1);
    EXPECT_EQ(monotonic_ms(), 300);  // the sleep itself moved nothing

    // Switching holding off lets a held sleep go at once.
    std::thread second([] { sleep_ms(1000); });
    while (clock_next_held_wake_ms() != 1000)
        std::this_thread::yield();
    clock_hold_sleeps(false);
    second.join();
    clock_use_fake(false);
}

}  // namespace
