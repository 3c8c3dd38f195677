// The page table that names the page functions templates call, and what page functions share.
#pragma once
#include "camcgi/export.h"

#include <cstdio>
#include <string_view>

extern "C" {
// eid is always 0; argv holds argc texts (0 to 16) that live only during the call.
typedef int (*EjFunction)(int eid, FILE *out, int argc, char **argv);

struct EjHandlerRow {
    const char *name;
    EjFunction handler;
};

// 32 rows in the system's order, then a row whose name and handler are null. A row whose page
// function is not built yet holds a stand-in that writes nothing.
CAMCGI_EXPORT extern EjHandlerRow ej_handlers[];
}

namespace camcgi {
// What every page function writes when it gets fewer arguments than it needs; returns -1.
int ej_insufficient_args(FILE *out);
// Writes one piece into the page and flushes it, as every page function does.
void ej_put(FILE *out, std::string_view text);
}  // namespace camcgi
