// The host's one event loop (libevent). It also supplies the library's event functions
// (add_fd_event, add_timer_event, set_event_enabled, remove_event in camcgi/host_events.h),
// which are safe to call from any thread.
//
// remove_event called from a thread other than the loop's waits while that event's callback
// is running, so the caller may free the context once it returns; such a caller must not hold
// a lock the callback takes.
#pragma once
#include <string>

struct event_base;

// Creates the loop; false when libevent could not.
bool event_loop_open(std::string *error = nullptr);
// Frees the loop and every event still registered on it; call after the loop has stopped.
void event_loop_close();
event_base *event_loop_base();
// Runs callbacks on the calling thread until event_loop_stop; 0 after a stop, -1 on failure.
int event_loop_run();
// Safe from any thread and from a callback.
void event_loop_stop();
// Stops the loop when sig arrives (SIGINT, SIGTERM); false when the handler could not be set.
bool event_loop_stop_on_signal(int sig);
