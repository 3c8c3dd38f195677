// Keeps a write to a pipe whose reader has gone from raising SIGPIPE, which would end the
// whole server: the signal is blocked in this thread for the scope and a SIGPIPE the write
// raised is taken back before the mask is restored. The write itself fails with EPIPE.
#pragma once
#include <cerrno>
#include <csignal>
#include <ctime>
#include <pthread.h>

class NoSigpipe {
public:
    NoSigpipe()
    {
        sigemptyset(&pipe_set_);
        sigaddset(&pipe_set_, SIGPIPE);
        sigset_t pending;
        sigemptyset(&pending);
        sigpending(&pending);
        was_pending_ = sigismember(&pending, SIGPIPE) == 1;
        blocked_ = pthread_sigmask(SIG_BLOCK, &pipe_set_, &old_) == 0;
    }
    ~NoSigpipe()
    {
        if (!blocked_)
            return;
        int saved = errno;
        if (!was_pending_) {
            sigset_t pending;
            sigemptyset(&pending);
            sigpending(&pending);
            if (sigismember(&pending, SIGPIPE) == 1) {
                struct timespec zero = {0, 0};
                sigtimedwait(&pipe_set_, nullptr, &zero);
            }
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
        errno = saved;
    }
    NoSigpipe(const NoSigpipe &) = delete;
    NoSigpipe &operator=(const NoSigpipe &) = delete;

private:
    sigset_t pipe_set_;
    sigset_t old_;
    bool was_pending_ = false;
    bool blocked_ = false;
};
