// The shared steps of the Kirop pairs in process: replies that would not fit, CGIs without a
// reply buffer, tags of earlier requests, and passwords under the session's key.
#include "kirop/cgi_pattern.h"
#include "kirop/info_cgis.h"
#include "kirop/login_cgis.h"
#include "core/login_sessions.h"
#include "platform/syslog.h"
#include "tests/settings/pipeline_fixture.h"
#include "tests/support/session_signing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {
using testing::Contains;
using testing::HasSubstr;

class KiropPattern : public SettingsPipeline {
protected:
    void SetUp() override
    {
        start({{"user.username", "admin"}, {"user.password", "adminpw"}, {"user.group", "administrator"},
               {"user.ptzcontrol", "ptz"}, {"Brand.ProdShortName", "BK3110"}});
    }
    void TearDown() override
    {
        camcgi::delete_all_sessions();
        SettingsPipeline::TearDown();
    }
};

TEST_F(KiropPattern, AReplyThatWouldNotFitLosesWholeLinesAndKeepsItsTerminator)
{
    const std::string big(60000, 'v');
    camcgi::KiropReply reply;
    int taken = 0;
    while (reply.line("key" + std::to_string(taken), big))
        ++taken;
    EXPECT_EQ(taken, 3);
    EXPECT_TRUE(reply.line("small", "1")) << "a shorter line still fits";
    std::string body(reply.body());
    std::string sent;
    std::thread reader([&] { sent = reply_until_shut(); });
    reply.send(&conn);
    ::shutdown(conn.fd, SHUT_WR);
    reader.join();
    EXPECT_LT(sent.size(), static_cast<size_t>(GETPARAM_RESULT_SIZE));
    EXPECT_EQ(sent, body + "\n\r\n");
    EXPECT_TRUE(sent.ends_with("\r\nsmall=1\r\n\n\r\n"));
}

TEST_F(KiropPattern, AStoredLineBreakNeverStartsAReplyLine)
{
    camcgi::KiropReply reply;
    ASSERT_TRUE(reply.line("location", "hall\r\nresultcode=ok\nx=\r"));
    EXPECT_EQ(reply.body(), "location=hall\\r\\nresultcode=ok\\nx=\\r\r\n");
}

TEST_F(KiropPattern, WithoutAReplyBufferEachCgiLogsItsNameAndWritesNothing)
{
    struct Case {
        cgi_output_fn out;
        const char *name;
    } cases[] = {
        {g_S_CameraInfoCGIOut, "camera_info.cgi"}, {g_S_InfoCGIOut, "info.cgi"},
        {g_S_CapabilityCGIOut, "capability.cgi"},  {g_S_KeepaliveSetupCGIOut, "keepalive.cgi"},
        {g_S_VerifyCGIOut, "verify.cgi"},          {g_F_n_AuthenticationCGIOut, "authentication.cgi"},
    };
    char *buffer = getparam_result;
    getparam_result = nullptr;
    int sessions = g_F_n_CheckUserNum();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        syslog_ring_clear();
        fields("name=Other-1&location=Elsewhere&act=request&username=admin");
        c.out("/x", &conn);
        EXPECT_THAT(syslog_ring(), Contains(std::string(c.name) + " : getparam_result fail"));
        EXPECT_EQ(get_cgi("name"), nullptr) << "the key table is cleared";
    }
    getparam_result = buffer;
    EXPECT_EQ(get("Brand.ProdShortName"), "BK3110");
    EXPECT_EQ(get("WSDScope.Location"), "");
    EXPECT_EQ(g_F_n_CheckUserNum(), sessions);
    // Only the login answers, with its refusal; the others wrote nothing after the head.
    std::string written = reply();
    EXPECT_THAT(written, HasSubstr("LoginResult=unauthorized\r\n\n\r\n"));
    EXPECT_EQ(written.find("LoginResult"), written.rfind("LoginResult"));
}

TEST_F(KiropPattern, TagsOfAnEarlierRequestDoNotRunAgain)
{
    size_t before = command_log().size();
    add_param_cgi_response("[BONJOUR_RESTART]");  // left by a request whose handlers have run
    fields("");
    g_S_CameraInfoCGIOut("/config/camera_info.cgi", &conn);
    EXPECT_EQ(reply(), "name=BK3110\r\nlocation=\r\n\n\r\n");
    EXPECT_EQ(command_log().size(), before);

    fields("name=Gate-2");
    g_S_CameraInfoCGIOut("/config/camera_info.cgi", &conn);
    EXPECT_EQ(reply(), "name=Gate-2\r\nlocation=\r\n\n\r\n");
    EXPECT_GT(command_log().size(), before) << "its own tags run";
}

TEST_F(KiropPattern, PasswordsCrossTheWireUnderTheSessionKey)
{
    std::optional<TestSession> session = test_login("admin", "adminpw");
    ASSERT_TRUE(session);
    std::snprintf(conn.uid, sizeof conn.uid, "%s", session->uid.c_str());

    std::string cipher = test_encipher(session->private_key, "s3cret!").value_or("");
    camcgi::ReceivedPassword got = camcgi::kirop_received_password(&conn, cipher.c_str());
    EXPECT_EQ(got.state, camcgi::PasswordField::ok);
    EXPECT_EQ(got.text, "s3cret!");
    EXPECT_EQ(camcgi::kirop_received_password(&conn, "xyz").state, camcgi::PasswordField::invalid);
    EXPECT_EQ(camcgi::kirop_received_password(&conn, nullptr).state, camcgi::PasswordField::absent);

    std::string sent = camcgi::kirop_sent_password(&conn, "s3cret!");
    EXPECT_EQ(sent.size(), 128u);
    EXPECT_EQ(test_decipher(session->private_key, sent), "s3cret!");
    EXPECT_EQ(camcgi::kirop_sent_password(&conn, std::string(65, 'p')), "");

    std::snprintf(conn.uid, sizeof conn.uid, "%s", "NoSession1");
    EXPECT_EQ(camcgi::kirop_received_password(&conn, sent.c_str()).state, camcgi::PasswordField::absent);
    EXPECT_EQ(camcgi::kirop_sent_password(&conn, "s3cret!"), "");
}
}  // namespace
