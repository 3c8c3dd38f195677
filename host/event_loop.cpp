#include "host/event_loop.h"

#include "camcgi/host_events.h"

#include <atomic>
#include <event2/event.h>
#include <event2/thread.h>
#include <mutex>
#include <set>
#include <vector>

namespace {

// What a handle given to the library points to.
struct HostEvent {
    struct event *ev = nullptr;
    host_event_cb cb = nullptr;
    void *context = nullptr;
    bool timer = false;
    struct timeval period = {};
};

std::atomic<event_base *> g_base{nullptr};
std::mutex g_mutex;                 // guards the sets below
std::set<HostEvent *> g_events;     // registered and not yet removed
std::vector<struct event *> g_own;  // the loop's own events: stop and signals
struct event *g_stop = nullptr;

void run_callback(evutil_socket_t, short, void *arg)
{
    HostEvent *h = static_cast<HostEvent *>(arg);
    // The callback may remove and free h: nothing below may touch it.
    h->cb(h, h->context);
}

void break_loop(evutil_socket_t, short, void *)
{
    if (event_base *base = g_base.load())
        event_base_loopbreak(base);
}

void *add_event(HostEvent *h, evutil_socket_t fd, short what)
{
    event_base *base = g_base.load();
    if (!base) {
        delete h;
        return nullptr;
    }
    h->ev = event_new(base, fd, what | EV_PERSIST, run_callback, h);
    if (!h->ev) {
        delete h;
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_events.insert(h);
    }
    if (event_add(h->ev, h->timer ? &h->period : nullptr) != 0) {
        remove_event(h);
        return nullptr;
    }
    return h;
}

}  // namespace

bool event_loop_open(std::string *error)
{
    static std::once_flag threads_once;
    static int threads_result = -1;
    std::call_once(threads_once, [] { threads_result = evthread_use_pthreads(); });
    if (threads_result != 0) {
        if (error)
            *error = "libevent has no thread support";
        return false;
    }
    if (g_base.load()) {
        if (error)
            *error = "the event loop is already open";
        return false;
    }
    // The server waits for request heads edge-triggered and notices clients that hang up.
    event_config *config = event_config_new();
    if (config)
        event_config_require_features(config, EV_FEATURE_ET | EV_FEATURE_EARLY_CLOSE);
    event_base *base = config ? event_base_new_with_config(config) : nullptr;
    if (config)
        event_config_free(config);
    if (!base) {
        if (error)
            *error = "cannot create the event loop";
        return false;
    }
    // A stop is an active event rather than a bare loop break, so that one requested before
    // the loop runs is not lost.
    g_stop = event_new(base, -1, 0, break_loop, nullptr);
    if (!g_stop) {
        event_base_free(base);
        if (error)
            *error = "cannot create the event loop";
        return false;
    }
    g_base.store(base);
    return true;
}

void event_loop_close()
{
    event_base *base = g_base.load();
    if (!base)
        return;
    std::set<HostEvent *> left;
    std::vector<struct event *> own;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        left.swap(g_events);
        own.swap(g_own);
    }
    for (HostEvent *h : left) {
        event_free(h->ev);
        delete h;
    }
    for (struct event *ev : own)
        event_free(ev);
    event_free(g_stop);
    g_stop = nullptr;
    g_base.store(nullptr);
    event_base_free(base);
}

event_base *event_loop_base()
{
    return g_base.load();
}

int event_loop_run()
{
    event_base *base = g_base.load();
    if (!base)
        return -1;
    return event_base_loop(base, EVLOOP_NO_EXIT_ON_EMPTY) < 0 ? -1 : 0;
}

void event_loop_stop()
{
    if (g_base.load() && g_stop)
        event_active(g_stop, EV_READ, 0);
}

bool event_loop_stop_on_signal(int sig)
{
    event_base *base = g_base.load();
    if (!base)
        return false;
    struct event *ev = evsignal_new(base, sig, break_loop, nullptr);
    if (!ev)
        return false;
    if (event_add(ev, nullptr) != 0) {
        event_free(ev);
        return false;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    g_own.push_back(ev);
    return true;
}

extern "C" void *add_fd_event(int fd, int write, int, host_event_cb cb, void *context)
{
    if (fd < 0 || !cb)
        return nullptr;
    HostEvent *h = new HostEvent;
    h->cb = cb;
    h->context = context;
    return add_event(h, fd, write ? EV_WRITE : EV_READ);
}

extern "C" void *add_timer_event(int period_ms, int, host_event_cb cb, void *context)
{
    if (period_ms <= 0 || !cb)
        return nullptr;
    HostEvent *h = new HostEvent;
    h->cb = cb;
    h->context = context;
    h->timer = true;
    h->period.tv_sec = period_ms / 1000;
    h->period.tv_usec = (period_ms % 1000) * 1000;
    return add_event(h, -1, 0);
}

extern "C" void set_event_enabled(void *handle, int enabled)
{
    HostEvent *h = static_cast<HostEvent *>(handle);
    if (!h)
        return;
    if (!enabled) {
        // Never waits for a running callback: the write callback disables itself.
        event_del_noblock(h->ev);
        return;
    }
    if (h->timer) {
        // Re-adding a pending timer would restart its period.
        if (!event_pending(h->ev, EV_TIMEOUT, nullptr))
            event_add(h->ev, &h->period);
        return;
    }
    event_add(h->ev, nullptr);
}

extern "C" void remove_event(void *handle)
{
    HostEvent *h = static_cast<HostEvent *>(handle);
    if (!h)
        return;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_events.erase(h) == 0)
            return;  // removed already, or freed with the loop
    }
    // Waits for a callback of this event running on the loop thread, unless called from it.
    event_free(h->ev);
    delete h;
}
