// The first flavour's dispatch tables as written: every row the system defines, in table order.
// The exported tables mime_web_handlers and mime_handlers are filled from them when the library
// is loaded, row for row.
#pragma once
#include "camcgi/httpd.h"
#include "core/table_fill.h"

#include <cstddef>

namespace camcgi {
constexpr size_t kWebHandlerRows = 117;
constexpr size_t kCgiHandlerRows = 120;

struct MimeRowData {
    const char *pattern;
    const char *alt_pattern;
    const char *mime_type;
    bool no_cache;
    camcgi::RowFunction<cgi_input_fn> input;
    camcgi::RowFunction<cgi_output_fn> output;
    cgi_auth_fn auth;
    uint32_t access_level;
    int www_mode;
};

// The dispatch row a written row fills, with the flavour's own no-cache text.
MimeHandlerRow filled_mime_row(const char *table, const MimeRowData &r, const char *no_cache_text);
// The row that ends a filled dispatch table.
inline constexpr MimeHandlerRow kMimeEndRow = {"", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0};
}  // namespace camcgi
