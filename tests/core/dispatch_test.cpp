#include "camcgi/httpd.h"
#include "core/dispatch.h"
#include "core/table_fill.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace camcgi;

namespace {
std::vector<std::string> g_calls;
int g_auth_result = CGI_DONE;
int g_input_result = CGI_DONE;

int test_auth(const char *url, httpd_fd *, const char *, int url_len, MimeHandlerRow *row, int flag)
{
    g_calls.push_back("auth " + std::string(url) + " " + std::to_string(url_len) + " " +
                      std::to_string(row->access_level) + " " + std::to_string(flag));
    return g_auth_result;
}

int test_input(const char *method, const char *url, httpd_fd *, const char *, int length)
{
    g_calls.push_back("input " + std::string(method) + " " + url + " " + std::to_string(length));
    return g_input_result;
}

void test_output(const char *path, httpd_fd *conn)
{
    g_calls.push_back("output " + std::string(path));
    write(conn->fd, "body", 4);
}

char kTextPlain[] = "text/plain";
char kNoCache[] = "Cache-Control: no-cache,no-store\r\nPragma: no-cache\r\nExpires: 0";

MimeHandlerRow g_web[] = {
    {"index.asp", nullptr, "text/html", kNoCache, nullptr, test_output, nullptr, 0, 0},
    {"**.asp**", nullptr, "text/html", kNoCache, nullptr, test_output, test_auth, ACCESS_ADMIN, 0},
    {"**edevicedesc.xml", nullptr, "text/xml", nullptr, nullptr, test_output, nullptr, 0, 0},
    {"", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0},
};

// What the fill routine puts in a row whose handlers are not built yet.
const cgi_input_fn kNotBuiltIn = &camcgi::NotBuiltStandIn<cgi_input_fn>::call;
const cgi_output_fn kNotBuiltOut = &camcgi::NotBuiltStandIn<cgi_output_fn>::call;

MimeHandlerRow g_cgi[] = {
    {"**laterconfig.cgi**", nullptr, nullptr, nullptr, kNotBuiltIn, kNotBuiltOut, test_auth, ACCESS_ADMIN, 0},
    {"**halfconfig.cgi**", nullptr, nullptr, nullptr, test_input, kNotBuiltOut, test_auth, ACCESS_ADMIN, 0},
    {"**config.cgi**", "**param.cgi**", nullptr, nullptr, test_input, test_output, test_auth, ACCESS_ADMIN, 0},
    {"**getonly.cgi**", nullptr, kTextPlain, kNoCache, nullptr, test_output, nullptr, 0, 0},
    {"**inputonly.cgi**", nullptr, nullptr, nullptr, test_input, nullptr, nullptr, 0, 0},
    {"**playmp4.cgi**", nullptr, "video/mp4", nullptr, test_input, test_output, nullptr, 0, 0},
    {"**secret.cgi**", nullptr, nullptr, nullptr, test_input, test_output, test_auth, ACCESS_SUPER, 0},
    {"**.js", nullptr, "text/javascript", nullptr, nullptr, test_output, nullptr, 0, 0},
    {"", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0},
};

class DispatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_calls.clear();
        g_auth_result = CGI_DONE;
        g_input_result = CGI_DONE;
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0);
        conn_ = {};
        conn_.fd = fds_[0];
    }
    void TearDown() override
    {
        close(fds_[0]);
        close(fds_[1]);
    }
    int dispatch(const char *path, const char *method = "GET", int alt = 1)
    {
        std::string url = std::string("/") + path;
        return dispatch_first_flavour(g_web, g_cgi, &conn_, path, url.c_str(), nullptr, 0, method, alt);
    }
    std::string reply()
    {
        shutdown(fds_[0], SHUT_WR);
        std::string out;
        char buf[4096];
        ssize_t n;
        while ((n = read(fds_[1], buf, sizeof buf)) > 0)
            out.append(buf, static_cast<size_t>(n));
        return out;
    }
    int fds_[2];
    httpd_fd conn_;
};

TEST(PagePath, TableChoice)
{
    struct {
        const char *text;
        bool page;
    } cases[] = {
        {"index.asp", true}, {"asp/view.asp", true}, {"a.aspx", false}, {"x.asp.bak", false},
        {"dir/edevicedesc.xml", true}, {"setparam.cgi", false}, {"a.asp/b.asp", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(is_page_path(c.text), c.page) << c.text;
}

TEST_F(DispatchTest, NoMatchingRowIs404)
{
    EXPECT_EQ(dispatch("nothing.cgi"), 404);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(reply(), "");
}

TEST_F(DispatchTest, ARowNotBuiltYetIs404AndNoLaterRowTakesIt)
{
    for (const char *path : {"laterconfig.cgi", "halfconfig.cgi?a=1"}) {
        EXPECT_EQ(dispatch(path, "GET", 0), 404) << path;
        EXPECT_EQ(dispatch(path, "POST", 1), 404) << path;
    }
    EXPECT_TRUE(g_calls.empty()) << "neither authentication nor input ran";
    int unread = -1;
    ASSERT_EQ(ioctl(fds_[1], FIONREAD, &unread), 0);
    EXPECT_EQ(unread, 0) << "nothing was written";
    EXPECT_EQ(dispatch("config.cgi"), 200) << "the broader row still answers its own name";
}

TEST_F(DispatchTest, QueryIsCutBeforeMatchingAndPassedToOutput)
{
    EXPECT_EQ(dispatch("asp/view.asp?x=1"), 200);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[1], "output asp/view.asp?x=1");
}

TEST_F(DispatchTest, EverySpellingOfAPathMeetsItsExactRowAndReachesTheOutputSoSpelt)
{
    for (const char *alias : {"index.asp", "./index.asp", "/index.asp", ".//./index.asp?x=1"}) {
        g_calls.clear();
        EXPECT_EQ(dispatch(alias), 200) << alias;
        ASSERT_EQ(g_calls.size(), 1u) << alias;  // the exact row asks for no authentication
        EXPECT_EQ(g_calls[0], std::string("output index.asp") + (std::strchr(alias, '?') ? "?x=1" : "")) << alias;
    }
    g_calls.clear();
    EXPECT_EQ(dispatch("sub/../index.asp"), 200);
    EXPECT_EQ(g_calls[0].rfind("auth ", 0), 0u);  // ".." is no spelling of the name
}

TEST_F(DispatchTest, AlternativePatternOnlyWithTheFlag)
{
    EXPECT_EQ(dispatch("param.cgi", "GET", 0), 404);
    EXPECT_EQ(dispatch("param.cgi", "GET", 1), 200);
    EXPECT_EQ(g_calls[0], "auth /param.cgi 10 16777216 1");
}

TEST_F(DispatchTest, RefusedAuthenticationIs203WithNothingWritten)
{
    g_auth_result = CGI_FAIL;
    EXPECT_EQ(dispatch("secret.cgi"), 203);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(reply(), "");
}

TEST_F(DispatchTest, PostToRowWithoutInputIs501BeforeAnythingIsRead)
{
    EXPECT_EQ(dispatch("getonly.cgi", "post"), 501);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(reply(), "");
}

TEST_F(DispatchTest, InputResults)
{
    struct {
        int input;
        int status;
        bool output_runs;
    } cases[] = {
        {CGI_DONE, 200, true}, {CGI_FAIL, 500, false}, {CGI_INVALID, 200, false},
        {CGI_BAD_COMMAND, 200, false}, {CGI_UPLOAD_SIZE, 200, false},
    };
    for (const auto &c : cases) {
        g_calls.clear();
        g_input_result = c.input;
        EXPECT_EQ(dispatch("config.cgi?a=1"), c.status) << c.input;
        EXPECT_EQ(g_calls.back().rfind("output", 0) == 0, c.output_runs) << c.input;
    }
}

TEST_F(DispatchTest, RowWithoutOutputWritesNoHead)
{
    EXPECT_EQ(dispatch("inputonly.cgi"), 200);
    EXPECT_EQ(reply(), "");
}

TEST_F(DispatchTest, HeadCarriesRowMimeAndJoinedExtraLines)
{
    snprintf(conn_.extra_header, sizeof conn_.extra_header, "Content-Length: 4");
    snprintf(conn_.reply_content_type, sizeof conn_.reply_content_type, "X-Extra: 1");
    EXPECT_EQ(dispatch("getonly.cgi"), 200);
    std::string r = reply();
    EXPECT_EQ(r.rfind("HTTP/1.1 200 Ok\r\n", 0), 0u) << r;
    EXPECT_NE(r.find("Connection: close\r\n"), std::string::npos);
    EXPECT_NE(r.find("Content-Type: text/plain\r\nX-Extra: 1\r\nX-Frame-Options: SAMEORIGIN\r\n"
                     "Cache-Control: no-cache,no-store\r\nPragma: no-cache\r\nExpires: 0\r\n"
                     "Content-Length: 4\r\n\r\nbody"),
              std::string::npos)
        << r;
}

TEST_F(DispatchTest, NullMimeTypeIsTextHtml)
{
    g_input_result = CGI_DONE;
    EXPECT_EQ(dispatch("config.cgi"), 200);
    EXPECT_NE(reply().find("Content-Type: text/html\r\n"), std::string::npos);
}

TEST_F(DispatchTest, PlaybackGets206WithRangeAndKeepAlive)
{
    conn_.range_requested = 1;
    EXPECT_EQ(dispatch("playmp4.cgi?f=a"), 200);
    std::string r = reply();
    EXPECT_EQ(r.rfind("HTTP/1.1 206 Partial Content\r\n", 0), 0u) << r;
    EXPECT_NE(r.find("Connection: keep-alive\r\n"), std::string::npos);
}

TEST_F(DispatchTest, PlaybackWithoutRangeIs200KeepAlive)
{
    EXPECT_EQ(dispatch("playmp4.cgi?f=a"), 200);
    std::string r = reply();
    EXPECT_EQ(r.rfind("HTTP/1.1 200 Ok\r\n", 0), 0u) << r;
    EXPECT_NE(r.find("Connection: keep-alive\r\n"), std::string::npos);
}

TEST_F(DispatchTest, OverlongPathIs404)
{
    std::string path(300, 'a');
    path += ".js";
    EXPECT_EQ(dispatch(path.c_str()), 404);
}

TEST_F(DispatchTest, LeadingQuestionMarksAreDropped)
{
    EXPECT_EQ(dispatch("??index.asp"), 200);
}

TEST(ResponseCodes, ErrorPagesAndOthers)
{
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    httpd_fd conn = {};
    conn.fd = fds[0];
    EXPECT_EQ(handle_httpd_response_code(&conn, 403), 0);
    EXPECT_GT(handle_httpd_response_code(&conn, 501), 0);
    shutdown(fds[0], SHUT_WR);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[1], buf, sizeof buf)) > 0)
        out.append(buf, static_cast<size_t>(n));
    EXPECT_EQ(out.rfind("HTTP/1.1 501 Not Implemented\r\n", 0), 0u);
    EXPECT_NE(out.find("\r\n\r\n<HTML><HEAD><TITLE>501 Not Implemented</TITLE></HEAD>\n"
                       "<BODY BGCOLOR=\"#cc9999\"><H4>501 Not Implemented</H4>\n"
                       "Method is not implemented.\n</BODY></HTML>\n"),
              std::string::npos)
        << out;
    close(fds[0]);
    close(fds[1]);
    EXPECT_EQ(my_send_headers(-1, 200, "Ok", nullptr, nullptr, 0), -1);
    EXPECT_EQ(my_send_error(-1, 404, "Not Found", nullptr, "x"), -1);
}
}
