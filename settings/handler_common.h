// Small steps the change handlers share: the platform code. Their text tests are in
// settings/applier_text.h.
#pragma once
#include "platform/files.h"  // remove_matching_files, the shell glob the handlers use

#include <string>
#include <string_view>

namespace camcgi {
// True when the camera's platform code (the first three characters of the firmware version)
// is code, letter case ignored.
bool platform_is(const std::string &firmware_version, std::string_view code);
}  // namespace camcgi
