// Confinement of file paths taken from a request to the page tree.
#pragma once
#include <string_view>

namespace camcgi {
// True when path (the file part of a request path, before any "?") names a file inside the
// page tree: not empty, relative, without a ".." segment, a NUL or a control byte, both as
// written and with its %-escapes decoded.
bool page_path_confined(std::string_view path);
}  // namespace camcgi
