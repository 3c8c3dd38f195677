// The second flavour through camcgi-host over loopback: chosen by the "Brask" brand or by
// --flavour second, with its pages, files and open rows, and its refusals.
#include "tests/support/host_process.h"
#include "tests/support/http_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>


namespace {
using testing::HasSubstr;

const char kRefusal[] = "resultcode=unauthorized\r\n\n\r\n";

struct Case {
    const char *what;
    std::string request;
    int status;
    const char *body_has;  // nullptr: not checked
};

std::string get(const std::string &target)
{
    return http_get(target);
}

void expect_cases(const HostProcess &host, const std::vector<Case> &cases)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<HttpResponse> r = http_exchange(host.port(), c.request);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.status) << r->head;
        if (c.body_has) {
            EXPECT_THAT(r->body, HasSubstr(c.body_has));
        }
        if (c.status == 200) {
            EXPECT_FALSE(r->header("WWW-Authenticate")) << "no credentials asked for";
        }
    }
}

// What both ways of choosing the second flavour answer; a first-flavour URL answered 404 shows
// there was no fall-back to the first flavour.
std::vector<Case> second_flavour_cases()
{
    return {
        {"first-flavour parameter CGI", get("/param.cgi?action=list"), 404, nullptr},
        {"first-flavour setparam", get("/setparam.cgi?System.BoaPort=81"), 404, nullptr},
        {"first-flavour page", get("/asp/view.asp"), 404, nullptr},
        {"an .asp no page row names", get("/newui/asp/nosuch.asp"), 404, nullptr},
        {"unsigned configd", get("/config/configd.cgi?action=list&group=user"), 200, kRefusal},
        {"signed without a session",
         get("/config/configd.cgi?action=list&ts=1700000000000&sid=0123456789ABCDEF0123456789ABCDEF"), 200,
         kRefusal},
        {"var.js with a query", get("/asp/var.js?x"), 200, "var prodnbr"},
        {"a newui page", get("/newui/asp/view.asp"), 200, "querywebinfo.cgi"},
        {"a file row", get("/newui/css/style.css"), 200, "font-family"},
        {"POST to a page row", "POST /index-2.asp HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\na=b", 501, nullptr},
        {"a file path leaving the tree", get("/newui/../../mnt/mtd/settings.conf.css"), 404, nullptr},
        {"no trailing ** on thermal_detection", get("/config/thermal_detection.cgi/x"), 404, nullptr},
    };
}

TEST(SecondFlavourHttp, TheBraskBrandChoosesTheSecondFlavour)
{
    HostProcess host({"--product", "BK3110", "--set", "System.WebInfo=hello camera"});
    ASSERT_TRUE(host.started()) << host.error();
    expect_cases(host, second_flavour_cases());

    std::optional<HttpResponse> r =
        http_exchange(host.port(), http_get("/querywebinfo.cgi", "Cookie: uid=Ab3dE6gH9j\r\n"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "info=hello camera\r\n");
    EXPECT_FALSE(r->header("Set-Cookie"));
    EXPECT_EQ(r->header("Content-Type").value_or(""), "text/plain");

    r = http_exchange(host.port(), http_get("/index-2.asp"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_THAT(r->body, HasSubstr("/newui/asp/view.asp"));
    r = http_exchange(host.port(), http_get("/asp/var.js"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->header("Content-Type").value_or(""), "text/javascript");
    EXPECT_THAT(r->body, HasSubstr("var prodnbr = \"BK3110\";"));
}

TEST(SecondFlavourHttp, FlavourSecondServesItOnAnotherProduct)
{
    HostProcess host({"--product", "MD8563", "--flavour", "second"});
    ASSERT_TRUE(host.started()) << host.error();
    std::vector<Case> cases = second_flavour_cases();
    // This camera's tree is not the second flavour's: its pages and files are not there.
    std::erase_if(cases, [](const Case &c) { return c.status == 200 && c.body_has != kRefusal; });
    cases.push_back({"querywebinfo without credentials", get("/querywebinfo.cgi"), 200, "info="});
    expect_cases(host, cases);
}
}  // namespace
