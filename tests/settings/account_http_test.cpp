// The account CGIs through camcgi-host over loopback with Basic credentials: the listing, the
// account operations and their refusals (checked by the stored lists and by logging in), the
// first-time password, the password hash, the login queries and ConfigMng's account step.
#include "core/login_sessions.h"
#include "core/dispatch_second.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "tests/support/host_process.h"
#include "tests/support/http_client.h"
#include "tests/support/inproc_host.h"
#include "tests/support/session_signing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using testing::HasSubstr;
using testing::Not;

std::string basic(const std::string &user, const std::string &password)
{
    return "Authorization: Basic " + b64_encode(user + ":" + password) + "\r\n";
}

std::vector<std::string> accounts(const std::string &names, const std::string &passwords, const std::string &groups,
                                  const std::string &ptz, std::vector<std::string> more = {})
{
    std::vector<std::string> args = {"--set", "user.username=" + names,  "--set", "user.password=" + passwords,
                                     "--set", "user.group=" + groups,    "--set", "user.ptzcontrol=" + ptz};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

struct Lists {
    std::string names, passwords, groups, ptz;
    bool operator==(const Lists &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Lists &l)
{
    return out << "{" << l.names << " | " << l.passwords << " | " << l.groups << " | " << l.ptz << "}";
}

class Camera {
public:
    explicit Camera(std::vector<std::string> args) : host_(std::move(args)) {}

    bool started() const { return host_.started(); }
    const std::string &error() const { return host_.error(); }
    HostProcess &host() { return host_; }

    std::optional<HttpResponse> get(const std::string &target, const std::string &auth)
    {
        return http_exchange(host_.port(), http_get(target, auth));
    }
    std::string body(const std::string &target, const std::string &auth)
    {
        std::optional<HttpResponse> r = get(target, auth);
        return r ? r->body : "<no response>";
    }
    // True when the credentials pass a viewer's row.
    bool logs_in(const std::string &user, const std::string &password)
    {
        std::optional<HttpResponse> r = get("/querylogin.cgi", basic(user, password));
        return r && r->status == 200;
    }
    // The four stored lists, read by an administrator.
    Lists lists(const std::string &auth)
    {
        std::string listing = body("/param.cgi?action=list&group=user", auth);
        auto value = [&](const std::string &key) {
            size_t at = listing.find(key + "=");
            if (at == std::string::npos)
                return std::string("<absent>");
            at += key.size() + 1;
            return listing.substr(at, listing.find("\r\n", at) - at);
        };
        return {value("user.username"), value("user.password"), value("user.group"), value("user.ptzcontrol")};
    }
    // The notices of changed accounts the simulated camera has received, in order.
    std::vector<std::string> notices()
    {
        std::vector<std::string> found;
        std::ifstream in(host_.root().path("/.sim/messages.log"));
        for (std::string line; std::getline(in, line);)
            if (line.rfind("g_F_n_SendKvdNotify", 0) == 0 || line.rfind("g_S_SendUserChangePipe", 0) == 0)
                found.push_back(line);
        return found;
    }

private:
    HostProcess host_;
};

TEST(AccountHttp, TheListingOfThreeAccounts)
{
    Camera cam(accounts("a,o,v", "apw,opw,vpw", "administrator,operator,viewer", "ptz,,ptz",
                        {"--set", "user.superusername=a"}));
    ASSERT_TRUE(cam.started()) << cam.error();
    const std::string listing = "user=a,o,v\ngrp=administrator,operator,viewer\nsgrp=ptz,,ptz\n"
                                "admin=\"a\"\naxadmin=\"a\"\nviewer=\"v\"\naxview=\"v\"\naxptz=\"a,v\"\n";
    std::optional<HttpResponse> r = cam.get("/usrgrp.cgi?action=get", basic("a", "apw"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->header("Content-Type").value_or(""), "text/html");
    EXPECT_EQ(r->body, listing);
    EXPECT_EQ(cam.body("/pwdgrp.cgi?action=GET", basic("a", "apw")), listing);
    EXPECT_EQ(cam.body("/usrgrp.cgi?action=get&redirect=NONE", basic("a", "apw")), "");
    EXPECT_EQ(cam.body("/usrgrp.cgi?action=get&redirect=elsewhere", basic("a", "apw")), "");
    EXPECT_EQ(cam.body("/usrgrp.cgi", basic("a", "apw")), "OK\r\n");  // no action: no listing
    EXPECT_THAT(cam.body("/usrgrp.cgi?action=get&redirect=asp/osd.asp", basic("a", "apw")),
                HasSubstr("<h1>On-screen text</h1>"));
}

TEST(AccountHttp, AddUpdateAndRemoveAreSeenInTheListsAndAtLogin)
{
    Camera cam({"--set", "Properties.Image.SupportPnP=yes"});
    ASSERT_TRUE(cam.started()) << cam.error();
    const std::string admin = basic("admin", "admin");

    EXPECT_EQ(cam.body("/usrgrp.cgi?action=add&user=guest&pwd=g%20pw&grp=viewer&sgrp=", admin), "OK\r\n");
    EXPECT_EQ(cam.lists(admin), (Lists{"admin,guest", "admin,g pw", "administrator,viewer", "ptz,"}));
    EXPECT_TRUE(cam.logs_in("guest", "g pw"));
    EXPECT_EQ(cam.notices(), (std::vector<std::string>{"g_S_SendUserChangePipe guest", "g_F_n_SendKvdNotify 4 0"}));

    EXPECT_EQ(cam.body("/pwdgrp.cgi?action=Update&user=guest&pwd=new&grp=operator", admin), "OK\r\n");
    EXPECT_EQ(cam.lists(admin), (Lists{"admin,guest", "admin,new", "administrator,operator", "ptz,ptz"}));
    EXPECT_TRUE(cam.logs_in("guest", "new"));
    EXPECT_FALSE(cam.logs_in("guest", "g pw"));

    // The PTZ right goes with an empty entry, and the listing no longer names the account.
    EXPECT_EQ(cam.body("/usrgrp.cgi?action=update&user=guest&pwd=new&grp=operator&sgrp=", admin), "OK\r\n");
    EXPECT_THAT(cam.body("/usrgrp.cgi?action=get", admin), HasSubstr("sgrp=ptz,\n"));
    EXPECT_THAT(cam.body("/usrgrp.cgi?action=get", admin), HasSubstr("axptz=\"admin\"\n"));

    size_t notices = cam.notices().size();
    EXPECT_EQ(cam.body("/usrgrp.cgi?action=remove&user=guest", admin), "OK\r\n");
    EXPECT_EQ(cam.lists(admin), (Lists{"admin", "admin", "administrator", "ptz"}));
    EXPECT_FALSE(cam.logs_in("guest", "new"));
    EXPECT_EQ(cam.notices().size(), notices + 2);

    // A name no account has changes nothing, and is no refusal.
    EXPECT_EQ(cam.body("/usrgrp.cgi?action=update&user=nobody&pwd=x&grp=viewer", admin), "OK\r\n");
    EXPECT_EQ(cam.lists(admin), (Lists{"admin", "admin", "administrator", "ptz"}));
    EXPECT_EQ(cam.notices().size(), notices + 4);
}

TEST(AccountHttp, RefusalsStoreNothingSendNoNoticeAndStillAnswerOk)
{
    std::string names = "admin", passwords = "admin", groups = "administrator", ptz = "ptz";
    for (int i = 1; i < 19; ++i) {
        names += ",u" + std::to_string(i);
        passwords += "," + std::string(55, 'p');  // 1,013 characters in all
        groups += ",viewer";
        ptz += ",";
    }
    Camera cam(accounts(names, passwords, groups, ptz));  // 19 accounts
    ASSERT_TRUE(cam.started()) << cam.error();
    const std::string admin = basic("admin", "admin");
    const Lists before = cam.lists(admin);

    const struct {
        const char *what, *query;
    } refused[] = {
        {"the super user made a viewer (grp absent)", "action=update&user=admin&pwd=x"},
        {"the super user without PTZ", "action=update&user=admin&pwd=x&grp=administrator&sgrp="},
        {"the super user removed", "action=remove&user=admin"},
        {"a duplicate name", "action=add&user=u3&pwd=x"},
        {"a comma in a name", "action=add&user=a%2Cb&pwd=x"},
        {"a comma in a password", "action=add&user=ab&pwd=x%2Cy"},
        {"no password", "action=add&user=ab"},
        {"an unknown group", "action=add&user=ab&pwd=x&grp=root"},
        {"an unknown PTZ entry", "action=add&user=ab&pwd=x&sgrp=all"},
        {"a list of 1,024 characters", "action=add&user=ab&pwd=0123456789"},
        {"a removal without a name", "action=remove"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cam.body(std::string("/usrgrp.cgi?") + c.query, admin), "OK\r\n");
        EXPECT_EQ(cam.lists(admin), before);
    }
    EXPECT_TRUE(cam.notices().empty());

    // Names differ by letter case; a list of 1,023 characters fits; the twentieth account is the last.
    EXPECT_EQ(cam.body("/usrgrp.cgi?action=add&user=U3&pwd=012345678", admin), "OK\r\n");
    EXPECT_TRUE(cam.logs_in("U3", "012345678"));
    EXPECT_EQ(cam.body("/usrgrp.cgi?action=add&user=twentyfirst&pwd=x", admin), "OK\r\n");
    EXPECT_FALSE(cam.logs_in("twentyfirst", "x"));
    EXPECT_EQ(cam.notices(), (std::vector<std::string>{"g_F_n_SendKvdNotify 4 0"}));

    // The super user may change its password while it stays an administrator with PTZ.
    EXPECT_EQ(cam.body("/usrgrp.cgi?action=update&user=admin&pwd=new&grp=administrator", admin), "OK\r\n");
    EXPECT_TRUE(cam.logs_in("admin", "new"));
}

TEST(AccountHttp, ListsOfUnequalLengthAreRebuiltWithOneEntryPerName)
{
    Camera cam(accounts("admin,guest,x", "admin,gpw", "administrator,viewer,viewer,stray", "ptz"));
    ASSERT_TRUE(cam.started()) << cam.error();
    const std::string admin = basic("admin", "admin");
    EXPECT_EQ(cam.body("/usrgrp.cgi?action=update&user=guest&pwd=new&grp=viewer&sgrp=", admin), "OK\r\n");
    EXPECT_EQ(cam.lists(admin), (Lists{"admin,guest,x", "admin,new,", "administrator,viewer,viewer", "ptz,,"}));
    EXPECT_TRUE(cam.logs_in("guest", "new"));
    EXPECT_EQ(cam.body("/usrgrp.cgi?action=remove&user=x", admin), "OK\r\n");
    EXPECT_EQ(cam.lists(admin), (Lists{"admin,guest", "admin,new", "administrator,viewer", "ptz,"}));
}

TEST(AccountHttp, OnlyTheSuperUserEditsAccounts)
{
    Camera cam(accounts("admin,admin2,guest", "admin,admin2pw,guestpw", "administrator,administrator,viewer",
                        "ptz,ptz,"));
    ASSERT_TRUE(cam.started()) << cam.error();
    const Lists before = cam.lists(basic("admin", "admin"));
    for (const char *query : {"action=get", "action=remove&user=guest", "action=update&user=admin&pwd=x&grp=administrator"}) {
        std::optional<HttpResponse> r = cam.get(std::string("/usrgrp.cgi?") + query, basic("admin2", "admin2pw"));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 401) << query;
        EXPECT_THAT(r->body, Not(HasSubstr("user=")));
    }
    EXPECT_EQ(cam.lists(basic("admin", "admin")), before);
    EXPECT_TRUE(cam.notices().empty());
    // When the super user is another account, "admin" may be removed.
    Camera other(accounts("admin,boss", "admin,bosspw", "administrator,administrator", "ptz,ptz",
                          {"--set", "user.superusername=boss"}));
    ASSERT_TRUE(other.started()) << other.error();
    EXPECT_EQ(other.get("/usrgrp.cgi?action=get", basic("admin", "admin"))->status, 401);
    EXPECT_EQ(other.body("/usrgrp.cgi?action=remove&user=admin", basic("boss", "bosspw")), "OK\r\n");
    EXPECT_FALSE(other.logs_in("admin", "admin"));
}

TEST(AccountHttp, TheFirstTimePasswordIsSetOnce)
{
    Camera cam({});
    ASSERT_TRUE(cam.started()) << cam.error();
    EXPECT_EQ(cam.body("/initialpwdgrp.cgi?pwd=first", ""), "OK\r\n");  // no credentials needed
    EXPECT_TRUE(cam.logs_in("admin", "first"));
    EXPECT_EQ(cam.body("/getparam.cgi?Login.Reset", basic("admin", "first")), "Login.Reset=no\r\n");
    EXPECT_EQ(cam.body("/initialusrgrp.cgi?pwd=second", ""), "Fail\r\n");
    EXPECT_TRUE(cam.logs_in("admin", "first"));
    EXPECT_FALSE(cam.logs_in("admin", "second"));

    // A missing password is refused, and the first-time setup stays open for the owner.
    Camera fresh({});
    ASSERT_TRUE(fresh.started()) << fresh.error();
    EXPECT_EQ(fresh.body("/initialusrgrp.cgi", ""), "Fail\r\n");
    EXPECT_TRUE(fresh.logs_in("admin", "admin"));
    EXPECT_EQ(fresh.body("/initialpwdgrp.cgi?pwd=late", ""), "OK\r\n");
    EXPECT_TRUE(fresh.logs_in("admin", "late"));
}

TEST(AccountHttp, EncryptGivesAStableTraditionalHash)
{
    Camera cam({});
    ASSERT_TRUE(cam.started()) << cam.error();
    const std::string admin = basic("admin", "admin");
    std::optional<HttpResponse> r = cam.get("/encrypt.cgi?String=secret", admin);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    const std::string hash = r->body;
    ASSERT_EQ(hash.size(), 13u) << hash;
    EXPECT_EQ(hash.find_first_not_of("./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"),
              std::string::npos);
    EXPECT_THAT(hash.substr(0, 2), testing::MatchesRegex("[0-9a-f][0-9a-f]")) << "the salt: two lower-case hex digits";
    EXPECT_EQ(cam.body("/encrypt.cgi?String=secret", admin), hash);
    EXPECT_NE(cam.body("/encrypt.cgi?String=secreT", admin), hash);
    EXPECT_EQ(cam.body("/encrypt.cgi?String=", admin).size(), 13u);
    EXPECT_EQ(cam.body("/encrypt.cgi", admin), "");
    EXPECT_EQ(cam.body("/encrypt.cgi?String=" + std::string(400, 'k'), admin).size(), 13u);
}

TEST(AccountHttp, LoginQueriesTellACallerItsOwnCredentials)
{
    Camera cam(accounts("admin,guest", "a\"d\\m,guestpw", "administrator,viewer", "ptz,ptz"));
    ASSERT_TRUE(cam.started()) << cam.error();
    const std::string admin = basic("admin", "a\"d\\m"), guest = basic("guest", "guestpw");
    const struct {
        const char *target;
        const std::string &auth;
        const char *reply;
    } cases[] = {
        {"/querylogin.cgi", admin, "user=admin\npass=a\"d\\m\n"},
        {"/querylogin.cgi?JsVar=login_1", admin, "login_1=\"user=admin,pass=a\\\"d\\\\m\";"},
        {"/querylogin.cgi", guest, "user=guest\npass=\n"},  // below the administrator no password
        {"/querylogin.cgi?JsVar=$v", guest, "$v=\"user=guest,pass=\";"},
        {"/querylogin.cgi?JsVar=alert(1)", admin, ""},
        {"/querylogin.cgi?JsVar=1x", admin, ""},
        {"/queryptzlogin.cgi?JsVar=p", admin, "p=\"user=admin,pass=a\\\"d\\\\m\";"},
    };
    for (const auto &c : cases) {
        std::optional<HttpResponse> r = cam.get(c.target, c.auth);
        ASSERT_TRUE(r) << c.target;
        EXPECT_EQ(r->status, 200) << c.target;
        EXPECT_EQ(r->header("Content-Type").value_or(""), "text/plain");
        EXPECT_EQ(r->body, c.reply) << c.target;
    }
    EXPECT_EQ(cam.get("/queryptzlogin.cgi", guest)->status, 401);
    EXPECT_EQ(cam.get("/querylogin.cgi", basic("guest", "wrong"))->status, 401);
}

// ConfigMng's request: the head, then one line of fields.
std::optional<HttpResponse> config_mng(Camera &cam, const std::string &user, const std::string &password,
                                       const std::string &fields)
{
    return http_exchange(cam.host().port(), "GET /ConfigMng HTTP/1.1\r\nHost: camera\r\n\r\nAuthorization=" +
                                                 b64_encode(user + ":" + password) + fields + "\r\n");
}

TEST(AccountHttp, ConfigMngSetsThePasswordOnlyForTheSuperUser)
{
    Camera cam(accounts("admin,admin2", "admin,admin2pw", "administrator,administrator", "ptz,ptz"));
    ASSERT_TRUE(cam.started()) << cam.error();
    std::optional<HttpResponse> r = config_mng(cam, "admin2", "admin2pw", "&usr=admin&paswd=taken");
    ASSERT_TRUE(r);
    // The address step answers first, with no address field; the refused account step as a refused update.
    EXPECT_EQ(r->body, "HTTP/1.0 200 OK\n\nOK\r\nOK\r\n");
    EXPECT_TRUE(cam.logs_in("admin", "admin"));
    EXPECT_FALSE(cam.logs_in("admin", "taken"));
    EXPECT_TRUE(cam.notices().empty());

    r = config_mng(cam, "admin", "admin", "&usr=admin&paswd=n%26w");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "HTTP/1.0 200 OK\n\nOK\r\nOK\r\n");
    EXPECT_TRUE(cam.logs_in("admin", "n&w"));
    EXPECT_EQ(cam.notices().size(), 1u);
    EXPECT_THAT(cam.host().output(), Not(HasSubstr("n&w")));
}

// querylogind.cgi answers from the caller's login session.
int second_flavour(httpd_fd *conn, const char *path, const char *url, const char *authorization, int length,
                   const char *method)
{
    return g_F_nBRASKCgiMimeHandler(conn, path, url, authorization, length, method, nullptr, 1);
}

TEST(AccountHttp, TheSessionLoginQueryTellsTheSessionsOwner)
{
    InprocHost host(second_flavour, {{{"Brand.Brand", "Brask"},
                                      {"user.username", "admin,guest"},
                                      {"user.password", "admin,guestpw"},
                                      {"user.group", "administrator,viewer"},
                                      {"user.ptzcontrol", "ptz,"}}});
    auto query = [&](const TestSession &s, const std::string &target) {
        std::optional<HttpResponse> r =
            http_exchange(host.port(), http_get(signed_target(target, s, "1700000000000"), uid_cookie_line(s)));
        return r ? r->body : "<no response>";
    };
    std::optional<TestSession> admin = test_login("admin", "admin"), guest = test_login("guest", "guestpw");
    ASSERT_TRUE(admin && guest);
    EXPECT_EQ(query(*admin, "/querylogind.cgi?JsVar=x"), "x=\"user=admin,pass=admin\";");
    EXPECT_EQ(query(*guest, "/querylogind.cgi"), "user=guest\npass=\n");
}

}  // namespace
