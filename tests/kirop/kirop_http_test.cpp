// The Kirop login, session and information CGIs through camcgi-host on a BK3110, over
// loopback as a browser reaches them.
#include "tests/support/host_process.h"
#include "tests/support/http_client.h"
#include "tests/support/kirop_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::SizeIs;

const char kUnauthorized[] = "LoginResult=unauthorized\r\n\n\r\n";
const char kSignedRefusal[] = "resultcode=unauthorized\r\n\n\r\n";

std::vector<std::string> accounts(std::vector<std::string> extra = {})
{
    std::vector<std::string> args = {"--product", "BK3110", "--set", "user.username=admin,Admin,oper",
                                     "--set", "user.password=adminpw,viewerpw,operpw", "--set",
                                     "user.group=administrator,viewer,administrator", "--set",
                                     "user.ptzcontrol=ptz,,ptz"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

std::vector<std::string> lines_of(const TempRoot &root, const char *file)
{
    std::ifstream in(root.path(file));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class KiropHttp : public testing::Test {
protected:
    std::optional<HttpResponse> get(const std::string &target, const std::string &extra = "")
    {
        return http_exchange(host.port(), http_get(target, extra));
    }
    void expect_unauthorized(const std::optional<HttpResponse> &r)
    {
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(r->header("Content-Type").value_or(""), "text/plain");
        EXPECT_EQ(r->body, kUnauthorized);
        EXPECT_EQ(r->body.size(), 29u);
        EXPECT_FALSE(r->header("Set-Cookie"));
    }

    HostProcess host{accounts()};
};

TEST_F(KiropHttp, LoginRequestAndLoginAnswerTheirLinesAndTheCookie)
{
    ASSERT_TRUE(host.started()) << host.error();
    std::optional<HttpResponse> r = get("/common/authentication.cgi?act=REQUEST&username=oper");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->header("Content-Type").value_or(""), "text/plain");
    KiropLines lines = kirop_lines(r->body);
    EXPECT_TRUE(lines.terminated) << r->body;
    EXPECT_THAT(lines.keys(), ElementsAre("LoginResult", "Challenge", "Cookie", "PublicKey"));
    EXPECT_EQ(lines.value("LoginResult"), "OK");
    std::string uid = lines.value("Cookie").value_or("");
    EXPECT_THAT(uid, SizeIs(10));
    EXPECT_THAT(lines.value("Challenge").value_or(""), SizeIs(20));
    EXPECT_THAT(lines.value("PublicKey").value_or(""), SizeIs(20));
    EXPECT_EQ(r->header("Set-Cookie").value_or(""), "uid=" + uid + "; path=/; HttpOnly");

    std::string private_key =
        test_hmac_md5_hex(lines.value("PublicKey").value_or("") + "operpw", lines.value("Challenge").value_or(""));
    std::string proof = test_hmac_md5_hex(private_key, lines.value("Challenge").value_or(""));
    // Given in a POST body, in capitals.
    std::string body = "act=Login&username=oper&loginpassword=" + proof;
    r = http_exchange(host.port(), "POST /common/authentication.cgi HTTP/1.1\r\nHost: camera\r\nCookie: uid=" + uid +
                                       "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "LoginResult=success\r\n\n\r\n");
    EXPECT_EQ(r->header("Set-Cookie").value_or(""), "uid=" + uid + "; path=/; HttpOnly");

    KiropClient client(host.port());
    ASSERT_TRUE(client.login("admin", "adminpw"));
    std::optional<HttpResponse> info = client.get("/config/camera_info.cgi");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->body, "name=BK3110\r\nlocation=\r\n\n\r\n");
}

TEST_F(KiropHttp, EveryRefusedLoginIsTheSame29Bytes)
{
    ASSERT_TRUE(host.started()) << host.error();
    KiropLines pending = kirop_lines(get("/common/authentication.cgi?act=request&username=admin")->body);
    std::string uid = pending.value("Cookie").value_or("");
    ASSERT_FALSE(uid.empty());
    std::string challenge = pending.value("Challenge").value_or("");
    std::string wrong_proof = test_hmac_md5_hex("not the key", challenge);
    std::string lower_proof =
        test_hmac_md5_hex(test_hmac_md5_hex(pending.value("PublicKey").value_or("") + "adminpw", challenge), challenge);
    std::transform(lower_proof.begin(), lower_proof.end(), lower_proof.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    struct Case {
        const char *what;
        std::string target;
        std::string cookie;
    } cases[] = {
        {"no act", "/common/authentication.cgi?username=admin", ""},
        {"no user name", "/common/authentication.cgi?act=request", ""},
        {"no fields", "/common/authentication.cgi", ""},
        {"an unknown user", "/common/authentication.cgi?act=request&username=nobody", ""},
        {"login without password", "/common/authentication.cgi?act=login&username=admin", "uid=" + uid},
        {"a wrong login password",
         "/common/authentication.cgi?act=login&username=admin&loginpassword=" + wrong_proof, "uid=" + uid},
        {"the right proof in lower case",
         "/common/authentication.cgi?act=login&username=admin&loginpassword=" + lower_proof, "uid=" + uid},
        {"a cookie of no session",
         "/common/authentication.cgi?act=login&username=admin&loginpassword=" + wrong_proof, "uid=Zz9Zz9Zz9Z"},
        {"another act", "/common/authentication.cgi?act=logout&username=admin", "uid=" + uid},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        expect_unauthorized(get(c.target, c.cookie.empty() ? "" : "Cookie: " + c.cookie + "\r\n"));
    }
}

TEST_F(KiropHttp, CameraInfoReadsAndChangesNameAndLocation)
{
    ASSERT_TRUE(host.started()) << host.error();
    KiropClient admin(host.port());
    ASSERT_TRUE(admin.login("admin", "adminpw"));
    struct Case {
        const char *what;
        std::string query;
        const char *body;
    } cases[] = {
        {"both", "?name=Lobby-2&location=Hall", "name=Lobby-2\r\nlocation=Hall\r\n\n\r\n"},
        {"a name with a blank is ignored", "?name=Lobby+2&location=Atrium", "name=Lobby-2\r\nlocation=Atrium\r\n\n\r\n"},
        {"a location with CR LF is ignored", "?location=x%0D%0Aname%3Devil", "name=Lobby-2\r\nlocation=Atrium\r\n\n\r\n"},
        {"the first of two and root.", "?root.name=Root-1&name=Second", "name=Root-1\r\nlocation=Atrium\r\n\n\r\n"},
        {"a name of 33", "?name=" + std::string(33, 'n'), "name=Root-1\r\nlocation=Atrium\r\n\n\r\n"},
        {"an empty location empties it", "?location=", "name=Root-1\r\nlocation=\r\n\n\r\n"},
        {"no query", "", "name=Root-1\r\nlocation=\r\n\n\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<HttpResponse> r = admin.get("/config/camera_info.cgi" + c.query);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(r->header("Content-Type").value_or(""), "text/plain");
        EXPECT_EQ(r->header("Set-Cookie").value_or(""), "uid=" + admin.session().uid + "; path=/; HttpOnly");
        EXPECT_EQ(r->body, c.body);
    }
    // A POST gives what a GET gives.
    std::optional<HttpResponse> r = admin.post("/config/camera_info.cgi", "name=Posted-3&location=Roof%20top");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "name=Posted-3\r\nlocation=Roof top\r\n\n\r\n");
    EXPECT_EQ(kirop_lines(get("/common/info.cgi")->body).value("name"), "Posted-3");
}

TEST_F(KiropHttp, ANameChangeRunsItsHandlersOnceAfterTheReply)
{
    ASSERT_TRUE(host.started()) << host.error();
    KiropClient admin(host.port());
    ASSERT_TRUE(admin.login("admin", "adminpw"));
    size_t before = lines_of(host.root(), "/.sim/commands.log").size();
    ASSERT_EQ(admin.get("/config/camera_info.cgi?name=Gate-1")->body, "name=Gate-1\r\nlocation=\r\n\n\r\n");
    std::vector<std::string> after = lines_of(host.root(), "/.sim/commands.log");
    ASSERT_GT(after.size(), before) << "the name's change handlers ran";
    std::vector<std::string> ran(after.begin() + static_cast<long>(before), after.end());
    EXPECT_THAT(ran, testing::Contains(HasSubstr("upnp_ssdp_restart")));
    EXPECT_THAT(ran, testing::Contains(HasSubstr("bonjour_restart")));

    // Later replies that change nothing run none of them again.
    ASSERT_EQ(admin.get("/config/camera_info.cgi")->body, "name=Gate-1\r\nlocation=\r\n\n\r\n");
    ASSERT_EQ(admin.get("/config/camera_info.cgi?name=Gate-1&location=Gate")->status, 200);
    ASSERT_EQ(admin.get("/config/keepalive.cgi")->body, "status=yes\r\n\n\r\n");
    EXPECT_EQ(lines_of(host.root(), "/.sim/commands.log").size(), after.size());
}

TEST_F(KiropHttp, SignedRowsRefuseReplaysForgeriesAndLowerLevels)
{
    ASSERT_TRUE(host.started()) << host.error();
    KiropClient admin(host.port()), viewer(host.port());
    ASSERT_TRUE(admin.login("admin", "adminpw"));
    ASSERT_TRUE(viewer.login("Admin", "viewerpw"));

    std::string once = admin.signed_path("/config/camera_info.cgi?location=First");
    ASSERT_EQ(admin.get_as_is(once)->body, "name=BK3110\r\nlocation=First\r\n\n\r\n");
    struct Case {
        const char *what;
        std::optional<HttpResponse> reply;
    } cases[] = {
        {"a replayed ts", admin.get_as_is(once)},
        {"unsigned", admin.get_as_is("/config/camera_info.cgi?location=Second")},
        {"without the cookie", http_exchange(host.port(), http_get(admin.signed_path("/config/camera_info.cgi")))},
        {"a viewer on an administrator row", viewer.get("/config/camera_info.cgi?location=Viewer")},
        {"a viewer asking the capability", viewer.get("/users/capability.cgi")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.reply);
        EXPECT_EQ(c.reply->status, 200);
        EXPECT_EQ(c.reply->body, kSignedRefusal);
    }
    EXPECT_EQ(kirop_lines(get("/common/info.cgi")->body).value("location"), "First");
    // Its own rows the viewer reaches.
    EXPECT_EQ(viewer.get("/config/keepalive.cgi")->body, "status=yes\r\n\n\r\n");
}

TEST_F(KiropHttp, VerifyAnswersByTheSessionsUserName)
{
    ASSERT_TRUE(host.started()) << host.error();
    struct Case {
        const char *user, *password, *group;
    } cases[] = {
        {"admin", "adminpw", "admin"},
        {"Admin", "viewerpw", "admin"},  // the name in any case, whatever the account's group
        {"oper", "operpw", "guest"},     // an administrator of another name
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.user);
        KiropClient client(host.port());
        ASSERT_TRUE(client.login(c.user, c.password));
        std::optional<HttpResponse> r = client.get("/users/verify.cgi");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->body, std::string("group=") + c.group + "\r\n\n\r\n");
        EXPECT_EQ(r->header("Set-Cookie").value_or(""), "uid=" + client.session().uid + "; path=/; HttpOnly");
        r = client.get("/config/keepalive.cgi");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->body, "status=yes\r\n\n\r\n");
        EXPECT_EQ(r->body.size(), 15u);
    }
}

TEST_F(KiropHttp, InfoAnswersItsLinesInOrderAndCapabilityNeedsALineOut)
{
    ASSERT_TRUE(host.started()) << host.error();
    std::optional<HttpResponse> r = get("/common/info.cgi");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body,
              "model=BK3110\r\nproduct=Brask BK3110 Bullet Network Camera\r\nbrand=Brask\r\nversion=1.09\r\n"
              "build=03\r\nhw_version=R1\r\nkirop=1.9.7\r\nname=BK3110\r\nlocation=\r\n"
              "macaddr=00:1A:2B:3C:4D:5E\r\nipaddr=192.168.0.100\r\nnetmask=255.255.255.0\r\ngateway=192.168.0.1\r\n"
              "wireless=yes\r\nptz=Z\r\nfocus=yes\r\ninputs=1\r\noutputs=1\r\nspeaker=no\r\nvideoout=no\r\n"
              "pir=no\r\nicr=yes\r\nir=yes\r\nmic=no\r\nled=no\r\ntd=no\r\nplaying_music=no\r\n"
              "whitelightled=no\r\ndauth=yes\r\n\n\r\n");
    EXPECT_THAT(kirop_lines(r->body).lines, SizeIs(29));

    // With its wired link down the camera answers the wireless interface's addresses.
    std::ofstream(host.root().path("/sys/class/net/eth0/carrier")) << "0\n";
    KiropLines wireless = kirop_lines(get("/common/info.cgi")->body);
    EXPECT_EQ(wireless.value("macaddr"), "00:1A:2B:3C:4D:5F");
    EXPECT_EQ(wireless.value("ipaddr"), "192.168.1.100");
    EXPECT_EQ(wireless.value("gateway"), "");

    KiropClient admin(host.port());
    ASSERT_TRUE(admin.login("admin", "adminpw"));
    r = admin.get("/users/capability.cgi");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);
}

TEST(KiropHttpHost, CapabilityOfALineOutAndTheSecureCookieOfTheTlsFront)
{
    HostProcess host(accounts({"--set", "Properties.Audio.LineOut=yes", "--local-tls-front"}));
    ASSERT_TRUE(host.started()) << host.error();
    KiropClient admin(host.port());
    ASSERT_TRUE(admin.login("admin", "adminpw"));
    ASSERT_TRUE(admin.last_login());
    EXPECT_EQ(admin.last_login()->header("Set-Cookie").value_or(""),
              "uid=" + admin.session().uid + "; secure; path=/; HttpOnly");
    std::optional<HttpResponse> r = admin.get("/users/capability.cgi");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->header("Set-Cookie").value_or(""), "uid=" + admin.session().uid + "; secure; path=/; HttpOnly");
    EXPECT_EQ(r->body, "speaker_codec=PCM\r\nspeaker_data_length=1024\r\nspeaker_sample_rate=8000\r\n"
                       "speaker_bit_depth=16\r\n\n\r\n");
    EXPECT_EQ(kirop_lines(http_exchange(host.port(), http_get("/common/info.cgi"))->body).value("speaker"), "yes");
}
}  // namespace
