// Authentication of the first flavour through real loopback HTTP: the host's server on a
// thread of its own, the library's dispatcher over a small table of this test's own.
#include "camcgi/httpd.h"
#include "core/dispatch.h"
#include "core/http_auth.h"
#include "platform/clock.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/login_control.h"
#include "platform/nvram.h"
#include "platform/syslog.h"
#include "platform/timed_io.h"
#include "tests/core/digest_test_client.h"
#include "tests/support/http_client.h"
#include "tests/support/inproc_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

using namespace camcgi;

namespace {
std::atomic<int> g_try_alternative{1};

int query_input(const char *, const char *, httpd_fd *conn, const char *authorization, int)
{
    query_password_username(authorization, conn->user_name, conn->password);
    return CGI_DONE;
}

void ok_output(const char *path, httpd_fd *conn)
{
    std::string body = std::string("ok ") + path + "\nuser=" + conn->user_name + "\npass=" + conn->password + "\n";
    write_with_timeout(conn->fd, body.data(), static_cast<int>(body.size()), 1000);
}

char kText[] = "text/plain";

MimeHandlerRow g_pages[] = {
    {"asp/view.asp", nullptr, kText, nullptr, nullptr, ok_output, do_auth, ACCESS_VIEWER, 0},
    {"**.asp**", nullptr, kText, nullptr, nullptr, ok_output, do_auth, ACCESS_ADMIN, 0},
    {"", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0},
};

MimeHandlerRow g_cgis[] = {
    {"**anyone.cgi**", nullptr, kText, nullptr, nullptr, ok_output, do_auth, ACCESS_ANYONE, 0},
    {"**viewer.cgi**", nullptr, kText, nullptr, nullptr, ok_output, do_auth, ACCESS_VIEWER, 0},
    {"**admin.cgi**", nullptr, kText, nullptr, nullptr, ok_output, do_auth, ACCESS_ADMIN, 0},
    {"**ptz.cgi**", nullptr, kText, nullptr, nullptr, ok_output, do_auth, ACCESS_PTZ, 0},
    {"**super.cgi**", nullptr, kText, nullptr, nullptr, ok_output, do_auth, ACCESS_SUPER, 0},
    {"**never.cgi**", nullptr, kText, nullptr, nullptr, ok_output, do_auth, ACCESS_NEVER, 0},
    {"**querylogin.cgi**", nullptr, kText, nullptr, query_input, ok_output, do_auth, ACCESS_VIEWER, 0},
    {"image2/jpeg.cgi**", nullptr, kText, nullptr, nullptr, ok_output, do_auth, ACCESS_VIEWER, 0},
    {"rtspoverhttps", nullptr, kText, nullptr, nullptr, ok_output, do_auth, ACCESS_VIEWER, 0},
    {"**getparam.cgi**", nullptr, kText, nullptr, nullptr, ok_output, do_param_auth, ACCESS_ADMIN, 0},
    {"**setparam.cgi**", nullptr, kText, nullptr, nullptr, ok_output, do_param_auth, ACCESS_ADMIN, 0},
    {"**config.cgi**", "**param.cgi**", kText, nullptr, nullptr, ok_output, do_param_auth, ACCESS_ADMIN, 0},
    {"", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0},
};

int test_dispatch(httpd_fd *conn, const char *path, const char *url, const char *authorization,
                  int content_length, const char *method)
{
    return dispatch_first_flavour(g_pages, g_cgis, conn, path, url, authorization, content_length, method,
                                  g_try_alternative.load());
}

// Parameter schema of this test: one key of each level.
constexpr uint32_t kAnyone = ACCESS_ANYONE, kViewer = ACCESS_VIEWER, kAdmin = ACCESS_ADMIN,
                   kSuper = ACCESS_SUPER, kNever = ACCESS_NEVER;
ParamSchemaRow g_schema[] = {
    {"Test", "Open", "", kAnyone, kAnyone, nullptr, nullptr, 0},
    {"Test", "View", "", kViewer, kViewer, nullptr, nullptr, 0},
    {"Test", "Admin", "", kAdmin, kAdmin, nullptr, nullptr, 0},
    {"Test", "Secret", "", kSuper, kSuper, nullptr, nullptr, 0},
    {"Test", "Locked", "", kNever, kAdmin, nullptr, nullptr, 0},
    {"Vgroup", "A", "", kViewer, kViewer, nullptr, nullptr, 0},
    {nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, 0},
};
DynamicParamTemplate g_no_templates[] = {{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0}};

std::string basic(const std::string &user, const std::string &password)
{
    return "Authorization: Basic " + b64_encode(user + ":" + password) + "\r\n";
}

std::string authorization(const std::string &value)
{
    return "Authorization: " + value + "\r\n";
}

std::vector<std::string> challenges(const HttpResponse &r)
{
    std::vector<std::string> out;
    for (const auto &[name, value] : r.headers)
        if (strcasecmp(name.c_str(), "WWW-Authenticate") == 0)
            out.push_back(value);
    return out;
}

DigestClient answer(const std::string &challenge, const std::string &user, const std::string &password)
{
    return answer_challenge(challenge, user, password);
}

bool lower_hex(const std::string &s, size_t len)
{
    return s.size() == len && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The challenge's form: realm, qop, nonce (34 hexadecimal digits) and opaque (32), in this order.
bool is_digest_challenge(const std::string &ch)
{
    const std::string head = "Digest realm=\"ZIRud\", qop=\"auth,auth-int\", nonce=\"";
    const std::string mid = "\", opaque=\"";
    if (ch.rfind(head, 0) != 0 || ch.size() != head.size() + 34 + mid.size() + 32 + 1 || ch.back() != '"')
        return false;
    return lower_hex(ch.substr(head.size(), 34), 34) && ch.compare(head.size() + 34, mid.size(), mid) == 0 &&
           lower_hex(ch.substr(head.size() + 34 + mid.size(), 32), 32);
}

class HttpAuth : public ::testing::Test {
protected:
    void SetUp() override { start(false); }

    void TearDown() override
    {
        if (variables == g_schema) {
            variables = saved_schema_;
            template_params = saved_templates_;
        }
        host_.reset();
        vg_nAUTHBRASKCGI = -1;
        vg_nBRASKCGI = -1;
        g_try_alternative = 1;
        clock_use_fake(false);
    }

    // local_peer: the host runs as the camera's own TLS front end, so 127.0.0.1 is local.
    void start(bool local_peer)
    {
        host_.reset();
        vg_nAUTHBRASKCGI = -1;
        vg_nBRASKCGI = -1;
        InprocOptions options;
        options.local_tls_front = local_peer;
        host_ = std::make_unique<InprocHost>(test_dispatch, options);
        set("user.username", "admin,oper,view,cam,boss");
        set("user.password", "adminpw,operpw,viewpw,campw,bosspw");
        set("user.group", "administrator,operator,viewer,viewer,administrator");
        set("user.ptzcontrol", ",,,ptz,");
        set("user.superusername", "boss");
        set("user.username_from_mac", "");
        set("user.password_from_mac", "");
        login_control_clear();
    }

    static void set(const char *key, const std::string &value) { ASSERT_EQ(nvram_set(key, value.c_str()), 0) << key; }

    void use_test_schema()
    {
        saved_schema_ = variables;
        saved_templates_ = template_params;
        variables = g_schema;
        template_params = g_no_templates;
    }

    void use_brand(const char *brand)
    {
        set("Brand.Brand", brand);
        vg_nAUTHBRASKCGI = -1;
    }

    HttpResponse get(const std::string &target, const std::string &lines = "")
    {
        std::optional<HttpResponse> r = http_exchange(host_->port(), http_get(target, lines));
        EXPECT_TRUE(r.has_value()) << target;
        return r.value_or(HttpResponse{});
    }

    int status(const std::string &target, const std::string &lines = "") { return get(target, lines).status; }

    // A Digest client that took its nonce from the 401 of target.
    DigestClient digest_client(const std::string &target, const std::string &user, const std::string &password)
    {
        HttpResponse r = get(target);
        EXPECT_EQ(r.status, 401);
        std::vector<std::string> ch = challenges(r);
        EXPECT_FALSE(ch.empty());
        return answer(ch.empty() ? "" : ch.back(), user, password);
    }

    int digest_status(const std::string &target, const std::string &user, const std::string &password)
    {
        DigestClient c = digest_client(target, user, password);
        return status(target, authorization(c.header("GET", target)));
    }

    std::unique_ptr<InprocHost> host_;
    ParamSchemaRow *saved_schema_ = nullptr;
    DynamicParamTemplate *saved_templates_ = nullptr;
};

struct LevelCase {
    const char *target;
    const char *user;  // nullptr: no credentials
    const char *password;
    int status;
};

const LevelCase kLevelCases[] = {
    {"/anyone.cgi", nullptr, nullptr, 200},
    {"/viewer.cgi", nullptr, nullptr, 401},
    {"/viewer.cgi", "view", "viewpw", 200},
    {"/viewer.cgi", "oper", "operpw", 200},
    {"/viewer.cgi", "admin", "adminpw", 200},
    {"/viewer.cgi", "view", "wrong", 401},
    {"/viewer.cgi", "View", "viewpw", 401},
    {"/admin.cgi", "admin", "adminpw", 200},
    {"/admin.cgi", "boss", "bosspw", 200},
    {"/admin.cgi", "oper", "operpw", 401},
    {"/admin.cgi", "view", "viewpw", 401},
    {"/ptz.cgi", "cam", "campw", 200},
    {"/ptz.cgi", "admin", "adminpw", 401},
    {"/super.cgi", "boss", "bosspw", 200},
    {"/super.cgi", "admin", "adminpw", 401},
    {"/never.cgi", "boss", "bosspw", 401},
    {"/asp/view.asp", "view", "viewpw", 200},
    {"/asp/other.asp", "view", "viewpw", 401},
    {"/asp/other.asp", "admin", "adminpw", 200},
};
}

TEST_F(HttpAuth, LevelsWithBasic)
{
    for (const LevelCase &c : kLevelCases) {
        SCOPED_TRACE(std::string(c.target) + " " + (c.user ? c.user : "-"));
        EXPECT_EQ(status(c.target, c.user ? basic(c.user, c.password) : ""), c.status);
    }
    EXPECT_EQ(status("/viewer.cgi", authorization("Basic " + b64_encode("viewviewpw"))), 401);  // no ":"
}

TEST_F(HttpAuth, LevelsWithDigest)
{
    for (const LevelCase &c : kLevelCases) {
        if (!c.user)
            continue;
        SCOPED_TRACE(std::string(c.target) + " " + c.user);
        EXPECT_EQ(digest_status(c.target, c.user, c.password), c.status);
    }
    // The RFC 2069 form without qop.
    DigestClient c = digest_client("/admin.cgi?x=1", "admin", "adminpw");
    c.qop = "";
    EXPECT_EQ(status("/admin.cgi?x=1", authorization(c.header("GET", "/admin.cgi?x=1"))), 200);
}

TEST_F(HttpAuth, SuperUserDefaultsToAdmin)
{
    set("user.superusername", "");
    EXPECT_EQ(status("/super.cgi", basic("admin", "adminpw")), 200);
    EXPECT_EQ(status("/super.cgi", basic("boss", "bosspw")), 401);
}

TEST_F(HttpAuth, DigestRefusals)
{
    DigestClient c = digest_client("/admin.cgi", "admin", "adminpw");
    std::string right = c.response("GET", "/admin.cgi");
    std::string upper;
    for (char ch : right)
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(status("/admin.cgi", authorization(c.header("GET", "/admin.cgi", upper))), 401);

    std::string sha = c.header("GET", "/admin.cgi");
    sha.replace(sha.find("algorithm=MD5"), 13, "algorithm=SHA-256");
    EXPECT_EQ(status("/admin.cgi", authorization(sha)), 401);

    // A header that was right for one target, replayed on another.
    std::string header = c.header("GET", "/admin.cgi");
    EXPECT_EQ(status("/admin.cgi", authorization(header)), 200);
    EXPECT_EQ(status("/admin.cgi?cmd=reboot", authorization(header)), 401);
    EXPECT_EQ(status("/super.cgi", authorization(header)), 401);

    // A nonce of the challenge's form that this camera did not make.
    c.nonce = "0123456789abcdef0123456789abcdef01";
    EXPECT_EQ(status("/admin.cgi", authorization(c.header("GET", "/admin.cgi"))), 401);
}

TEST_F(HttpAuth, StaleNonceGetsAFreshChallenge)
{
    clock_use_fake(true, 1700000000);
    DigestClient c = digest_client("/admin.cgi", "admin", "adminpw");
    EXPECT_EQ(status("/admin.cgi", authorization(c.header("GET", "/admin.cgi"))), 200);
    clock_advance_ms((kNonceLifetimeSeconds + 1) * 1000);

    HttpResponse r = get("/admin.cgi", authorization(c.header("GET", "/admin.cgi")));
    ASSERT_EQ(r.status, 401);
    std::vector<std::string> ch = challenges(r);
    ASSERT_EQ(ch.size(), 1u);
    EXPECT_NE(ch[0].find("\", stale=true"), std::string::npos) << ch[0];
    EXPECT_EQ(ch[0].find("Digest realm=\"ZIRud\", qop=\"auth,auth-int\", nonce=\""), 0u) << ch[0];
    DigestClient again = answer(ch[0], "admin", "adminpw");
    EXPECT_NE(again.nonce, c.nonce);
    EXPECT_EQ(status("/admin.cgi", authorization(again.header("GET", "/admin.cgi"))), 200);

    // A wrong password on an old nonce is not told it is only stale.
    clock_advance_ms((kNonceLifetimeSeconds + 1) * 1000);
    again.password = "wrong";
    ch = challenges(get("/admin.cgi", authorization(again.header("GET", "/admin.cgi"))));
    ASSERT_EQ(ch.size(), 1u);
    EXPECT_EQ(ch[0].find("stale"), std::string::npos);
}

TEST_F(HttpAuth, ChallengeByUserAgent)
{
    const char *browsers[] = {"Mozilla/5.0 (Linux; Android 13) Mobile Safari/537.36", "Mozilla/5.0 Safari/605",
                              "Mozilla/5.0 Chrome/120.0", "Opera/9.80", "Android-Client/2",
                              "Mozilla/5.0 (iPhone; CPU OS 17)"};
    for (const char *ua : browsers) {
        HttpResponse r = get("/admin.cgi", std::string("User-Agent: ") + ua + "\r\n");
        SCOPED_TRACE(ua);
        EXPECT_EQ(r.status, 401);
        EXPECT_EQ(challenges(r), std::vector<std::string>{"Basic realm=\"ZIRud\""});
    }
    for (const char *ua : {"curl/8.5.0", "VLC/3.0", ""}) {
        HttpResponse r = get("/admin.cgi", *ua ? std::string("User-Agent: ") + ua + "\r\n" : "");
        SCOPED_TRACE(ua);
        std::vector<std::string> ch = challenges(r);
        ASSERT_EQ(ch.size(), 1u);
        EXPECT_TRUE(is_digest_challenge(ch[0])) << ch[0];
    }

    HttpResponse r = get("/admin.cgi");
    EXPECT_EQ(r.status_line, "HTTP/1.0 401 Unauthorized");
    EXPECT_EQ(r.header("Server").value_or(""), "httpd");
    EXPECT_EQ(r.header("Content-Type").value_or(""), "text/html");
    EXPECT_EQ(r.body, "<HTML><HEAD><TITLE>401 Unauthorized</TITLE></HEAD>\n<BODY BGCOLOR=\"#cc9999\"><H4>401 "
                      "Unauthorized </H4>\nAuthorization required.</BODY></HTML>\n");
}

TEST_F(HttpAuth, ZelmPage)
{
    use_brand("Zelm");
    HttpResponse r = get("/admin.cgi", basic("admin", "wrong"));
    EXPECT_EQ(r.status, 401);
    EXPECT_EQ(r.body, "<HTML>\n<BODY>ERROR: bad account/password</BODY>\n</HTML>\n");
}

TEST_F(HttpAuth, RealmFromProductNumber)
{
    set("Properties.System.RealmByProdNbr", "yes");
    set("Brand.ProdNbr", "CAM-100");
    EXPECT_EQ(challenges(get("/admin.cgi", "User-Agent: Chrome\r\n")),
              std::vector<std::string>{"Basic realm=\"CAM-100\""});
    DigestClient c = digest_client("/admin.cgi", "admin", "adminpw");
    EXPECT_EQ(c.realm, "CAM-100");
    EXPECT_EQ(status("/admin.cgi", authorization(c.header("GET", "/admin.cgi"))), 200);
}

TEST_F(HttpAuth, AnonymousViewers)
{
    set("System.BoaProtViewer", "anonymous");
    EXPECT_EQ(status("/viewer.cgi"), 200);
    EXPECT_EQ(status("/asp/view.asp"), 200);
    EXPECT_EQ(status("/admin.cgi"), 401);
    EXPECT_EQ(status("/admin.cgi", basic("view", "viewpw")), 401);
    set("System.BoaProtViewer", "password");
    EXPECT_EQ(status("/viewer.cgi"), 401);
}

TEST_F(HttpAuth, QueryGivesPasswordsOnlyForProvedCredentials)
{
    EXPECT_EQ(get("/querylogin.cgi", basic("view", "viewpw")).body, "ok querylogin.cgi\nuser=view\npass=viewpw\n");
    DigestClient c = digest_client("/querylogin.cgi", "oper", "operpw");
    EXPECT_EQ(get("/querylogin.cgi", authorization(c.header("GET", "/querylogin.cgi"))).body,
              "ok querylogin.cgi\nuser=oper\npass=operpw\n");

    // Anyone may reach the CGI now; a header it cannot prove learns no password.
    set("System.BoaProtViewer", "anonymous");
    EXPECT_EQ(get("/querylogin.cgi", authorization(c.header("GET", "/querylogin.cgi", std::string(32, '0')))).body,
              "ok querylogin.cgi\nuser=oper\npass=\n");
    c.user = "admin";
    EXPECT_EQ(get("/querylogin.cgi", authorization(c.header("GET", "/querylogin.cgi"))).body,
              "ok querylogin.cgi\nuser=admin\npass=\n");
    EXPECT_EQ(get("/querylogin.cgi", basic("admin", "guess")).body, "ok querylogin.cgi\nuser=admin\npass=\n");
    c.password = "adminpw";
    c.nc = "00000002";  // the nonce's next request
    EXPECT_EQ(get("/querylogin.cgi", authorization(c.header("GET", "/querylogin.cgi"))).body,
              "ok querylogin.cgi\nuser=admin\npass=adminpw\n");
}

TEST_F(HttpAuth, RefusalsPrintTheSchemeOnly)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(status("/admin.cgi", "Authorization: Bearer topsecret-token\r\n"), 401);
    EXPECT_EQ(status("/admin.cgi", "Authorization: dXNlcjpwYXNzd29yZA==\r\n"), 401);
    EXPECT_EQ(status("/admin.cgi", basic("admin", "wrong-password")), 401);
    EXPECT_EQ(status("/admin.cgi"), 401);
    fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Unsupport authorization Bearer\n"), std::string::npos) << out;
    EXPECT_NE(out.find("No authorization\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("topsecret"), std::string::npos) << out;
    EXPECT_EQ(out.find("dXNlcjpw"), std::string::npos) << out;
    EXPECT_EQ(out.find("wrong-password"), std::string::npos) << out;
    EXPECT_EQ(out.find("adminpw"), std::string::npos) << out;
}

TEST_F(HttpAuth, AccountListsThatCannotBeSplitRefuseWithoutReset)
{
    std::string names;
    for (int i = 0; i < 1001; ++i)
        names += (i ? "," : "") + std::string("u") + std::to_string(i);
    set("user.username", names);
    syslog_ring_clear();
    int resets = restore_defaults_brand_calls();
    EXPECT_EQ(status("/admin.cgi", basic("admin", "adminpw")), 401);
    EXPECT_EQ(restore_defaults_brand_calls(), resets);
    EXPECT_EQ(nvram_safe_get("user.username"), names);
    std::vector<std::string> log = syslog_ring();
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find("user.username"), std::string::npos) << log.back();
}

TEST_F(HttpAuth, MacAccountPassesEveryLevelButNever)
{
    set("user.username_from_mac", "mac0011");
    set("user.password_from_mac", "macpw");
    EXPECT_EQ(status("/super.cgi", basic("mac0011", "macpw")), 200);
    EXPECT_EQ(status("/admin.cgi", basic("mac0011", "macpw")), 200);
    EXPECT_EQ(digest_status("/super.cgi", "mac0011", "macpw"), 200);
    EXPECT_EQ(status("/never.cgi", basic("mac0011", "macpw")), 401);
    EXPECT_EQ(status("/admin.cgi", basic("mac0011", "wrong")), 401);
}

TEST_F(HttpAuth, BraskRemotePeersNeedTheMacAccountForCgis)
{
    use_brand("Brask");
    set("user.username_from_mac", "mac0011");
    set("user.password_from_mac", "macpw");

    HttpResponse r = get("/admin.cgi", basic("admin", "adminpw"));
    EXPECT_EQ(r.status, 401);
    std::vector<std::string> ch = challenges(r);
    ASSERT_EQ(ch.size(), 2u);
    EXPECT_EQ(ch[0], "Basic realm=\"ZIRud\"");
    EXPECT_TRUE(is_digest_challenge(ch[1])) << ch[1];
    EXPECT_EQ(challenges(get("/admin.cgi", "User-Agent: Chrome\r\n")), std::vector<std::string>{"Basic realm=\"ZIRud\""});

    EXPECT_EQ(status("/admin.cgi", basic("mac0011", "macpw")), 200);
    EXPECT_EQ(status("/super.cgi", basic("mac0011", "macpw")), 200);
    EXPECT_EQ(status("/never.cgi", basic("mac0011", "macpw")), 401);
    EXPECT_EQ(status("/anyone.cgi"), 401);
    DigestClient c = answer(ch[1], "mac0011", "macpw");
    EXPECT_EQ(status("/admin.cgi", authorization(c.header("GET", "/admin.cgi"))), 200);

    // Rows outside the rule keep the account lists.
    EXPECT_EQ(status("/asp/other.asp", basic("admin", "adminpw")), 200);
    EXPECT_EQ(status("/image2/jpeg.cgi", basic("view", "viewpw")), 200);

    ASSERT_TRUE(make_dirs("/tmp"));
    ASSERT_TRUE(write_file_atomic("/tmp/nodauthflag", ""));
    EXPECT_EQ(status("/admin.cgi", basic("admin", "adminpw")), 401);  // an empty flag file does not count
    ASSERT_TRUE(write_file_atomic("/tmp/nodauthflag", "1"));
    EXPECT_EQ(status("/admin.cgi", basic("admin", "adminpw")), 200);
    EXPECT_EQ(status("/anyone.cgi"), 200);
}

TEST_F(HttpAuth, BraskEmptyMacAccountAdmitsNobody)
{
    use_brand("Brask");
    EXPECT_EQ(status("/admin.cgi", basic("", "")), 401);
    EXPECT_EQ(status("/admin.cgi", basic("admin", "adminpw")), 401);
}

TEST_F(HttpAuth, BraskLocalPeerUsesTheAccountLists)
{
    start(true);
    use_brand("Brask");
    set("user.username_from_mac", "mac0011");
    set("user.password_from_mac", "macpw");
    EXPECT_EQ(status("/admin.cgi", basic("admin", "adminpw")), 200);
    EXPECT_EQ(status("/admin.cgi", basic("view", "viewpw")), 401);
    EXPECT_EQ(status("/anyone.cgi"), 200);
}

TEST_F(HttpAuth, ParameterLevels)
{
    use_test_schema();
    EXPECT_EQ(status("/setparam.cgi?Test.View=1", basic("view", "viewpw")), 200);
    EXPECT_EQ(status("/setparam.cgi?Test.Secret=1", basic("admin", "adminpw")), 401);
    EXPECT_EQ(status("/setparam.cgi?Test.Secret=1", basic("boss", "bosspw")), 200);
    EXPECT_EQ(status("/setparam.cgi?Test%2ESecret=1", basic("admin", "adminpw")), 401);
    EXPECT_EQ(status("/setparam.cgi?Test.Locked=1", basic("boss", "bosspw")), 401);
    EXPECT_EQ(status("/setparam.cgi?Other.Key=1", basic("admin", "adminpw")), 200);
    EXPECT_EQ(status("/setparam.cgi?Other.Key=1", basic("oper", "operpw")), 401);

    EXPECT_EQ(status("/getparam.cgi?Test.Open"), 200);
    EXPECT_EQ(status("/getparam.cgi?Test.View", basic("view", "viewpw")), 200);
    EXPECT_EQ(status("/getparam.cgi?Test", basic("view", "viewpw")), 401);

    EXPECT_EQ(status("/config.cgi?action=list&group=Vgroup", basic("view", "viewpw")), 200);
    EXPECT_EQ(status("/config.cgi?action=list&group=Test.Secret", basic("admin", "adminpw")), 401);
    EXPECT_EQ(status("/config.cgi?action=list&group=Vgroup,Test.Secret", basic("boss", "bosspw")), 200);
    EXPECT_EQ(digest_status("/config.cgi?action=update&Test.Secret=1", "boss", "bosspw"), 200);
    EXPECT_EQ(digest_status("/config.cgi?action=update&Test.Secret=1", "admin", "adminpw"), 401);
}

TEST_F(HttpAuth, ParameterLevelsUnderTheBraskRule)
{
    use_test_schema();
    use_brand("Brask");
    set("user.username_from_mac", "mac0011");
    set("user.password_from_mac", "macpw");
    EXPECT_EQ(status("/getparam.cgi?Test.Open"), 401);
    EXPECT_EQ(status("/getparam.cgi?Test.Open", basic("admin", "adminpw")), 401);
    EXPECT_EQ(status("/getparam.cgi?Test.Open", basic("mac0011", "macpw")), 200);
    EXPECT_EQ(status("/setparam.cgi?Test.Locked=1", basic("mac0011", "macpw")), 401);
}

TEST_F(HttpAuth, AlternativePattern)
{
    use_test_schema();
    g_try_alternative = 0;
    EXPECT_EQ(status("/param.cgi?action=list&group=Vgroup", basic("view", "viewpw")), 404);
    g_try_alternative = 1;
    EXPECT_EQ(status("/param.cgi?action=list&group=Vgroup", basic("view", "viewpw")), 200);
    EXPECT_EQ(status("/param.cgi?action=list&group=Test.Secret", basic("admin", "adminpw")), 401);
}

TEST_F(HttpAuth, LoginAttemptsAreReported)
{
    EXPECT_EQ(status("/admin.cgi", basic("admin", "adminpw")), 200);
    EXPECT_EQ(status("/admin.cgi", basic("admin", "wrong")), 401);
    EXPECT_EQ(status("/getparam.cgi?x"), 401);
    std::vector<LoginAttempt> calls = login_control_calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].accepted, 1);
    EXPECT_EQ(calls[1].accepted, 0);
    EXPECT_EQ(calls[2].accepted, 0);
    for (const LoginAttempt &a : calls)
        EXPECT_EQ(a.peer, "127.0.0.1");

    login_control_clear();
    EXPECT_EQ(status("/rtspoverhttps", basic("view", "viewpw")), 200);
    EXPECT_TRUE(login_control_calls().empty());  // the RTSP tunnel reports its own attempts
}

TEST_F(HttpAuth, RtspTunnelModeAppliesToTheTunnelOnly)
{
    const std::string tunnel = "Content-Type: application/x-rtsp-tunnelled\r\n";
    set("System.ConnectMode", "none");
    EXPECT_EQ(status("/rtspoverhttps", tunnel), 200);
    EXPECT_EQ(status("/viewer.cgi", tunnel), 401);
    EXPECT_EQ(status("/admin.cgi", tunnel), 401);

    set("System.ConnectMode", "basic_auth");
    EXPECT_EQ(challenges(get("/rtspoverhttps", tunnel)), std::vector<std::string>{"Basic realm=\"ZIRud\""});
    EXPECT_EQ(status("/rtspoverhttps", tunnel + basic("view", "viewpw")), 200);
    set("System.ConnectMode", "both_auth");
    std::vector<std::string> ch = challenges(get("/rtspoverhttps", tunnel + "User-Agent: Chrome\r\n"));
    ASSERT_EQ(ch.size(), 1u);
    EXPECT_TRUE(is_digest_challenge(ch[0])) << ch[0];
}
