// Requests to the streaming daemon over its Unix socket: one 16-byte message with one passed
// descriptor per connection.
#pragma once
#include <cstdint>

inline constexpr char kAvhsSocket[] = "/tmp/avhs_domain.sock";

// The stream request the daemon reads: reserved 0, profile, kind, type.
struct AvhsHandoffMsg {
    int32_t reserved;
    int32_t profile;
    int32_t kind;
    int32_t type;
};
static_assert(sizeof(AvhsHandoffMsg) == 16);

namespace camcgi {
// Connects to the daemon's socket, sends {0, profile, kind, type} with descriptor attached and
// closes the connection. 0 when the daemon took the message, -1 otherwise.
int send_avhs_message(int descriptor, int profile, int kind, int type);
}  // namespace camcgi

extern "C" {
// Tells the streaming daemon to stop the HTTP streams of a kind (1: the still images); the
// attached descriptor is 1. Nothing happens when the daemon does not listen.
void g_S_StopHTTPSpook(int kind);
}
