// The ej template engine: pages under /www expanded into the page tree /tmp/www.
#pragma once
#include "camcgi/export.h"

#include <cstdio>

#define EJ_REDIRECT_TAGS_SIZE 1024

extern "C" {
CAMCGI_EXPORT int do_ej(const char *template_path, FILE *out);
CAMCGI_EXPORT int ejArgs(int argc, char **argv, const char *format, ...);
// 1000 done (also when the source does not exist), 1002 when the target cannot be created.
CAMCGI_EXPORT int update_www(const char *page, int mode);
CAMCGI_EXPORT int update_redirect(const char *tags);
CAMCGI_EXPORT int do_redirect(FILE *stream, const char *tags);
CAMCGI_EXPORT void do_file(const char *path, FILE *stream);

// The tag text of the last redirect request, read by the redirect page's page function.
// Written only while the page generation lock is held.
extern char ej_redirect_tags[EJ_REDIRECT_TAGS_SIZE];
}

namespace camcgi {
// Copies the rest of an open file to the descriptor under stream as do_file does, after
// flushing what stream holds; the caller keeps and closes fd.
void copy_fd_to_stream(int fd, FILE *stream);
}  // namespace camcgi
