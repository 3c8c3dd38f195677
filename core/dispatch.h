// The first flavour's dispatcher over any pair of tables; cgi_mime_handler runs it over the
// exported tables, tests over tables of their own.
#pragma once
#include "camcgi/httpd.h"

#include <cstddef>

namespace camcgi {
int dispatch_first_flavour(MimeHandlerRow *web_table, MimeHandlerRow *cgi_table, httpd_fd *conn,
                           const char *path, const char *url, const char *authorization,
                           int content_length, const char *method, int try_alternative);
// The page table takes a path whose first ".asp" ends it, or that names "edevicedesc.xml".
bool is_page_path(const char *match_text);
// The request path before its first "?" (leading "?" dropped) into out; false when it does not fit.
bool dispatch_match_text(const char *path, char *out, size_t size);
// A file row never names a file outside the page tree.
bool file_row_confined(const MimeHandlerRow *row, const char *match_text);
}  // namespace camcgi
