// Basic and Digest authentication of the first flavour's rows, the MAC-derived account rule of
// the "Brask" edition, and the 401 reply.
#include "core/http_auth.h"

#include "core/param_level.h"
#include "core/token_parsing.h"
#include "platform/clock.h"
#include "platform/crypto.h"
#include "platform/login_control.h"
#include "platform/nvram.h"
#include "platform/syslog.h"
#include "platform/timed_io.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <strings.h>

namespace camcgi {

namespace {
constexpr int kWriteTimeoutMs = 1000;
constexpr int kBasicDecodedMax = 500;
constexpr size_t kSchemeShown = 32;
constexpr int kTextField = 64;  // user_name and password of the request record

const char *const kBrowserWords[] = {"Mobile Safari", "Safari", "Chrome", "Opera", "Android", "iPhone"};

struct AuthCall {
    httpd_fd *conn;
    const char *authorization;
    uint32_t level;
    int send_401;
    const char *target;  // the request target a Digest uri must equal
    bool rtsp_tunnel;    // the "rtspoverhttps" row
};

struct Account {
    std::string name;
    std::string password;
    std::string group;
    std::string ptz;
    bool mac = false;  // the MAC-derived account
};

// What the current request's authentication proved: the header and the account it matched.
struct Proof {
    std::string authorization;
    std::string user;
    std::string password;
};
std::mutex g_proof_mutex;
Proof g_proof;

void forget_proof()
{
    std::lock_guard<std::mutex> lock(g_proof_mutex);
    g_proof = {};
}

void remember_proof(const char *authorization, const Account &a)
{
    std::lock_guard<std::mutex> lock(g_proof_mutex);
    g_proof = {authorization ? authorization : "", a.name, a.password};
}

bool ieq(const std::string &a, const char *b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

void set_brand_flag()
{
    if (vg_nAUTHBRASKCGI < 0)
        vg_nAUTHBRASKCGI = ieq(nvram_safe_get("Brand.Brand"), "Brask") ? 1 : 0;
}

bool is_remote(const httpd_fd *conn)
{
    return conn->force_remote || std::strcmp(conn->peer_ip, "127.0.0.1") != 0;
}

// The MAC-derived account rule of the "Brask" edition, for a remote peer.
bool mac_rule_on(const httpd_fd *conn)
{
    return vg_nAUTHBRASKCGI == 1 && is_remote(conn) && get_file_len("/tmp/nodauthflag") <= 0;
}

std::string auth_realm()
{
    if (ieq(nvram_safe_get("Properties.System.RealmByProdNbr"), "yes"))
        return nvram_safe_get("Brand.ProdNbr");
    std::string realm = nvram_safe_get("Properties.System.Realm");
    return realm.empty() ? "ZIRud" : realm;
}

std::string super_user_name()
{
    std::string name = nvram_safe_get("user.superusername");
    return name.empty() ? "admin" : name;
}

bool is_browser(const char *user_agent)
{
    for (const char *word : kBrowserWords)
        if (std::strstr(user_agent, word))
            return true;
    return false;
}

std::string basic_challenge(const std::string &realm)
{
    return "WWW-Authenticate: Basic realm=\"" + realm + "\"";
}

std::string digest_challenge(const std::string &realm, bool stale)
{
    std::string ch = "WWW-Authenticate: Digest realm=\"" + realm + "\", qop=\"auth,auth-int\", nonce=\"" +
                     digest_make_nonce() + "\", opaque=\"" + digest_opaque() + "\"";
    if (stale)
        ch += ", stale=true";
    return ch;
}

enum class Parsed { ok, none, unsupported, malformed };

Parsed parse_credentials(const char *authorization, const char *target, Credentials &c)
{
    c.target = target ? target : "";
    if (!authorization)
        return Parsed::none;
    if (strncasecmp(authorization, "Basic ", 6) == 0) {
        unsigned char buf[kBasicDecodedMax];
        int n = b64_decode(authorization + 6, buf, kBasicDecodedMax);
        if (n < 0)
            return Parsed::malformed;
        std::string text(reinterpret_cast<const char *>(buf), static_cast<size_t>(n));
        std::memset(buf, 0, sizeof buf);
        size_t colon = text.find(':');
        if (colon == std::string::npos)
            return Parsed::malformed;
        c.scheme = AUTH_BASIC;
        c.basic_user = text.substr(0, colon);
        c.basic_password = text.substr(colon + 1);
        return Parsed::ok;
    }
    if (strncasecmp(authorization, "Digest ", 7) == 0) {
        c.scheme = AUTH_DIGEST;
        return decode_digest_fields(authorization, c.digest) == 0 ? Parsed::ok : Parsed::malformed;
    }
    return Parsed::unsupported;
}

// The scheme word of a header; never the credentials that follow it.
std::string scheme_of(const char *authorization)
{
    const char *blank = std::strchr(authorization, ' ');
    if (!blank)
        return {};  // a bare token may itself be a credential
    std::string scheme(authorization, blank);
    if (scheme.size() > kSchemeShown)
        return {};
    for (char ch : scheme)
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '-' && ch != '_')
            return {};
    return scheme;
}

void print_refusal(Parsed parsed, const char *authorization)
{
    if (parsed == Parsed::none)
        printf("No authorization\n");
    else if (parsed == Parsed::unsupported)
        printf("Unsupport authorization %s\n", scheme_of(authorization).c_str());
}


// The account the credentials prove: the MAC-derived one first, then the lists in order. An
// account list that cannot be split proves nothing.
std::optional<Account> find_account(Credentials &c, const char *method)
{
    std::string mac_name = nvram_safe_get("user.username_from_mac");
    if (!mac_name.empty()) {
        std::string mac_password = nvram_safe_get("user.password_from_mac");
        if (compare_account(c, mac_name.c_str(), mac_password.c_str(), method) == CGI_DONE)
            return Account{mac_name, mac_password, "", "", true};
    }

    static const char *const kLists[] = {"user.username", "user.password", "user.group", "user.ptzcontrol"};
    Tokens lists[4];
    for (int k = 0; k < 4; ++k) {
        lists[k].reset(token_parsing(nvram_safe_get("%s", kLists[k]).c_str(), ","));
        if (!lists[k]) {
            sys_log(LOG_ERR, "authentication: the account list %s cannot be split", kLists[k]);
            return std::nullopt;
        }
    }
    for (int i = 0;; ++i) {
        for (const Tokens &t : lists)
            if (i >= t->count || !t->tokens[i])
                return std::nullopt;  // the lists end at their first missing entry
        if (compare_account(c, lists[0]->tokens[i], lists[1]->tokens[i], method) == CGI_DONE)
            return Account{lists[0]->tokens[i], lists[1]->tokens[i], lists[2]->tokens[i], lists[3]->tokens[i]};
    }
}

bool level_granted(const Account &a, uint32_t level, const Credentials &c)
{
    if (level == ACCESS_NEVER)
        return false;
    if (a.mac)
        return true;
    switch (level) {
    case ACCESS_ADMIN:
        return a.group == "administrator";
    case ACCESS_VIEWER:
        return a.group == "administrator" || a.group == "operator" || a.group == "viewer";
    case ACCESS_PTZ:
        return a.ptz == "ptz";
    case ACCESS_SUPER:
        return compare_username(c.scheme, c.basic_user.c_str(), c.digest.username,
                                super_user_name().c_str()) == 0;
    default:
        return false;
    }
}

// The account check of handle_auth, with the request target and the row's kind.
int check_accounts(const AuthCall &call)
{
    forget_proof();
    const httpd_fd *conn = call.conn;
    bool basic;
    bool accept_now;
    if (call.rtsp_tunnel && std::strstr(conn->content_type, "application/x-rtsp-tunnelled")) {
        std::string mode = nvram_safe_get("System.ConnectMode");
        accept_now = ieq(mode, "none");
        basic = ieq(mode, "basic_auth");
    } else {
        basic = is_browser(conn->user_agent);
        accept_now = call.level == ACCESS_ANYONE;
    }
    if (call.level == ACCESS_VIEWER && ieq(nvram_safe_get("System.BoaProtViewer"), "anonymous"))
        accept_now = true;
    if (call.level == ACCESS_NEVER)
        accept_now = false;

    // Credentials are checked even where the row lets anyone in, so that the CGI learns which
    // account this request proved.
    Credentials creds;
    Parsed parsed = parse_credentials(call.authorization, call.target, creds);
    std::optional<Account> who;
    if (parsed == Parsed::ok) {
        who = find_account(creds, conn->method);
        if (who)
            remember_proof(call.authorization, *who);
    }
    if (accept_now)
        return CGI_DONE;
    if (parsed != Parsed::ok)
        print_refusal(parsed, call.authorization);
    else if (who && level_granted(*who, call.level, creds))
        return CGI_DONE;

    if (call.send_401) {
        std::string realm = auth_realm();
        std::string ch = basic ? basic_challenge(realm) : digest_challenge(realm, creds.stale);
        send_unauthorized(conn->fd, ch.c_str());
    }
    return CGI_FAIL;
}

// Only the MAC-derived account passes; stale tells of a right Digest response on an old nonce.
int check_mac_account(const AuthCall &call, bool &stale)
{
    forget_proof();
    stale = false;
    if (call.level == ACCESS_NEVER)
        return CGI_FAIL;
    Credentials creds;
    Parsed parsed = parse_credentials(call.authorization, call.target, creds);
    if (parsed != Parsed::ok) {
        print_refusal(parsed, call.authorization);
        return CGI_FAIL;
    }
    Account mac{nvram_safe_get("user.username_from_mac"), nvram_safe_get("user.password_from_mac"), "", "", true};
    if (mac.name.empty())
        return CGI_FAIL;
    if (compare_account(creds, mac.name.c_str(), mac.password.c_str(), call.conn->method) != CGI_DONE) {
        stale = creds.stale;
        return CGI_FAIL;
    }
    remember_proof(call.authorization, mac);
    return CGI_DONE;
}

// The MAC rule's refusal carries a challenge, since a Digest client needs a nonce of ours.
int check_mac_account_with_reply(const AuthCall &call)
{
    bool stale = false;
    int result = check_mac_account(call, stale);
    if (result == CGI_DONE || !call.send_401)
        return result;
    std::string realm = auth_realm();
    std::string ch = basic_challenge(realm);
    if (!is_browser(call.conn->user_agent))
        ch += "\r\n" + digest_challenge(realm, stale);
    send_unauthorized(call.conn->fd, ch.c_str());
    return result;
}

void report_attempt(const httpd_fd *conn, int result)
{
    g_S_FailLoginCtrl(result != CGI_FAIL ? 1 : 0, conn->peer_ip);
}
}

int compare_account(Credentials &c, const char *name, const char *password, const char *method)
{
    if (!name || !password)
        return CGI_FAIL;
    if (c.scheme == AUTH_BASIC)
        return c.basic_user == name && constant_time_equal(c.basic_password, password) ? CGI_DONE : CGI_FAIL;
    if (c.scheme != AUTH_DIGEST)
        return CGI_FAIL;
    switch (digest_verify(c.digest, name, password, method, c.target.c_str())) {
    case DigestVerdict::match:
        return CGI_DONE;
    case DigestVerdict::stale:
        c.stale = true;
        return CGI_FAIL;
    case DigestVerdict::mismatch:
        break;
    }
    return CGI_FAIL;
}

int compare_username(int scheme, const char *basic_user, const char *digest_username, const char *name)
{
    const char *given = scheme == AUTH_BASIC ? basic_user : scheme == AUTH_DIGEST ? digest_username : nullptr;
    return given && name && std::strcmp(given, name) == 0 ? 0 : -1;
}

extern "C" int handle_auth(httpd_fd *conn, const char *authorization, uint32_t level, int send_401)
{
    if (!conn)
        return CGI_FAIL;
    return check_accounts({conn, authorization, level, send_401, conn->url, false});
}

extern "C" int handle_auth_onlyMAC(httpd_fd *conn, const char *authorization, uint32_t level)
{
    if (!conn)
        return CGI_FAIL;
    bool stale = false;
    return check_mac_account({conn, authorization, level, 0, conn->url, false}, stale);
}

extern "C" CAMCGI_EXPORT int do_auth(const char *url, httpd_fd *conn, const char *authorization, int /*url_len*/,
                                     MimeHandlerRow *row, int send_401)
{
    if (!conn || !row)
        return CGI_FAIL;
    set_brand_flag();
    const char *pattern = row->pattern ? row->pattern : "";
    bool rtsp = std::strcmp(pattern, "rtspoverhttps") == 0;
    AuthCall call{conn, authorization, row->access_level, send_401, url ? url : conn->url, rtsp};
    int result;
    if (!rtsp && std::strcmp(pattern, "image2/jpeg.cgi**") != 0 && std::strstr(pattern, ".cgi") &&
        mac_rule_on(conn))
        result = check_mac_account_with_reply(call);
    else
        result = check_accounts(call);
    if (!rtsp)
        report_attempt(conn, result);
    return result;
}

namespace {
// Such a request is never granted; the caller is told why rather than asked to log in again.
bool refused_for_control_bytes(httpd_fd *conn, const char *fields)
{
    if (!param_fields_have_control_bytes(fields))
        return false;
    my_send_error(conn->fd, 400, "Bad Request", nullptr, "A name or value holds a NUL or control byte.");
    return true;
}

int check_param_level(std::optional<uint32_t> level, const char *url, httpd_fd *conn, const char *authorization,
                      int send_401)
{
    if (!level) {
        report_attempt(conn, CGI_FAIL);
        return CGI_FAIL;
    }
    AuthCall call{conn, authorization, *level, 1, url ? url : conn->url, false};
    int result;
    if (!mac_rule_on(conn)) {
        result = *level == ACCESS_ANYONE ? CGI_DONE : check_accounts(call);
    } else {
        call.send_401 = send_401;
        result = check_mac_account_with_reply(call);
    }
    report_attempt(conn, result);
    return result;
}
}  // namespace

extern "C" int do_param_auth(const char *url, httpd_fd *conn, const char *authorization,
                             int /*url_len*/, MimeHandlerRow * /*row*/, int send_401)
{
    if (!conn)
        return CGI_FAIL;
    set_brand_flag();
    forget_proof();
    if (refused_for_control_bytes(conn, url ? url : conn->url))
        return CGI_FAIL;
    return check_param_level(param_auth_level(url), url, conn, authorization, send_401);
}

extern "C" int do_param_fields_auth(const char *url, httpd_fd *conn, const char *authorization,
                                    int /*url_len*/, MimeHandlerRow *row, int send_401)
{
    if (!conn || !row)
        return CGI_FAIL;
    set_brand_flag();
    forget_proof();
    if (refused_for_control_bytes(conn, url ? url : conn->url))
        return CGI_FAIL;
    return check_param_level(param_fields_level(url, row->access_level), url, conn, authorization, send_401);
}

extern "C" int do_param_body_auth(const char *url, const char *body, httpd_fd *conn,
                                  const char *authorization)
{
    if (!conn)
        return CGI_FAIL;
    // The body's fields read as the query of the same CGI.
    std::string target = url ? url : conn->url;
    std::string fields = target.substr(0, target.find('?')) + "?" + (body ? body : "");
    if (refused_for_control_bytes(conn, fields.c_str()))
        return CGI_FAIL;
    std::optional<uint32_t> level = param_auth_level(fields.c_str());
    if (!level) {
        report_attempt(conn, CGI_FAIL);
        return CGI_FAIL;
    }
    if (*level == ACCESS_ANYONE)
        return CGI_DONE;
    AuthCall call{conn, authorization, *level, 1, url ? url : conn->url, false};
    int result = mac_rule_on(conn) ? check_mac_account_with_reply(call) : check_accounts(call);
    report_attempt(conn, result);
    return result;
}

extern "C" void send_unauthorized(int fd, const char *challenge)
{
    if (fd < 0)
        return;
    std::string date = http_date(get_time(nullptr));
    char head[256];
    int n = snprintf(head, sizeof head, "%s %d %s\r\nServer: %s\r\nDate: %s\r\n", "HTTP/1.0", 401,
                     "Unauthorized", "httpd", date.c_str());
    write_with_timeout(fd, head, n, kWriteTimeoutMs);
    if (challenge && *challenge) {
        std::string lines = std::string(challenge) + "\r\n";
        write_with_timeout(fd, lines.data(), static_cast<int>(lines.size()), kWriteTimeoutMs);
    }
    std::string rest = "Content-Type: text/html\r\nConnection: close\r\n\r\n";
    if (ieq(nvram_safe_get("Brand.Brand"), "Zelm"))
        rest += "<HTML>\n<BODY>ERROR: bad account/password</BODY>\n</HTML>\n";
    else
        rest += "<HTML><HEAD><TITLE>401 Unauthorized</TITLE></HEAD>\n<BODY BGCOLOR=\"#cc9999\"><H4>401 "
                "Unauthorized </H4>\nAuthorization required.</BODY></HTML>\n";
    write_with_timeout(fd, rest.data(), static_cast<int>(rest.size()), kWriteTimeoutMs);
}

extern "C" void query_password_username(const char *authorization, char *user_name, char *password)
{
    if (!authorization || !user_name || !password)
        return;
    std::string user;
    if (strncasecmp(authorization, "Basic ", 6) == 0) {
        Credentials c;
        if (parse_credentials(authorization, nullptr, c) != Parsed::ok)
            return;
        user = c.basic_user;
    } else if (strncasecmp(authorization, "Digest ", 7) == 0) {
        auto f = std::make_unique<DigestFields>();
        if (decode_digest_fields(authorization, *f, kDigestQueryUriSize) != 0)
            return;
        user = f->username;
    } else {
        return;
    }
    snprintf(user_name, kTextField, "%s", user.c_str());
    std::lock_guard<std::mutex> lock(g_proof_mutex);
    if (!g_proof.authorization.empty() && g_proof.authorization == authorization && g_proof.user == user)
        snprintf(password, kTextField, "%s", g_proof.password.c_str());
}

}  // namespace camcgi
