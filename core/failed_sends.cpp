// The failed-send list: assets whose sending failed, so that the next conditional request for
// one of them is answered in full instead of 304. Sender threads add, the host's thread prunes.
#include "core/page_tree.h"
#include "platform/nvram.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

namespace camcgi {

namespace {

// Guards the text in do_file_last_error; lives as long as the process.
std::mutex g_failed_mutex;

bool contains_any(const char *text, std::initializer_list<const char *> needles)
{
    for (const char *n : needles)
        if (std::strstr(text, n))
            return true;
    return false;
}

std::string entry_text(const char *peer, const char *path)
{
    return std::string("[") + peer + " " + path + "]";
}

void store_list(const std::string &list)
{
    std::memcpy(do_file_last_error, list.c_str(), list.size() + 1);
}

// Removes every occurrence of entry; false when there was none.
bool remove_entry(const std::string &entry)
{
    std::string list(do_file_last_error);
    size_t at = list.find(entry);
    if (at == std::string::npos)
        return false;
    for (; at != std::string::npos; at = list.find(entry, at))
        list.erase(at, entry.size());
    store_list(list);
    return true;
}

}  // namespace

extern "C" void add_do_file_last_error(const char *path, const char *peer)
{
    if (!path || !peer)
        return;
    if (!contains_any(path, {".gif", ".css", ".png", ".jpg", ".js"}))
        return;  // only assets are answered with 304
    std::string entry = entry_text(peer, path);
    if (entry.size() >= DO_FILE_LAST_ERROR_SIZE)
        return;
    std::lock_guard<std::mutex> lock(g_failed_mutex);
    if (!do_file_last_error)
        return;  // the library is not started
    std::string list(do_file_last_error);
    if (list.find(entry) != std::string::npos)
        return;
    // When the list is full the oldest entries make room: a recent failure matters more.
    while (!list.empty() && list.size() + entry.size() >= DO_FILE_LAST_ERROR_SIZE) {
        size_t next = list.find("][");
        list.erase(0, next == std::string::npos ? list.size() : next + 1);
    }
    store_list(list + entry);
}

bool failed_send_recorded(const char *path, const char *peer)
{
    std::lock_guard<std::mutex> lock(g_failed_mutex);
    return do_file_last_error && path && peer && std::strstr(do_file_last_error, entry_text(peer, path).c_str());
}

void free_failed_sends()
{
    std::lock_guard<std::mutex> lock(g_failed_mutex);
    std::free(do_file_last_error);
    do_file_last_error = nullptr;
}

extern "C" CAMCGI_EXPORT int check_304_return(const char *path, const char *peer, const char *if_modified_since)
{
    if (!path || !peer || !if_modified_since)
        return 0;
    if (!contains_any(path, {".gif", ".css", ".js"}))
        return 0;
    {
        std::lock_guard<std::mutex> lock(g_failed_mutex);
        if (do_file_last_error &&
            (remove_entry(entry_text(peer, path)) || remove_entry(entry_text("0.0.0.0", path))))
            return 0;  // the last send failed: answer in full once
    }
    std::string build_date = nvram_safe_get("Properties.Firmware.BuildDate");
    if (build_date.empty())
        return 0;  // without a build date nothing tells the cached copy is current
    return std::strstr(if_modified_since, build_date.c_str()) ? 1 : 0;
}

}  // namespace camcgi
