// folderlist.cgi lists one folder of the storage media as key and value lines; recordlist.cgi
// takes an action and answers with the dispatcher's head alone.
#include "storage/folder_list.h"

#include "platform/syslog.h"
#include "platform/timed_io.h"
#include "settings/set_buffers.h"
#include "storage/media_paths.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace camcgi {

namespace {

constexpr int kReplyTimeoutMs = 4000;
constexpr size_t kPathMax = 511;
constexpr size_t kNumLineRoom = 16;  // "num=" and the count

// Regular files and folders except "." and ".."; links and other kinds are left out.
bool s_F_n_FilterFolderEntry(const char *name, const struct stat &st)
{
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    return S_ISREG(st.st_mode) || S_ISDIR(st.st_mode);
}

// The entries of a folder in alphabetical order, each whole and within room bytes in all;
// nullopt when the folder cannot be read.
std::optional<std::vector<std::string>> folder_entries(const std::string &native, size_t room)
{
    int dir = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return std::nullopt;
    struct dirent **names = nullptr;
    int n = ::scandirat(dir, ".", &names, nullptr, alphasort);
    if (n < 0) {
        ::close(dir);
        return std::nullopt;
    }
    std::vector<std::string> entries;
    size_t used = 0;
    for (int i = 0; i < n; ++i) {
        const char *name = names[i]->d_name;
        struct stat st;
        // A name that went away before its stat has no size to show: it is left out.
        if (!has_control_byte(name) && ::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            s_F_n_FilterFolderEntry(name, st)) {
            std::string text = name;
            if (S_ISREG(st.st_mode))
                text += "," + std::to_string(static_cast<unsigned long>(st.st_size));
            size_t cost = text.size() + (entries.empty() ? 0 : 1);
            if (used + cost <= room) {
                entries.push_back(std::move(text));
                used += cost;
            }
        }
        std::free(names[i]);
    }
    std::free(names);
    ::close(dir);
    return entries;
}

}  // namespace

extern "C" {

int g_F_n_Folderlist_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    cgi_in(method, url, conn, content_length, "folderlist.cgi");
    return CGI_DONE;
}

void g_F_n_Folderlist_cgi_out(const char *, httpd_fd *conn)
{
    if (!getparam_result) {
        sys_log(LOG_ERR, "folderlist.cgi : getparam_result fail");
        init_cgi(nullptr);
        return;
    }
    getparam_result[0] = '\0';
    const char *field = get_cgi("path");
    std::string path = field ? field : "";
    // A control byte could start a line of its own: such a path counts as none.
    if (path.empty() || has_control_byte(path))
        path = "/";

    std::string head = "path=" + path + "\r\n";
    const std::string tail = "\r\n\n\r\n";
    size_t fixed = head.size() + kNumLineRoom + std::strlen("items=") + tail.size();
    std::optional<std::vector<std::string>> entries;
    if (path.size() <= kPathMax && fixed < GETPARAM_RESULT_SIZE) {
        // Only folders of the storage media are listed, whatever links or ".." the path holds.
        if (std::optional<MediaPath> folder = confined_media_path(path))
            entries = folder_entries(folder->native, GETPARAM_RESULT_SIZE - 1 - fixed);
    }
    std::string items;
    for (const std::string &entry : entries.value_or(std::vector<std::string>{}))
        items += (items.empty() ? "" : ":") + entry;
    int num = entries ? static_cast<int>(entries->size()) : -1;
    int len = snprintf(getparam_result, GETPARAM_RESULT_SIZE, "%snum=%d\r\nitems=%s%s", head.c_str(), num,
                       items.c_str(), tail.c_str());
    if (conn && len > 0 && len < GETPARAM_RESULT_SIZE)
        write_with_timeout(conn->fd, getparam_result, len, kReplyTimeoutMs);
    getparam_result[0] = '\0';
    init_cgi(nullptr);
}

int recordlist_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    return cgi_in(method, url, conn, content_length, "recordlist.cgi");
}

void recordlist_cgi_out(const char *, httpd_fd *)
{
    if (!param_cgi_response || !setparam_result) {
        sys_log(LOG_ERR, "recordlist.cgi : param_cgi_response fail");
        init_cgi(nullptr);
        return;
    }
    clear_set_buffers();
    // The action ("GetRaw", "QueryLS") and the redirect are read, and answer nothing further.
    (void)get_cgi("action");
    (void)get_cgi("redirect");
    init_cgi(nullptr);
}

}  // extern "C"

}  // namespace camcgi
