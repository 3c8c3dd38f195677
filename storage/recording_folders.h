// The date folders that hold recordings on a storage medium: a folder per day named YYYYMMDD and
// its overflow folders YYYYMMDD_1 to YYYYMMDD_15, each with its folder index.
#pragma once
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace camcgi {

inline constexpr int kOverflowFolders = 15;

// A whole recording file name: 8 digits, "_", 6 digits, with sequence also optionally "_" and
// digits, then "." and one of the extensions. Nothing may stand before or after it.
bool is_recording_name(std::string_view id, std::initializer_list<std::string_view> extensions, bool sequence);

// The recording id under root: in its date folder, else in the overflow folders 1 to
// last_overflow up to the first missing one.
std::optional<std::string> locate_recording(const std::string &root, const std::string &id, int last_overflow);

// "sed -i '/text/d' file", native: the file is rewritten beside itself and renamed over.
void delete_lines_holding(const std::string &path, const std::string &text);

// Deletes the recording id (already checked to be a whole name) from its date folder or the
// first overflow folder holding it, and its lines from that folder's index (fileinfo.inf, or
// recordinglist.xml when pnp). With pnp, a folder left without recordings (or without its
// index) goes, the overflow folders after it move down one, and a date with no folder left
// leaves root's datelist.xml. Folders that are links are never searched, edited or removed.
void remove_recording(const std::string &root, const std::string &id, bool pnp);

}  // namespace camcgi
