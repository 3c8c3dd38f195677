// Small steps the change handlers share: the platform code, the firmware version and killing
// processes by their words. Their text tests are in settings/applier_text.h.
#pragma once
#include "platform/files.h"  // remove_matching_files, the shell glob the handlers use

#include <string>
#include <string_view>

namespace camcgi {
// True when the camera's platform code (the first three characters of the firmware version)
// is code, letter case ignored.
bool platform_is(const std::string &firmware_version, std::string_view code);
// True when the stored firmware version (Properties.Firmware.SoftwareVersion) contains part,
// letter case ignored.
bool firmware_contains(std::string_view part);
// The major firmware version: the number at the start of the firmware version.
int firmware_major();
// Kills (signal 9) every process whose "ps -w" line holds both words, through one shell pipeline
// that waits for the kill. The words are the system's own, never outside input.
int kill_processes_matching(const char *first, const char *second);
int kill_processes_matching(const char *word);  // lines that hold word
}  // namespace camcgi
