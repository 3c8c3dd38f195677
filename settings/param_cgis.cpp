// The first flavour's parameter CGIs: getparam.cgi, setparam.cgi, param.cgi (config.cgi,
// config/configd.cgi) and the camera's own innerconfig rows.
#include "settings/param_cgis.h"

#include "camcgi/httpd.h"
#include "core/dispatch.h"
#include "core/http_auth.h"
#include "core/login_sessions.h"
#include "core/page_path.h"
#include "core/page_tree.h"
#include "core/template_engine.h"
#include "platform/nvram.h"
#include "platform/syslog.h"
#include "platform/timed_io.h"
#include "settings/accounts.h"
#include "settings/applier_text.h"
#include "settings/dynamic_params.h"
#include "settings/listing_rights.h"
#include "settings/pipeline.h"
#include "settings/set_buffers.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace camcgi {

namespace {
constexpr int kGetparamBufferSize = 256;  // getparam.cgi listings are cut here
constexpr int kGetparamTimeoutMs = 2000;
constexpr int kShortAnswerTimeoutMs = 500;
constexpr int kErrorLinesTimeoutMs = 1000;

const char *const kRestartTags[] = {
    "[SYSTEM_RESTART]",   "[PROFILEMODE_CHANGE]", "[HTTPD_PORT_RESTART]",   "[NETWORK_RESTART]",
    "[MAC_RESTART]",      "[NETWORK_WIRED_ONLY]", "[WIRELESS_RESTART]",     "[WIRELESS_MODE_CHANGE]",
    "[WIRELESS_IP_RESTART]", "[PPPOE_RESTART]",   "[FACTORY_DEFAULT]",      "[HARD_FACTORY_DEFAULT]",
    "[RESTORE_PARAM]",    "[BRAND_RESTART]",      "[STREAMING_RESTART]",    "[CONFIG_CHANGE]",
    "[MEGAMODE_CHANGE]",
};

const char *const kInnerNames[] = {"innerconfig.cgi", "innerconfigptz.cgi", "innerusrgrp.cgi"};

void write_text(httpd_fd *conn, const char *text, int timeout_ms)
{
    if (conn && text)
        write_with_timeout(conn->fd, text, static_cast<int>(std::strlen(text)), timeout_ms);
}

void prepare_restart_page()
{
    update_redirect(param_cgi_response);
}

bool restart_pending()
{
    for (const char *tag : kRestartTags)
        if (tag_pending(tag))
            return true;
    return tag_pending("[DDNS_RESTART]") && stored_is("Network.DNSUpdate.Enabled", "yes") &&
           nvram_safe_get("Network.DNSUpdate.Server") == "rorevivoved";
}

// The short answer: error lines, the restart notice, or "OK".
void short_answer(httpd_fd *conn)
{
    if (setparam_result[0]) {
        write_text(conn, setparam_result, kErrorLinesTimeoutMs);
    } else if (tag_pending("[WDRMODE_CHANGE_REBOOT]")) {
        prepare_restart_page();
        write_text(conn, "REBOOTING\r\n", kShortAnswerTimeoutMs);
    } else {
        write_text(conn, "OK\r\n", kShortAnswerTimeoutMs);
    }
}

// With a "redirect" field naming a page the answer is that page.
void redirect_answer(httpd_fd *conn, const char *redirect)
{
    if (!redirect_names_page(redirect))
        return;
    if (restart_pending()) {
        prepare_restart_page();
        do_file_with_thread("asp/autoredirect.asp", conn);
        return;
    }
    send_redirect_page(conn, redirect);
}
}

bool redirect_names_page(const char *redirect)
{
    return redirect && !same_nocase(redirect, "none") && (std::strstr(redirect, ".html") || std::strstr(redirect, ".asp"));
}

int check_redirect_page(int result, const char *url, httpd_fd *conn, const char *authorization, bool lists)
{
    if (result != CGI_DONE || !conn || conn->fd < 0 || (lists && same_nocase(get_cgi("action"), "list")))
        return result;  // a list sends no page, and the camera's own requests have no client
    const char *redirect = get_cgi("redirect");
    if (!redirect_names_page(redirect))
        return result;
    int access = check_page_access(redirect, url, conn, authorization);
    if (access == CGI_DONE)
        return result;
    init_cgi(nullptr);
    take_listing_caller_is_super();
    return access == CGI_FAIL ? CGI_INVALID : access;  // answered either way
}

void send_redirect_page(httpd_fd *conn, const char *redirect)
{
    if (!redirect_names_page(redirect) || !page_path_confined(redirect))
        return;  // a name outside the page tree is never sent
    size_t file_len = std::strcspn(redirect, "?");
    std::string page = normalised_request_path(std::string_view(redirect, file_len)) + (redirect + file_len);
    do_file_with_thread(page.c_str(), conn);
}

extern "C" int getparam_cgi_in(const char * /*method*/, const char *url, httpd_fd * /*conn*/,
                               const char *authorization, int /*content_length*/)
{
    printf("getparam_cgi_in (url = %s)\n", masked_url(url).c_str());
    note_listing_caller(authorization);
    return CGI_DONE;
}

extern "C" void getparam_cgi_out(const char *path, httpd_fd *conn)
{
    bool super = take_listing_caller_is_super();
    const char *mark = path ? std::strchr(path, '?') : nullptr;
    if (!mark)
        return;
    char buf[kGetparamBufferSize] = {};
    int n = list_nvram_param(mark + 1, buf, sizeof buf);
    if (n < 0)
        return;
    if (!super)
        n = drop_password_lines(buf, n);
    if (conn && n > 0)
        write_with_timeout(conn->fd, buf, n, kGetparamTimeoutMs);
}

// Authentication saw only the url; the keys of a POST body need their own levels too.
static int check_body_levels(int result, const char *method, const char *url, httpd_fd *conn,
                      const char *authorization)
{
    if (result != CGI_DONE || !method || strcasecmp(method, "post") != 0 || !post_buf)
        return result;
    if (do_param_body_auth(url, post_buf, conn, authorization) != CGI_DONE) {
        init_cgi(nullptr);
        return CGI_INVALID;  // refused, and the 401 is written
    }
    return result;
}

// The signed configd.cgi: the body's keys need their levels from the caller's login session.
static int check_session_body_levels(int result, const char *method, const char *url, httpd_fd *conn)
{
    if (result != CGI_DONE || !method || strcasecmp(method, "post") != 0 || !post_buf || !conn)
        return result;
    if (camcgi::session_param_auth(conn->uid, url, post_buf) != CGI_DONE) {
        init_cgi(nullptr);
        camcgi::send_session_refusal(conn);
        return CGI_INVALID;  // refused like a bad signature
    }
    return result;
}

extern "C" int setparam_cgi_in(const char *method, const char *url, httpd_fd *conn,
                               const char *authorization, int content_length)
{
    printf("setparam_cgi_in (url = %s)\n", masked_url(url).c_str());
    int result = cgi_in(method, url, conn, content_length, "setparam.cgi");
    return check_body_levels(result, method, url, conn, authorization);
}

extern "C" void setparam_cgi_out(const char *path, httpd_fd *conn)
{
    if (!param_cgi_response || !setparam_result) {
        sys_log(LOG_ERR, "setparam_cgi_out : param_cgi_response fail");
        init_cgi(nullptr);
        return;
    }
    clear_set_buffers();
    update_param(conn);
    update_dynamic_param(path, conn);
    page_reload();
    // The client is told "OK" whatever validation found; the errors stay in setparam_result.
    write_text(conn, "OK\r\n", kShortAnswerTimeoutMs);
    parameter_change_handler(conn ? conn->stream : nullptr);
    init_cgi(nullptr);
}

extern "C" int param_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                            int content_length)
{
    // Which CGI this is comes from the path alone: a name in the query is only a value.
    const char *u = url ? url : "";
    const std::string path(u, std::strcspn(u, "?"));
    const char *name = path.find("param.cgi") != std::string::npos     ? "param.cgi"
                       : path.find("configd.cgi") != std::string::npos ? "configd.cgi"
                                                                         : "config.cgi";
    note_listing_caller(authorization);
    int result = cgi_in(method, url, conn, content_length, name);
    if (std::strcmp(name, "configd.cgi") == 0) {
        result = check_session_body_levels(result, method, url, conn);
    } else {
        result = check_body_levels(result, method, url, conn, authorization);
        result = check_redirect_page(result, url, conn, authorization);
    }
    if (result == CGI_DONE && conn)
        snprintf(conn->reply_content_type, sizeof conn->reply_content_type, "%s",
                 get_cgi("redirect") ? "text/html" : "text/plain");
    return result;
}

extern "C" void param_cgi_out(const char *path, httpd_fd *conn)
{
    if (!param_cgi_response || !setparam_result) {
        sys_log(LOG_ERR, "param_cgi_out : param_cgi_response_len fail");
        take_listing_caller_is_super();
        init_cgi(nullptr);
        return;
    }
    clear_set_buffers();
    if (conn && conn->fd == -1)
        add_param_cgi_response("[INNER_SETTING]");

    const char *action = get_cgi("action");
    const char *group = get_cgi("group");
    if (same_nocase(action, "list")) {
        list_param(conn);
        init_cgi(nullptr);
        return;
    }
    take_listing_caller_is_super();
    std::vector<AccountEntry> accounts_before = account_entries();
    if (same_nocase(action, "update")) {
        update_param(conn);
        update_dynamic_param(path, conn);
    } else if (same_nocase(action, "add") && group) {
        add_dymanic_param(group, 0, conn);
    } else if (same_nocase(action, "remove") && group) {
        remove_dynamic_param(group);
    }
    if (!stored_is("Brand.Brand", "Zelm"))
        page_reload();

    const char *redirect = get_cgi("redirect");
    if (redirect)
        redirect_answer(conn, redirect);
    else
        short_answer(conn);
    for (const std::string &name : changed_accounts(accounts_before, account_entries()))
        end_account_sessions(name.c_str());
    parameter_change_handler(nullptr);
    init_cgi(nullptr);
}

extern "C" int innerparam_cgi_in(const char * /*method*/, const char *url, httpd_fd *conn,
                                 const char *authorization, int /*content_length*/)
{
    const char *u = url ? url : "";
    printf("innerparam_cgi_in (path = %s)\n", masked_url(u).c_str());
    for (const char *name : kInnerNames) {
        const char *at = std::strstr(u, name);
        if (!at)
            continue;
        if (!post_buf)
            return CGI_FAIL;
        const char *query = at + std::strlen(name);
        if (*query == '?')
            ++query;
        snprintf(post_buf, POST_BUF_SIZE, "%s", query);
        note_listing_caller(authorization);
        init_cgi(post_buf);
        return check_redirect_page(CGI_DONE, u, conn, authorization);
    }
    return CGI_FAIL;
}

}  // namespace camcgi
