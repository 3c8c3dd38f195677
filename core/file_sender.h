// Senders of files the library names itself, beside the row output do_file_with_thread
// (core/page_tree.h), which only takes paths inside the page tree.
#pragma once
#include "camcgi/httpd.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" {
// A temporary file the caller made for this reply: sent like do_file_with_thread, then deleted.
void do_file_with_thread_delete_after(const char *path, httpd_fd *conn);
// A file the library chose itself (a recording, a page it generated); absolute paths are taken
// as they are, the whole file is sent, and it is kept.
void do_file_with_thread_library(const char *path, httpd_fd *conn);
// The same, sending the connection's byte range (range_start through range_end, 0 for the end).
void do_file_with_thread_ranged(const char *path, httpd_fd *conn);
}

namespace camcgi {
// Whether a request's file (a path relative to the page tree) is refused as missing: a link in
// its last component, not a regular file, or a real path that leaves the page tree and the web
// root. A file that is simply missing is not refused here.
bool page_file_refused(std::string_view file);

// The file a request's row output (do_file_with_thread) will send for the path part file,
// opened and checked on the request's thread as its sender would, and kept for that sender;
// false when the file is refused (page_file_refused). A file that is simply missing is not
// refused: its sender meets it missing.
bool prepare_row_file(std::string_view file, int sock);
// Whether no file could be opened for the row prepared for sock (missing, or none prepared).
bool row_file_missing(int sock);
// Leaves the reply head to the sender of the file prepared for sock, to go out with the
// file's first bytes within the head's own time-out; false when no file is prepared for sock.
bool hold_head_for_row_file(int sock, const char *head, size_t len);
// Ends what the request prepared: a head no sender took is written, a file no sender took is
// closed.
void end_row_file();
// Ends the request's prepared file when the dispatch ends, however it returns.
struct RowFileScope {
    RowFileScope() = default;
    RowFileScope(const RowFileScope &) = delete;
    RowFileScope &operator=(const RowFileScope &) = delete;
    ~RowFileScope() { end_row_file(); }
};

// Bytes a sender sends of a file of size bytes for the range [start, end] (end included, 0 for
// "to the end"), never past the end of the file.
uint64_t range_send_length(uint64_t size, uint32_t start, uint32_t end);
// Whether the sender keeps the request's byte range for this file path (the part before "?").
bool path_keeps_range(std::string_view file_path);

// Whether the failed-send list holds the entry of this path and peer, read under its lock.
bool failed_send_recorded(const char *path, const char *peer);
// Frees the failed-send list under its lock, so a sender still running meets no freed buffer.
void free_failed_sends();

// Sender threads still running.
int file_senders_running();
// Waits until no sender thread runs; false when some still run after timeout_ms.
bool wait_file_senders_idle(int timeout_ms);
}  // namespace camcgi
