#include "settings/maintenance_cgis.h"

#include "core/file_sender.h"
#include "platform/command_runner.h"
#include "platform/files.h"
#include "platform/path_root.h"
#include "platform/private_files.h"
#include "platform/reboot.h"
#include "platform/syslog.h"
#include "platform/system_time.h"
#include "platform/timed_io.h"
#include "settings/admin_replies.h"
#include "settings/applier_text.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <strings.h>
#include <vector>

namespace camcgi {

namespace {
constexpr int kLogWriteMs = 2000;
constexpr int kTimeAnswerMs = 1000;
constexpr size_t kLogPiece = 4096;
constexpr char kConnectionLogs[2][32] = {"/tmp/ConnectionLog.1", "/tmp/ConnectionLog"};
constexpr char kSystemLogs[2][32] = {"/var/log/messages.1", "/var/log/messages"};
constexpr char kMonths[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

const char *flavour_name(const char *url, const char *alternative, const char *name)
{
    return url && std::strstr(url, alternative) ? alternative : name;
}

bool contains_nocase(std::string_view text, std::string_view part)
{
    if (part.empty())
        return true;
    for (size_t i = 0; i + part.size() <= text.size(); ++i)
        if (strncasecmp(text.data() + i, part.data(), part.size()) == 0)
            return true;
    return false;
}

// ---- logs ----

// One log file at a time: what send returns for each line (at most 4,095 characters) or each
// piece of 4,096 bytes is written; a missing file is skipped, a failed write ends the file.
using LogFilter = std::function<std::optional<std::string>(std::string_view)>;

struct FileCloser {
    void operator()(FILE *f) const { std::fclose(f); }
};

bool send_text(httpd_fd *conn, const std::string &text)
{
    return text.empty() || write_with_timeout(conn->fd, text.data(), static_cast<int>(text.size()), kLogWriteMs) > 0;
}

void send_log_lines(httpd_fd *conn, const char *file, const LogFilter &filter)
{
    std::unique_ptr<FILE, FileCloser> in(std::fopen(root_path(file).c_str(), "r"));
    if (!in)
        return;
    char line[kLogPiece];
    while (std::fgets(line, sizeof line, in.get())) {
        std::optional<std::string> out = filter(line);
        if (out && !send_text(conn, *out))
            return;
    }
}

void send_log_pieces(httpd_fd *conn, const char *file, const LogFilter &filter)
{
    std::unique_ptr<FILE, FileCloser> in(std::fopen(root_path(file).c_str(), "r"));
    if (!in)
        return;
    char piece[kLogPiece];
    for (size_t n; (n = std::fread(piece, 1, sizeof piece, in.get())) > 0;) {
        std::optional<std::string> out = filter(std::string_view(piece, n));
        if (out && !send_text(conn, *out))
            return;
    }
}

std::string replaced(std::string_view text, std::string_view word)
{
    std::string out(text);
    for (const char *facility : {"user.err", "user.debug"}) {
        size_t len = std::strlen(facility);
        for (size_t at = out.find(facility); at != std::string::npos; at = out.find(facility, at + word.size()))
            out.replace(at, len, word);
    }
    return out;
}

bool calderwyn()
{
    return brand_is("Calderwyn-Folvex");
}

// The facility words of the brand's log: "UserLog" for settings changes, "SysLog" for the rest.
std::string brand_rewritten(std::string_view text)
{
    return replaced(text, text.find("nvram_set") != std::string_view::npos ? "UserLog" : "SysLog");
}

// The line rules of a search through the system log.
std::optional<std::string> system_log_line(std::string_view line, const std::string &grep, bool hide_qelt)
{
    if (calderwyn()) {
        if (line.find("nvram_set") != std::string_view::npos && same_nocase(grep.c_str(), "UserLog"))
            return replaced(line, "UserLog");
        if (same_nocase(grep.c_str(), "SysLog"))
            return replaced(line, "SysLog");
        return std::nullopt;
    }
    if (hide_qelt && line.find("Qelt") != std::string_view::npos)
        return std::nullopt;
    if (!contains_nocase(line, grep))
        return std::nullopt;
    return std::string(line);
}

// ---- server report ----

bool key_file(std::string_view name)
{
    for (std::string_view ending : {".key", ".pem", ".p12", ".pfx"})
        if (name.size() >= ending.size() && strncasecmp(name.data() + name.size() - ending.size(), ending.data(), ending.size()) == 0)
            return true;
    return false;
}

std::string real_path_of(const std::string &path)
{
    char buf[PATH_MAX];
    return ::realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

bool strictly_below(const std::string &real, const std::string &tree)
{
    return !tree.empty() && real.size() > tree.size() + 1 && real.compare(0, tree.size(), tree) == 0 &&
           real[tree.size()] == '/';
}

// A name the report may pack, without its leading "/": absolute, normalised, below /tmp or
// /var/log as written and as its real path, no key file.
std::optional<std::string> report_name(std::string_view name)
{
    if (name.empty() || name.front() != '/')
        return std::nullopt;
    std::vector<std::string_view> segments;
    for (size_t start = 1; start <= name.size();) {
        size_t end = std::min(name.find('/', start), name.size());
        std::string_view segment = name.substr(start, end - start);
        start = end + 1;
        if (segment.empty() || segment == ".")
            continue;
        if (segment == "..")
            return std::nullopt;
        for (unsigned char c : segment)
            if (c < 0x20 || c == 0x7f)
                return std::nullopt;
        segments.push_back(segment);
    }
    bool in_tmp = segments.size() >= 2 && segments[0] == "tmp";
    bool in_log = segments.size() >= 3 && segments[0] == "var" && segments[1] == "log";
    if ((!in_tmp && !in_log) || key_file(segments.back()))
        return std::nullopt;
    std::string normal;
    for (std::string_view segment : segments)
        normal += "/" + std::string(segment);
    std::string real = real_path_of(root_path(normal));
    if (!strictly_below(real, real_path_of(root_path(in_tmp ? "/tmp" : "/var/log"))))
        return std::nullopt;  // missing, or a link out of the folder
    return normal.substr(1);
}

// ---- time ----

// A name a script may call or assign: identifiers joined by ".".
bool javascript_name(const char *text)
{
    if (!text || !*text || std::strlen(text) > 64)
        return false;
    bool start = true;
    for (const char *p = text; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '.') {
            if (start)
                return false;
            start = true;
        } else if (std::isalpha(c) || c == '_' || c == '$' || (!start && std::isdigit(c))) {
            start = false;
        } else {
            return false;
        }
    }
    return !start;
}

std::string time_text()
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    get_system_datetime(&year, &month, &day, &hour, &minute, &second);
    char text[64];
    std::snprintf(text, sizeof text, "%s %02d, %04d %02d:%02d:%02d", month >= 1 && month <= 12 ? kMonths[month - 1] : "",
                  day, year, hour, minute, second);
    return text;
}

void answer_time(httpd_fd *conn)
{
    const char *variable = get_cgi("JsVar");
    const char *callback = get_cgi("OnJs");
    if ((variable && !javascript_name(variable)) || (callback && !javascript_name(callback)))
        return;  // only names ever reach a script
    std::string answer;
    if (variable)
        answer = std::string(variable) + "=\"" + time_text() + "\";";
    if (callback)
        answer += std::string(callback) + "();";
    if (!variable && !callback)
        answer = time_text() + "\r\n";
    write_answer(conn, answer, kTimeAnswerMs);
}

// A field as a decimal number; an absent one is 0.
bool number_field(const char *name, int &out)
{
    const char *value = get_cgi(name);
    std::optional<int> n = field_number(value ? value : "");
    out = n.value_or(0);
    return n.has_value();
}

bool set_time_from_fields()
{
    int year, month, day, hour, minute, second;
    bool read = number_field("year", year) && number_field("month", month) && number_field("day", day) &&
                number_field("hour", hour) && number_field("minute", minute) && number_field("second", second);
    if (!read || year < 2008 || year > 2031 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;
    return set_system_datetime(year, month, day, hour, minute, second) == 0;
}
}  // namespace

extern "C" {

int restart_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    return cgi_in(method, url, conn, content_length, flavour_name(url, "restart.cgi", "reboot.cgi"));
}

void restart_cgi_out(const char *, httpd_fd *conn)
{
    if (!param_cgi_response) {
        sys_log(LOG_ERR, "restart_cgi_out : param_cgi_response fail");
        init_cgi(nullptr);
        return;
    }
    const char *redirect = get_cgi("redirect");
    queue_only_tag("[SYSTEM_RESTART]");
    answer_pending_restart(conn, redirect);
    init_cgi(nullptr);
    REBOOT(conn ? conn->stream : nullptr);
}

int serverreport_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    return cgi_in(method, url, conn, content_length, "serverreport.cgi");
}

void serverreport_cgi_out(const char *, httpd_fd *conn)
{
    std::vector<std::string> names;
    if (const char *file = get_cgi("file")) {
        std::string_view rest(file);
        while (!rest.empty()) {
            size_t blank = rest.find(' ');
            if (std::optional<std::string> name = report_name(rest.substr(0, blank)))
                names.push_back(*name);
            rest.remove_prefix(blank == std::string_view::npos ? rest.size() : blank + 1);
        }
    }
    init_cgi(nullptr);
    if (names.empty())
        return;  // nothing to pack: an empty reply
    std::optional<TempFile> archive = create_temp_file("/tmp/report", ".tgz");
    if (!archive)
        return;
    std::string path = archive->path();
    archive->close();
    std::vector<std::string> argv = {"tar", "-czf", root_path(path), "-C", root_path("/"), "--"};
    argv.insert(argv.end(), names.begin(), names.end());
    run_argv(argv);
    if (get_file_len(path.c_str()) > 0)
        do_file_with_thread_delete_after(path.c_str(), conn);
    else
        remove_file(path);
}

int connectionlog_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    return cgi_in(method, url, conn, content_length, "connectionlog.cgi");
}

void connectionlog_cgi_out(const char *, httpd_fd *conn)
{
    const char *grep = get_cgi("grep");
    std::string pattern = grep ? grep : "";
    for (const char *file : kConnectionLogs) {
        if (grep)
            send_log_lines(conn, file, [&](std::string_view line) -> std::optional<std::string> {
                return contains_nocase(line, pattern) ? std::optional<std::string>(std::string(line)) : std::nullopt;
            });
        else
            send_log_pieces(conn, file, [](std::string_view piece) { return std::string(piece); });
    }
    init_cgi(nullptr);
}

int systemlog_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    return cgi_in(method, url, conn, content_length, flavour_name(url, "systemlogd.cgi", "systemlog.cgi"));
}

void systemlog_cgi_out(const char *path, httpd_fd *conn)
{
    if (same_nocase(get_cgi("action"), "clean")) {
        for (const char *file : kSystemLogs)
            remove_file(file);
        write_answer(conn, "OK\r\n", 1000);
        init_cgi(nullptr);
        return;
    }
    const bool hide_qelt = path && std::strstr(path, "systemlogd.cgi") && brand_is("Brask");
    const char *grep = get_cgi("grep");
    std::string pattern = grep ? grep : "";
    for (const char *file : kSystemLogs) {
        if (grep)
            send_log_lines(conn, file, [&](std::string_view line) { return system_log_line(line, pattern, hide_qelt); });
        else
            send_log_pieces(conn, file, [&](std::string_view piece) -> std::optional<std::string> {
                if (hide_qelt)
                    return piece.find("Qelt") == std::string_view::npos ? std::optional<std::string>(std::string(piece))
                                                                         : std::nullopt;
                return calderwyn() ? brand_rewritten(piece) : std::string(piece);
            });
    }
    init_cgi(nullptr);
}

int systemlogdownload_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    if (conn)
        std::snprintf(conn->extra_header, sizeof conn->extra_header, "%s",
                      "Content-Disposition: attachment; filename=log.txt");
    return cgi_in(method, url, conn, content_length,
                  flavour_name(url, "systemlogdownloadd.cgi", "systemlogdownload.cgi"));
}

void systemlogdownload_cgi_out(const char *, httpd_fd *conn)
{
    const char *grep = get_cgi("grep");
    std::string pattern = grep ? grep : "";
    auto branded = [](std::string_view text) { return calderwyn() ? brand_rewritten(text) : std::string(text); };
    if (grep) {
        for (const char *file : kSystemLogs)
            send_log_lines(conn, file, [&](std::string_view line) { return system_log_line(line, pattern, false); });
    } else {
        send_log_pieces(conn, kSystemLogs[0], [&](std::string_view piece) { return branded(piece); });
        send_log_lines(conn, kSystemLogs[1], [&](std::string_view line) { return branded(line) + "\r\n"; });
    }
    init_cgi(nullptr);
}

int gettime_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    return cgi_in(method, url, conn, content_length, "gettime.cgi");
}

void gettime_cgi_out(const char *, httpd_fd *conn)
{
    if (same_nocase(get_cgi("action"), "get"))
        answer_time(conn);
    init_cgi(nullptr);
}

int date_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    return cgi_in(method, url, conn, content_length, flavour_name(url, "date.cgi", "time.cgi"));
}

void date_cgi_out(const char *, httpd_fd *conn)
{
    const char *action = get_cgi("action");
    if (same_nocase(action, "get"))
        answer_time(conn);
    else if (same_nocase(action, "set"))
        write_answer(conn, set_time_from_fields() ? "OK\r\n" : "FAIL\r\n", kTimeAnswerMs);
    init_cgi(nullptr);
}

}  // extern "C"

}  // namespace camcgi
