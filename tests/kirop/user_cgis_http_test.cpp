// The Kirop account CGIs through camcgi-host on a BK3110 with signed sessions: lists, changes
// with passwords enciphered under the caller's key, the 400 page, the list limits, and the login
// sessions a change or a deletion ends.
#include "tests/kirop/kirop_camera.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {
using testing::HasSubstr;

const std::string kUnauthorized = "resultcode=unauthorized\r\n\n\r\n";

class KiropAccounts : public testing::Test {
protected:
    explicit KiropAccounts(std::vector<std::string> extra = {}) : cam(std::move(extra)) {}
    void SetUp() override { ASSERT_TRUE(cam.ready()) << cam.error(); }
    std::string mod(const std::string &fields, const std::string &password)
    {
        return cam.body("/config/user_mod.cgi?" + fields + "&password=" + cam.admin().encipher(password));
    }
    std::string viewer_body()
    {
        std::optional<HttpResponse> r = cam.viewer().get("/users/stream_info.cgi");
        return r ? r->body.substr(0, kUnauthorized.size()) : "<no reply>";
    }
    KiropCamera cam;
};

TEST_F(KiropAccounts, ListsAndGroups)
{
    EXPECT_EQ(cam.body("/config/user_list.cgi"), "users=2\r\nadmin=admin\r\nviewer=guest\r\n\n\r\n");
    EXPECT_EQ(cam.body("/config/user_list.cgi?name=VIEWER"), "group=guest\r\n\n\r\n");
    EXPECT_EQ(cam.body("/config/user_list.cgi?name=nobody"), "\n\r\n");
    EXPECT_EQ(cam.body("/config/group_list.cgi"), "groups=2\r\nadmin=admin\r\nguest=viewer\r\n\n\r\n");
    EXPECT_EQ(cam.body("/config/group_list.cgi?name=Admin"),
              "user=admin\r\nprivilege=ptz,outputs,speaker,mic,video,notify\r\n\n\r\n");
    EXPECT_EQ(cam.body("/config/group_list.cgi?name=guest"), "user=viewer\r\nprivilege=video\r\n\n\r\n");
    EXPECT_EQ(cam.body("/config/group_list.cgi?name=other"), "\n\r\n");
    EXPECT_EQ(cam.viewer().get("/config/user_list.cgi")->body, kUnauthorized) << "super user only";
}

TEST_F(KiropAccounts, OnlyTheSuperUsersPasswordEndsTheFirstTimePasswordWindow)
{
    ASSERT_EQ(cam.stored("Login.Reset"), "yes");
    ASSERT_TRUE(kirop_lines(mod("name=viewer&group=guest", "viewerpw2")).terminated);
    EXPECT_EQ(cam.stored("Login.Reset"), "yes") << "another account's password";
    ASSERT_TRUE(kirop_lines(mod("name=admin&group=admin", "adminpw2")).terminated);
    ASSERT_TRUE(cam.admin().login("admin", "adminpw2")) << "the change ended the old session";
    EXPECT_EQ(cam.stored("Login.Reset"), "no");
}

TEST_F(KiropAccounts, ANewAccountIsAnsweredWithItsPasswordUnderTheCallersKeyAndLogsIn)
{
    KiropLines r = kirop_lines(mod("name=carol&group=guest", "carolpw"));
    ASSERT_TRUE(r.terminated);
    EXPECT_EQ(r.value("name"), "carol");
    EXPECT_EQ(r.value("group"), "guest");
    ASSERT_TRUE(r.value("password"));
    EXPECT_EQ(r.value("password")->size(), 128u);
    EXPECT_EQ(cam.admin().decipher(*r.value("password")), "carolpw");
    EXPECT_EQ(cam.stored("user.username"), "admin,viewer,carol");
    EXPECT_EQ(cam.stored("user.group"), "administrator,viewer,viewer");
    KiropClient carol(cam.host().port());
    EXPECT_TRUE(carol.login("carol", "carolpw"));
    EXPECT_EQ(cam.body("/config/user_list.cgi"), "users=3\r\nadmin=admin\r\ncarol=guest\r\nviewer=guest\r\n\n\r\n");

    // A rename to a name that exists in another case is refused; the password still changes.
    r = kirop_lines(mod("name=carol&newname=VIEWER", "newpw"));
    EXPECT_EQ(r.value("name"), "carol");
    EXPECT_EQ(cam.admin().decipher(*r.value("password")), "newpw");
    EXPECT_EQ(cam.stored("user.username"), "admin,viewer,carol");
    EXPECT_EQ(kirop_lines(mod("name=carol&newname=dave", "newpw")).value("name"), "dave");
    EXPECT_EQ(cam.stored("user.username"), "admin,viewer,dave");

    // The super user changes only its password, answered under its key, which then goes with
    // its session.
    r = kirop_lines(mod("name=admin", "adminpw2"));
    EXPECT_EQ(r.value("name"), "admin");
    EXPECT_EQ(r.value("group"), "admin");
    EXPECT_EQ(cam.admin().decipher(*r.value("password")), "adminpw2");
    EXPECT_EQ(cam.body("/config/user_list.cgi"), kUnauthorized);
    KiropClient admin(cam.host().port());
    ASSERT_TRUE(admin.login("admin", "adminpw2"));
    EXPECT_EQ(admin.get("/config/user_list.cgi")->body, "users=3\r\nadmin=admin\r\ndave=guest\r\nviewer=guest\r\n\n\r\n");
}

TEST_F(KiropAccounts, RefusedChangesAreAnswered400BeforeAnyChange)
{
    struct Case {
        const char *what;
        std::string query;
    } cases[] = {
        {"no name", "group=guest&password=" + cam.admin().encipher("pw")},
        {"an administrator besides the super user", "name=viewer&group=admin&password=" + cam.admin().encipher("pw")},
        {"the super user as a guest", "name=admin&group=guest&password=" + cam.admin().encipher("pw")},
        {"the super user renamed", "name=admin&newname=boss&password=" + cam.admin().encipher("pw")},
        {"no password", "name=viewer"},
        {"an empty password", "name=viewer&password="},
        {"a password that is no cipher text", "name=viewer&password=xyz"},
        {"a password with a comma", "name=viewer&password=" + cam.admin().encipher("a,b")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<HttpResponse> r = cam.admin().get("/config/user_mod.cgi?" + c.query);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 400);
        EXPECT_THAT(r->body, HasSubstr("The request cannot be fulfilled due to bad syntax."));
    }
    EXPECT_EQ(cam.body("/config/user_list.cgi"), "users=2\r\nadmin=admin\r\nviewer=guest\r\n\n\r\n");
    EXPECT_EQ(viewer_body().rfind("resultcode=unauthorized", 0), std::string::npos) << "the viewer stays logged in";
}

TEST_F(KiropAccounts, DeletingKeepsAdminAndEndsTheDeletedAccountsSession)
{
    EXPECT_NE(viewer_body(), kUnauthorized);
    EXPECT_EQ(cam.body("/config/user_del.cgi?name=ADMIN,Viewer"), "name=admin\r\n\n\r\n");
    EXPECT_EQ(viewer_body(), kUnauthorized);
    EXPECT_EQ(cam.body("/config/user_list.cgi"), "users=1\r\nadmin=admin\r\n\n\r\n") << "the caller's session stays";
}

TEST_F(KiropAccounts, ChangingAnAccountEndsItsSessions)
{
    mod("name=viewer", "viewerpw2");
    EXPECT_EQ(viewer_body(), kUnauthorized);
    KiropClient again(cam.host().port());
    EXPECT_TRUE(again.login("viewer", "viewerpw2"));
    EXPECT_FALSE(KiropClient(cam.host().port()).login("viewer", "viewerpw"));

    // configd.cgi's change of the lists ends the changed account's sessions too.
    std::optional<HttpResponse> r = again.get("/users/stream_info.cgi");
    ASSERT_TRUE(r);
    EXPECT_NE(r->body, kUnauthorized);
    cam.body("/config/configd.cgi?action=update&user.password=adminpw,other");
    EXPECT_EQ(again.get("/users/stream_info.cgi")->body.substr(0, kUnauthorized.size()), kUnauthorized);
    EXPECT_THAT(cam.body("/config/user_list.cgi"), HasSubstr("users=2")) << "the unchanged caller stays";
}

// 17 accounts whose user.username is 972 characters long.
std::vector<std::string> long_lists()
{
    std::string names = "admin,viewer", passwords = "adminpw,viewerpw", groups = "administrator,viewer", ptz = "ptz,";
    for (int i = 0; i < 15; ++i) {
        names += "," + std::string(62, 'a' + i) + "x";
        passwords += ",pw";
        groups += ",viewer";
        ptz += ",";
    }
    return {"--set", "user.username=" + names, "--set", "user.password=" + passwords, "--set", "user.group=" + groups,
            "--set", "user.ptzcontrol=" + ptz};
}

class KiropAccountLimits : public KiropAccounts {
protected:
    KiropAccountLimits() : KiropAccounts(long_lists()) {}
};

TEST_F(KiropAccountLimits, AListOf1023CharactersIsTakenAnd1024Refused)
{
    ASSERT_EQ(cam.stored("user.username").size(), 972u);
    EXPECT_EQ(mod("name=" + std::string(51, 'z') + "&group=guest", "pw"), "\n\r\n") << "1,024 characters";
    EXPECT_EQ(cam.stored("user.username").size(), 972u);
    KiropLines r = kirop_lines(mod("name=" + std::string(50, 'z') + "&group=guest", "pw"));
    EXPECT_EQ(r.value("name"), std::string(50, 'z'));
    EXPECT_EQ(cam.stored("user.username").size(), 1023u);
    // A rename that would lengthen the list is refused; the password change of it is not kept either.
    r = kirop_lines(mod("name=viewer&newname=viewer2", "viewerpw"));
    EXPECT_EQ(r.value("name"), "viewer");
    EXPECT_EQ(cam.stored("user.username").size(), 1023u);
}

TEST_F(KiropAccountLimits, NoTwentyFirstAccount)
{
    for (const char *name : {"u18", "u19", "u20"})
        EXPECT_EQ(kirop_lines(mod(std::string("name=") + name, "pw")).value("name"), name);
    EXPECT_EQ(mod("name=u21", "pw"), "\n\r\n");
    EXPECT_EQ(cam.body("/config/user_list.cgi?name=u21"), "\n\r\n");
}
}  // namespace
