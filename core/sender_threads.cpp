// A pool that grows with the jobs at hand: a thread's start and end (its stack's mapping, its
// first touches) cost more than sending a small file, so finished threads wait for the next job.
#include "core/sender_threads.h"

#include "platform/timed_io.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <new>
#include <pthread.h>

namespace camcgi {

namespace {
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define CAMCGI_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(CAMCGI_SANITIZED)
constexpr size_t kStackSize = 1024 * 1024;  // the sanitizers' frames are several times larger
#else
constexpr size_t kStackSize = 128 * 1024;  // a file piece of 8 KiB and the calls around it
#endif
constexpr int kIdleKept = 16;  // threads past this end after their job

struct Job {
    void (*fn)(void *);
    void *arg;
};

// Lives as long as the process: waiting threads use it until the end.
struct Pool {
    std::mutex mutex;
    std::condition_variable job_queued;
    std::condition_variable idle_changed;
    std::deque<Job> queue;  // jobs given to waiting threads, not yet taken
    int waiting = 0;        // threads waiting for a job
};

Pool &pool()
{
    static Pool *p = new Pool;
    return *p;
}

void *sender_thread(void *arg)
{
    block_sigpipe_in_this_thread();  // it writes to the sockets it owns; a client gone is an error there
    Job job = *static_cast<Job *>(arg);
    delete static_cast<Job *>(arg);
    Pool &p = pool();
    for (;;) {
        job.fn(job.arg);
        std::unique_lock<std::mutex> lock(p.mutex);
        if (p.waiting - static_cast<int>(p.queue.size()) >= kIdleKept)
            return nullptr;
        ++p.waiting;
        p.idle_changed.notify_all();
        p.job_queued.wait(lock, [&] { return !p.queue.empty(); });
        --p.waiting;
        job = p.queue.front();
        p.queue.pop_front();
    }
}
}  // namespace

int run_on_sender_thread(void (*fn)(void *), void *arg)
{
    Pool &p = pool();
    {
        std::unique_lock<std::mutex> lock(p.mutex);
        if (p.waiting > static_cast<int>(p.queue.size())) {
            p.queue.push_back({fn, arg});
            lock.unlock();  // the thread woken does not meet the lock still held
            p.job_queued.notify_one();
            return 0;
        }
    }
    Job *first = new (std::nothrow) Job{fn, arg};
    if (!first)
        return ENOMEM;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&attr, kStackSize);
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, sender_thread, first);
    pthread_attr_destroy(&attr);
    if (rc != 0)
        delete first;
    return rc;
}

int idle_sender_threads()
{
    Pool &p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    return p.waiting - static_cast<int>(p.queue.size());
}

bool wait_idle_sender_threads(int n, int timeout_ms)
{
    Pool &p = pool();
    std::unique_lock<std::mutex> lock(p.mutex);
    return p.idle_changed.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                                   [&] { return p.waiting - static_cast<int>(p.queue.size()) == n; });
}

}  // namespace camcgi
