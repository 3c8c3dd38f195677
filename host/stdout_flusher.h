// The host's standard output: block-buffered, so a line costs no system call, and flushed at
// least every 100 ms and at exit; line-buffered on a terminal, where a reader waits for each line.
#pragma once

// Chooses the buffering and starts the flushing thread; call before the first line.
void stdout_flusher_start();
// Flushes and stops the thread; also run at exit.
void stdout_flusher_stop();
