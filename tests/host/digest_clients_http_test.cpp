// Digest logins of real clients through camcgi-host over loopback: curl --digest, which answers
// a fresh challenge on every request, and a python-requests session, which sends its header
// ahead with the next count; pages present and missing at every level, older names of a CGI,
// and replayed headers.
#include "camcgi/httpd.h"
#include "tests/host/account_host.h"
#include "tests/support/host_process.h"
#include "tests/support/http_client.h"
#include "tests/support/inproc_host.h"
#include "tests/support/shell_output.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <tuple>
#include <utility>
#include <vector>

namespace {


std::string quoted(const std::string &word)
{
    std::string out = "'";
    for (char c : word)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct Login {
    const char *account;  // user:password
    const char *target;
    int status;
    const char *body = "";  // the body's first line, for a 200
};

// Every level's page beside the missing page of that level, and an older CGI name.
const Login kLogins[] = {
    {"view:viewpw", "/asp/view.asp", 200, "<p>the viewer page</p>"},
    {"view:viewpw", "/asp/toppage.asp", 404},
    {"view:viewpw", "/asp/osd.asp", 401},
    {"view:viewpw", "/param.cgi?action=list&group=System.BoaPort", 200, "System.BoaPort=80"},
    {"oper:operpw", "/asp/view.asp", 200, "<p>the viewer page</p>"},
    {"oper:operpw", "/asp/osd.asp", 401},
    {"admin2:admin2pw", "/asp/osd.asp", 200, "<p>the osd page</p>"},
    {"admin2:admin2pw", "/asp/set.asp", 404},
    {"admin2:admin2pw", "/asp/user.asp", 401},
    {"admin:adminpw", "/asp/user.asp", 200, "<p>the accounts page</p>"},
    {"admin:adminpw", "/asp/set.asp", 404},
    {"admin:adminpw", "/root/none.asp", 404},
    {"admin:adminpw", "/asp/view.asp", 200, "<p>the viewer page</p>"},
};

class DigestClients : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host_.started()) << host_.error();
        ASSERT_TRUE(put_page(host_, "asp/view.asp", "<p>the viewer page</p>\n"));
        ASSERT_TRUE(put_page(host_, "asp/osd.asp", "<p>the osd page</p>\n"));
        ASSERT_TRUE(put_page(host_, "asp/user.asp", "<p>the accounts page</p>\n"));
    }
    std::string url(const std::string &target) const
    {
        return "http://127.0.0.1:" + std::to_string(host_.port()) + target;
    }

    HostProcess host_{accounts()};
};

TEST_F(DigestClients, CurlLogsInToEveryLevelAndMeetsAMissingPageAsMissing)
{
    for (const Login &l : kLogins) {
        SCOPED_TRACE(std::string(l.account) + " " + l.target);
        // No browser's name in the user agent: the challenge is Digest.
        auto [rc, out] = shell_output("curl -s --max-time 10 --digest -A curl/8 -u " + quoted(l.account) +
                                      " -w '\\n%{http_code}' " + quoted(url(l.target)));
        ASSERT_EQ(rc, 0) << out;
        size_t cut = out.rfind('\n');
        ASSERT_NE(cut, std::string::npos) << out;
        EXPECT_EQ(out.substr(cut + 1), std::to_string(l.status));
        if (l.status == 200) {
            EXPECT_EQ(out.substr(0, out.find_first_of("\r\n")), l.body);
        }
    }
}

TEST_F(DigestClients, ARequestsSessionGoesOnWithItsCountsAndAReplayIsRefused)
{
    std::string line = "python3 " + quoted(std::string(CAMCGI_SOURCE_DIR) + "/tests/host/digest_session.py") + " " +
                       quoted(url(""));
    std::string expected;
    auto step = [&](const std::string &step, const std::string &outcome) {
        line += " " + quoted(step);
        expected += outcome + "\n";
    };
    for (const Login &l : kLogins)
        step(std::string(l.account) + " " + l.target,
             std::to_string(l.status) + (l.status == 200 ? std::string(" ") + l.body : std::string()));
    // A header used once, on a page present or missing, is refused the second time; its
    // session goes on with the next count.
    step("view:viewpw /asp/view.asp", "200 <p>the viewer page</p>");
    step("replay", "401 stale");
    step("admin2:admin2pw /asp/set.asp", "404");
    step("replay", "401 stale");
    step("admin2:admin2pw /asp/osd.asp", "200 <p>the osd page</p>");
    step("view:viewpw /param.cgi?action=list&group=System.BoaPort", "200 System.BoaPort=80");
    step("replay", "401 stale");
    auto [rc, out] = shell_output(line);
    ASSERT_EQ(rc, 0) << "python3 with python3-requests is needed (scripts/setup)\n" << out;
    EXPECT_EQ(out, expected);
}

TEST_F(DigestClients, APathItsOwnRowAnswersIsNotTakenByAnOlderName)
{
    // "**.js" answers date.cgi.js (no such file); the older name "**date.cgi**" of time.cgi
    // matches it too, but only a path no row answers to by its own name is tried again.
    const char super_user[] = "Authorization: Basic YWRtaW46YWRtaW5wdw==\r\n";  // admin:adminpw
    for (const char *account : {"", super_user}) {
        std::optional<HttpResponse> r = http_exchange(host_.port(), http_get("/date.cgi.js", account));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 404) << account;
    }
    std::optional<HttpResponse> r = http_exchange(host_.port(), http_get("/date.cgi", super_user));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << "the older name itself still reaches its row";
}

// A host that looks at every 404 again with the alternative flag, whatever the first call met.
int every_404_again(httpd_fd *conn, const char *path, const char *url, const char *authorization, int content_length,
                    const char *method)
{
    int status = cgi_mime_handler(conn, path, url, authorization, content_length, method, 0);
    return status == 404 ? cgi_mime_handler(conn, path, url, authorization, content_length, method, 1) : status;
}

TEST(DigestClientsOfAnotherHost, TheSecondCallForARequestCountsItsHeaderOnce)
{
    InprocOptions options;
    options.settings = {{"user.username", "admin,admin2"}, {"user.password", "adminpw,admin2pw"},
                        {"user.group", "administrator,administrator"}, {"user.ptzcontrol", "ptz,ptz"},
                        {"user.superusername", "admin"}};
    InprocHost host(every_404_again, options);
    const std::filesystem::path page = host.root().path("/tmp/www/asp/osd.asp");
    std::filesystem::create_directories(page.parent_path());
    std::ofstream(page) << "<p>the osd page</p>\n";
    const std::string base = "http://127.0.0.1:" + std::to_string(host.port());

    auto [rc, out] = shell_output("curl -s --max-time 10 --digest -A curl/8 -u admin2:admin2pw -o /dev/null -w "
                                  "'%{http_code}' " + quoted(base + "/asp/set.asp"));
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(out, "404");
    std::string line = "python3 " + quoted(std::string(CAMCGI_SOURCE_DIR) + "/tests/host/digest_session.py") + " " +
                       quoted(base);
    for (const char *step : {"admin2:admin2pw /asp/set.asp", "replay", "admin2:admin2pw /asp/osd.asp", "replay",
                             "admin2:admin2pw /asp/set.asp"})
        line += " " + quoted(step);
    std::tie(rc, out) = shell_output(line);
    ASSERT_EQ(rc, 0) << out;
    EXPECT_EQ(out, "404\n401 stale\n200 <p>the osd page</p>\n401 stale\n404\n");
}

}  // namespace
