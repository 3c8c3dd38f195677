// The viewer counts and the information text the camera's other programs post as lines on the
// /tmp/message pipe, which the library owns: one reader thread keeps them, mirrors the counts
// into status keys and small files, and message.cgi reports them.
#pragma once
#include "camcgi/export.h"

#include <cstdio>

extern "C" {
// Called by the host once after cgi_lib_init: makes the pipe and starts the reader thread.
// 0 when started (or already running).
CAMCGI_EXPORT int message_init(void);
// Writes "VIEWER=..\nINFO=..:..\n" (and the input and output states for one brand) to out; 0.
int message_retrieve(int fd, FILE *out);
// Opens the file (system path) with the fopen mode and writes the bytes; nothing when it cannot.
void write_file(const char *path, const char *mode, const void *bytes, int length);
// The first decimal number in the file (system path); 0 when missing or without one.
int get_file_count(const char *path);
}

namespace camcgi {
// Ends the reader thread (the library's unload and tests); message_init may start it again.
void message_stop();
// Handles one line of the pipe as the reader thread does (without its line end).
void message_handle_line(const char *line);
}  // namespace camcgi
