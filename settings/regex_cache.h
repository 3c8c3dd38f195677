// Extended regular expressions of the settings tables, compiled once and kept for the process.
#pragma once
#include <string>
#include <vector>

namespace camcgi {
// True when text matches pattern (POSIX extended, anywhere in text); false for a null argument
// or a pattern that does not compile. Safe to call from several threads.
bool cached_regex_match(const char *pattern, const char *text);
// The same, with the text of each parenthesised group in groups (group 1 first; an empty text for
// a group that took no part in the match). False, with groups empty, when text does not match.
bool cached_regex_groups(const char *pattern, const char *text, std::vector<std::string> &groups);
}  // namespace camcgi
