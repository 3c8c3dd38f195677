// The MAC-derived account's password through camcgi-host: made when the MAC changes, from the
// MAC and this camera's own secret, and the secret kept in the settings file alone.
#include "platform/crypto.h"
#include "tests/settings/admin_host.h"
#include "tests/support/kirop_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {
using testing::HasSubstr;
using testing::MatchesRegex;
using testing::Not;

constexpr char kSecretKey[] = "Properties.System.MacPasswordKey";

std::vector<std::string> mac_account(const char *product)
{
    return {"--product", product, "--set", "user.username_from_mac=mac0011"};
}

// The value of key in the settings file, or "(none)".
std::string stored(const AdminHost &cam, const std::string &key)
{
    std::string text = "\n" + cam.file("/mnt/mtd/settings.conf").value_or("");
    size_t at = text.find("\n" + key + "=");
    if (at == std::string::npos)
        return "(none)";
    at += key.size() + 2;
    return text.substr(at, text.find('\n', at) - at);
}

// The MAC-derived account's password once the camera has the MAC mac and its handler has run.
std::string password_for(AdminHost &cam, const std::string &mac)
{
    auto restarts = [&] {
        std::vector<std::string> lines = cam.log("commands.log");
        return std::count(lines.begin(), lines.end(), "killall ipd; ipd&");
    };
    long before = restarts();
    EXPECT_EQ(cam.body("/param.cgi?action=update&Network.Interface.I0.Active.MACAddress=" + mac), "OK\r\n");
    EXPECT_TRUE(wait_until([&] { return restarts() > before; })) << mac;
    return cam.setting("user.password_from_mac");
}

std::string basic(const std::string &user, const std::string &password)
{
    return "Authorization: Basic " + b64_encode(user + ":" + password) + "\r\n";
}

TEST(MacPassword, ComesFromTheMacAndThisCamerasOwnSecret)
{
    AdminHost cam(mac_account("MD8563")), other(mac_account("MD8563"));
    ASSERT_TRUE(cam.started()) << cam.error();
    ASSERT_TRUE(other.started()) << other.error();
    EXPECT_EQ(cam.setting("user.password_from_mac"), "");

    std::string password = password_for(cam, "00:0E:8E:AA:BB:CC");
    EXPECT_THAT(password, MatchesRegex("[0-9a-f]{24}"));
    EXPECT_THAT(password, Not(HasSubstr("0e8eaabbcc")));
    std::string secret = stored(cam, kSecretKey);
    EXPECT_THAT(secret, MatchesRegex("[0-9a-f]{64}")) << "made from the random source at the first use";
    EXPECT_EQ(cam.mode("/mnt/mtd/settings.conf"), 0600);
    EXPECT_EQ(stored(cam, "user.password_from_mac"), password) << "committed with the MAC";

    std::optional<HttpResponse> r = cam.get("/param.cgi?action=list&group=Brand", basic("mac0011", password));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << "the account logs in with it";
    r = cam.get("/param.cgi?action=list&group=Brand", basic("mac0011", "0e8eaabbcc"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 401);

    EXPECT_NE(password_for(other, "00:0E:8E:AA:BB:CC"), password) << "another camera, the same MAC";
    EXPECT_NE(password_for(cam, "00:0E:8E:AA:BB:CD"), password) << "another MAC";
    EXPECT_EQ(password_for(cam, "00:0e:8e:aa:bb:cc"), password) << "the MAC in any case";
    EXPECT_EQ(stored(cam, kSecretKey), secret) << "the secret is kept";
}

TEST(MacPassword, TheSecretIsNeverListedReadNorBackedUp)
{
    AdminHost cam(mac_account("MD8563"));
    ASSERT_TRUE(cam.started()) << cam.error();
    std::string password = password_for(cam, "00:0E:8E:AA:BB:CC");
    std::string secret = stored(cam, kSecretKey);
    ASSERT_THAT(secret, MatchesRegex("[0-9a-f]{64}"));

    struct Reader {
        std::string target, auth;
    } readers[] = {
        {"/param.cgi?action=list", kAdminAuth},
        {"/param.cgi?action=list&group=Properties.System", kAdminAuth},
        {"/param.cgi?action=list&group=Properties.System.MacPasswordKey", kAdminAuth},
        {"/param.cgi?action=list", basic("mac0011", password)},
        {"/getparam.cgi?Properties.System.MacPasswordKey", kAdminAuth},
        {"/backup.cgi", kAdminAuth},
    };
    for (const Reader &c : readers) {
        SCOPED_TRACE(c.target);
        std::optional<HttpResponse> r = cam.get(c.target, c.auth);
        ASSERT_TRUE(r);
        EXPECT_THAT(r->body, Not(HasSubstr("MacPasswordKey")));
        EXPECT_THAT(r->body, Not(HasSubstr(secret)));
    }
    EXPECT_THAT(cam.body("/backup.cgi"), HasSubstr("user.password_from_mac=" + password)) << "a backup of this camera";
    EXPECT_THAT(cam.body("/param.cgi?action=update&Properties.System.MacPasswordKey=00"), Not(HasSubstr("OK")));
    EXPECT_EQ(stored(cam, kSecretKey), secret);
}

TEST(MacPassword, TheSecondFlavoursListingShowsNoSecret)
{
    AdminHost cam(mac_account("BK3110"));
    ASSERT_TRUE(cam.started()) << cam.error();
    KiropClient kirop(cam.port());
    ASSERT_TRUE(kirop.login("admin", "admin"));
    ASSERT_EQ(kirop.get("/config/configd.cgi?action=update&Network.Interface.I0.Active.MACAddress=00:0E:8E:AA:BB:CC")
                  ->status,
              200);
    ASSERT_TRUE(wait_until([&] { return stored(cam, kSecretKey) != "(none)"; }));
    std::string secret = stored(cam, kSecretKey);
    std::string password = stored(cam, "user.password_from_mac");
    ASSERT_THAT(password, MatchesRegex("[0-9a-f]{24}"));
    for (const char *query : {"action=list", "action=list&group=Properties", "action=list&group=user"}) {
        SCOPED_TRACE(query);
        std::string body = kirop.get(std::string("/config/configd.cgi?") + query)->body;
        EXPECT_THAT(body, Not(HasSubstr("MacPasswordKey")));
        EXPECT_THAT(body, Not(HasSubstr(secret)));
        EXPECT_THAT(body, Not(HasSubstr(password))) << "passwords go under the session's key";
    }
}

}  // namespace
