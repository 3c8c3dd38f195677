#include "storage/recording_folders.h"

#include "platform/files.h"
#include "platform/path_root.h"
#include "platform/storage_media.h"
#include "storage/media_paths.h"

#include <cctype>
#include <sys/stat.h>

namespace camcgi {

namespace {

bool digits(std::string_view s, size_t n)
{
    if (s.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i])))
            return false;
    return true;
}

bool is_dir(const std::string &system_path)
{
    struct stat st;
    return ::stat(root_path(system_path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A folder of the medium itself: a link is none, nor is a folder reached through one below the
// mount directory, so nothing is deleted or edited through one.
bool is_own_dir(const std::string &system_path)
{
    struct stat st;
    return ::lstat(root_path(system_path).c_str(), &st) == 0 && S_ISDIR(st.st_mode) && unlinked_media_path(system_path);
}

std::string date_folder(const std::string &root, const std::string &date, int k)
{
    return root + "/" + (k == 0 ? date : date + "_" + std::to_string(k));
}

}  // namespace

bool is_recording_name(std::string_view id, std::initializer_list<std::string_view> extensions, bool sequence)
{
    if (id.size() < 16 || !digits(id, 8) || id[8] != '_' || !digits(id.substr(9), 6))
        return false;
    std::string_view rest = id.substr(15);
    if (sequence && !rest.empty() && rest.front() == '_') {
        size_t n = 1;
        while (n < rest.size() && std::isdigit(static_cast<unsigned char>(rest[n])))
            ++n;
        if (n == 1)
            return false;
        rest.remove_prefix(n);
    }
    if (rest.empty() || rest.front() != '.')
        return false;
    rest.remove_prefix(1);
    for (std::string_view ext : extensions)
        if (rest == ext)
            return true;
    return false;
}

std::optional<std::string> locate_recording(const std::string &root, const std::string &id, int last_overflow)
{
    std::string date = id.substr(0, 8);
    for (int k = 0; k <= last_overflow; ++k) {
        if (k > 0 && !is_dir(date_folder(root, date, k)))
            return std::nullopt;
        std::string file = date_folder(root, date, k) + "/" + id;
        if (file_exists(file))
            return file;
    }
    return std::nullopt;
}

void delete_lines_holding(const std::string &path, const std::string &text)
{
    std::optional<std::string> content = read_file(path);
    if (!content)
        return;
    std::string kept;
    bool dropped = false;
    for (size_t pos = 0; pos < content->size();) {
        size_t end = content->find('\n', pos);
        size_t next = end == std::string::npos ? content->size() : end + 1;
        std::string_view line(content->data() + pos, next - pos);
        if (line.find(text) != std::string_view::npos)
            dropped = true;
        else
            kept.append(line);
        pos = next;
    }
    if (dropped)
        write_file_atomic(path, kept);
}

void remove_recording(const std::string &root, const std::string &id, bool pnp)
{
    std::string date = id.substr(0, 8);
    auto folder = [&](int k) { return date_folder(root, date, k); };

    int found = -1;
    for (int k = 0; k <= kOverflowFolders && found < 0; ++k) {
        std::string file = folder(k) + "/" + id;
        if (is_own_dir(folder(k)) && file_exists(file)) {
            remove_file(file);
            found = k;
        }
    }
    if (!pnp) {
        std::string index = folder(found < 0 ? 0 : found) + "/fileinfo.inf";
        if (is_own_dir(folder(found < 0 ? 0 : found)) && file_exists(index))
            delete_lines_holding(index, id);
        return;
    }
    if (found < 0)
        return;
    std::string index = folder(found) + "/recordinglist.xml";
    if (file_exists(index))
        delete_lines_holding(index, id);
    // A folder whose index is gone counts as listing no recordings.
    if (g_F_nGetFileNumFromIndex(index.c_str()) >= 1)
        return;
    bool had_overflow = is_own_dir(folder(1));
    remove_tree(folder(found));
    // The overflow folders close the gap, so the date's folders stay numbered without holes.
    if (found != kOverflowFolders)
        for (int k = found + 1; k <= kOverflowFolders && is_own_dir(folder(k)); ++k)
            move_file(folder(k), folder(k - 1));
    if (found == 0 && !had_overflow)
        delete_lines_holding(root + "/datelist.xml", "<date>" + date);
}

}  // namespace camcgi
