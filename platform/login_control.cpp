#include "platform/login_control.h"

#include <deque>
#include <mutex>

namespace {
constexpr size_t kKeptCalls = 256;
std::mutex g_mutex;
std::deque<LoginAttempt> g_calls;
}

extern "C" void g_S_FailLoginCtrl(int accepted, const char *peer_ip)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_calls.size() == kKeptCalls)
        g_calls.pop_front();
    g_calls.push_back({accepted, peer_ip ? peer_ip : ""});
}

std::vector<LoginAttempt> login_control_calls()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return {g_calls.begin(), g_calls.end()};
}

void login_control_clear()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_calls.clear();
}
