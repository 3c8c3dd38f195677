// The account CGIs: the account operations behind usrgrp.cgi, the first-time password, the
// password hash and the login queries.
#include "settings/account_cgis.h"

#include "core/escape.h"
#include "core/http_auth.h"
#include "core/login_sessions.h"
#include "core/template_engine.h"
#include "core/token_parsing.h"
#include "platform/message.h"
#include "platform/nvram.h"
#include "platform/timed_io.h"
#include "settings/accounts.h"
#include "settings/applier_text.h"
#include "settings/listing_rights.h"
#include "settings/param_cgis.h"

#include <crypt.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace camcgi {

namespace {
constexpr int kShortAnswerTimeoutMs = 500;
constexpr int kReplyTimeoutMs = 1000;
constexpr size_t kEncryptKeyMax = 259;
constexpr int kRecordText = 64;       // user_name and password of the request record
constexpr int kSessionText = 128;     // the same fields of a login session
constexpr int kKvdUserListChanged = 4;

bool g_query_caller_admin = false;  // request thread only: querylogin's input notes it for its output

std::string field_or(const char *name, const char *absent)
{
    const char *v = get_cgi(name);
    return v ? v : absent;
}

void write_text(const httpd_fd *conn, const std::string &text, int timeout_ms)
{
    if (conn && !text.empty())
        write_with_timeout(conn->fd, text.data(), static_cast<int>(text.size()), timeout_ms);
}

// The names of the accounts whose entry in values is word (any case), joined by ",".
std::string names_with(const TokenList &names, const TokenList &values, const char *word)
{
    std::string out;
    bool first = true;
    for (int i = 0; i < values.count && i < names.count; ++i) {
        if (!values.tokens[i] || !names.tokens[i] || !same_nocase(values.tokens[i], word))
            continue;
        out += (first ? "" : ",") + std::string(names.tokens[i]);
        first = false;
    }
    return out;
}

// The account listing of action "get", in its four pieces; nothing when a list cannot be split.
void write_listing(const httpd_fd *conn)
{
    std::string user = nvram_safe_get("user.username"), group = nvram_safe_get("user.group"),
                ptz = nvram_safe_get("user.ptzcontrol");
    Tokens names(token_parsing(user.c_str(), ",")), groups(token_parsing(group.c_str(), ",")),
        ptzs(token_parsing(ptz.c_str(), ","));
    if (!names || !groups || !ptzs)
        return;
    write_text(conn, "user=" + user + "\ngrp=" + group + "\nsgrp=" + ptz + "\n", kReplyTimeoutMs);
    std::string admins = names_with(*names, *groups, "administrator");
    write_text(conn, "admin=\"" + admins + "\"\naxadmin=\"" + admins + "\"\n", kReplyTimeoutMs);
    std::string viewers = names_with(*names, *groups, "viewer");
    write_text(conn, "viewer=\"" + viewers + "\"\naxview=\"" + viewers + "\"\n", kReplyTimeoutMs);
    write_text(conn, "axptz=\"" + names_with(*names, *ptzs, "ptz") + "\"\n", kReplyTimeoutMs);
}

// What a page script may be given as the name of its variable.
bool script_name(const std::string &name)
{
    auto first = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$'; };
    if (name.empty() || !first(name[0]))
        return false;
    for (char c : name)
        if (!first(c) && !(c >= '0' && c <= '9'))
            return false;
    return true;
}

std::string two_hex_digits(unsigned value)
{
    char text[3];
    snprintf(text, sizeof text, "%02x", value & 0xffu);
    return text;
}

// A traditional crypt hash (13 characters), or empty when libcrypt gives none.
std::string des_crypt(const std::string &key, const std::string &salt)
{
    auto data = std::make_unique<crypt_data>();  // large, and zeroed as crypt_r wants it
    const char *hash = crypt_r(key.c_str(), salt.c_str(), data.get());
    return hash && hash[0] != '*' ? hash : "";
}

// Copies a text into one of the request record's 64-byte fields.
void set_record_text(char *field, const char *text)
{
    snprintf(field, kRecordText, "%s", text ? text : "");
}

// The caller of a login query as the request's own header proves it; the password only when
// this very request's authentication proved it.
bool note_header_caller(httpd_fd *conn, const char *authorization)
{
    set_record_text(conn->user_name, "");
    set_record_text(conn->password, "");
    query_password_username(authorization, conn->user_name, conn->password);
    bool proved = conn->password[0] != '\0';
    return caller_is_administrator(authorization) || (proved && conn->user_name == super_user_name());
}

// The caller of querylogind.cgi is the owner of the login session its uid cookie names.
bool note_session_caller(httpd_fd *conn)
{
    char user[kSessionText] = {}, password[kSessionText] = {};
    g_S_QueryUsernamePassword(conn->uid, user, password);
    set_record_text(conn->user_name, user);
    set_record_text(conn->password, password);
    std::memset(password, 0, sizeof password);
    uint32_t level = ACCESS_ANYONE;
    return user[0] && g_F_n_GetPwdByUser(user, nullptr, &level, nullptr) &&
           (level == ACCESS_ADMIN || level == ACCESS_SUPER);
}
}  // namespace

void pwdgrp_answer(httpd_fd *conn, bool may_change)
{
    std::string action = field_or("action", "");
    std::string user = field_or("user", ""), password = field_or("pwd", ""), group = field_or("grp", "viewer"),
                ptz = field_or("sgrp", "ptz");
    const char *redirect = get_cgi("redirect");

    bool edits = same_nocase(action.c_str(), "update") || same_nocase(action.c_str(), "add") ||
                 same_nocase(action.c_str(), "remove");
    int result = CGI_DONE;
    if (edits && !may_change)
        result = CGI_FAIL;
    else if (same_nocase(action.c_str(), "update"))
        result = update_user(user.c_str(), password.c_str(), group.c_str(), ptz.c_str());
    else if (same_nocase(action.c_str(), "add"))
        result = add_user(user.c_str(), password.c_str(), group.c_str(), ptz.c_str());
    else if (same_nocase(action.c_str(), "remove"))
        result = remove_user(user.c_str());

    if (result != CGI_FAIL) {
        if (stored_is("Properties.Image.SupportPnP", "yes"))
            g_S_SendUserChangePipe(user.c_str());
        g_F_n_SendKvdNotify(kKvdUserListChanged, 0);
    }
    update_www("asp/user.asp", 0);

    if (redirect)
        send_redirect_page(conn, redirect);  // "none" and other words answer nothing
    else if (!same_nocase(action.c_str(), "get"))
        write_text(conn, "OK\r\n", kShortAnswerTimeoutMs);  // a refusal answers the same
    else
        write_listing(conn);
    init_cgi(nullptr);
}

extern "C" int pwdgrp_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                             int content_length)
{
    const char *name = url && std::strstr(url, "pwdgrp.cgi") ? "pwdgrp.cgi" : "usrgrp.cgi";
    int result = cgi_in(method, url, conn, content_length, name);
    return check_redirect_page(result, url, conn, authorization);
}

extern "C" void pwdgrp_cgi_out(const char * /*path*/, httpd_fd *conn)
{
    pwdgrp_answer(conn, true);
}

extern "C" int initialpwdgrp_cgi_in(const char *method, const char *url, httpd_fd *conn,
                                    const char * /*authorization*/, int content_length)
{
    const char *name = url && std::strstr(url, "initialpwdgrp.cgi") ? "initialpwdgrp.cgi" : "initialusrgrp.cgi";
    return cgi_in(method, url, conn, content_length, name);
}

extern "C" void initialpwdgrp_cgi_out(const char * /*path*/, httpd_fd *conn)
{
    if (!stored_is("Login.Reset", "yes")) {
        write_text(conn, "Fail\r\n", kShortAnswerTimeoutMs);
        init_cgi(nullptr);
        return;
    }
    std::string password = field_or("pwd", "");
    // Only a password the store took closes the window (update_user does); a refused request
    // leaves it open for the owner.
    if (!password.empty())
        update_user(super_user_name().c_str(), password.c_str(), "administrator", "ptz");
    password.assign(password.size(), '\0');
    if (stored_is("Login.Reset", "yes")) {
        write_text(conn, "Fail\r\n", kShortAnswerTimeoutMs);
        init_cgi(nullptr);
        return;
    }
    update_www("index.asp", 0);
    write_text(conn, "OK\r\n", kShortAnswerTimeoutMs);
    init_cgi(nullptr);
}

extern "C" int encrypt_cgi_in(const char *method, const char *url, httpd_fd *conn, const char * /*authorization*/,
                              int content_length)
{
    return cgi_in(method, url, conn, content_length, "encrypt.cgi");
}

extern "C" void encrypt_cgi_out(const char * /*path*/, httpd_fd *conn)
{
    const char *text = get_cgi("String");
    if (text && conn && conn->stream) {
        std::string key = std::string(text).substr(0, kEncryptKeyMax);
        std::string first = des_crypt(key, two_hex_digits(kEncryptSaltByte));
        std::string hash;
        if (first.size() >= 4)
            hash = des_crypt(key, two_hex_digits(static_cast<unsigned char>(first[2]) & static_cast<unsigned char>(first[3])));
        std::fputs(hash.c_str(), conn->stream);
        std::fflush(conn->stream);
        key.assign(key.size(), '\0');
    }
    init_cgi(nullptr);
}

extern "C" int querylogin_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                                 int content_length)
{
    g_query_caller_admin = false;
    if (!conn)
        return CGI_FAIL;
    bool session = url && std::strstr(url, "querylogind.cgi");
    g_query_caller_admin = session ? note_session_caller(conn) : note_header_caller(conn, authorization);
    return cgi_in(method, url, conn, content_length, session ? "querylogind.cgi" : "querylogin.cgi");
}

extern "C" int queryptzlogin_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                                    int content_length)
{
    g_query_caller_admin = false;
    if (!conn)
        return CGI_FAIL;
    g_query_caller_admin = note_header_caller(conn, authorization);
    return cgi_in(method, url, conn, content_length, "queryptzlogin.cgi");
}

extern "C" void querylogin_cgi_out(const char * /*path*/, httpd_fd *conn)
{
    bool admin = g_query_caller_admin;
    g_query_caller_admin = false;
    if (conn) {
        // Below the administrator level a caller is told its name only.
        std::string user = conn->user_name, password = admin ? conn->password : "";
        const char *variable = get_cgi("JsVar");
        std::string reply;
        if (!variable)
            reply = "user=" + user + "\npass=" + password + "\n";
        else if (script_name(variable))
            reply = std::string(variable) + "=\"user=" + escape_js_string(user) + ",pass=" + escape_js_string(password) +
                    "\";";
        write_text(conn, reply, kReplyTimeoutMs);
        password.assign(password.size(), '\0');
    }
    init_cgi(nullptr);
}

}  // namespace camcgi
