// Native file operations on system paths, resolved under the path root.
// These replace shell lines whose whole effect is on files (cp, mv, rm -f, cat > , mkdir -p, touch).
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

std::optional<std::string> read_file(std::string_view system_path);
// Writes a temporary file beside the target, fsyncs it and renames it over the target.
bool write_file_atomic(std::string_view system_path, std::string_view data, mode_t mode = 0644);
// A fresh temporary name beside an already rooted path: "<real_path>.tmp" and 16 random hex digits.
// Open it with O_CREAT|O_EXCL|O_NOFOLLOW, since anyone who can write the directory may plant names.
std::string temp_path_beside(std::string_view real_path);
// Removes the temporaries write_file_atomic left beside the target when a crash came between
// write and rename ("<name>.tmp" and 16 hex digits, regular files only); the number removed.
int remove_leftover_temporaries(std::string_view system_path);
bool append_file(std::string_view system_path, std::string_view data);
// Writes data in one write to a control file a driver provides (a /proc entry): the file must
// exist already, nothing is created and the write never blocks.
bool write_control_file(std::string_view system_path, std::string_view data);
bool remove_file(std::string_view system_path);          // rm -f: true when gone afterwards
bool remove_tree(std::string_view system_path);          // rm -rf
bool make_dirs(std::string_view system_path, mode_t mode = 0755);  // mkdir -p
bool copy_file(std::string_view from, std::string_view to);
bool move_file(std::string_view from, std::string_view to);
bool file_exists(std::string_view system_path);
// Writes all of data to an open descriptor, resuming after interrupted and short writes.
bool write_fully(int fd, std::string_view data);
// Writes data into a file that must exist already (a kernel setting under /proc), without creating it.
bool write_existing_file(std::string_view system_path, std::string_view data);
// "rm -f <dir>/*<suffix>": removes the files of dir, not its folders or dot files, whose names
// end in suffix, except the one named keep. A dir that is empty names nothing and removes nothing.
void remove_matching_files(const std::string &dir, std::string_view suffix, std::string_view keep = {});
// Test hook: makes the rename step of write_file_atomic fail, as a crash between write and rename would.
void files_fail_next_rename(bool fail);
