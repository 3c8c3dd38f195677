// The development host's web root as a browser meets it: no page answers template code, the
// second flavour's root leads to its login page, and a method the host does not know is
// answered 501.
#include "tests/support/host_process.h"
#include "tests/support/http_client.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

const char kAdmin[] = "Authorization: Basic YWRtaW46YWRtaW4=\r\n";  // admin:admin, the default account

// Every page and script of the web root, by the name a browser asks for.
std::vector<std::string> web_root_files()
{
    std::vector<std::string> names;
    std::filesystem::path top = std::filesystem::path(CAMCGI_SOURCE_DIR) / "www";
    for (const auto &entry : std::filesystem::recursive_directory_iterator(top)) {
        std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".asp" || ext == ".js"))
            names.push_back(entry.path().lexically_relative(top).string());
    }
    return names;
}

void expect_no_template_code(const HostProcess &host)
{
    int served = 0;
    for (const std::string &name : web_root_files()) {
        std::optional<HttpResponse> r = http_exchange(host.port(), http_get("/" + name, kAdmin));
        ASSERT_TRUE(r) << name;
        if (r->status != 200)
            continue;  // no row of this flavour sends it
        ++served;
        EXPECT_EQ(r->body.find("<%"), std::string::npos) << name << " shows template code:\n" << r->body;
    }
    EXPECT_GT(served, 3);
}

TEST(WebRoot, NoPageOfEitherFlavourShowsTemplateCode)
{
    HostProcess first;
    ASSERT_TRUE(first.started()) << first.error();
    expect_no_template_code(first);
    HostProcess second({"--product", "BK3110"});
    ASSERT_TRUE(second.started()) << second.error();
    expect_no_template_code(second);
}

TEST(WebRoot, TheSecondFlavoursRootLeadsToItsLoginPage)
{
    HostProcess host({"--product", "BK3110"});
    ASSERT_TRUE(host.started()) << host.error();
    std::optional<HttpResponse> r = http_exchange(host.port(), http_get("/"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 302);
    EXPECT_NE(r->head.find("\r\nLocation: /index-2.asp\r\n"), std::string::npos) << r->head;
    r = http_exchange(host.port(), http_get("/index-2.asp"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_NE(r->body.find("<form id=\"login\">"), std::string::npos) << r->body;
    EXPECT_NE(r->body.find("src=\"/js/Kirop.js\""), std::string::npos);
}

TEST(WebRoot, AnUnknownMethodIsAnswered501AndKnownOnesAreServed)
{
    HostProcess host;
    ASSERT_TRUE(host.started()) << host.error();
    for (const char *method : {"FOO", "get", "PROPFIND"}) {
        std::string request = std::string(method) + " /index.asp HTTP/1.1\r\nHost: camera\r\n" + kAdmin + "\r\n";
        std::optional<HttpResponse> r = http_exchange(host.port(), request);
        ASSERT_TRUE(r) << method;
        EXPECT_EQ(r->status, 501) << method;
        EXPECT_NE(r->body.find("Method is not implemented."), std::string::npos) << r->body;
    }
    std::optional<HttpResponse> r = http_exchange(host.port(), http_get("/index.asp", kAdmin));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
}

}  // namespace
