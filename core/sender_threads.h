// The threads that send files: each job runs at once on a thread of its own, an idle one when
// there is one, else a new one, so no job ever waits for another; threads have a small fixed
// stack and a few of them wait for the next job instead of ending.
#pragma once

namespace camcgi {
// Runs fn(arg) on a sender thread: 0, or the error of starting a thread (fn does not run).
int run_on_sender_thread(void (*fn)(void *arg), void *arg);
// Sender threads waiting for a job.
int idle_sender_threads();
// Waits until exactly n sender threads wait for a job; false when they do not within timeout_ms.
bool wait_idle_sender_threads(int n, int timeout_ms);
}  // namespace camcgi
