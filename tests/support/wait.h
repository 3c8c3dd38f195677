// Waiting in tests for a condition that another thread or process brings about, where nothing
// signals it: the condition is polled until it holds or the deadline passes.
#pragma once
#include <chrono>
#include <thread>

template <typename Condition>
bool wait_until(Condition condition, std::chrono::milliseconds deadline = std::chrono::seconds(10))
{
    auto until = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= until)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
