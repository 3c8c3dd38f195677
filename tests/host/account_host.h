// A camera with an account of every group: a viewer, an operator, a second administrator who
// is not the super user, and the super user; and pages of the page tree with texts of their own.
#pragma once
#include "tests/support/host_process.h"
#include "tests/support/http_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

// "Authorization: Basic" lines of the accounts below; none for an anonymous client.
inline constexpr char kNobody[] = "";
inline constexpr char kViewer[] = "Authorization: Basic dmlldzp2aWV3cHc=\r\n";    // view:viewpw
inline constexpr char kOperator[] = "Authorization: Basic b3BlcjpvcGVycHc=\r\n";  // oper:operpw
inline constexpr char kAdmin2[] = "Authorization: Basic YWRtaW4yOmFkbWluMnB3\r\n";  // admin2:admin2pw
inline constexpr char kSuper[] = "Authorization: Basic YWRtaW46YWRtaW5wdw==\r\n";   // admin:adminpw

// The host's arguments for the accounts, and more after them.
inline std::vector<std::string> accounts(std::vector<std::string> more = {})
{
    std::vector<std::string> args = {"--set", "user.username=admin,admin2,oper,view",
                                     "--set", "user.password=adminpw,admin2pw,operpw,viewpw",
                                     "--set", "user.group=administrator,administrator,operator,viewer",
                                     "--set", "user.ptzcontrol=ptz,ptz,no,no",
                                     "--set", "user.superusername=admin"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// A page of the page tree with a text of its own, written once the host serves requests (and
// so has built the tree).
inline bool put_page(const HostProcess &host, const std::string &name, const std::string &text)
{
    if (!http_exchange(host.port(), http_get("/index.asp")))
        return false;
    std::filesystem::path file = host.root().path("/tmp/www/" + name);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file);
    out << text;
    return static_cast<bool>(out);
}

// One request of a caller and what it must get.
struct Attempt {
    std::string target;
    const char *account;
    int status;
    std::string body_has = {};    // text the body holds, when not empty
    std::string body_lacks = {};  // text it must not hold, when not empty
};

inline void run(const HostProcess &host, const std::vector<Attempt> &attempts)
{
    for (const Attempt &a : attempts) {
        std::optional<HttpResponse> r = http_exchange(host.port(), http_get(a.target, a.account));
        ASSERT_TRUE(r) << a.target;
        EXPECT_EQ(r->status, a.status) << a.target << "\n" << a.account << r->body.substr(0, 200);
        if (!a.body_has.empty()) {
            EXPECT_THAT(r->body, testing::HasSubstr(a.body_has)) << a.target << "\n" << a.account;
        }
        if (!a.body_lacks.empty()) {
            EXPECT_THAT(r->body, testing::Not(testing::HasSubstr(a.body_lacks))) << a.target << "\n" << a.account;
        }
    }
}
