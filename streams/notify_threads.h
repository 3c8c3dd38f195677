// The threads of one notify kind: started per run, reaped once they have ended, joined all at
// the library's unload so none outlives the list it feeds.
#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace camcgi {

class NotifyThreads {
public:
    // Runs fn(run) on a new thread; false when it could not start.
    bool start(void *(*fn)(void *), unsigned run)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        reap_locked();
        auto done = std::make_shared<std::atomic<bool>>(false);
        try {
            threads_.push_back({std::thread([fn, run, done] {
                                    fn(reinterpret_cast<void *>(static_cast<uintptr_t>(run)));
                                    done->store(true, std::memory_order_release);
                                }),
                                done});
        } catch (...) {
            return false;
        }
        return true;
    }
    void join_all()
    {
        std::vector<Entry> joining;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            joining.swap(threads_);
        }
        for (Entry &e : joining)
            if (e.thread.joinable())
                e.thread.join();
    }

private:
    struct Entry {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    void reap_locked()
    {
        for (auto it = threads_.begin(); it != threads_.end();) {
            if (!it->done->load(std::memory_order_acquire)) {
                ++it;
                continue;
            }
            it->thread.join();
            it = threads_.erase(it);
        }
    }
    std::mutex mutex_;
    std::vector<Entry> threads_;
};

inline unsigned run_of(void *arg)
{
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(arg));
}

}  // namespace camcgi
