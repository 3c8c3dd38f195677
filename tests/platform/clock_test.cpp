// The platform clock's quick waits for the simulated camera.
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <chrono>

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
