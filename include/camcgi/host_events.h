/* The host's event loop, lent to the library. The host supplies these functions. */
#ifndef CAMCGI_HOST_EVENTS_H
#define CAMCGI_HOST_EVENTS_H

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Callbacks get an argument no caller uses and the context given at registration. */
typedef void (*host_event_cb)(void *unused, void *context);

/* fd: client socket; write: 1 for a write event; unused: 0. Returns a handle, 0 = no event. */
void *add_fd_event(int fd, int write, int unused, host_event_cb cb, void *context);
/* Calls cb every period_ms until removed. Returns a handle, 0 = no timer. */
void *add_timer_event(int period_ms, int unused, host_event_cb cb, void *context);
void set_event_enabled(void *handle, int enabled);
void remove_event(void *handle);

/* Gives a connection the library took over back to the host, its reply complete, which then
   reads the next request on it as on a kept-alive connection (the same head deadline). Any
   thread; stream may be null. */
void return_connection(int fd, FILE *stream);

#ifdef __cplusplus
}
#endif

#endif
