// Extended regular expressions of the settings tables, compiled once and kept for the process.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace camcgi {
// True when text matches pattern (POSIX extended, anywhere in text); false for a null argument
// or a pattern that does not compile. Safe to call from several threads.
bool cached_regex_match(const char *pattern, const char *text);
// The texts of the first count groups of the first match of pattern in text (a group that took
// no part is empty); nullopt when it does not match, for a null argument or a bad pattern.
std::optional<std::vector<std::string>> cached_regex_groups(const char *pattern, const char *text, size_t count);
}  // namespace camcgi
