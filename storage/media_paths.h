// Paths of the storage media: the form a device node or mount directory must have before it
// reaches a command, and whole-segment tests against the configured mount directories.
#pragma once
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace camcgi {

// Absolute and free of control bytes: it cannot be read as an option or split a line.
bool is_system_path(std::string_view path);
bool has_control_byte(std::string_view text);
// path is dir or lies below it, compared by whole segments; an empty dir holds nothing.
bool path_within(std::string_view path, std::string_view dir);
// A folder to put below another: "/"-separated names, none empty, "." or "..", so the result
// stays below it.
bool plain_subfolder(std::string_view folder);

struct MediaPath {
    std::string system;  // the real path as the system names it ("/mnt/sd/20240101")
    std::string native;  // the same under the path root, to open
    std::string mount_dir;  // the real system path of the mount directory it lies within
};
// path with its links resolved under the root, when it exists and lies within one of the
// non-empty mount directories the keys name (themselves resolved alike).
std::optional<MediaPath> confined_media_path(
    std::string_view path,
    std::initializer_list<const char *> mount_dir_keys = {"Storage.S0.MountDir", "Storage.S1.MountDir",
                                                          "Storage.S2.MountDir"});
// path, as its text stands, lies within one of the non-empty mount directories the keys name,
// and neither it nor any folder between that directory and it is a link: what is opened or
// removed there is the medium's own, never a file a planted link leads to. False as well when
// a component is missing.
bool unlinked_media_path(std::string_view path,
                         std::initializer_list<const char *> mount_dir_keys = {"Storage.S0.MountDir", "Storage.S1.MountDir",
                                                                               "Storage.S2.MountDir"});
inline bool root_within_mount_dirs(std::string_view path, std::initializer_list<const char *> mount_dir_keys)
{
    return confined_media_path(path, mount_dir_keys).has_value();
}

}  // namespace camcgi
