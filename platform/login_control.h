// The platform's login-failure control: told of every login attempt. Ours keeps the calls so
// that tests can read them back.
#pragma once
#include <string>
#include <vector>

extern "C" void g_S_FailLoginCtrl(int accepted, const char *peer_ip);

struct LoginAttempt {
    int accepted;      // 1 accepted, 0 refused
    std::string peer;  // peer address text
};
std::vector<LoginAttempt> login_control_calls();  // oldest first, the latest 256 at most
void login_control_clear();
