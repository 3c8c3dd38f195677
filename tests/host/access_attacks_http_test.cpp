// Requests of a hostile client through camcgi-host over loopback, each beside the right request
// that must still succeed: an account list with a viewer, an operator, a second administrator
// who is not the super user, and the super user.
#include "tests/support/host_process.h"
#include "tests/support/http_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using testing::HasSubstr;
using testing::Not;

// "Authorization: Basic" lines of the accounts below; none for an anonymous client.
const char kNobody[] = "";
const char kViewer[] = "Authorization: Basic dmlldzp2aWV3cHc=\r\n";    // view:viewpw
const char kOperator[] = "Authorization: Basic b3BlcjpvcGVycHc=\r\n";  // oper:operpw
const char kAdmin2[] = "Authorization: Basic YWRtaW4yOmFkbWluMnB3\r\n";  // admin2:admin2pw
const char kSuper[] = "Authorization: Basic YWRtaW46YWRtaW5wdw==\r\n";   // admin:adminpw

std::vector<std::string> accounts(std::vector<std::string> more = {})
{
    std::vector<std::string> args = {"--set", "user.username=admin,admin2,oper,view",
                                     "--set", "user.password=adminpw,admin2pw,operpw,viewpw",
                                     "--set", "user.group=administrator,administrator,operator,viewer",
                                     "--set", "user.ptzcontrol=ptz,ptz,no,no",
                                     "--set", "user.superusername=admin"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

struct Attempt {
    std::string target;
    const char *account;
    int status;
    std::string body_has = {};      // text the body holds, when not empty
    std::string body_lacks = {};    // text it must not hold, when not empty
};

void run(const HostProcess &host, const std::vector<Attempt> &attempts)
{
    for (const Attempt &a : attempts) {
        std::optional<HttpResponse> r = http_exchange(host.port(), http_get(a.target, a.account));
        ASSERT_TRUE(r) << a.target;
        EXPECT_EQ(r->status, a.status) << a.target << "\n" << a.account << r->body.substr(0, 200);
        if (!a.body_has.empty()) {
            EXPECT_THAT(r->body, HasSubstr(a.body_has)) << a.target;
        }
        if (!a.body_lacks.empty()) {
            EXPECT_THAT(r->body, Not(HasSubstr(a.body_lacks))) << a.target;
        }
    }
}

// A page of the page tree with a text of its own, written once the host serves requests (and
// so has built the tree).
void put_page(const HostProcess &host, const std::string &name, const std::string &text)
{
    ASSERT_TRUE(http_exchange(host.port(), http_get("/index.asp")));
    std::filesystem::path file = host.root().path("/tmp/www/" + name);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

TEST(AccessAttacks, ANulOrControlByteInAParameterNameIsRefused)
{
    HostProcess host(accounts());
    ASSERT_TRUE(host.started()) << host.error();
    run(host, {
                  // The level was read up to the NUL, the listing from the raw query.
                  {"/getparam.cgi?System.BoaPort%00,user", kViewer, 401},
                  {"/getparam.cgi?System.BoaPort%00,user", kSuper, 401},
                  {"/getparam.cgi?System.BoaPort", kViewer, 200, "System.BoaPort=80\r\n"},
                  {"/getparam.cgi?user", kViewer, 401},
                  {"/getparam.cgi?user", kAdmin2, 200, "user.username=admin,admin2,oper,view\r\n"},
                  // Decoded names cut by a NUL or holding a control byte, in a list and a set.
                  {"/param.cgi?action=list&group=System.BoaPort%00,user", kViewer, 401},
                  {"/param.cgi?action=list&group=System.BoaPort", kViewer, 200, "System.BoaPort=80\r\n"},
                  {"/param.cgi?action=update&System.Boa%0APort=81", kAdmin2, 401},
                  {"/param.cgi?action=update&System.BoaPort=81%00", kAdmin2, 401},
                  {"/getparam.cgi?System.BoaPort", kViewer, 200, "System.BoaPort=80\r\n"},
              });
}

TEST(AccessAttacks, AnonymousViewersMeetTheSameNameRule)
{
    HostProcess host(accounts({"--set", "System.BoaProtViewer=anonymous"}));
    ASSERT_TRUE(host.started()) << host.error();
    run(host, {
                  {"/getparam.cgi?System.BoaPort%00,user", kNobody, 401},
                  {"/getparam.cgi?System.BoaPort", kNobody, 200, "System.BoaPort=80\r\n"},
                  {"/getparam.cgi?user", kNobody, 401},
              });
}

TEST(AccessAttacks, LevelsReadTheActionTheHandlerReadsAndARedirectPageNeedsItsOwnRow)
{
    HostProcess host(accounts());
    ASSERT_TRUE(host.started()) << host.error();
    put_page(host, "asp/user.asp", "<p>the accounts page</p>");
    const std::string osd = "<h1>On-screen text</h1>";
    run(host, {
                  // "action=list" inside another field, or after a second "?", is not the action.
                  {"/param.cgi?action=none&z=action=list&group=System&redirect=asp/osd.asp", kViewer, 401},
                  {"/param.cgi?action=none&x=param.cgi?action=list&group=System&redirect=asp/osd.asp", kViewer, 401},
                  {"/param.cgi?action=none&z=action=list&group=System&redirect=asp/osd.asp", kAdmin2, 200, osd},
                  {"/param.cgi?action=list&group=System", kViewer, 200, "System.BoaPort=80\r\n"},
                  // The page sent on the caller's behalf needs the level of its own row.
                  {"/param.cgi?action=update&System.BoaPort=80&redirect=asp/user.asp", kAdmin2, 401},
                  {"/param.cgi?action=update&System.BoaPort=80&redirect=asp/user.asp", kOperator, 401},
                  {"/param.cgi?action=update&System.BoaPort=80&redirect=asp/user.asp", kSuper, 200, "the accounts page"},
                  {"/param.cgi?action=update&System.BoaPort=80&redirect=asp/osd.asp", kAdmin2, 200, osd},
                  {"/param.cgi?action=update&redirect=x/../asp/user.asp", kSuper, 404},
                  {"/param.cgi?action=update&redirect=nowhere.html", kSuper, 404},
                  {"/param.cgi?action=update&redirect=none", kAdmin2, 200},
              });
}

TEST(AccessAttacks, EverySpellingOfAPageMeetsItsExactRow)
{
    HostProcess host(accounts());
    ASSERT_TRUE(host.started()) << host.error();
    put_page(host, "asp/user.asp", "<p>the accounts page</p>");
    put_page(host, "root/tools.asp", "<p>the super user's tools</p>");
    std::vector<Attempt> attempts;
    for (const char *page : {"/asp/user.asp", "/./asp/user.asp", "/asp//user.asp", "/asp/./user.asp", "//asp/user.asp"}) {
        attempts.push_back({page, kAdmin2, 401});
        attempts.push_back({page, kSuper, 200, "the accounts page"});
    }
    for (const char *page : {"/root/tools.asp", "/root//tools.asp", "/./root/tools.asp", "/root/./tools.asp"}) {
        attempts.push_back({page, kAdmin2, 401});
        attempts.push_back({page, kSuper, 200, "the super user's tools"});
    }
    attempts.push_back({"/param.cgi?action=update&redirect=asp/./user.asp", kAdmin2, 401});
    attempts.push_back({"/param.cgi?action=update&redirect=asp//user.asp", kSuper, 200, "the accounts page"});
    attempts.push_back({"/asp/../asp/user.asp", kSuper, 404});
    attempts.push_back({"/asp/.%2fuser.asp", kAdmin2, 200, "", "the accounts page"});  // names no file
    run(host, attempts);
}

}  // namespace
