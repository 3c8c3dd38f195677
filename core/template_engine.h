// The ej template engine: pages under /www expanded into the page tree /tmp/www.
#pragma once
#include <cstdio>

extern "C" {
int do_ej(const char *template_path, FILE *out);
int ejArgs(int argc, char **argv, const char *format, ...);
// 1000 done (also when the source does not exist), 1002 when the target cannot be created.
int update_www(const char *page, int mode);
int update_redirect(const char *tags);
int do_redirect(FILE *stream, const char *tags);
void do_file(const char *path, FILE *stream);
}
