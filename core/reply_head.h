// Sizes of the dispatcher's working buffers that gen_httpd_hdr fills.
#pragma once
#include <cstddef>

namespace camcgi {
constexpr size_t kHeadExtraLinesSize = 265;
constexpr size_t kHeadContentTypeSize = 256;
}  // namespace camcgi
