// The first flavour's dispatcher over any pair of tables; cgi_mime_handler runs it over the
// exported tables, tests over tables of their own.
#pragma once
#include "camcgi/httpd.h"

#include <cstddef>
#include <string>

namespace camcgi {
int dispatch_first_flavour(MimeHandlerRow *web_table, MimeHandlerRow *cgi_table, httpd_fd *conn,
                           const char *path, const char *url, const char *authorization,
                           int content_length, const char *method, int try_alternative);
// The page table takes a path whose first ".asp" ends it, or that names "edevicedesc.xml".
bool is_page_path(const char *match_text);
// The request path before its first "?" (leading "?" dropped), normalised (core/page_path.h),
// into out; false when it does not fit.
bool dispatch_match_text(const char *path, char *out, size_t size);
// The path the output function gets: the request path with its name part spelt as match_text.
std::string dispatch_output_path(const char *path, const char *match_text);
// A file row never names a file outside the page tree, nor one a planted link or a real path
// outside the trees would serve (core/file_sender.h); the file is opened for the row's sender
// here, once.
bool file_row_confined(const MimeHandlerRow *row, const char *match_text, int sock);
// A file row whose file could not be opened: the dispatchers answer 404 before any head.
bool file_row_missing(const MimeHandlerRow *row, int sock);
// The reply head (as my_send_headers writes it): written now, or left to the sender of the
// row's prepared file to go out with the file's first bytes.
void send_reply_head(int fd, int status, const char *reason, const char *extra_lines, const char *content_type,
                     int keep_alive);
// A page sent on a caller's behalf (a redirect field): the caller is checked against the row
// the page's name meets, with that row's authentication, as a request for the page would be.
// 1000; 1002 with the refusal written; 1014 with a 404 written when no row takes the name or
// it names no file of the page tree.
int check_page_access(const char *page, const char *url, httpd_fd *conn, const char *authorization);
}  // namespace camcgi
