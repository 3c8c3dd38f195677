// Streams the library does not produce go to the camera's streaming daemon: one message on a
// fresh connection to its socket, 16 bytes with one descriptor attached.
#pragma once
#include <cstdint>

inline constexpr char kAvhsSocket[] = "/tmp/avhs_domain.sock";

// The stream request, four 32-bit integers in the processor's byte order.
struct AvhsHandoffMsg {
    uint32_t reserved;  // always 0
    uint32_t profile;   // video profile 1..n; 0 for audio and notices
    uint32_t kind;      // 0 video, 1 reload notice, 2 audio, 4 first-flavour stream
    uint32_t type;      // what to stream; 0xFFFFFFFF with kind 1: every profile changed
};
static_assert(sizeof(AvhsHandoffMsg) == 16);

inline constexpr uint32_t kAvhsAllProfiles = 0xFFFFFFFF;

namespace camcgi {
// The one sender of every hand-off: connects to the daemon's socket, checks that root or our
// own user listens there, sends {0, profile, kind, type} with descriptor attached and closes
// the connection. -1 when the daemon cannot be reached or does not take the message, else the
// result of the close (0). The caller's descriptor is never closed here.
int send_avhs_request(int descriptor, uint32_t profile, uint32_t kind, uint32_t type);
}  // namespace camcgi
