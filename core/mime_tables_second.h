// The second flavour's dispatch tables as data: every row the system defines, in table order.
// The exported tables vg_tMimeBraskWebHandlers and vg_tMimeKiropHandlers are filled from them
// when the library is loaded, row for row.
#pragma once
#include "camcgi/export.h"
#include "camcgi/httpd.h"
#include "core/mime_tables.h"

#include <cstddef>
#include <span>

extern "C" {
CAMCGI_EXPORT extern const char vg_sNoCache[];  // the extra header of the rows that must not be cached
CAMCGI_EXPORT extern const char vg_sCache[];    // a caching header; no row uses it
CAMCGI_EXPORT extern MimeHandlerRow vg_tMimeBraskWebHandlers[];
CAMCGI_EXPORT extern MimeHandlerRow vg_tMimeKiropHandlers[];
}

constexpr size_t kBraskWebHandlerRows = 112;
constexpr size_t kKiropHandlerRows = 146;

namespace camcgi {
std::span<const MimeRowData> brask_web_rows();  // all rows of vg_tMimeBraskWebHandlers
std::span<const MimeRowData> kirop_rows();      // all rows of vg_tMimeKiropHandlers
}  // namespace camcgi
