// Page functions that write standard pieces: the common page head, layout colours, the wired
// link, the megapixel switch, the on-screen text and the wireless scan table.
#pragma once
#include <cstdio>

extern "C" {
int html_header(int eid, FILE *out, int argc, char **argv);
int css_color(int eid, FILE *out, int argc, char **argv);
int lan_status(int eid, FILE *out, int argc, char **argv);
int mega_mode(int eid, FILE *out, int argc, char **argv);
int osdstr(int eid, FILE *out, int argc, char **argv);
int ap(int eid, FILE *out, int argc, char **argv);
}
