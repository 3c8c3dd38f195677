// setparam.cgi over loopback with the host's server in this process, so the change tags the
// request queued can be read after the reply.
#include "camcgi/httpd.h"
#include "platform/nvram.h"
#include "tests/support/http_client.h"
#include "tests/support/inproc_host.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace {

const char kAdmin[] = "Authorization: Basic YWRtaW46YWRtaW4=\r\n";  // admin:admin
const char kGuest[] = "Authorization: Basic Z3Vlc3Q6Z3Vlc3Q=\r\n";  // guest:guest, a viewer

// A request reaches its own row before any row's alternative name is tried.
int dispatch_own_row_first(httpd_fd *conn, const char *path, const char *url, const char *authorization,
                           int content_length, const char *method)
{
    int status = cgi_mime_handler(conn, path, url, authorization, content_length, method, 0);
    if (status != 404)
        return status;
    return cgi_mime_handler(conn, path, url, authorization, content_length, method, 1);
}

class SetparamThroughItsOwnRow : public testing::Test {
protected:
    std::optional<HttpResponse> get(const std::string &target, const char *auth = kAdmin)
    {
        return http_exchange(host.port(), http_get(target, auth));
    }
    static std::string tags() { return param_cgi_response ? param_cgi_response : ""; }

    InprocHost host{dispatch_own_row_first,
                    InprocOptions{{{"user.username", "admin,guest"},
                                   {"user.password", "admin,guest"},
                                   {"user.group", "administrator,viewer"},
                                   {"user.ptzcontrol", "ptz,ptz"},
                                   {"user.superusername", "nobody"}}}};
};

TEST_F(SetparamThroughItsOwnRow, StoresAnswersOkAndQueuesTheAppliersTags)
{
    std::optional<HttpResponse> r = get("/setparam.cgi?System.BoaPort=8081");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "OK\r\n");
    EXPECT_EQ(nvram_safe_get("System.BoaPort"), "8081");
    EXPECT_EQ(tags(), "[DIPS_RESTART][SEND_NOTIFY][HTTPD_PORT_RESTART]");
}

TEST_F(SetparamThroughItsOwnRow, AnUnchangedValueQueuesNothing)
{
    std::optional<HttpResponse> r = get("/setparam.cgi?System.BoaPort=80");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "OK\r\n");
    EXPECT_EQ(tags(), "");
}

TEST_F(SetparamThroughItsOwnRow, AnInvalidValueIsRefusedAndTheStoredOneStays)
{
    std::optional<HttpResponse> r = get("/setparam.cgi?System.BoaPort=http");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "OK\r\n");
    EXPECT_EQ(nvram_safe_get("System.BoaPort"), "80");
    EXPECT_EQ(tags(), "");
    EXPECT_STREQ(setparam_result, "# Error: Error setting 'System.BoaPort' to 'http'!\n");
}

TEST_F(SetparamThroughItsOwnRow, AKeyAboveTheCallersLevelIsRefused)
{
    std::optional<HttpResponse> r = get("/setparam.cgi?System.BoaPort=8081", kGuest);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 401);
    EXPECT_EQ(nvram_safe_get("System.BoaPort"), "80");
    EXPECT_EQ(tags(), "");
}

// The keys of a POST body are read after authentication saw the url: their levels still hold.
TEST_F(SetparamThroughItsOwnRow, PostBodyKeysNeedTheirOwnLevel)
{
    auto post = [&](const std::string &body) {
        return http_exchange(host.port(), "POST /setparam.cgi HTTP/1.1\r\nHost: x\r\n" + std::string(kAdmin) +
                                              "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    };
    std::optional<HttpResponse> r = post("Brand.Brand=Zelm");  // a super user's key, sent by an administrator
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 401);
    EXPECT_NE(nvram_safe_get("Brand.Brand"), "Zelm");

    r = post("System.BoaPort=8082");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "OK\r\n");
    EXPECT_EQ(nvram_safe_get("System.BoaPort"), "8082");
}

}  // namespace
