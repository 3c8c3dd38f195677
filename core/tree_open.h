// Opening a request's file beneath the page tree without following any link but the tree's
// own links to folders and pages of the web root, and without asking /proc where it lies.
#pragma once
#include <string_view>

namespace camcgi {
// The file at rel (relative to the page tree), read-only and non-blocking; -1 with errno set:
// ELOOP or EXDEV for a link other than the tree's own folder and page links, ENOSYS when the
// kernel cannot open this way: then the caller checks the real path itself.
int open_in_page_tree(std::string_view rel);
}  // namespace camcgi
