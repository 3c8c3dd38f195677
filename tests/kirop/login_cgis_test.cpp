// The login CGI in process, over a connection whose reader has stopped reading: what the login
// control hears while the answer waits to be written.
#include "kirop/login_cgis.h"
#include "core/login_sessions.h"
#include "platform/login_control.h"
#include "tests/settings/pipeline_fixture.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <sys/socket.h>
#include <thread>

namespace {

class LoginCgi : public SettingsPipeline {
protected:
    void SetUp() override
    {
        start({{"user.username", "admin"}, {"user.password", "adminpw"}, {"user.group", "administrator"},
               {"user.ptzcontrol", "ptz"}});
    }
    void TearDown() override
    {
        camcgi::delete_all_sessions();
        SettingsPipeline::TearDown();
    }

    // Fills the connection until a write would wait; returns the bytes put in.
    size_t fill_connection()
    {
        const std::string chunk(4096, 'f');
        size_t put = 0;
        for (;;) {
            ssize_t n = ::send(conn.fd, chunk.data(), chunk.size(), MSG_DONTWAIT);
            if (n <= 0)
                return errno == EAGAIN || errno == EWOULDBLOCK ? put : 0;
            put += static_cast<size_t>(n);
        }
    }
};

TEST_F(LoginCgi, ARefusedLoginIsReportedBeforeItsAnswerAndAMissingFieldAfterIt)
{
    struct Case {
        const char *what;
        const char *query;
        bool reported_first;
    } cases[] = {
        {"an unknown user's request", "act=request&username=nobody", true},
        {"a login of no session", "act=login&username=admin&loginpassword=00112233445566778899AABBCCDDEEFF", true},
        {"no user name", "act=request", false},
        {"a login without its password", "act=login&username=admin", false},
        {"another act", "act=logout&username=admin", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        login_control_clear();
        std::snprintf(conn.uid, sizeof conn.uid, "%s", "NoSession1");
        fields(c.query);
        size_t filler = fill_connection();
        ASSERT_GT(filler, 0u);
        std::atomic<bool> done{false};
        std::thread cgi([&] {
            g_F_n_AuthenticationCGIOut("/common/authentication.cgi", &conn);
            done = true;
        });
        if (c.reported_first)
            EXPECT_TRUE(wait_until([] { return !login_control_calls().empty(); }, std::chrono::seconds(2)))
                << "not reported while the answer waits";
        else
            EXPECT_TRUE(login_control_calls().empty()) << "reported before the answer";
        std::string written;
        EXPECT_TRUE(wait_until([&] {
            written += reply();
            return done.load();
        }));
        cgi.join();
        written += reply();
        ASSERT_GE(written.size(), filler);
        EXPECT_TRUE(written.ends_with("\r\n\r\nLoginResult=unauthorized\r\n\n\r\n"));
        ASSERT_EQ(login_control_calls().size(), 1u);
        EXPECT_EQ(login_control_calls()[0].accepted, 0);
        EXPECT_EQ(login_control_calls()[0].peer, "127.0.0.1");
    }
}

}  // namespace
