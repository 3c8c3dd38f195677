// A talk-back upload held open by a test: one end of a socket pair handed to the talk-back, the
// simulated audio daemon serving its playback socket, so that only a stop ends it.
#pragma once
#include "platform/nvram.h"
#include "sim/audio_daemon.h"
#include "streams/talkback.h"
#include "tests/support/wait.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

class HeldUpload {
public:
    HeldUpload()
    {
        nvram_set("Audio.A0.MuteOnTunnel", "off");
        daemon_.start();
        audio_set_encode_type(1);
        char mime[] = "audio/basic";
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_) == 0)
            held_ = handle_audio_over_http_tunnel_request(0, fds_[1], nullptr, mime) == 0;
    }
    ~HeldUpload()
    {
        stop_all_audio_tunnel();
        wait_until([&] { return ended(); });
        ::close(fds_[0]);
        if (!held_)
            ::close(fds_[1]);
        daemon_.stop();
    }
    bool held() const { return held_; }
    // The talk-back has closed its end.
    bool ended()
    {
        struct pollfd p = {fds_[0], POLLIN, 0};
        char b;
        return ::poll(&p, 1, 0) == 1 && ::recv(fds_[0], &b, 1, MSG_DONTWAIT) == 0;
    }
    bool ends() { return wait_until([&] { return ended(); }); }

private:
    SimAudioDaemon daemon_;
    int fds_[2] = {-1, -1};
    bool held_ = false;
};
