// The first flavour's dispatch tables as data: every row the system defines, in table order.
// The exported tables mime_web_handlers and mime_handlers hold the rows whose named handlers
// are built, in the same order, and are filled when the library is loaded.
#pragma once
#include "camcgi/httpd.h"

#include <cstddef>
#include <span>

extern "C" {
extern const char no_cache[];  // the extra header of the rows that must not be cached
extern const char cache[];     // a caching header; no row uses it
}

constexpr size_t kWebHandlerRows = 117;
constexpr size_t kCgiHandlerRows = 120;

// A handler a row names that is not built yet, by its name.
struct NotBuilt {
    const char *name;
};

// A handler a row names; "named" tells a row that names one apart from a row that has none,
// since a named handler that is not built yet is a null pointer too.
template <typename Fn>
struct HandlerSlot {
    Fn fn = nullptr;
    bool named = false;
    const char *not_built = nullptr;  // the name of a handler marked as not built yet
    constexpr HandlerSlot(Fn f) : fn(f), named(true) {}
    constexpr HandlerSlot(std::nullptr_t) {}
    constexpr HandlerSlot(NotBuilt n) : named(true), not_built(n.name) {}
    bool missing() const { return named && !fn; }
};

struct MimeRowData {
    const char *pattern;
    const char *alt_pattern;
    const char *mime_type;
    bool no_cache;
    HandlerSlot<cgi_input_fn> input;
    HandlerSlot<cgi_output_fn> output;
    cgi_auth_fn auth;
    uint32_t access_level;
    int www_mode;
};

std::span<const MimeRowData> web_handler_rows();  // all rows of mime_web_handlers
std::span<const MimeRowData> cgi_handler_rows();  // all rows of mime_handlers

// The rows whose handlers are all built, in order, followed by the end row; returns how many
// rows were copied. out must have room for rows.size() + 1 rows.
size_t fill_dispatch_table(std::span<const MimeRowData> rows, MimeHandlerRow *out);

// A row's handler that is not built yet: replace NOT_BUILT(name) by name once it is.
#define NOT_BUILT(fn) NotBuilt{#fn}
