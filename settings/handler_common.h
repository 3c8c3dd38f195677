// Small steps the change handlers share: reading the pending tags and settings, the platform
// code, and removing the files a shell glob would have named.
#pragma once
#include <string>
#include <string_view>

// True when tag occurs in the pending tags handed to a change handler.
bool tag_in(const char *pending_tags, const char *tag);
// True when the stored value of key is exactly value.
bool setting_is(const char *key, std::string_view value);
// True when the camera's platform code (the first three characters of the firmware version)
// is code, letter case ignored.
bool platform_is(const std::string &firmware_version, std::string_view code);
// "rm -f <dir>/*<suffix>": removes the files of dir, not its folders or dot files, whose names
// end in suffix. A dir that is empty names nothing and removes nothing.
void remove_matching_files(const std::string &dir, std::string_view suffix);
