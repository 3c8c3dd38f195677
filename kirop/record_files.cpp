#include "kirop/record_files.h"

#include "platform/path_root.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <strings.h>

namespace camcgi {

namespace {
constexpr size_t kMinRecordName = 5;
constexpr size_t kStampLength = 15;
constexpr size_t kInfoLineMax = 511;

bool ends_with(std::string_view name, std::string_view suffix)
{
    return name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
}

bool is_folder(const struct dirent *e)
{
    return e->d_type == DT_DIR && std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0;
}

// Keeps sub-folders, and regular files of at least min_length characters with one of the suffixes.
int keep(const struct dirent *e, std::initializer_list<std::string_view> suffixes, size_t min_length = kMinRecordName)
{
    if (!e)
        return 0;
    if (is_folder(e))
        return 1;
    if (e->d_type != DT_REG)
        return 0;
    std::string_view name(e->d_name);
    if (name.size() < min_length)
        return 0;
    for (std::string_view s : suffixes)
        if (ends_with(name, s))
            return 1;
    return 0;
}

// The 15-character time stamp before a recording's suffix; a name without a known suffix, or
// too short to hold a stamp before it, is its own key.
std::string_view sort_key(std::string_view name)
{
    size_t suffix = 0;
    if (name.find("_vc.avi") != std::string_view::npos)
        suffix = 7;
    else if (name.find("_s.jpg") != std::string_view::npos)
        suffix = 6;
    else if (name.find(".jpg") != std::string_view::npos || name.find(".log") != std::string_view::npos ||
             name.find(".avi") != std::string_view::npos)
        suffix = 4;
    if (suffix == 0 || name.size() < suffix + kStampLength)
        return name;
    return name.substr(name.size() - suffix - kStampLength, kStampLength);
}

// The info file beside a recording: its suffix of three or four letters replaced by "inf".
std::string info_file(const std::string &name)
{
    size_t n = name.size();
    if (n > 4 && name[n - 4] == '.')
        return name.substr(0, n - 3) + "inf";
    if (n > 5 && name[n - 5] == '.')
        return name.substr(0, n - 4) + "inf";
    return {};
}

struct EventWord {
    const char *word;
    char type;
};
// In this order: the first word the line holds gives the type.
const EventWord kEventWords[] = {
    {"motion", 'm'}, {"DI", 'd'}, {"ADetection", 's'}, {"Face Detection", 'f'},
    {"Cross Line Detection", 'l'}, {"Hot", 'h'}, {"Cold", 'c'},
};

// Entries of folder the all-records filter keeps, by kind; -1 when it cannot be read.
struct FolderCount {
    int files = 0, folders = 0;
};
int count_records(const char *folder, FolderCount &count)
{
    if (!folder)
        return -1;
    struct dirent **list = nullptr;
    int n = scandir(root_path(folder).c_str(), &list, s_F_n_FilterAllRecords, nullptr);
    if (n < 0)
        return -1;
    for (int i = 0; i < n; ++i) {
        if (list[i]->d_type == DT_DIR)
            ++count.folders;
        else
            ++count.files;
        std::free(list[i]);
    }
    std::free(list);
    return n;
}
}  // namespace

extern "C" int g_F_n_SortStrCmp(const void *a, const void *b)
{
    const char *x = static_cast<const char *>(a), *y = static_cast<const char *>(b);
    if (std::strncmp(x, "admin=", 6) == 0)
        return -1;
    if (std::strncmp(y, "admin=", 6) == 0)
        return 1;
    return std::strcmp(x, y);
}

extern "C" int g_F_n_CheckFileType(const char *kind, const char *name)
{
    if (!kind || !name || std::strlen(name) < kMinRecordName)
        return 0;
    if (strcasecmp(kind, "picture") == 0)
        return 1;
    if (strcasecmp(kind, "video") == 0)
        return ends_with(name, "vi") || ends_with(name, "p4") ? 1 : 0;
    return 0;
}

extern "C" void g_S_GetFileType(const char *name, char *type)
{
    if (!type)
        return;
    type[0] = 'n';
    type[1] = '\0';
    std::string info = name ? info_file(name) : std::string();
    if (info.empty())
        return;
    FILE *f = std::fopen(root_path(info).c_str(), "r");
    if (!f)
        return;
    char line[kInfoLineMax + 1] = {};
    bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    if (!read)
        return;
    for (const EventWord &w : kEventWords)
        if (std::strstr(line, w.word)) {
            type[0] = w.type;
            return;
        }
}

extern "C" int g_F_n_NumOfFolderFiles(const char *folder)
{
    FolderCount count;
    return count_records(folder, count);
}

extern "C" int g_F_n_QueryFileNum(const char *folder, int mode)
{
    FolderCount count;
    if (count_records(folder, count) <= 0)
        return 0;
    if (mode == 1)
        return count.files;
    if (mode == 2)
        return count.folders;
    return count.files + count.folders;
}

extern "C" int s_F_n_FilterAllRecords(const struct dirent *entry)
{
    return keep(entry, {".jpg", ".avi", ".mp4", ".log"});
}

extern "C" int s_F_n_FilterVideoRecords(const struct dirent *entry)
{
    return keep(entry, {".avi", ".mp4"});
}

extern "C" int s_F_n_FilterPictureRecords(const struct dirent *entry)
{
    if (keep(entry, {".jpg"}))
        return 1;
    return keep(entry, {".jpeg"}, kMinRecordName + 1);
}

extern "C" int s_F_n_CompareRecord(const struct dirent **a, const struct dirent **b)
{
    std::string_view x = sort_key((*a)->d_name), y = sort_key((*b)->d_name);
    int c = x.compare(y);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

}  // namespace camcgi
