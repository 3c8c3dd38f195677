// Small steps the change handlers share: the platform code and removing the files a shell glob
// would have named. Their text tests are in settings/applier_text.h.
#pragma once
#include <string>
#include <string_view>

namespace camcgi {
// True when the camera's platform code (the first three characters of the firmware version)
// is code, letter case ignored.
bool platform_is(const std::string &firmware_version, std::string_view code);
// "rm -f <dir>/*<suffix>": removes the files of dir, not its folders or dot files, whose names
// end in suffix. A dir that is empty names nothing and removes nothing.
void remove_matching_files(const std::string &dir, std::string_view suffix);
}  // namespace camcgi
