// Signed requests of the second flavour through the host's server in this process: sessions
// opened as a browser would, then config/configd.cgi with ts, sid and the uid cookie.
#include "core/dispatch_second.h"
#include "core/field_cipher_abi.h"
#include "core/login_sessions.h"
#include "platform/nvram.h"
#include "tests/support/http_client.h"
#include "tests/support/inproc_host.h"
#include "tests/support/session_signing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace camcgi;

namespace {
using testing::HasSubstr;
using testing::Not;

const char kRefusal[] = "resultcode=unauthorized\r\n\n\r\n";

int second_flavour(httpd_fd *conn, const char *path, const char *url, const char *authorization, int length,
                   const char *method)
{
    return g_F_nBRASKCgiMimeHandler(conn, path, url, authorization, length, method, nullptr, 1);
}

InprocOptions camera(bool tls_front = false)
{
    InprocOptions o{{{"Brand.Brand", "Brask"},
                     {"user.username", "admin,guest"},
                     {"user.password", "admin,guestpw"},
                     {"user.group", "administrator,viewer"},
                     {"user.ptzcontrol", "ptz,no"}}};
    o.local_tls_front = tls_front;
    return o;
}

// The value of key in a listing of "key=value\r\n" lines, or nullopt.
std::optional<std::string> listed(const std::string &body, const std::string &key)
{
    size_t at = body.find(key + "=");
    if (at == std::string::npos || (at > 0 && body[at - 1] != '\n'))
        return std::nullopt;
    size_t start = at + key.size() + 1;
    return body.substr(start, body.find("\r\n", start) - start);
}

class SignedRequests : public testing::Test {
protected:
    std::optional<HttpResponse> get(const std::string &target, const TestSession &s)
    {
        return http_exchange(host.port(), http_get(target, uid_cookie_line(s)));
    }
    std::optional<HttpResponse> post(const std::string &target, const TestSession &s, const std::string &body)
    {
        std::string request = "POST " + target + " HTTP/1.1\r\nHost: camera\r\n" + uid_cookie_line(s) +
                              "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\n\r\n" + body;
        return http_exchange(host.port(), request);
    }
    static void expect_refused(const std::optional<HttpResponse> &r)
    {
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(r->header("Content-Type").value_or(""), "text/plain");
        EXPECT_EQ(r->body, kRefusal);
    }

    InprocHost host{second_flavour, camera()};
    TestSession admin = test_login("admin", "admin").value_or(TestSession{});
    TestSession viewer = test_login("guest", "guestpw").value_or(TestSession{});
};

TEST_F(SignedRequests, AListingIsAcceptedWithTheCookieLineAndEnciphersPasswords)
{
    ASSERT_FALSE(admin.uid.empty());
    std::optional<HttpResponse> r =
        get(signed_target("/config/configd.cgi?action=list&group=user", admin, "1700000000123"), admin);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->header("Set-Cookie").value_or(""), "uid=" + admin.uid + "; path=/; HttpOnly");
    EXPECT_EQ(listed(r->body, "user.username").value_or(""), "admin,guest");
    std::string cipher = listed(r->body, "user.password").value_or("");
    EXPECT_EQ(cipher.size(), 128u) << r->body;
    EXPECT_EQ(cipher.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(test_decipher(admin.private_key, cipher).value_or("<bad>"), "admin,guestpw");
    EXPECT_THAT(r->body, Not(HasSubstr("guestpw")));
}

TEST_F(SignedRequests, ReplayedOlderAndMisshapenTimeStampsAreRefused)
{
    const std::string list = "/config/configd.cgi?action=list&group=HTTPS";
    ASSERT_THAT(get(signed_target(list, admin, "1700000000500"), admin)->body, HasSubstr("HTTPS.Port=443"));
    struct Case {
        const char *what;
        std::string target;
    } cases[] = {
        {"replayed", signed_target(list, admin, "1700000000500")},
        {"older", signed_target(list, admin, "1700000000499")},
        {"12 digits", signed_target(list, admin, "170000000600")},
        {"14 digits", signed_target(list, admin, "17000000006000")},
        {"hosts= is no ts", [&] {
             std::string t = signed_target(list, admin, "1700000000700");
             return t.replace(t.find("&ts="), 4, "&hosts=");
         }()},
        {"unsigned", list},
        {"signed for another path", [&] {
             std::string t = signed_target("/config/other.cgi?action=list&group=HTTPS", admin, "1700000000800");
             return t.replace(0, std::strlen("/config/other.cgi"), "/config/configd.cgi");
         }()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        expect_refused(get(c.target, admin));
    }
    // Without the session's cookie a right signature proves nothing.
    expect_refused(http_exchange(host.port(), http_get(signed_target(list, admin, "1700000000900"))));
    EXPECT_THAT(get(signed_target(list, admin, "1700000001000"), admin)->body, HasSubstr("HTTPS.Port=443"));
}

TEST_F(SignedRequests, AViewerSessionIsRefusedKeysAboveItsLevel)
{
    ASSERT_FALSE(viewer.uid.empty());
    std::optional<HttpResponse> r =
        get(signed_target("/config/configd.cgi?action=list&group=HTTPS", viewer, "1700000000001"), viewer);
    ASSERT_TRUE(r);
    EXPECT_THAT(r->body, HasSubstr("\nHTTPS.Enabled=no\r\n")) << r->body;
    expect_refused(get(signed_target("/config/configd.cgi?action=list&group=user", viewer, "1700000000002"), viewer));
    expect_refused(
        get(signed_target("/config/configd.cgi?action=update&HTTPS.Port=444", viewer, "1700000000003"), viewer));
    // The body's keys need their levels as well.
    expect_refused(post(signed_target("/config/configd.cgi", viewer, "1700000000004"), viewer,
                        "action=update&HTTPS.Port=444"));
    EXPECT_EQ(nvram_safe_get("HTTPS.Port"), "443");
}

TEST_F(SignedRequests, AnEncipheredPasswordIsStoredDeciphered)
{
    char cipher[129];
    ASSERT_TRUE(g_F_s_AESEncrypt(admin.private_key.c_str(), "ppp-secret", cipher, sizeof cipher));
    std::optional<HttpResponse> r = post(signed_target("/config/configd.cgi", admin, "1700000000001"), admin,
                                         std::string("action=update&Network.PPPoE.Password=") + cipher);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "OK\r\n");
    EXPECT_EQ(nvram_safe_get("Network.PPPoE.Password"), "ppp-secret");
}

TEST(SignedRequestsTlsFront, TheCookieLineIsSecureBehindTheLocalTlsFrontEnd)
{
    InprocHost host{second_flavour, camera(true)};
    std::optional<TestSession> s = test_login("admin", "admin");
    ASSERT_TRUE(s);
    std::optional<HttpResponse> r = http_exchange(
        host.port(),
        http_get(signed_target("/config/configd.cgi?action=list&group=HTTPS", *s, "1700000000001"),
                 uid_cookie_line(*s)));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->header("Set-Cookie").value_or(""), "uid=" + s->uid + "; secure; path=/; HttpOnly");
}
}  // namespace
