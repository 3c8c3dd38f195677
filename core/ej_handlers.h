// The page functions that templates call by name, and the table that names them.
#pragma once
#include <cstdio>
#include <string_view>

extern "C" {
// eid is always 0; argv holds argc texts (0 to 16) that live only during the call.
typedef int (*EjFunction)(int eid, FILE *out, int argc, char **argv);

struct EjHandlerRow {
    const char *name;
    EjFunction handler;
};

// 32 rows in the system's order, then a row whose name and handler are null. A row whose
// page function is not part of this build has a null handler and is skipped.
extern const EjHandlerRow ej_handlers[];

// Setting readers and page snippets.
int ej_nvram_get(int eid, FILE *out, int argc, char **argv);
int nvram_match(int eid, FILE *out, int argc, char **argv);
int nvram_invmatch(int eid, FILE *out, int argc, char **argv);
int nvram_choice(int eid, FILE *out, int argc, char **argv);
int nvram_list(int eid, FILE *out, int argc, char **argv);
int ap(int eid, FILE *out, int argc, char **argv);
int html_header(int eid, FILE *out, int argc, char **argv);
int label(int eid, FILE *out, int argc, char **argv);
int lan_status(int eid, FILE *out, int argc, char **argv);
int mega_mode(int eid, FILE *out, int argc, char **argv);
int osdstr(int eid, FILE *out, int argc, char **argv);
int css_color(int eid, FILE *out, int argc, char **argv);

// The restart and redirect page.
int auto_redirect(int eid, FILE *out, int argc, char **argv);
}

// What every page function writes when it gets fewer arguments than it needs; returns -1.
int ej_insufficient_args(FILE *out);
// Writes one piece into the page and flushes it, as every page function does.
void ej_put(FILE *out, std::string_view text);
