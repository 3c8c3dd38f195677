// Extended regular expressions of the settings tables, compiled once and kept for the process.
#pragma once

namespace camcgi {
// True when text matches pattern (POSIX extended, anywhere in text); false for a null argument
// or a pattern that does not compile. Safe to call from several threads.
bool cached_regex_match(const char *pattern, const char *text);
}  // namespace camcgi
