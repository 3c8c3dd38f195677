// Pages through camcgi-host after a set: the regenerated page shows the new value, and a change
// that restarts a service answers with the restart page.
#include "tests/support/host_process.h"
#include "tests/support/http_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using testing::HasSubstr;
using testing::Not;

const char kAdmin[] = "Authorization: Basic YWRtaW46YWRtaW4=\r\n";  // admin:admin

std::string body(const HostProcess &host, const std::string &target)
{
    std::optional<HttpResponse> r = http_exchange(host.port(), http_get(target, kAdmin));
    return r ? r->body : "<no response>";
}

TEST(PageHttp, ASetShowsInTheRegeneratedPage)
{
    HostProcess host({"--product", "MD8563", "--set", "Properties.Image.SupportUTF8Str=yes"});
    ASSERT_TRUE(host.started()) << host.error();
    EXPECT_THAT(body(host, "/asp/osd.asp"), HasSubstr("<span id=\"state\">hidden</span>"));

    EXPECT_EQ(body(host, "/setparam.cgi?Image.I0.Text.Enabled=yes&Image.I0.Text.UTF8String=Gate%20%3C1%3E"), "OK\r\n");
    std::string page = body(host, "/asp/osd.asp");
    EXPECT_THAT(page, HasSubstr("<span id=\"state\">shown</span>"));
    EXPECT_THAT(page, HasSubstr("value=\"Gate &#60;1&#62;\""));  // escaped where it lands
    EXPECT_THAT(page, Not(HasSubstr("Gate <1>")));
}

TEST(PageHttp, ARestartingChangeAnswersTheRestartPageForItsTags)
{
    HostProcess host({"--product", "MD8563"});
    ASSERT_TRUE(host.started()) << host.error();
    std::string page = body(host, "/config.cgi?action=update&System.BoaPort=8081&redirect=asp/network.asp");
    EXPECT_THAT(page, HasSubstr("<title>Please wait</title>"));
    EXPECT_THAT(page, HasSubstr("redirect_action"));
    EXPECT_THAT(page, Not(HasSubstr("<%")));  // expanded, not the template

    // Without a restart the page named by the request is the answer.
    page = body(host, "/config.cgi?action=update&Image.I0.Text.Enabled=yes&redirect=asp/osd.asp");
    EXPECT_THAT(page, HasSubstr("<h1>On-screen text</h1>"));
}

}  // namespace
