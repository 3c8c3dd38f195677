#include "kirop/login_cgis.h"

#include "core/dispatch_second.h"
#include "core/login_sessions.h"
#include "kirop/cgi_pattern.h"
#include "platform/login_control.h"
#include "platform/timed_io.h"

#include <cstring>
#include <string>
#include <string_view>
#include <strings.h>

namespace camcgi {

namespace {
constexpr int kLoginTextSize = 64;
constexpr std::string_view kUnauthorized = "LoginResult=unauthorized\r\n\n\r\n";
constexpr std::string_view kLoginSuccess = "LoginResult=success\r\n\n\r\n";

void send_text(httpd_fd *conn, std::string_view text)
{
    write_with_timeout(conn->fd, text.data(), static_cast<int>(text.size()), kKiropReplyTimeoutMs);
}

// The head this row's output writes itself, with the session's cookie when one is given.
void send_head(httpd_fd *conn, const char *uid)
{
    std::string cookie = uid ? uid_cookie_header(conn, uid) : std::string();
    my_send_headers(conn->fd, 200, "Ok", cookie.empty() ? nullptr : cookie.c_str(), "text/plain", 0);
}

// Every refusal looks the same: the client cannot tell which step refused it.
void answer_unauthorized(httpd_fd *conn)
{
    send_head(conn, nullptr);
    send_text(conn, kUnauthorized);
}

// A refused login request or login is reported before the client has its answer.
void report_then_refuse(httpd_fd *conn)
{
    g_S_FailLoginCtrl(0, conn->peer_ip);
    answer_unauthorized(conn);
}

// A request without the fields of its act is answered first, then reported.
void refuse_then_report(httpd_fd *conn)
{
    answer_unauthorized(conn);
    g_S_FailLoginCtrl(0, conn->peer_ip);
}

void login_request(httpd_fd *conn, const char *user_name)
{
    if (!kirop_output_start("authentication.cgi")) {
        report_then_refuse(conn);
        return;
    }
    char uid[kLoginTextSize] = {}, challenge[kLoginTextSize] = {}, public_key[kLoginTextSize] = {};
    if (!g_F_n_DoLoginRequest(user_name, uid, challenge, public_key)) {
        report_then_refuse(conn);
        return;
    }
    KiropReply reply;
    reply.line("LoginResult", "OK");
    reply.line("Challenge", challenge);
    reply.line("Cookie", uid);
    reply.line("PublicKey", public_key);
    send_head(conn, uid);
    reply.send(conn);
}

void login(httpd_fd *conn, const char *user_name, const char *login_password)
{
    if (!g_F_n_DoLogin(user_name, conn->uid, login_password)) {
        report_then_refuse(conn);
        return;
    }
    g_F_S_UpdateReferer(conn->uid, conn->referer);
    g_S_FailLoginCtrl(1, conn->peer_ip);
    send_head(conn, conn->uid);
    send_text(conn, kLoginSuccess);
}
}  // namespace

extern "C" int g_F_n_AuthenticationCGIIn(const char *method, const char *url, httpd_fd *conn,
                                         const char * /*authorization*/, int content_length)
{
    return kirop_parse(method, url, conn, content_length, "authentication.cgi");
}

extern "C" void g_F_n_AuthenticationCGIOut(const char * /*path*/, httpd_fd *conn)
{
    if (!conn) {
        init_cgi(nullptr);
        return;
    }
    const char *act = get_cgi("act");
    const char *user_name = get_cgi("username");
    const char *login_password = get_cgi("loginpassword");
    if (act && user_name && strcasecmp(act, "request") == 0)
        login_request(conn, user_name);
    else if (act && user_name && login_password && strcasecmp(act, "login") == 0)
        login(conn, user_name, login_password);
    else
        refuse_then_report(conn);
    init_cgi(nullptr);
}

extern "C" int g_F_n_KeepaliveCGIIn(const char *, const char *, httpd_fd *, const char *, int)
{
    return CGI_DONE;
}

extern "C" void g_S_KeepaliveSetupCGIOut(const char * /*path*/, httpd_fd *conn)
{
    // The request's own authentication kept the session alive; the head renewed its cookie.
    if (!kirop_output_start("keepalive.cgi"))
        return;
    KiropReply reply;
    reply.line("status", "yes");
    reply.send(conn);
    kirop_end();
}

extern "C" int g_F_n_VerifyCGIIn(const char *, const char *, httpd_fd *conn, const char *, int)
{
    if (!conn)
        return CGI_DONE;
    conn->user_name[0] = '\0';  // no name of an earlier request on this connection
    g_S_QueryUsernamePassword(conn->uid, conn->user_name, nullptr);  // its password is not needed
    return CGI_DONE;
}

extern "C" void g_S_VerifyCGIOut(const char * /*path*/, httpd_fd *conn)
{
    if (!kirop_output_start("verify.cgi"))
        return;
    bool admin = conn && strcasecmp(conn->user_name, "admin") == 0;
    KiropReply reply;
    reply.line("group", admin ? "admin" : "guest");
    reply.send(conn);
    kirop_end();
}

}  // namespace camcgi
