// The page functions that put settings into pages, and the helpers they share.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

extern "C" {
// Page functions that put settings into pages.
int ej_nvram_get(int eid, FILE *out, int argc, char **argv);
int nvram_match(int eid, FILE *out, int argc, char **argv);
int nvram_invmatch(int eid, FILE *out, int argc, char **argv);
int nvram_choice(int eid, FILE *out, int argc, char **argv);
int nvram_list(int eid, FILE *out, int argc, char **argv);
int label(int eid, FILE *out, int argc, char **argv);
}

namespace camcgi {
// 1 when key is stored and its value equals value exactly (letter case counts), else 0.
int ej_nvram_compare(const char *key, const char *value);

// value for a page whatever the place it lands in (HTML text, an attribute in either quote,
// a script string in either quote): printable ASCII stays, except " & < > ' and backslash;
// those, control bytes and (unless keep_utf8) every byte from 128 up become "&#N;".
std::string setting_char_refs(std::string_view value, bool keep_utf8 = false);

// Image.I0.Text.String with every byte as "&#N;"; nothing when it holds "|" (user glyphs).
void ej_html_entities(FILE *out);
}  // namespace camcgi
