// The second flavour's dispatcher: table choice with the "var.js" rule, row search with custom
// MJPEG URLs, the run-time levels of the snapshot and MJPEG rows, authentication, input, the
// head with the uid cookie, output.
#include "core/dispatch_second.h"

#include "core/digest_auth.h"
#include "core/dispatch.h"
#include "core/file_sender.h"
#include "core/mime_tables_second.h"
#include "core/reply_head.h"
#include "core/row_search.h"
#include "core/table_fill.h"
#include "platform/nvram.h"
#include "platform/profile_library.h"
#include "platform/timed_io.h"
#include "settings/profile_rules.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

using namespace camcgi;

extern "C" {
uint8_t vg_nSnapshotStatus = 2;
}

namespace {
constexpr size_t kPathSize = 256;
constexpr size_t kExtraLinesMax = kHeadExtraLinesSize - 1;
constexpr int kReplyTimeoutMs = 4000;

bool contains(const char *text, const char *word)
{
    return text && std::strstr(text, word);
}

// The row that takes the match text, and the profile whose custom MJPEG URL took it (or 0).
MimeHandlerRow *find_row(MimeHandlerRow *table, const char *text, int try_alternative, int &profile)
{
    profile = 0;
    if (const RowSearch *search = prepared_row_search(table)) {
        size_t first = search->find(text, try_alternative != 0);
        // Only the rows that offer custom URLs can take a text their patterns do not.
        for (uint16_t i : search->marked_rows()) {
            if (i >= first)
                break;
            if ((profile = g_F_n_Checkvm_sURL(table[i].pattern, text)) > 0)
                return table + i;
        }
        return first < search->rows() ? table + first : nullptr;
    }
    for (MimeHandlerRow *row = table; row->pattern && row->pattern[0]; ++row) {
        if (match(row->pattern, text))
            return row;
        if (try_alternative && row->alt_pattern && match(row->alt_pattern, text))
            return row;
        if ((profile = g_F_n_Checkvm_sURL(row->pattern, text)) > 0)
            return row;
    }
    return nullptr;
}

// Who may take a snapshot or watch the MJPEG stream follows the settings at every request.
void rewrite_stream_level(MimeHandlerRow *row)
{
    if (contains(row->pattern, "image/jpeg.cgi"))
        row->access_level = strcasecmp(nvram_safe_get("System.Snapshot").c_str(), "password") == 0
                                ? ACCESS_ADMIN
                                : ACCESS_ANYONE;
    else if (contains(row->pattern, "video/mjpg.cgi**"))
        row->access_level = strcasecmp(nvram_safe_get("System.MStreamMode").c_str(), "anonymous") == 0
                                ? ACCESS_ANYONE
                                : ACCESS_ADMIN;
}

bool writes_own_head(const MimeHandlerRow *row)
{
    return contains(row->pattern, "common/authentication.cgi") || contains(row->pattern, "config/firmwareupgrade.cgi");
}

// The uid cookie follows the other extra lines; a line that would not fit is left out whole.
void add_cookie_line(const httpd_fd *conn, char *extra_lines)
{
    std::string cookie = camcgi::uid_cookie_header(conn, conn->uid);
    if (cookie.empty())
        return;
    std::string lines = extra_lines[0] ? std::string(extra_lines) + "\r\n" + cookie : cookie;
    if (lines.size() <= kExtraLinesMax)
        std::memcpy(extra_lines, lines.c_str(), lines.size() + 1);
}
}  // namespace

extern "C" void g_S_InitialSnapshotStatus(httpd_fd * /*conn*/)
{
    if (vg_nSnapshotStatus == 2)
        vg_nSnapshotStatus = g_F_n_GetMaxFPSOfProfile(0) == 60 ? 0 : 1;
}

bool camcgi::offers_custom_urls(const MimeHandlerRow &row)
{
    return row.pattern && strcasecmp(row.pattern, "video/mjpg.cgi**") == 0;
}

extern "C" int g_F_n_Checkvm_sURL(const char *pattern, const char *match_text)
{
    MimeHandlerRow row{};
    row.pattern = pattern;
    if (!match_text || !offers_custom_urls(row))
        return 0;
    int profiles = get_max_profile();
    for (int n = 1; n <= profiles; ++n) {
        std::string entry = nvram_safe_get("Network.MJPG.M%d.URLEntry", n);
        if (!entry.empty() && match((entry + "**").c_str(), match_text))
            return n;
    }
    return 0;
}

extern "C" void g_S_GenHttpdHdr(const MimeHandlerRow *row, const httpd_fd *conn, char *extra_lines,
                                char *content_type)
{
    gen_httpd_hdr(row, conn, extra_lines, content_type);
}

namespace camcgi {
std::string uid_cookie_header(const httpd_fd *conn, const char *uid)
{
    if (!conn || !uid || !*uid)
        return {};
    // Our uids are letters and digits; anything else from a request is not echoed into a head.
    for (const char *p = uid; *p; ++p)
        if (!std::isalnum(static_cast<unsigned char>(*p)))
            return {};
    // "; secure" only for the camera's own TLS front end on loopback.
    bool tls_front = conn->force_remote == 0 && strcasecmp(conn->peer_ip, "127.0.0.1") == 0;
    return std::string("Set-Cookie: uid=") + uid + (tls_front ? "; secure" : "") + "; path=/; HttpOnly";
}

int dispatch_second_flavour(MimeHandlerRow *web_table, MimeHandlerRow *cgi_table, httpd_fd *conn,
                            const char *path, const char *url, const char *authorization, int content_length,
                            const char *method, int try_alternative)
{
    g_S_InitialSnapshotStatus(conn);
    char match_text[kPathSize] = {};
    char extra_lines[kHeadExtraLinesSize] = {};
    char content_type[kHeadContentTypeSize] = {};
    if (!conn || !path)
        return 404;
    if (!url)
        url = "";
    if (!method)
        method = "";
    DigestRequest request;
    RowFileScope row_file;
    if (!dispatch_match_text(path, match_text, sizeof match_text))
        return 404;  // no row names a path this long

    MimeHandlerRow *table = std::strstr(match_text, "var.js") || is_page_path(match_text) ? web_table : cgi_table;
    int profile = 0;
    MimeHandlerRow *row = find_row(table, match_text, try_alternative, profile);
    if (!row)
        return 404;
    // A row whose handler is not built yet keeps its place, so no later row answers for it.
    if (camcgi::not_built(row->input) || camcgi::not_built(row->output))
        return 404;
    if (!file_row_confined(row, match_text, conn->fd))
        return 404;  // answered as for a missing file

    if (row->auth) {
        rewrite_stream_level(row);
        if (row->auth(url, conn, authorization, static_cast<int>(std::strlen(url)), row, 1) != CGI_DONE)
            return 203;  // the authentication function has written its refusal
    }
    if (strcasecmp(method, "post") == 0 && !row->input)
        return 501;
    if (row->input) {
        // A stream taken through its custom URL is asked for under that URL's own text.
        std::string entry = profile > 0 ? nvram_safe_get("Network.MJPG.M%d.URLEntry", profile) : std::string();
        int r = row->input(method, profile > 0 ? entry.c_str() : url, conn, authorization, content_length);
        if (r == CGI_FAIL)
            return 500;
        if (r == CGI_BAD_COMMAND)
            return 404;
        if (r != CGI_DONE)
            return 200;  // the input function answered or took the connection
    }
    if (!row->output)
        return 200;
    if (file_row_missing(row, conn->fd))
        return 404;  // said before a head promises the file

    if (!writes_own_head(row)) {
        g_S_GenHttpdHdr(row, conn, extra_lines, content_type);
        if (conn->uid[0] && contains(row->pattern, ".cgi") && !contains(row->pattern, "querywebinfo.cgi"))
            add_cookie_line(conn, extra_lines);
        send_reply_head(conn->fd, 200, "Ok", extra_lines, content_type, 0);
    }
    row->output(dispatch_output_path(path, match_text).c_str(), conn);
    return 200;
}
}  // namespace camcgi

extern "C" int g_F_nBRASKCgiMimeHandler(httpd_fd *conn, const char *path, const char *url,
                                        const char *authorization, int content_length, const char *method,
                                        void * /*reserved*/, int try_alternative)
{
    return camcgi::dispatch_second_flavour(vg_tMimeBraskWebHandlers, vg_tMimeKiropHandlers, conn, path, url,
                                           authorization, content_length, method, try_alternative);
}

extern "C" int g_F_n_QueryWebInfoCGIIn(const char *method, const char *url, httpd_fd *conn,
                                       const char * /*authorization*/, int content_length)
{
    cgi_in(method, url, conn, content_length, "querywebinfo.cgi");
    return CGI_DONE;
}

extern "C" void g_S_QueryWebInfoCGIOut(const char * /*path*/, httpd_fd *conn)
{
    if (getparam_result && conn) {
        int n = snprintf(getparam_result, GETPARAM_RESULT_SIZE, "info=%s\r\n",
                         nvram_safe_get("System.WebInfo").c_str());
        if (n >= GETPARAM_RESULT_SIZE)
            n = GETPARAM_RESULT_SIZE - 1;
        write_with_timeout(conn->fd, getparam_result, n, kReplyTimeoutMs);
    }
    init_cgi(nullptr);
}
