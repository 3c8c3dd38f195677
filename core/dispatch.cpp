// The first flavour's dispatcher: table choice, row search, authentication, input, head, output.
#include "core/dispatch.h"

#include "core/digest_auth.h"
#include "core/file_sender.h"
#include "core/page_path.h"
#include "core/page_tree.h"
#include "core/reply_head.h"
#include "core/row_search.h"
#include "core/table_fill.h"
#include "platform/nvram.h"
#include "platform/timed_io.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <strings.h>
#include <utility>

namespace camcgi {

namespace {
constexpr size_t kPathSize = 256;

bool is_playback_url(const char *url)
{
    return std::strstr(url, "playcontinuousmp4.cgi") || std::strstr(url, "playmp4.cgi");
}
}

bool is_page_path(const char *text)
{
    const char *asp = std::strstr(text, ".asp");
    if (asp && asp[4] == '\0')
        return true;
    return std::strstr(text, "edevicedesc.xml") != nullptr;
}

bool dispatch_match_text(const char *path, char *out, size_t size)
{
    while (*path == '?')
        ++path;
    // One spelling of the path for the row search, the checks and the output function alike.
    std::string file = normalised_request_path(std::string_view(path, std::strcspn(path, "?")));
    if (file.size() >= size)
        return false;
    std::memcpy(out, file.data(), file.size());
    out[file.size()] = '\0';
    return true;
}

std::string dispatch_output_path(const char *path, const char *match_text)
{
    const char *p = path;
    while (*p == '?')
        ++p;
    return std::string(path, p) + match_text + (p + std::strcspn(p, "?"));
}

bool file_row_confined(const MimeHandlerRow *row, const char *match_text, int sock)
{
    if (row->output != do_file_with_thread)
        return true;
    return (std::strcmp(match_text, "/") == 0 || page_path_confined(match_text)) && prepare_row_file(match_text, sock);
}

void send_reply_head(int fd, int status, const char *reason, const char *extra_lines, const char *content_type,
                     int keep_alive)
{
    if (fd < 0)
        return;
    ReplyHead head(status, reason, extra_lines, content_type, keep_alive);
    if (!hold_head_for_row_file(fd, head.data(), head.size()))
        write_with_timeout(fd, head.data(), static_cast<int>(head.size()), kHeadTimeoutMs);
}

bool file_row_missing(const MimeHandlerRow *row, int sock)
{
    return row->output == do_file_with_thread && row_file_missing(sock);
}

namespace {
// A call without the alternative flag that answered 404: the host may look at the same request
// again with the flag, and that call goes on with its request, so its header keeps its count.
struct PlainPass {
    const httpd_fd *conn = nullptr;
    std::string path, url;
    std::optional<std::string> authorization;
    uint64_t request = 0;
};
thread_local PlainPass t_plain_404;

std::optional<std::string> header_text(const char *authorization)
{
    return authorization ? std::optional<std::string>(authorization) : std::nullopt;
}

// The request an alternative pass goes on with: the one of the call just before it, when that
// was the same request's plain pass; 0 for a new request.
uint64_t resumed_request(const httpd_fd *conn, const char *path, const char *url, const char *authorization,
                         int try_alternative)
{
    PlainPass last = std::exchange(t_plain_404, PlainPass{});
    if (!try_alternative || !path || last.request == 0 || last.conn != conn || last.path != path ||
        last.url != (url ? url : "") || last.authorization != header_text(authorization))
        return 0;
    return last.request;
}

int dispatch_pass(MimeHandlerRow *web_table, MimeHandlerRow *cgi_table, httpd_fd *conn, const char *path,
                  const char *url, const char *authorization, int content_length, const char *method,
                  int try_alternative)
{
    char match_text[kPathSize] = {};
    char extra_lines[kHeadExtraLinesSize] = {};
    char content_type[kHeadContentTypeSize] = {};
    if (!conn || !path)
        return 404;
    if (!url)
        url = "";
    if (!method)
        method = "";
    if (vg_nBRASKCGI < 0)
        vg_nBRASKCGI = strcasecmp(nvram_safe_get("Brand.Brand").c_str(), "Brask") == 0 ? 1 : 0;
    RowFileScope row_file;

    if (!dispatch_match_text(path, match_text, sizeof match_text))
        return 404;  // no row names a path this long

    MimeHandlerRow *table = is_page_path(match_text) ? web_table : cgi_table;
    MimeHandlerRow *row = find_table_row(table, match_text, try_alternative);
    if (!row)
        return 404;
    // A row whose handler is not built yet keeps its place, so no later row answers for it.
    if (camcgi::not_built(row->input) || camcgi::not_built(row->output))
        return 404;
    if (!file_row_confined(row, match_text, conn->fd))
        return 404;  // answered as for a missing file

    if (row->auth &&
        row->auth(url, conn, authorization, static_cast<int>(std::strlen(url)), row, 1) != CGI_DONE)
        return 203;  // the authentication function has written its refusal
    if (strcasecmp(method, "post") == 0 && !row->input)
        return 501;
    if (row->input) {
        int r = row->input(method, url, conn, authorization, content_length);
        if (r == CGI_FAIL)
            return 500;
        if (r != CGI_DONE)
            return 200;  // the input function answered or took the connection
    }
    if (!row->output)
        return 200;
    if (file_row_missing(row, conn->fd))
        return 404;  // said before a head promises the file

    gen_httpd_hdr(row, conn, extra_lines, content_type);
    if (is_playback_url(url)) {
        if (conn->range_requested)
            send_reply_head(conn->fd, 206, "Partial Content", extra_lines, content_type, 1);
        else
            send_reply_head(conn->fd, 200, "Ok", extra_lines, content_type, 1);
    } else {
        send_reply_head(conn->fd, 200, "Ok", extra_lines, content_type, 0);
    }
    row->output(dispatch_output_path(path, match_text).c_str(), conn);
    return 200;
}
}  // namespace

int dispatch_first_flavour(MimeHandlerRow *web_table, MimeHandlerRow *cgi_table, httpd_fd *conn,
                           const char *path, const char *url, const char *authorization,
                           int content_length, const char *method, int try_alternative)
{
    DigestRequest request(resumed_request(conn, path, url, authorization, try_alternative));
    int status = dispatch_pass(web_table, cgi_table, conn, path, url, authorization, content_length, method,
                               try_alternative);
    if (status == 404 && !try_alternative && path)
        t_plain_404 = {conn, path, url ? url : "", header_text(authorization), request.id()};
    return status;
}

int check_page_access(const char *page, const char *url, httpd_fd *conn, const char *authorization)
{
    if (!page || !conn)
        return CGI_FAIL;
    char match_text[kPathSize] = {};
    MimeHandlerRow *row = nullptr;
    if (dispatch_match_text(page, match_text, sizeof match_text))
        row = find_table_row(is_page_path(match_text) ? mime_web_handlers : mime_handlers, match_text, 1);
    // No row serves the name, or it names no file of the page tree: answered as missing.
    if (!row || camcgi::not_built(row->output) || !page_path_confined(match_text) || page_file_refused(match_text)) {
        handle_httpd_response_code(conn, 404);
        return CGI_ERROR_PAGE_SENT;
    }
    if (!row->auth)
        return CGI_DONE;
    const char *u = url ? url : "";
    return row->auth(u, conn, authorization, static_cast<int>(std::strlen(u)), row, 1) == CGI_DONE ? CGI_DONE
                                                                                                   : CGI_FAIL;
}

extern "C" CAMCGI_EXPORT int cgi_mime_handler(httpd_fd *conn, const char *path, const char *url,
                                const char *authorization, int content_length, const char *method,
                                int try_alternative)
{
    return dispatch_first_flavour(mime_web_handlers, mime_handlers, conn, path, url, authorization,
                                  content_length, method, try_alternative);
}

}  // namespace camcgi
