// Text functions of the platform library: an extended regular expression matched with its
// groups, one field of a text copied out, letter case changed in place.
#pragma once
#include <regex.h>

#include <string>
#include <string_view>

extern "C" {
// Matches text against an extended regular expression (POSIX, anywhere in text). matches, when
// not null, receives count positions: the whole match, then the groups in order (-1 for a group
// that took no part). 1 when text matches, 0 when not, -1 when the expression does not compile.
int regmatch(const char *text, const char *expression, regmatch_t *matches, int count);
// Copies source[start, end) into dest of size bytes, cut to fit and always terminated; the
// positions are kept within source.
void g_S_substr(char *dest, int size, const char *source, int start, int end);
// Change every ASCII letter of text in place; return text.
char *strtoupper(char *text);
char *strtolower(char *text);
}

// Percent-encodes every byte other than letters, digits and "-_.~".
std::string url_encode(std::string_view text);
