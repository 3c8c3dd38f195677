// The recording lists of a storage medium. Plain layout: a detached thread per request scans the
// date folders (or reads a day's cache) into a reply file and sends it. PnP layout: the
// recorder's lists are copied into a reply file that the file sender sends and deletes.
// Every reply file has a name of its own, so lists built at once never share a file.
#include "storage/recording_lists.h"

#include "core/escape.h"
#include "core/file_sender.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/path_root.h"
#include "platform/storage_media.h"
#include "platform/syslog.h"
#include "platform/timed_io.h"
#include "storage/media_paths.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <optional>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace camcgi {

namespace {

constexpr char kDayList[] = "/tmp/daterecordinglist_tmp.xml";
constexpr char kAllList[] = "/tmp/allrecordinglist_tmp.xml";
constexpr char kDateList[] = "/tmp/datelist_tmp.xml";
constexpr char kCache[] = "fileinfo.inf";
constexpr char kListHead[] = "<?xml version=\"1.0\" ?>\r\n<root>\r\n<recordings>\r\n";
constexpr char kListTail[] = "</recordings>\r\n</root>\r\n";
constexpr char kDateHead[] = "<?xml version=\"1.0\" ?>\r\n<datelist>\r\n";
constexpr char kDateTail[] = "</datelist>\r\n";
constexpr char kPnpHead[] = "<?xml version=\"1.0\" ?>\n<root>\n<recordings>\n";
constexpr char kPnpTail[] = "</recordings></root>";
// The empty lists in place of one that could not be built, one line each as echo writes them.
constexpr char kPnpEmpty[] = "<?xml version=\"1.0\" ?>\n<root>\n<recordings>\n</recordings></root>\n";
constexpr char kPnpDatesEmpty[] = "<?xml version=\"1.0\" ?>\n<datelist>\n</datelist>\n";
constexpr char kEntryMark[] = "<recording recordingid=\"";
constexpr int kOverflowFolders = 15;
constexpr size_t kPieceSize = 8192;
constexpr int kWriteTimeoutMs = 20000;
constexpr size_t kNameMax = 127;

std::mutex g_running_mutex;
std::condition_variable g_running_idle;
int g_running = 0;

void list_started()
{
    std::lock_guard<std::mutex> lock(g_running_mutex);
    ++g_running;
}

void list_ended()
{
    std::lock_guard<std::mutex> lock(g_running_mutex);
    if (--g_running == 0)
        g_running_idle.notify_all();
}

// A reply file under a name of its own beside the fixed name, made afresh (never through a link).
struct ReplyFile {
    std::string path;  // system path
    FILE *file = nullptr;
};

ReplyFile open_reply(const char *fixed_name)
{
    std::string path = temp_path_beside(fixed_name);
    if (path.empty())
        return {};
    int fd = ::open(root_path(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return {};
    FILE *file = ::fdopen(fd, "w");
    if (!file) {
        ::close(fd);
        remove_file(path);
        return {};
    }
    return {path, file};
}

// Closes the reply file; false when something it held was not written.
bool close_reply(ReplyFile &reply)
{
    bool ok = reply.file && std::fclose(reply.file) == 0;
    reply.file = nullptr;
    return ok;
}

// A reply of fixed text handed to the file sender, which deletes it after sending.
void send_text(httpd_fd *conn, const char *fixed_name, std::string_view text)
{
    ReplyFile reply = open_reply(fixed_name);
    if (!reply.file)
        return;  // nothing to send: the host closes the connection
    bool ok = std::fwrite(text.data(), 1, text.size(), reply.file) == text.size();
    if (!close_reply(reply) || !ok) {
        remove_file(reply.path);
        return;
    }
    do_file_with_thread_delete_after(reply.path.c_str(), conn);
}

void send_reply(httpd_fd *conn, ReplyFile &reply)
{
    if (!close_reply(reply)) {
        remove_file(reply.path);
        return;
    }
    do_file_with_thread_delete_after(reply.path.c_str(), conn);
}

bool ends_with(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool all_digits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A recording: a regular file of 19 characters or more ending in a recording's extension, with
// 14 digits and one underscore in the 15 characters before it.
bool s_F_n_FilterRecordFile(std::string_view name, const struct stat &st)
{
    if (!S_ISREG(st.st_mode) || name.size() < 19)
        return false;
    size_t ext = 0;
    for (std::string_view e : {".avi", ".mp4", ".jpg", ".tar", ".jpeg"})
        if (ends_with(name, e))
            ext = e.size();
    if (ext == 0 || name.size() < ext + 15)
        return false;
    std::string_view stamp = name.substr(name.size() - ext - 15, 15);
    return std::count(stamp.begin(), stamp.end(), '_') == 1 &&
           std::count_if(stamp.begin(), stamp.end(), [](char c) { return c >= '0' && c <= '9'; }) == 14;
}

// Recordings in time order: the last 19 characters compared as bytes, shorter names first.
bool s_F_n_CompareRecordFileTime(const std::string &a, const std::string &b)
{
    if ((a.size() < 19) != (b.size() < 19))
        return a.size() < 19;
    std::string_view ta = std::string_view(a).substr(a.size() < 19 ? 0 : a.size() - 19);
    std::string_view tb = std::string_view(b).substr(b.size() < 19 ? 0 : b.size() - 19);
    return ta < tb;
}

bool s_F_n_FilterDateFolder(std::string_view name, const struct stat &st)
{
    return S_ISDIR(st.st_mode) && name.size() == 8 && all_digits(name);
}

// The entries of a folder that pass the filter, or nullopt with errno when it cannot be read.
// Names with control bytes are left out: each entry stays one line of the lists.
std::optional<std::vector<std::string>> folder_names(const std::string &folder,
                                                     bool (*filter)(std::string_view, const struct stat &))
{
    DIR *dir = ::opendir(root_path(folder).c_str());
    if (!dir)
        return std::nullopt;
    std::vector<std::string> names;
    while (struct dirent *e = ::readdir(dir)) {
        struct stat st;
        if (!has_control_byte(e->d_name) && ::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            filter(e->d_name, st))
            names.emplace_back(e->d_name);
    }
    ::closedir(dir);
    return names;
}

std::vector<std::string> date_folders(const std::string &root)
{
    std::vector<std::string> dates = folder_names(root, s_F_n_FilterDateFolder).value_or(std::vector<std::string>{});
    std::sort(dates.begin(), dates.end());
    return dates;
}

std::string with_slash(std::string root)
{
    if (root.empty() || root.back() != '/')
        root += '/';
    return root;
}

bool write_text(FILE *out, std::string_view text)
{
    return out && std::fwrite(text.data(), 1, text.size(), out) == text.size();
}

// Lines of at most max characters (without their line end); longer ones are passed over whole.
template <typename Fn> void for_each_line(FILE *in, size_t max, Fn fn)
{
    char *line = nullptr;
    size_t cap = 0;
    for (ssize_t n; (n = ::getline(&line, &cap, in)) >= 0;) {
        std::string_view text(line, static_cast<size_t>(n));
        std::string_view bare = text.substr(0, text.find_last_not_of("\r\n") + 1);
        if (bare.size() <= max)
            fn(text);
    }
    std::free(line);
}

bool is_index_line(std::string_view line)
{
    return line.find(kEntryMark) != std::string_view::npos && line.find("starttime=\"") != std::string_view::npos &&
           line.find("size=\"") != std::string_view::npos && line.find("date=\"") != std::string_view::npos;
}

// The recorder's index lines of one folder index, copied unchanged; false when it does not open.
bool copy_index_lines(const std::string &index, FILE *out)
{
    FILE *in = std::fopen(root_path(index).c_str(), "re");
    if (!in)
        return false;
    for_each_line(in, 2047, [out](std::string_view line) {
        if (is_index_line(line))
            write_text(out, line);
    });
    std::fclose(in);
    return true;
}

// The cache of a day written beside fileinfo.inf and renamed over it once complete.
class CacheFile {
public:
    explicit CacheFile(const std::string &folder) : target_(root_path(folder + kCache))
    {
        temp_ = temp_path_beside(target_);
        int fd = temp_.empty() ? -1 : ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0 && !(file_ = ::fdopen(fd, "w")))
            ::close(fd);
        if (!file_ && fd >= 0)
            ::unlink(temp_.c_str());
    }
    ~CacheFile()
    {
        if (file_ && std::fclose(file_) == 0 && ok_ && ::rename(temp_.c_str(), target_.c_str()) == 0)
            return;
        if (!temp_.empty())
            ::unlink(temp_.c_str());
    }
    CacheFile(const CacheFile &) = delete;
    CacheFile &operator=(const CacheFile &) = delete;

    FILE *file() const { return file_; }
    void failed() { ok_ = false; }

private:
    std::string target_, temp_;
    FILE *file_ = nullptr;
    bool ok_ = true;
};

// One day's lines into out, from its cache or a scan; head and tail only for a list of its own.
// True when the day was listed (its cache read, or at least one recording found).
bool day_list(FILE *out, const std::string &folder, bool single)
{
    if (FILE *cache = std::fopen(root_path(folder + kCache).c_str(), "re")) {
        if (single)
            write_text(out, kListHead);
        for_each_line(cache, 1023, [out](std::string_view line) {
            if (line.find(kEntryMark) == std::string_view::npos)
                return;
            size_t first = line.find_first_not_of(" \t\r\n");
            size_t last = line.find_last_not_of(" \t\r\n");
            write_text(out, line.substr(first, last - first + 1));
            write_text(out, "\r\n");
        });
        std::fclose(cache);
        if (single)
            write_text(out, kListTail);
        return true;
    }
    struct stat st;
    if (::stat(root_path(folder).c_str(), &st) != 0)
        return false;  // no such day: an empty list
    std::optional<std::vector<std::string>> names = folder_names(folder, s_F_n_FilterRecordFile);
    if (!names) {
        sys_log(LOG_ERR, "g_S_GetIndexListFromDate: Scan file record folder \"%s\" error - %s\n", folder.c_str(),
                strerror(errno));
        return false;
    }
    if (names->empty())
        return false;
    std::sort(names->begin(), names->end(), s_F_n_CompareRecordFileTime);
    CacheFile cache(folder);
    if (single)
        write_text(out, kListHead);
    for (const std::string &name : *names) {
        g_S_CreateInfFile(out, cache.file(), folder.c_str(), name.c_str());
        if (cache.file() && std::ferror(cache.file()))
            cache.failed();
        sleep_ms(1);  // keeps the card's load low while a long list is built
    }
    if (single)
        write_text(out, kListTail);
    return true;
}

void close_client(IndexListJob &job)
{
    if (job.stream) {
        std::fflush(job.stream);
        ::shutdown(fileno(job.stream), SHUT_RDWR);
        std::fclose(job.stream);
    } else if (job.socket >= 0) {
        ::shutdown(job.socket, SHUT_RDWR);
        ::close(job.socket);
    }
}

// Sends a finished reply file to the client and deletes it.
void send_and_delete(int socket, FILE *stream, ReplyFile &reply)
{
    bool ok = close_reply(reply);
    if (stream)
        std::fflush(stream);  // what the stream holds goes out before the list
    if (ok)
        g_S_WriteFile(socket, reply.path.c_str());
    remove_file(reply.path);
}

void *run_list_thread(void *arg, void (*procedure)(IndexListJob *))
{
    {
        std::unique_ptr<IndexListJob> job(static_cast<IndexListJob *>(arg));
        // The card's LED shows a list of the card only.
        bool led = root_within_mount_dirs(job->root, {"Storage.S0.MountDir"});
        if (led)
            g_S_StartCtrlSDLed();
        procedure(job.get());
        if (led)
            g_S_StopCtrlSDLed();
        close_client(*job);
    }
    list_ended();
    return nullptr;
}

void start_list(httpd_fd *conn, const char *root, const char *date, void *(*thread)(void *))
{
    if (!conn || !root)
        return;
    std::string_view r(root), d(date ? date : "");
    if (r.size() >= sizeof IndexListJob{}.root || d.size() >= sizeof IndexListJob{}.date)
        return;  // a cut root would name another folder
    IndexListJob *job = new (std::nothrow) IndexListJob{};
    if (!job)
        return;
    job->socket = conn->fd;
    job->stream = conn->stream;
    std::memcpy(job->root, r.data(), r.size());
    std::memcpy(job->date, d.data(), d.size());

    list_started();  // counted before the thread runs, so a wait never misses it
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t id;
    int rc = pthread_create(&id, &attr, thread, job);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete job;
        list_ended();
        return;  // the host keeps the connection and answers nothing more
    }
    cgi_mutex_lock();
    conn->taken_over = 1;
    cgi_mutex_unlock();
}

void day_procedure(IndexListJob *job)
{
    g_S_HandleGetIndexListFromDate(job, 1);
}

void date_procedure(IndexListJob *job)
{
    g_S_HanldeParseDateListFromRecordinglist(job->socket, job->root);
}

}  // namespace

std::string RecordingIndexEntry::line() const
{
    return "<recording recordingid=\"" + escape_html(recordingid) + "\" diskid=\"SD_DISK\" size=\"" +
           std::to_string(size_kb) + " KB\" recordingtype=\"recover\" starttime=\"" + starttime + "\" date=\"" + date +
           "\"/>\r\n";
}

int g_F_n_ParseRecordFile(const char *name, char *date, char *time)
{
    if (!name || !date || !time)
        return 0;
    date[0] = time[0] = '\0';
    std::string_view n(name);
    if (n.size() < 19 || n.size() > kNameMax)
        return 0;
    std::string_view stamp;
    if (ends_with(n, ".mp4") || ends_with(n, ".tar") || ends_with(n, ".avi")) {
        stamp = n.substr(n.size() - 19);
    } else if (ends_with(n, ".jpg") || ends_with(n, ".jpeg")) {
        size_t last = n.rfind('_');
        size_t second = last == 0 || last == std::string_view::npos ? std::string_view::npos : n.rfind('_', last - 1);
        stamp = second != std::string_view::npos && second >= 9 ? n.substr(second - 8) : n;
    } else {
        return 0;
    }
    // 8 digits, "_", 6 digits; what follows (extension, sequence number) is not kept.
    size_t d = 0;
    while (d < 8 && d < stamp.size() && stamp[d] >= '0' && stamp[d] <= '9')
        ++d;
    std::memcpy(date, stamp.data(), d);
    date[d] = '\0';
    if (d != 8 || stamp.size() < 9 || stamp[8] != '_')
        return 0;
    size_t t = 0;
    while (t < 6 && 9 + t < stamp.size() && stamp[9 + t] >= '0' && stamp[9 + t] <= '9')
        ++t;
    std::memcpy(time, stamp.data() + 9, t);
    time[t] = '\0';
    return t == 6 ? 1 : 0;
}

int g_S_CreateInfFile(FILE *reply, FILE *cache, const char *folder, const char *name)
{
    if (!folder || !name)
        return 0;
    std::string path = std::string(folder) + name;
    struct stat st;
    if (::stat(root_path(path).c_str(), &st) != 0 || st.st_size <= 0)
        return 0;  // still being written, or gone
    RecordingIndexEntry entry;
    char date[9], time[7];
    if (!g_F_n_ParseRecordFile(name, date, time))
        return 0;
    entry.recordingid = name;
    entry.size_kb = static_cast<long long>(st.st_size) >> 10;
    entry.starttime = time;
    entry.date = date;
    std::string line = entry.line();
    write_text(reply, line);
    if (cache)
        write_text(cache, line);
    return 1;
}

int g_S_WriteFile(int socket, const char *path)
{
    int fd = path ? ::open(root_path(path).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC) : -1;
    if (fd < 0)
        return -1;
    char buf[kPieceSize];
    int rc = 0;
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (write_with_timeout(socket, buf, static_cast<int>(n), kWriteTimeoutMs) < 1) {
            printf("g_S_WriteFile %s fail %d\n", path, static_cast<int>(n));
            rc = -1;
            break;
        }
    }
    ::close(fd);
    return rc;
}

void g_S_HandleGetIndexListFromDate(IndexListJob *job, int single)
{
    if (!job)
        return;
    std::string folder = with_slash(job->root) + job->date + "/";
    if (!single) {
        day_list(job->all_days, folder, false);
        return;
    }
    ReplyFile reply = open_reply(kDayList);
    if (!reply.file)
        return;  // nothing to send: the thread closes the connection
    if (!day_list(reply.file, folder, true))
        write_text(reply.file, std::string(kListHead) + kListTail);
    send_and_delete(job->socket, job->stream, reply);
}

void g_S_HandleGetAllIndexList(IndexListJob *job)
{
    if (!job)
        return;
    ReplyFile reply = open_reply(kAllList);
    if (!reply.file)
        return;
    write_text(reply.file, kListHead);
    job->all_days = reply.file;
    for (const std::string &date : date_folders(job->root)) {
        std::snprintf(job->date, sizeof job->date, "%s", date.c_str());
        g_S_HandleGetIndexListFromDate(job, 0);
    }
    job->all_days = nullptr;
    job->date[0] = '\0';
    write_text(reply.file, kListTail);
    send_and_delete(job->socket, job->stream, reply);
}

void g_S_HanldeParseDateListFromRecordinglist(int socket, const char *root)
{
    ReplyFile reply = open_reply(kDateList);
    if (!reply.file)
        return;
    write_text(reply.file, kDateHead);
    for (const std::string &date : date_folders(root ? root : ""))
        write_text(reply.file, "<date>" + date + "</date>\r\n");
    write_text(reply.file, kDateTail);
    send_and_delete(socket, nullptr, reply);
}

void *g_S_GetIndexListFromDateThread(void *job)
{
    return run_list_thread(job, day_procedure);
}

void *g_S_GetAllIndexListThread(void *job)
{
    return run_list_thread(job, g_S_HandleGetAllIndexList);
}

void *g_S_ParseDateListFromRecordinglistThread(void *job)
{
    return run_list_thread(job, date_procedure);
}

void g_S_GetIndexListFromDate(httpd_fd *conn, const char *root, const char *date)
{
    start_list(conn, root, date, g_S_GetIndexListFromDateThread);
}

void g_S_GetAllIndexList(httpd_fd *conn, const char *root)
{
    start_list(conn, root, "", g_S_GetAllIndexListThread);
}

void g_S_ParseDateListFromRecordinglist(httpd_fd *conn, const char *root)
{
    start_list(conn, root, "", g_S_ParseDateListFromRecordinglistThread);
}

void g_S_GetIndexListFromDate_PnP(httpd_fd *conn, const char *root, const char *date)
{
    ReplyFile reply = open_reply(kDayList);
    if (!reply.file) {
        send_text(conn, kDayList, kPnpEmpty);
        return;
    }
    write_text(reply.file, kPnpHead);
    std::string day = std::string(root ? root : "") + (date ? date : "");
    // The date folder, then its overflow folders up to the first without an index.
    for (int n = 0; n <= kOverflowFolders; ++n) {
        std::string folder = n == 0 ? day : day + "_" + std::to_string(n);
        if (!copy_index_lines(folder + "/recordinglist.xml", reply.file))
            break;
    }
    write_text(reply.file, kPnpTail);
    send_reply(conn, reply);
}

void g_S_GetAllIndexList_PnP(httpd_fd *conn, const char *datelist, const char *root)
{
    // The recorder's date list is read once, as it stands now, and the days looked up from it.
    std::optional<std::string> dates = datelist ? read_file(datelist) : std::nullopt;
    ReplyFile reply = open_reply(kAllList);
    if (!dates || !reply.file) {
        if (reply.file) {
            close_reply(reply);
            remove_file(reply.path);
        }
        send_text(conn, kAllList, kPnpEmpty);
        return;
    }
    write_text(reply.file, kPnpHead);
    for (size_t pos = 0; pos < dates->size();) {
        size_t end = dates->find('\n', pos);
        std::string_view line = std::string_view(*dates).substr(pos, end == std::string::npos ? end : end - pos);
        pos = end == std::string::npos ? dates->size() : end + 1;
        size_t at = line.find("<date>");
        if (line.size() > 511 || at == std::string_view::npos)
            continue;
        std::string_view date = line.substr(at + 6, 8);
        if (date.size() == 8 && all_digits(date))  // a date from the file names a folder: digits only
            copy_index_lines(std::string(root ? root : "") + "/" + std::string(date) + "/recordinglist.xml",
                             reply.file);
    }
    write_text(reply.file, kPnpTail);
    send_reply(conn, reply);
}

void g_S_ParseDateListFromRecordinglist_PnP(httpd_fd *conn, const char *datelist)
{
    std::optional<std::string> dates = datelist ? read_file(datelist) : std::nullopt;
    // The recorder's file carries no closing tag.
    send_text(conn, kDateList, dates ? *dates + "</datelist>" : std::string(kPnpDatesEmpty));
}

int index_lists_running()
{
    std::lock_guard<std::mutex> lock(g_running_mutex);
    return g_running;
}

bool wait_index_lists_idle(int timeout_ms)
{
    std::unique_lock<std::mutex> lock(g_running_mutex);
    return g_running_idle.wait_for(lock, std::chrono::milliseconds(timeout_ms), [] { return g_running == 0; });
}

}  // namespace camcgi
