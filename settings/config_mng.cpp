// ConfigMng: the legacy network-configuration protocol. One line of fields after the request
// head sets the address settings and, optionally, the administrator account.
#include "settings/config_mng.h"

#include "camcgi/httpd.h"
#include "core/http_auth.h"
#include "platform/link_state.h"
#include "platform/syslog.h"
#include "platform/text_match.h"
#include "platform/timed_io.h"
#include "settings/account_cgis.h"
#include "settings/param_cgis.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace camcgi {

namespace {
constexpr int kLineMax = 10000;
constexpr int kLineTimeoutMs = 2000;
constexpr size_t kAccountTextMax = 127;

const char kAuthorizationOk[] =
    "HTTP/1.0 200 OK\nServer: GoAhead-Webs\nPragma: no-cache\nCache-control: no-cache\n"
    "Content-Type: text/html\n\n<html>nAuthorization OK \n</html>\n";
static_assert(sizeof kAuthorizationOk - 1 == 136);
const char kPlainOk[] = "HTTP/1.0 200 OK\n\n";

// The fields besides the credentials: with none of them the request only checks its credentials.
const char *const kFields[] = {"IPType", "IPAddr", "Gateway", "Netmask", "DNS1", "DNS2", "usr", "paswd"};

std::string field(const char *name)
{
    const char *v = get_cgi(name);
    return v ? v : "";
}

void write_stream(httpd_fd *conn, const char *text)
{
    if (conn && conn->stream) {
        fputs(text, conn->stream);
        fflush(conn->stream);
    }
}

// The address settings as one internal update request, each value URL-encoded.
std::string network_update_request()
{
    std::string iface = check_lan() == 1 ? "I0" : "I1";
    std::string text = "config.cgi?action=update";
    auto add = [&](const std::string &key, const std::string &value) {
        text += "&" + key + "=" + url_encode(value);
    };
    std::string ip_type = field("IPType");
    if (!ip_type.empty())
        add("Network.Interface." + iface + ".Link.BootProto", ip_type == "1" ? "none" : "dhcp");
    if (std::string v = field("IPAddr"); !v.empty())
        add("Network.Interface." + iface + ".Manual.IPAddress", v);
    if (std::string v = field("Gateway"); !v.empty())
        add("Network.Interface." + iface + ".Manual.DefaultRouter", v);
    if (std::string v = field("Netmask"); !v.empty())
        add("Network.Interface." + iface + ".Manual.SubnetMask", v);
    std::string dns1 = field("DNS1"), dns2 = field("DNS2");
    if (!dns1.empty())
        add("Network.Resolver.NameServer1", dns1);
    if (!dns2.empty())
        add("Network.Resolver.NameServer2", dns2);
    if (!dns1.empty() || !dns2.empty())
        text += "&Network.Resolver.ObtainFromDHCP=no";
    return text;
}
}

extern "C" int old_cgi_in(const char * /*method*/, const char * /*url*/, httpd_fd *conn,
                          const char * /*authorization*/, int content_length)
{
    if (!conn)
        return CGI_FAIL;
    std::vector<char> line(kLineMax + 1, '\0');
    if (fgets_with_timeout(conn->fd, line.data(), static_cast<int>(line.size()), kLineTimeoutMs) <= 0)
        line[0] = '\0';
    std::string text = std::string("ConfigMng") + line.data();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return cgi_in("GET", text.c_str(), conn, content_length, "ConfigMng");
}

extern "C" void old_cgi_out(const char *path, httpd_fd *conn)
{
    if (!conn) {
        init_cgi(nullptr);
        return;
    }
    std::string user = field("usr").substr(0, kAccountTextMax);
    std::string password = field("paswd").substr(0, kAccountTextMax);

    std::string header = "Basic " + field("Authorization");
    MimeHandlerRow row = {"ConfigMng", nullptr, "text/html", nullptr, nullptr, nullptr, do_auth, ACCESS_ADMIN, 0};
    const char *url = path ? path : "";
    if (do_auth(url, conn, header.c_str(), static_cast<int>(std::strlen(url)), &row, 1) != CGI_DONE) {
        init_cgi(nullptr);
        return;  // do_auth has answered
    }

    bool all_empty = true;
    for (const char *name : kFields)
        all_empty = all_empty && field(name).empty();
    if (all_empty) {
        write_stream(conn, kAuthorizationOk);
        init_cgi(nullptr);
        return;
    }

    bool answered = false;
    std::string request = network_update_request();
    init_cgi(nullptr);
    if (param_cgi_in("GET", request.c_str(), conn, nullptr, static_cast<int>(request.size())) == CGI_DONE) {
        write_stream(conn, kPlainOk);
        answered = true;
        param_cgi_out(request.c_str(), conn);
    }

    if (!user.empty()) {
        // An account changes only for the super user; the head is gone, so no second answer.
        bool super = handle_auth(conn, header.c_str(), ACCESS_SUPER, 0) == CGI_DONE;
        std::string account = "usrgrp.cgi?action=update&user=" + url_encode(user) + "&pwd=" + url_encode(password) +
                              "&grp=administrator";
        password.assign(password.size(), '\0');
        init_cgi(nullptr);
        if (pwdgrp_cgi_in("GET", account.c_str(), conn, nullptr, static_cast<int>(account.size())) == CGI_DONE) {
            if (!answered)
                write_stream(conn, kPlainOk);
            if (!super)
                sys_log(LOG_ERR, "ConfigMng: account change refused, the caller is not the super user");
            pwdgrp_answer(conn, super);
        }
        account.assign(account.size(), '\0');
    }
    init_cgi(nullptr);
}

}  // namespace camcgi
