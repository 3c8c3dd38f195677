// Confinement of file paths taken from a request to the page tree.
#pragma once
#include <string>
#include <string_view>

namespace camcgi {
// A request path (the part before any "?") spelt one way, so that every name of a file meets
// the same row: "//" and "/./" collapsed, a leading "/" or "./" dropped, every spelling of the
// root "/" itself; ".." segments stay, for the confinement to refuse.
std::string normalised_request_path(std::string_view path);

// True when path (the file part of a request path, before any "?") names a file inside the
// page tree: not empty, relative, without a ".." segment, a NUL or a control byte, both as
// written and with its %-escapes decoded.
bool page_path_confined(std::string_view path);
}  // namespace camcgi
