// Login sessions in the library with the host's loop running: accounts, login steps, the
// signed-URL check, expiry on the platform clock, the session limit and the referer.
#include "core/login_sessions.h"

#include "platform/clock.h"
#include "platform/nvram.h"
#include "platform/syslog.h"
#include "tests/support/inproc_host.h"
#include "tests/support/session_signing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace camcgi;

namespace {
using testing::Contains;
using testing::HasSubstr;

int refuse_all(httpd_fd *, const char *, const char *, const char *, int, const char *)
{
    return 404;
}

// admin is the super user (user.superusername empty), oper an administrator, guest a viewer
// without and ptzguest a viewer with the PTZ right.
InprocOptions accounts()
{
    return InprocOptions{{{"user.username", "admin,oper,guest,ptzguest"},
                          {"user.password", "admin,operpw,guestpw,ptzpw"},
                          {"user.group", "administrator,administrator,viewer,viewer"},
                          {"user.ptzcontrol", "ptz,no,no,ptz"}}};
}

class LoginSessions : public testing::Test {
protected:
    void SetUp() override { syslog_ring_clear(); }
    void TearDown() override { clock_use_fake(false); }

    TestSession login(const std::string &user, const std::string &password)
    {
        std::optional<TestSession> s = test_login(user, password);
        EXPECT_TRUE(s) << user;
        return s.value_or(TestSession{});
    }
    // A fresh, increasing 13-digit time stamp for each signed check.
    std::string next_ts() { return std::to_string(1700000000000LL + ++ts_); }
    int check(const TestSession &s, uint32_t level, const std::string &path = "/config/x.cgi")
    {
        std::string ts = next_ts();
        return g_F_n_DoSIDAuth(s.uid.c_str(), test_hmac_md5_hex(s.private_key, ts + path).c_str(), path.c_str(),
                               ts.c_str(), level);
    }

    long long ts_ = 0;
    InprocHost host{refuse_all, accounts()};
};

TEST_F(LoginSessions, AccountsGiveTheirPasswordLevelAndPtzRight)
{
    struct Case {
        const char *user;
        int found;
        const char *password;
        uint32_t level;
        uint8_t ptz;
    } cases[] = {
        {"admin", 1, "admin", ACCESS_SUPER, 1},     {"oper", 1, "operpw", ACCESS_ADMIN, 0},
        {"guest", 1, "guestpw", ACCESS_VIEWER, 0},  {"ptzguest", 1, "ptzpw", ACCESS_VIEWER, 1},
        {"Admin", 0, "", ACCESS_ANYONE, 0},         {"adm", 0, "", ACCESS_ANYONE, 0},
        {"", 0, "", ACCESS_ANYONE, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.user);
        char password[128] = "left over";
        uint32_t level = 7;
        uint8_t ptz = 7;
        EXPECT_EQ(g_F_n_GetPwdByUser(c.user, password, &level, &ptz), c.found);
        EXPECT_STREQ(password, c.password);
        EXPECT_EQ(level, c.level);
        EXPECT_EQ(ptz, c.ptz);
    }
    nvram_set("user.superusername", "oper");
    uint32_t level = 0;
    EXPECT_EQ(g_F_n_GetPwdByUser("oper", nullptr, &level, nullptr), 1);
    EXPECT_EQ(level, static_cast<uint32_t>(ACCESS_SUPER));
    EXPECT_EQ(g_F_n_GetPwdByUser("admin", nullptr, &level, nullptr), 1);
    EXPECT_EQ(level, static_cast<uint32_t>(ACCESS_ADMIN));
    // A name whose password, group or PTZ entry is missing is no account.
    nvram_set("user.ptzcontrol", "ptz,no");
    EXPECT_EQ(g_F_n_GetPwdByUser("guest", nullptr, nullptr, nullptr), 0);
}

TEST_F(LoginSessions, LoginRequestAndLoginWithTheProofOfThePassword)
{
    char uid[11] = {}, challenge[21] = {}, public_key[21] = {};
    ASSERT_EQ(g_F_n_DoLoginRequest("oper", uid, challenge, public_key), 1);
    EXPECT_EQ(std::strlen(uid), 10u);
    EXPECT_EQ(std::strlen(challenge), 20u);
    EXPECT_EQ(std::strlen(public_key), 20u);
    EXPECT_EQ(g_F_n_CheckCookie(uid), 1);
    EXPECT_EQ(g_F_n_CheckUserNum(), 1);

    std::string private_key = test_hmac_md5_hex(std::string(public_key) + "operpw", challenge);
    char key[33] = {};
    ASSERT_EQ(g_F_s_GetPrivateKeyByCookie(uid, key), key);
    EXPECT_EQ(std::string(key), private_key);

    // Before the login every signed URL is refused.
    TestSession pending{uid, private_key};
    EXPECT_EQ(check(pending, ACCESS_VIEWER), 0);
    EXPECT_EQ(g_F_n_DoLogin("oper", uid, test_hmac_md5_hex(private_key, "wrong").c_str()), 0);
    EXPECT_EQ(g_F_n_DoLogin("oper", uid, test_hmac_md5_hex(private_key, challenge).c_str()), 1);
    EXPECT_EQ(check(pending, ACCESS_VIEWER), 1);

    char name[128] = {}, password[128] = {};
    g_S_QueryUsernamePassword(uid, name, password);
    EXPECT_STREQ(name, "oper");
    EXPECT_STREQ(password, "operpw");

    g_S_DeleteUserViaUIDCookie(uid);
    EXPECT_EQ(g_F_n_CheckCookie(uid), 0);
    EXPECT_EQ(g_F_s_GetPrivateKeyByCookie(uid, key), nullptr);
    g_S_DeleteUserViaUIDCookie(nullptr);
    g_S_DeleteUserViaUIDCookie("nosuchuid0");
    EXPECT_EQ(g_F_n_CheckUserNum(), 0);
}

TEST_F(LoginSessions, UnknownUsersAreRefusedWithTheirLogLines)
{
    EXPECT_EQ(g_F_n_DoLoginRequest("nobody", nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(g_F_n_DoLogin("nobody", "x", "y"), 0);
    EXPECT_EQ(g_F_n_CheckUserNum(), 0);
    std::vector<std::string> log = syslog_ring();
    EXPECT_THAT(log, Contains(HasSubstr("[User-Request] \"nobody\" is incorrect username.")));
    EXPECT_THAT(log, Contains(HasSubstr("[User-Login] \"nobody\" is incorrect username.")));
    // A session made for one account takes no proof made for another.
    std::optional<TestSession> s = test_login("guest", "admin");
    EXPECT_FALSE(s);
}

TEST_F(LoginSessions, EachLevelIsGrantedToTheSessionsThatReachIt)
{
    TestSession super = login("admin", "admin"), admin = login("oper", "operpw");
    TestSession viewer = login("guest", "guestpw"), ptz_viewer = login("ptzguest", "ptzpw");
    struct Case {
        uint32_t level;
        int super, admin, viewer, ptz_viewer;
    } cases[] = {
        {ACCESS_ANYONE, 1, 1, 1, 1}, {ACCESS_PTZ, 1, 0, 0, 1},   {ACCESS_VIEWER, 1, 1, 1, 1},
        {ACCESS_ADMIN, 1, 1, 0, 0},  {ACCESS_SUPER, 1, 0, 0, 0}, {ACCESS_NEVER, 0, 0, 0, 0},
        {0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.level);
        EXPECT_EQ(check(super, c.level), c.super);
        EXPECT_EQ(check(admin, c.level), c.admin);
        EXPECT_EQ(check(viewer, c.level), c.viewer);
        EXPECT_EQ(check(ptz_viewer, c.level), c.ptz_viewer);
    }
    // The level anyone needs no session at all.
    EXPECT_EQ(g_F_n_DoSIDAuth("", "", "/x", "", ACCESS_ANYONE), 1);
    EXPECT_EQ(g_F_n_DoSIDAuth(nullptr, nullptr, nullptr, nullptr, ACCESS_VIEWER), 0);
}

TEST_F(LoginSessions, TimeStampsMustRiseAndSignaturesMatchExactly)
{
    TestSession s = login("oper", "operpw");
    const std::string path = "/config/camera_info.cgi";
    auto auth = [&](const std::string &ts, const std::string &sid, const std::string &signed_path) {
        return g_F_n_DoSIDAuth(s.uid.c_str(), sid.c_str(), signed_path.c_str(), ts.c_str(), ACCESS_ADMIN);
    };
    auto sid = [&](const std::string &ts) { return test_hmac_md5_hex(s.private_key, ts + path); };
    // The first signed URL after the login is taken whatever its time stamp.
    EXPECT_EQ(auth("0000000000005", sid("0000000000005"), path), 1);
    EXPECT_EQ(auth("1700000000000", sid("1700000000000"), path), 1);
    EXPECT_EQ(auth("1700000000000", sid("1700000000000"), path), 0) << "replayed";
    EXPECT_EQ(auth("1699999999999", sid("1699999999999"), path), 0) << "older";
    EXPECT_EQ(auth("1700000000001", sid("1700000000001"), "/config/other.cgi"), 0) << "another path";
    std::string lower = sid("1700000000002");
    for (char &c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(auth("1700000000002", lower, path), 0) << "lower-case digits";
    EXPECT_EQ(auth("", test_hmac_md5_hex(s.private_key, path), path), 0) << "no time stamp";
    EXPECT_EQ(auth("1700000000003", sid("1700000000003"), path), 1);
}

TEST_F(LoginSessions, AnIdleSessionSurvives180SecondsAndGoesAt181)
{
    clock_use_fake(true);
    TestSession idle = login("guest", "guestpw");
    TestSession active = login("oper", "operpw");
    void *idle_timer = camcgi::session_timer_context(idle.uid.c_str());
    void *active_timer = camcgi::session_timer_context(active.uid.c_str());
    ASSERT_NE(idle_timer, nullptr);

    clock_advance_ms(100 * 1000);
    EXPECT_EQ(check(active, ACCESS_ADMIN), 1);  // an accepted signed URL is activity
    clock_advance_ms(80 * 1000);
    g_S_CheckAlive(nullptr, idle_timer);
    g_S_CheckAlive(nullptr, active_timer);
    EXPECT_EQ(g_F_n_CheckCookie(idle.uid.c_str()), 1) << "180 s idle";
    clock_advance_ms(1000);
    g_S_CheckAlive(nullptr, idle_timer);
    g_S_CheckAlive(nullptr, active_timer);
    EXPECT_EQ(g_F_n_CheckCookie(idle.uid.c_str()), 0) << "181 s idle";
    EXPECT_EQ(g_F_n_CheckCookie(active.uid.c_str()), 1);
    g_S_CheckAlive(nullptr, idle_timer);  // a late run of a deleted session's timer finds nothing

    // A login request never completed expires alike.
    char uid[11] = {};
    ASSERT_EQ(g_F_n_DoLoginRequest("guest", uid, nullptr, nullptr), 1);
    void *timer = camcgi::session_timer_context(uid);
    clock_advance_ms(181 * 1000);
    g_S_CheckAlive(nullptr, timer);
    EXPECT_EQ(g_F_n_CheckCookie(uid), 0);
}

TEST_F(LoginSessions, The501stLoginRequestIsRefusedWithTheLimitInTheLog)
{
    std::vector<std::string> uids;
    for (int i = 0; i < kMaxUserSessions; ++i) {
        char uid[11] = {};
        ASSERT_EQ(g_F_n_DoLoginRequest("guest", uid, nullptr, nullptr), 1) << i;
        uids.push_back(uid);
    }
    EXPECT_EQ(g_F_n_CheckUserNum(), 500);
    std::sort(uids.begin(), uids.end());
    EXPECT_EQ(std::unique(uids.begin(), uids.end()), uids.end()) << "every uid is unique";
    EXPECT_EQ(g_F_n_DoLoginRequest("guest", nullptr, nullptr, nullptr), 0);
    EXPECT_THAT(syslog_ring(), Contains(HasSubstr("[User-Request] Service user(500) is more than 500")));
    g_S_DeleteUserViaUIDCookie(uids.front().c_str());
    EXPECT_EQ(g_F_n_DoLoginRequest("guest", nullptr, nullptr, nullptr), 1);
}

TEST_F(LoginSessions, TheRefererKeepsOnlyAnHttpOrigin)
{
    TestSession s = login("guest", "guestpw");
    struct Case {
        const char *referer;
        const char *kept;  // nullptr: nothing stored
    } cases[] = {
        {"http://192.168.0.5:8080/newui/asp/view.asp?x=1", "http://192.168.0.5:8080"},
        {"http://camera.local", "http://camera.local"},
        {"HTTP://Camera.Local/x", "HTTP://Camera.Local"},
        {"https://camera.local/x", nullptr},
        {"ftp://camera.local/", nullptr},
        {nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.referer ? c.referer : "(null)");
        g_S_CleanReferer(s.uid.c_str());
        g_F_S_UpdateReferer(s.uid.c_str(), c.referer);
        char buf[512];
        char *got = g_F_s_GetReferer(s.uid.c_str(), buf, sizeof buf);
        EXPECT_STREQ(got, c.kept);
    }
    g_F_S_UpdateReferer(s.uid.c_str(), ("http://" + std::string(600, 'h')).c_str());
    char buf[600];
    ASSERT_TRUE(g_F_s_GetReferer(s.uid.c_str(), buf, sizeof buf));
    EXPECT_EQ(std::strlen(buf), 511u);
    char small[8];
    EXPECT_STREQ(g_F_s_GetReferer(s.uid.c_str(), small, sizeof small), "http://");
    g_S_CleanReferer(s.uid.c_str());
    EXPECT_EQ(g_F_s_GetReferer(s.uid.c_str(), buf, sizeof buf), nullptr);
    EXPECT_EQ(g_F_s_GetReferer("nosuchuid0", buf, sizeof buf), nullptr);
}

TEST_F(LoginSessions, RandomKeysAndHmacTexts)
{
    std::string seen;
    for (int i = 0; i < 50; ++i) {
        char key[65];
        ASSERT_EQ(g_F_s_GenerateRandomKey(64, key), key);
        ASSERT_EQ(std::strlen(key), 64u);
        for (char c : std::string(key))
            ASSERT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << key;
        seen += key;
    }
    EXPECT_NE(seen.find_first_of("0123456789"), std::string::npos);
    EXPECT_NE(seen.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos);
    EXPECT_NE(seen.find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos);
    char empty[4] = "xyz";
    EXPECT_STREQ(g_F_s_GenerateRandomKey(0, empty), "");
    EXPECT_EQ(g_F_s_GenerateRandomKey(10, nullptr), nullptr);

    char out[33];
    // RFC 2202, test case 2.
    EXPECT_STREQ(g_F_s_HMACMD5("Jefe", "what do ya want for nothing?", out, sizeof out),
                 "750C783E6AB0B503EAA86E310A5DB738");
    EXPECT_EQ(g_F_s_HMACMD5("k", "d", nullptr, 33), nullptr);
    EXPECT_EQ(g_F_s_HMACMD5("k", "d", out, 15), nullptr);
}

TEST(ThreadsLoginSessions, TimersRequestsAndLogoutsMeetUnderTheListLock)
{
    InprocHost host{refuse_all, accounts()};
    clock_use_fake(true);
    std::atomic<bool> stop{false};
    std::mutex timers_mutex;
    std::vector<void *> timer_contexts;
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; ++w)
        workers.emplace_back([&, w] {
            long long ts = 1700000000000LL + w * 1000000;
            for (int i = 0; i < 60; ++i) {
                std::optional<TestSession> s = test_login("oper", "operpw");
                if (!s)
                    continue;
                {
                    std::lock_guard<std::mutex> lock(timers_mutex);
                    timer_contexts.push_back(camcgi::session_timer_context(s->uid.c_str()));
                }
                std::string t = std::to_string(++ts);
                g_F_n_DoSIDAuth(s->uid.c_str(), test_hmac_md5_hex(s->private_key, t + "/p").c_str(), "/p", t.c_str(),
                                ACCESS_ADMIN);
                if (i % 2)
                    g_S_DeleteUserViaUIDCookie(s->uid.c_str());
            }
        });
    // Runs of the host's timer play against the requests, with every session already idle.
    std::thread timers([&] {
        while (!stop.load()) {
            clock_advance_ms(200 * 1000);
            std::vector<void *> contexts;
            {
                std::lock_guard<std::mutex> lock(timers_mutex);
                contexts = timer_contexts;
            }
            for (void *context : contexts)
                g_S_CheckAlive(nullptr, context);
            std::this_thread::yield();
        }
    });
    for (std::thread &t : workers)
        t.join();
    stop = true;
    timers.join();
    clock_use_fake(false);
    SUCCEED();
}
}  // namespace
