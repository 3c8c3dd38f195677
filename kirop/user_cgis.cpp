#include "kirop/user_cgis.h"

#include "core/login_sessions.h"
#include "core/template_engine.h"
#include "kirop/cgi_pattern.h"
#include "kirop/record_files.h"
#include "kirop/validators.h"
#include "platform/account_validators.h"
#include "platform/nvram.h"
#include "settings/accounts.h"
#include "settings/applier_text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace camcgi {
namespace {
constexpr const char *kBadRequest = "The request cannot be fulfilled due to bad syntax.";
constexpr size_t kSortRecord = 256;  // the record g_F_n_SortStrCmp orders

// The four parallel lists, entry i of each belonging to account i.
struct AccountLists {
    std::vector<std::string> name, password, group, ptz;

    static AccountLists read()
    {
        AccountLists l;
        l.name = split(nvram_safe_get("user.username"));
        l.password = split(nvram_safe_get("user.password"));
        l.group = split(nvram_safe_get("user.group"));
        l.ptz = split(nvram_safe_get("user.ptzcontrol"));
        return l;
    }
    // Stores all four; false, with nothing stored, when a list would reach 1,024 characters.
    bool store() const
    {
        std::string text[4] = {join(name), join(password), join(group), join(ptz)};
        for (const std::string &t : text)
            if (t.size() > kAccountListMax)
                return false;
        std::string super = super_user_name();
        AccountLists before = read();
        nvram_set("user.username", text[0].c_str());
        nvram_set("user.password", text[1].c_str());
        nvram_set("user.group", text[2].c_str());
        nvram_set("user.ptzcontrol", text[3].c_str());
        // The super user's password set here ends the first-time window of initialpwdgrp.cgi.
        int now = find(super.c_str()), was = before.find(super.c_str());
        if (now >= 0 && (was < 0 || entry(password, now) != before.entry(before.password, was)))
            nvram_set_no_modify_flag("Login.Reset", "no");
        return true;
    }
    // Index of the account named n in any case, or -1.
    int find(const char *n) const
    {
        for (size_t i = 0; i < name.size(); ++i)
            if (same_nocase(name[i].c_str(), n))
                return static_cast<int>(i);
        return -1;
    }
    std::string entry(const std::vector<std::string> &list, int i) const
    {
        return i >= 0 && static_cast<size_t>(i) < list.size() ? list[static_cast<size_t>(i)] : std::string();
    }
    // Every list as long as the names, so an entry can be replaced.
    void pad()
    {
        for (std::vector<std::string> *l : {&password, &group, &ptz})
            if (l->size() < name.size())
                l->resize(name.size());
    }

    static std::vector<std::string> split(const std::string &text)
    {
        std::vector<std::string> out;
        if (text.empty())
            return out;
        size_t at = 0;
        while (true) {
            size_t comma = text.find(',', at);
            out.push_back(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
            if (comma == std::string::npos)
                return out;
            at = comma + 1;
        }
    }
    static std::string join(const std::vector<std::string> &list)
    {
        std::string out;
        for (size_t i = 0; i < list.size(); ++i)
            out += (i ? "," : "") + list[i];
        return out;
    }
};

const char *api_group(const std::string &stored)
{
    return same_nocase(stored.c_str(), "administrator") ? "admin" : "guest";
}

// Lines "<text>" ordered as g_F_n_SortStrCmp orders them: "admin=" first, then byte order.
std::vector<std::string> sorted(std::vector<std::string> texts)
{
    std::vector<std::array<char, kSortRecord>> records(texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        snprintf(records[i].data(), kSortRecord, "%s", texts[i].c_str());
    std::qsort(records.data(), records.size(), kSortRecord, g_F_n_SortStrCmp);
    for (size_t i = 0; i < texts.size(); ++i)
        texts[i] = records[i].data();
    return texts;
}

bool name_ok(const char *name)
{
    return validate_brask_username(name, kValidateUserName) == CGI_VALID;
}

bool password_ok(const std::string &password)
{
    return validate_brask_userpass(password.c_str(), kValidatePassword) == CGI_VALID;
}

// The password field deciphered; empty when absent or not a cipher text of this session.
std::string deciphered(const httpd_fd *conn)
{
    ReceivedPassword p = kirop_received_password(conn, get_cgi("password"));
    return p.state == PasswordField::ok ? p.text : std::string();
}

int refuse_user_mod(httpd_fd *conn)
{
    init_cgi(nullptr);
    if (conn)
        my_send_error(conn->fd, 400, "Bad Request", nullptr, kBadRequest);
    return CGI_ERROR_PAGE_SENT;
}

// Ends the sessions of every account the request changed or removed; after the reply, which
// may need the caller's own key.
void end_changed_sessions(const std::vector<AccountEntry> &before)
{
    for (const std::string &name : changed_accounts(before, account_entries()))
        end_account_sessions(name.c_str());
}

void wipe(std::string &text)
{
    std::fill(text.begin(), text.end(), '\0');
}
}  // namespace
}  // namespace camcgi

using namespace camcgi;

extern "C" int g_F_n_UserListCGIIn(const char *method, const char *url, httpd_fd *conn,
                                   const char * /*authorization*/, int content_length)
{
    return kirop_parse(method, url, conn, content_length, "user_list.cgi");
}

extern "C" void g_S_UserListCGIOut(const char * /*path*/, httpd_fd *conn)
{
    if (!kirop_output_start("user_list.cgi"))
        return;
    AccountLists l = AccountLists::read();
    KiropReply r;
    if (const char *name = get_cgi("name")) {
        int i = l.find(name);
        if (i >= 0)
            r.line("group", api_group(l.entry(l.group, i)));
    } else {
        r.line("users", std::to_string(l.name.size()));
        std::vector<std::string> lines;
        for (size_t i = 0; i < l.name.size(); ++i)
            lines.push_back(l.name[i] + "=" + api_group(l.entry(l.group, static_cast<int>(i))));
        for (const std::string &line : sorted(lines))
            r.text(line + "\r\n");
    }
    r.send(conn);
    init_cgi(nullptr);
}

extern "C" int g_F_n_UserModCGIIn(const char *method, const char *url, httpd_fd *conn,
                                  const char * /*authorization*/, int content_length)
{
    kirop_parse(method, url, conn, content_length, "user_mod.cgi");
    const char *name = get_cgi("name");
    const char *newname = get_cgi("newname");
    const char *group = get_cgi("group");
    if (!name)
        return refuse_user_mod(conn);
    std::string super = super_user_name();
    if (same_nocase(name, super.c_str())) {
        if ((group && !same_nocase(group, "admin")) || (newname && super != newname))
            return refuse_user_mod(conn);
    } else if (group && !same_nocase(group, "guest")) {
        return refuse_user_mod(conn);
    }
    const char *cipher = get_cgi("password");
    if (!cipher || !*cipher)
        return refuse_user_mod(conn);
    ReceivedPassword p = kirop_received_password(conn, cipher);
    bool accepted = p.state == PasswordField::ok && password_ok(p.text);
    wipe(p.text);
    return accepted ? CGI_DONE : refuse_user_mod(conn);
}

extern "C" void g_S_UserModCGIOut(const char * /*path*/, httpd_fd *conn)
{
    if (!kirop_output_start("user_mod.cgi"))
        return;
    std::vector<AccountEntry> before = account_entries();
    AccountLists l = AccountLists::read();
    const char *name = get_cgi("name");
    const char *newname = get_cgi("newname");
    std::string super = super_user_name();
    std::string target = get_cgi("group") ? get_cgi("group") : name && super == name ? "admin" : "guest";
    std::string password = deciphered(conn);
    std::string reply_name;
    if (name && *name && !password.empty()) {
        l.pad();
        int at = l.find(name);
        if (same_nocase(name, "admin")) {
            reply_name = "admin";
            if (at >= 0 && password_ok(password)) {
                l.password[static_cast<size_t>(at)] = password;
                l.store();
            }
        } else if (at >= 0) {
            size_t i = static_cast<size_t>(at);
            reply_name = name;
            bool renamed = newname && name_ok(newname) && l.find(newname) < 0;
            if (renamed) {
                l.name[i] = newname;
                reply_name = newname;
            }
            if (password_ok(password))
                l.password[i] = password;
            if (same_nocase(target.c_str(), "admin") || same_nocase(target.c_str(), "guest"))
                l.group[i] = same_nocase(target.c_str(), "admin") ? "administrator" : "viewer";
            if (!l.store())
                reply_name = name;  // a list too long: nothing changed, answered as a refused rename
        } else if (name_ok(name) && password_ok(password) &&
                   (same_nocase(target.c_str(), "admin") || same_nocase(target.c_str(), "guest")) &&
                   g_F_n_GetUserNum() < kMaxAccounts) {
            l.name.push_back(name);
            l.password.push_back(password);
            l.group.push_back(same_nocase(target.c_str(), "admin") ? "administrator" : "viewer");
            l.ptz.push_back(stored_is("user.guestptz", "yes") ? "ptz" : "");
            if (l.store())
                reply_name = name;
        }
        update_www("asp/user.asp", 0);
    }
    wipe(password);
    AccountLists after = AccountLists::read();
    KiropReply r;
    int i = reply_name.empty() ? -1 : after.find(reply_name.c_str());
    if (i >= 0) {
        std::string stored = after.entry(after.password, i);
        r.line("name", reply_name);
        r.line("password", kirop_sent_password(conn, stored));
        r.line("group", api_group(after.entry(after.group, i)));
        wipe(stored);
    }
    r.send(conn);
    std::memset(getparam_result, 0, r.body().size());  // the enciphered password leaves no copy
    end_changed_sessions(before);
    init_cgi(nullptr);
}

extern "C" int g_F_n_UserDelCGIIn(const char *method, const char *url, httpd_fd *conn,
                                  const char * /*authorization*/, int content_length)
{
    return kirop_parse(method, url, conn, content_length, "user_del.cgi");
}

extern "C" void g_S_UserDelCGIOut(const char * /*path*/, httpd_fd *conn)
{
    if (!kirop_output_start("user_del.cgi"))
        return;
    std::vector<AccountEntry> before = account_entries();
    if (const char *names = get_cgi("name")) {
        std::vector<std::string> gone = AccountLists::split(names);
        AccountLists l = AccountLists::read(), kept;
        for (size_t i = 0; i < l.name.size(); ++i) {
            const std::string &n = l.name[i];
            bool listed = std::any_of(gone.begin(), gone.end(), [&](const std::string &g) { return same_nocase(g.c_str(), n.c_str()); });
            if (listed && !same_nocase(n.c_str(), "admin"))
                continue;
            int at = static_cast<int>(i);
            kept.name.push_back(n);
            kept.password.push_back(l.entry(l.password, at));
            kept.group.push_back(l.entry(l.group, at));
            kept.ptz.push_back(l.entry(l.ptz, at));
        }
        kept.store();
        update_www("asp/user.asp", 0);
    }
    KiropReply r;
    r.line("name", nvram_safe_get("user.username"));
    r.send(conn);
    end_changed_sessions(before);
    init_cgi(nullptr);
}

extern "C" int g_F_n_GroupListCGIIn(const char *method, const char *url, httpd_fd *conn,
                                    const char * /*authorization*/, int content_length)
{
    return kirop_parse(method, url, conn, content_length, "group_list.cgi");
}

extern "C" void g_S_GroupListCGIOut(const char * /*path*/, httpd_fd *conn)
{
    if (!kirop_output_start("group_list.cgi"))
        return;
    AccountLists l = AccountLists::read();
    std::vector<std::string> admins, viewers;
    for (size_t i = 0; i < l.name.size(); ++i) {
        std::string g = l.entry(l.group, static_cast<int>(i));
        if (same_nocase(g.c_str(), "administrator"))
            admins.push_back(l.name[i]);
        else if (same_nocase(g.c_str(), "viewer"))
            viewers.push_back(l.name[i]);
    }
    std::string admin_list = AccountLists::join(sorted(admins)), viewer_list = AccountLists::join(sorted(viewers));
    const char *name = get_cgi("name");
    KiropReply r;
    if (!name) {
        r.line("groups", "2");
        r.line("admin", admin_list);
        r.line("guest", viewer_list);
    } else if (same_nocase(name, "admin")) {
        r.line("user", admin_list);
        r.line("privilege", "ptz,outputs,speaker,mic,video,notify");
    } else if (same_nocase(name, "guest")) {
        r.line("user", viewer_list);
        r.line("privilege", stored_is("user.guestptz", "yes") ? "ptz,video" : "video");
    }
    r.send(conn);
    init_cgi(nullptr);
}
