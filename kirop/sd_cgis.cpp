#include "kirop/sd_cgis.h"

#include "core/dispatch_second.h"
#include "kirop/cgi_pattern.h"
#include "kirop/record_files.h"
#include "kirop/whole_numbers.h"
#include "kirop/workers.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/nvram.h"
#include "platform/path_root.h"
#include "platform/syslog.h"
#include "platform/timed_io.h"
#include "settings/applier_text.h"
#include "storage/media_paths.h"
#include "storage/sd_control.h"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace camcgi;

namespace {
constexpr char kProbePrefix[] = "/mnt/sd/chk_test1_";
constexpr size_t kProbeBytes = 4096;
constexpr long kDefaultPageSize = 100;
constexpr unsigned long long kKibPerMib = 1024, kKibPerGib = 1024 * 1024;
constexpr std::string_view kTerminator = "\n\r\n";

std::string mount_dir()
{
    return nvram_safe_get("Storage.S0.MountDir");
}

struct CardState {
    std::string status;
    unsigned long long total = 0, free = 0;
};

CardState card_state()
{
    char status[16] = {};
    CardState s;
    g_S_GetSDCardStatus(status, &s.total, &s.free);
    s.status = status;
    return s;
}

using Filter = int (*)(const struct dirent *);
using Order = int (*)(const struct dirent **, const struct dirent **);
struct RecordKind {
    const char *word;
    Filter filter;
    Order order;
};
const RecordKind kKinds[] = {
    {"picture", s_F_n_FilterPictureRecords, alphasort},
    {"video", s_F_n_FilterVideoRecords, alphasort},
    {"all", s_F_n_FilterAllRecords, s_F_n_CompareRecord},
};

const RecordKind *record_kind(const char *word)
{
    for (const RecordKind &k : kKinds)
        if (same_nocase(word, k.word))
            return &k;
    return nullptr;
}

bool has_dot_dot(std::string_view path)
{
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (path.substr(start, end - start) == "..")
            return true;
        start = end + 1;
    }
    return false;
}

// Names that could split an item or a reply line are not listed.
bool listable(std::string_view name)
{
    return !has_control_byte(name) && name.find(':') == std::string_view::npos && name.find('|') == std::string_view::npos;
}

bool ends_with_slash(const std::string &s)
{
    return !s.empty() && s.back() == '/';
}

// A request path starting with the mount directory's text without lying inside it ("/mnt/sdx").
bool beside_mount_dir(const std::string &path, const std::string &m)
{
    return path.compare(0, m.size(), m) == 0 && !path_within(path, m);
}

// The folder a request names, when it lies on the card.
std::optional<MediaPath> request_folder(const char *field, bool listing)
{
    std::string m = mount_dir(), path = field ? field : "";
    if (m.empty() || has_control_byte(path) || has_dot_dot(path) || beside_mount_dir(path, m))
        return std::nullopt;
    std::string folder;
    if (path_within(path, m))
        folder = path;
    else if (listing && path.empty())
        folder = m + "/";
    else if (listing && path[0] == '/')
        folder = m + path;
    else
        folder = m + "/" + path;
    return confined_media_path(folder, {"Storage.S0.MountDir"});
}

struct Entry {
    std::string name;
    unsigned char type;
};

// The folder's entries that kind keeps, in order; nullopt when it cannot be read.
std::optional<std::vector<Entry>> scan(const std::string &native, const RecordKind &kind, Order order)
{
    struct dirent **list = nullptr;
    int n = scandir(native.c_str(), &list, kind.filter, order);
    if (n < 0)
        return std::nullopt;
    std::vector<Entry> entries;
    for (int i = 0; i < n; ++i) {
        if (listable(list[i]->d_name))
            entries.push_back({list[i]->d_name, list[i]->d_type});
        std::free(list[i]);
    }
    std::free(list);
    return entries;
}

std::optional<long> field_number(const char *name)
{
    return whole_number(get_cgi(name));
}

std::string list_item(const std::string &folder, const Entry &e)
{
    std::string path = folder + (ends_with_slash(folder) ? "" : "/") + e.name;
    if (e.type == DT_DIR)
        return e.name + "|d|n|" + std::to_string(g_F_n_NumOfFolderFiles(path.c_str()));
    char type[2] = {};
    g_S_GetFileType(path.c_str(), type);
    struct stat st {};
    long long size = ::stat(root_path(path).c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
    return e.name + "|f|" + type + "|" + std::to_string(size);
}

std::string joined(const std::vector<std::string> &items)
{
    std::string out;
    for (const std::string &i : items)
        out += (out.empty() ? "" : ":") + i;
    return out;
}

std::vector<std::string> split_names(const std::string &text)
{
    std::vector<std::string> names;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(':', start);
        names.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return names;
        start = end + 1;
    }
}

// The card's state lines in getparam_result, ended by the terminator; formatting when a format
// runs or was just started by this request.
std::string_view card_info(bool formatting)
{
    KiropReply reply;
    auto zeros = [&] {
        for (const char *k : {"total", "used", "free", "picture", "video"})
            reply.line(k, "0");
    };
    if (formatting) {
        reply.line("status", "Formatting");
        zeros();
    } else if (CardState s = card_state(); s.status == "invalid") {
        reply.line("status", "No SD Card plugged");
        zeros();
    } else {
        int picture = 0, video = 0;
        if (nvram_safe_get("SD_STATUS") == "OK") {
            std::string m = mount_dir();
            picture = g_F_n_QueryFileNum((m + "/Picture").c_str(), 2);
            video = g_F_n_QueryFileNum((m + "/Video").c_str(), 2);
        }
        bool writable = check_can_write() == 1;
        std::string word = !writable ? "Not writeable"
                           : std::atoi(nvram_safe_get("RECORD_SD").c_str()) >= 1 ? "Recording"
                                                                                  : s.status;
        if (s.status == "Full")
            word = "Full";
        reply.line("status", word);
        reply.line("total", std::to_string(s.total));
        reply.line("used", std::to_string(s.total >= s.free ? s.total - s.free : 0));
        reply.line("free", std::to_string(s.free));
        reply.line("picture", std::to_string(picture));
        reply.line("video", std::to_string(video));
    }
    reply.text(kTerminator);
    return reply.body();
}

int write_text(int socket, std::string_view text)
{
    return write_with_timeout(socket, text.data(), static_cast<int>(text.size()), kKiropReplyTimeoutMs);
}

bool is_link(const std::string &system_path)
{
    struct stat st {};
    return ::lstat(root_path(system_path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}
}  // namespace

extern "C" {

void g_S_GetSDCardStatus(char *status, unsigned long long *total_kib, unsigned long long *free_kib)
{
    sd_control("status", nullptr);
    unsigned long long total = 0, free = 0;
    std::string word;
    std::string sd = nvram_safe_get("SD_STATUS");
    if (sd.empty() || sd == "No SD card inserted" || sd == "Not mount") {
        word = "invalid";
    } else {
        total = std::strtoull(nvram_safe_get("SD_SIZE").c_str(), nullptr, 10);
        free = std::strtoull(nvram_safe_get("SD_FREESIZE").c_str(), nullptr, 10);
        unsigned long long reserve = std::strtoull(nvram_safe_get("Storage.S0.RecordMaxFreeSpace").c_str(), nullptr, 10) *
                                     (stored_is("Storage.S0.KeepSpaceSize", "GB") ? kKibPerGib : kKibPerMib);
        word = free <= reserve ? "Full" : "Ready";
    }
    if (status)
        std::memcpy(status, word.c_str(), word.size() + 1);
    if (total_kib)
        *total_kib = total;
    if (free_kib)
        *free_kib = free;
}

int check_can_write(void)
{
    std::string probe = root_path(kProbePrefix + std::to_string(static_cast<long long>(get_time(nullptr))));
    // Never through a planted link, never over a file that is not the probe's own.
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        write_fully(fd, std::string(kProbeBytes, '\1'));
        ::close(fd);
    }
    ::unlink(probe.c_str());
    return fd >= 0 ? 1 : -1;
}

int g_S_SendSDCardInfo(int socket)
{
    return write_text(socket, card_info(vg_nSDFormatting.load() == 1));
}

int g_F_n_SDCardCGIIn(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    return kirop_parse(method, url, conn, content_length, "sdcard.cgi");
}

void g_S_SDCardCGIOut(const char *, httpd_fd *conn)
{
    if (!kirop_output_start("sdcard.cgi"))
        return;
    g_S_SendSDCardInfo(conn->fd);
    init_cgi(nullptr);
}

int g_F_n_SDCardFormatCGIIn(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    kirop_parse(method, url, conn, content_length, "sdcard_format.cgi");
    if (!same_nocase(get_cgi("format"), "go")) {
        init_cgi(nullptr);
        return CGI_BAD_COMMAND;
    }
    return CGI_DONE;
}

void g_S_SDCardFormatCGIOut(const char *, httpd_fd *conn)
{
    if (!kirop_output_start("sdcard_format.cgi"))
        return;
    // The start claims the flag on this thread: a second request finds it taken and starts nothing.
    int started = start_sd_format_worker();
    if (started < 0)
        sys_log(LOG_ERR, "sdcard_format.cgi : format thread could not start");
    write_text(conn->fd, card_info(started >= 0 || vg_nSDFormatting.load() == 1));
    init_cgi(nullptr);
}

int g_F_n_SDCardListCGIIn(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    kirop_parse(method, url, conn, content_length, "sdcard_list.cgi");
    if (!record_kind(get_cgi("type"))) {
        init_cgi(nullptr);
        return CGI_BAD_COMMAND;
    }
    return CGI_DONE;
}

void g_S_SDCardListCGIOut(const char *, httpd_fd *conn)
{
    if (!kirop_output_start("sdcard_list.cgi"))
        return;
    const char *type = get_cgi("type");
    const char *path = get_cgi("path");
    std::optional<long> asked_page = field_number("page"), asked_size = field_number("pagesize");
    int64_t page = asked_page && *asked_page >= 1 ? *asked_page : 1;
    int64_t size = asked_size && *asked_size != 0 ? *asked_size : kDefaultPageSize;
    std::string shown_path = path && *path ? path : "/";
    CardState s = card_state();
    KiropReply reply;
    if (s.status == "invalid") {
        reply.line("sd_status", "invalid");
        reply.line("type", type ? type : "");
        reply.line("path", shown_path);
        reply.line("page", std::to_string(page));
        reply.line("pagesize", std::to_string(size));
        for (const char *k : {"total_file", "total_page", "num"})
            reply.line(k, "0");
        reply.line("items", "");
        reply.send(conn);
        init_cgi(nullptr);
        return;
    }
    const RecordKind *kind = record_kind(type);
    std::optional<MediaPath> folder = request_folder(path, true);
    std::optional<std::vector<Entry>> entries =
        folder && kind ? scan(folder->native, *kind, kind->order) : std::nullopt;
    int64_t total = entries ? static_cast<int64_t>(entries->size()) : -1;
    int64_t pages = 0, num = 0, first = 0;
    if (total > 0 && size > 0) {
        pages = (total + size - 1) / size;
        if (page <= pages) {
            num = page == pages && total % size != 0 ? total % size : size;
            first = size * (page - 1);
        }
    }
    std::vector<std::string> items;
    for (int64_t i = first; i < first + num && entries && i < total; ++i)
        items.push_back(list_item(folder->system, (*entries)[static_cast<size_t>(i)]));
    reply.line("sd_status", s.status);
    reply.line("type", type ? type : "");
    reply.line("path", shown_path);
    reply.line("page", std::to_string(page));
    reply.line("pagesize", std::to_string(size));
    reply.line("total_file", std::to_string(total));
    reply.line("total_page", std::to_string(pages));
    reply.line("num", std::to_string(num));
    reply.line("items", joined(items));
    reply.send(conn);
    init_cgi(nullptr);
}

int g_F_n_SDCardDownloadCGIIn(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    kirop_parse(method, url, conn, content_length, "sdcard_download.cgi");
    const char *type = get_cgi("type"), *path = get_cgi("path"), *file = get_cgi("file");
    if (!type || !path || !file || (!same_nocase(type, "picture") && !same_nocase(type, "video"))) {
        init_cgi(nullptr);
        return CGI_BAD_COMMAND;
    }
    std::string m = mount_dir(), p = path, f = file;
    std::string full;
    if (p.empty())
        full = m + "/" + f;
    else if (path_within(p, m))
        full = p + (ends_with_slash(p) ? "" : "/") + f;
    else
        full = m + "/" + p + (ends_with_slash(p) ? "" : "/") + f;
    bool refused = m.empty() || has_control_byte(p) || has_control_byte(f) || has_dot_dot(p) || has_dot_dot(f) ||
                   f.empty() || f[0] == '/' || beside_mount_dir(p, m);
    // A link, or a file whose real path leaves the card, is missing.
    std::optional<MediaPath> media =
        refused || is_link(full) ? std::nullopt : confined_media_path(full, {"Storage.S0.MountDir"});
    struct stat st {};
    bool regular = media && ::stat(media->native.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    bool missing = !media;
    if (regular && g_F_n_CheckFileType(type, media->system.c_str())) {
        int r = start_sd_file_worker(conn, file, media->system.c_str());
        if (r == CGI_DONE || r == CGI_FAIL) {
            init_cgi(nullptr);
            return r;
        }
        missing = true;  // a name or path the job cannot hold
    }
    if (!getparam_result) {
        sys_log(LOG_ERR, "sdcard_download.cgi : getparam_result fail");
        init_cgi(nullptr);
        return CGI_BAD_COMMAND;
    }
    std::string extra = "Cache-Control: no-cache\r\nPragma: no-cache\r\nExpires: 0";
    std::string cookie = uid_cookie_header(conn, conn->uid);
    if (!cookie.empty())
        extra += "\r\n" + cookie;
    my_send_headers(conn->fd, 200, "Ok", extra.c_str(), "text/plain", 0);
    KiropReply reply;
    reply.line("path", p);
    reply.line("file", f);
    reply.line("result", missing ? "1" : "2");
    reply.send(conn);
    init_cgi(nullptr);
    return CGI_DONE;
}

int g_F_n_SDCardDeleteCGIIn(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    kirop_parse(method, url, conn, content_length, "sdcard_delete.cgi");
    if (!get_cgi("path") || !get_cgi("name") || !record_kind(get_cgi("type"))) {
        init_cgi(nullptr);
        return CGI_BAD_COMMAND;
    }
    return CGI_DONE;
}

void g_S_SDCardDeleteCGIOut(const char *, httpd_fd *conn)
{
    if (!kirop_output_start("sdcard_delete.cgi"))
        return;
    CardState s = card_state();
    const char *path = get_cgi("path");
    const char *name_field = get_cgi("name");
    std::vector<std::string> names = split_names(name_field ? name_field : "");
    const RecordKind *kind = record_kind(get_cgi("type"));
    std::optional<MediaPath> folder = s.status == "invalid" ? std::nullopt : request_folder(path, false);
    std::optional<std::vector<Entry>> entries = folder && kind ? scan(folder->native, *kind, alphasort) : std::nullopt;
    const std::vector<Entry> none;
    const std::vector<Entry> &listed = entries ? *entries : none;
    std::vector<std::string> items;
    for (const std::string &name : names) {
        if (!listable(name))
            continue;  // no entry bears such a name, and it would split the reply
        const Entry *found = nullptr;
        for (const Entry &e : listed)
            if (same_nocase(e.name.c_str(), name.c_str())) {
                found = &e;
                break;
            }
        std::string full = found ? folder->system + (ends_with_slash(folder->system) ? "" : "/") + found->name : "";
        struct stat st {};
        if (!found || ::lstat(root_path(full).c_str(), &st) != 0) {
            items.push_back(name + "|n|1");
        } else if (S_ISDIR(st.st_mode)) {
            remove_tree(full);  // removes links inside, never their targets
            items.push_back(name + (::lstat(root_path(full).c_str(), &st) != 0 ? "|d|0" : "|d|2"));
        } else if (S_ISREG(st.st_mode)) {
            items.push_back(name + (::unlink(root_path(full).c_str()) == 0 ? "|f|0" : "|f|2"));
        } else {
            items.push_back(name + "|n|1");
        }
    }
    KiropReply reply;
    reply.line("num", std::to_string(names.size()));
    reply.line("path", path ? path : "");
    reply.line("sd_status", s.status);
    reply.line("items", joined(items));
    reply.send(conn);
    init_cgi(nullptr);
}

}  // extern "C"
