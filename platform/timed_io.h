// Socket and file I/O with time-outs. A write never waits longer than its time-out.
#pragma once
#include <cstddef>

extern "C" {
// Bytes written; below 1 on failure or time-out.
int write_with_timeout(int fd, const void *buf, int len, int timeout_ms);
// Writes first and then second as two write_with_timeout calls in a row would, each within its
// own time-out (second's counted from when first is all out), but in one send where they fit.
// Returns the result for first; *second_result gets the result for second, below 1 also when
// first failed. Sockets only; anything else is written by the two calls.
int write_pair_with_timeout(int fd, const void *first, int first_len, int first_timeout_ms, const void *second,
                            int second_len, int second_timeout_ms, int *second_result);
// Sends len bytes of file from its offset to a non-blocking socket without copying them
// through the caller, as much a call as the socket takes, waiting at most timeout_ms each time
// the socket takes nothing: the bytes sent, fewer only when the file ended first
// (then *file_ended is set); 0 on time-out, -1 on error (a reader that has gone raises no
// SIGPIPE), -2 when the kernel cannot send this file to this descriptor (nothing was sent;
// the caller reads and writes instead).
int send_file_with_timeout(int sock, int file, int len, int timeout_ms, bool *file_ended);
// Reads one line (up to and including "\n", at most size-1 bytes) and NUL-terminates it.
// Bytes read; 0 or less on time-out or error. Never reads past the line's end. A line cut
// short by the end of the stream is returned as far as it came; one cut short by silence is not.
int fgets_with_timeout(int fd, char *buf, int size, int timeout_ms);
// Reads what is already available, without waiting; 0 or less when nothing more can be read.
int safe_read(int fd, void *buf, int len);
// 1 when fd becomes readable within timeout_ms, 0 on time-out, -1 on error.
int can_read_with_timeout(int fd, int timeout_ms);
// Size of a file (system path, under the path root); 0 or less when missing.
long get_file_len(const char *path);
}

// Blocks SIGPIPE in the calling thread for the rest of its life, for a thread that writes only
// to descriptors it owns: its writes then need no guard of their own against the signal.
void block_sigpipe_in_this_thread();

// Host hook: called after every successful timed write with the bytes written.
using write_observer_fn = void (*)(int fd, const void *buf, int len);
void set_write_observer(write_observer_fn fn);
