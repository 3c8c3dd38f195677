#include "storage/media_paths.h"

#include "platform/nvram.h"
#include "platform/path_root.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace camcgi {

namespace {

std::optional<std::string> real_native(const std::string &native)
{
    char buf[PATH_MAX];
    if (!::realpath(native.c_str(), buf))
        return std::nullopt;
    return std::string(buf);
}

// The system name of a real native path, when it lies under the root.
std::optional<std::string> system_name(const std::string &real, const std::string &root)
{
    if (root == "/")
        return real;
    if (!path_within(real, root))
        return std::nullopt;
    std::string rest = real.substr(root.size());
    return rest.empty() ? "/" : rest;
}

}  // namespace

bool has_control_byte(std::string_view text)
{
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f)
            return true;
    return false;
}

bool is_system_path(std::string_view path)
{
    return !path.empty() && path.front() == '/' && !has_control_byte(path);
}

bool path_within(std::string_view path, std::string_view dir)
{
    if (dir.empty())
        return false;
    while (dir.size() > 1 && dir.back() == '/')
        dir.remove_suffix(1);
    if (dir == "/")
        return !path.empty() && path.front() == '/';
    if (path.compare(0, dir.size(), dir) != 0)
        return false;
    return path.size() == dir.size() || path[dir.size()] == '/';
}

bool plain_subfolder(std::string_view folder)
{
    for (;;) {
        size_t slash = folder.find('/');
        std::string_view name = folder.substr(0, slash);
        if (name.empty() || name == "." || name == "..")
            return false;
        if (slash == std::string_view::npos)
            return true;
        folder.remove_prefix(slash + 1);
    }
}

std::optional<MediaPath> confined_media_path(std::string_view path, std::initializer_list<const char *> mount_dir_keys)
{
    if (!is_system_path(path))
        return std::nullopt;
    std::optional<std::string> root = real_native(root_path("/"));
    std::optional<std::string> real = real_native(root_path(path));
    if (!root || !real)
        return std::nullopt;
    std::optional<std::string> system = system_name(*real, *root);
    if (!system)
        return std::nullopt;
    for (const char *key : mount_dir_keys) {
        std::string dir = nvram_safe_get("%s", key);
        if (!is_system_path(dir))
            continue;  // an empty or odd mount directory holds nothing
        std::optional<std::string> dir_real = real_native(root_path(dir));
        std::optional<std::string> dir_system = dir_real ? system_name(*dir_real, *root) : std::nullopt;
        if (dir_system && path_within(*system, *dir_system))
            return MediaPath{*system, *real, *dir_system};
    }
    return std::nullopt;
}

bool unlinked_media_path(std::string_view path, std::initializer_list<const char *> mount_dir_keys)
{
    if (!is_system_path(path))
        return false;
    for (const char *key : mount_dir_keys) {
        std::string dir = nvram_safe_get("%s", key);
        while (dir.size() > 1 && dir.back() == '/')
            dir.pop_back();
        if (!is_system_path(dir) || dir == "/" || !path_within(path, dir))
            continue;
        std::string at = dir;
        std::string_view rest = path.substr(dir.size());
        while (!rest.empty()) {
            rest.remove_prefix(1);  // the "/" before the next segment
            std::string_view segment = rest.substr(0, rest.find('/'));
            rest.remove_prefix(segment.size());
            if (segment.empty())
                continue;
            if (segment == "." || segment == "..")
                return false;
            at += '/';
            at += segment;
            struct stat st;
            if (::lstat(root_path(at).c_str(), &st) != 0 || S_ISLNK(st.st_mode))
                return false;
        }
        return true;
    }
    return false;
}

}  // namespace camcgi
