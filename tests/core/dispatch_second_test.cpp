// The second flavour's dispatcher over tables of the test's own, through the host's server in
// this process: table choice, input results, the run-time stream levels, heads and the uid cookie.
#include "core/dispatch_second.h"

#include "core/row_search.h"
#include "platform/nvram.h"
#include "tests/support/http_client.h"
#include "tests/support/inproc_host.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

using namespace camcgi;

namespace {
using testing::HasSubstr;
using testing::Not;

std::mutex g_mutex;  // the rows run on the host's loop thread
std::vector<std::string> g_calls;
int g_input_result = CGI_DONE;
std::atomic<int> g_try_alternative{1};
std::atomic<int> g_status{0};

void record(const std::string &call)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_calls.push_back(call);
}

int test_auth(const char *url, httpd_fd *, const char *, int, MimeHandlerRow *row, int)
{
    record("auth " + std::string(url) + " " + std::to_string(row->access_level));
    return std::strstr(url, "refuse") ? CGI_FAIL : CGI_DONE;
}

int test_input(const char *method, const char *url, httpd_fd *, const char *, int)
{
    record("input " + std::string(method) + " " + url);
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_input_result;
}

void page_output(const char *path, httpd_fd *conn)
{
    record("page " + std::string(path));
    write(conn->fd, "page", 4);
}

void api_output(const char *path, httpd_fd *conn)
{
    record("api " + std::string(path));
    write(conn->fd, "api", 3);
}

void own_head_output(const char *, httpd_fd *conn)
{
    static const char reply[] = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\nown";
    write(conn->fd, reply, sizeof reply - 1);
}

char kNoCache[] = "Cache-Control: no-cache,no-store\r\nPragma: no-cache\r\nExpires: 0";

MimeHandlerRow g_web[] = {
    {"index.asp", nullptr, "text/html", kNoCache, nullptr, page_output, nullptr, 0, 0},
    {"asp/var.js", nullptr, "text/javascript", kNoCache, nullptr, page_output, nullptr, 0, 0},
    {"edevicedesc.xml", nullptr, "text/xml", kNoCache, nullptr, page_output, nullptr, 0, 0},
    {"", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0},
};

MimeHandlerRow g_cgi[] = {
    {"config/camera_info.cgi**", nullptr, "text/plain", kNoCache, test_input, api_output, test_auth, ACCESS_ADMIN, 0},
    {"**querywebinfo.cgi**", nullptr, "text/plain", kNoCache, test_input, api_output, nullptr, 0, 0},
    {"common/authentication.cgi**", nullptr, "text/plain", kNoCache, test_input, own_head_output, nullptr, 0, 0},
    {"config/firmwareupgrade.cgi**", nullptr, "text/plain", kNoCache, test_input, own_head_output, test_auth,
     ACCESS_ADMIN, 0},
    {"image/jpeg.cgi**", nullptr, nullptr, nullptr, test_input, nullptr, test_auth, ACCESS_VIEWER, 0},
    {"image2/jpeg.cgi**", nullptr, nullptr, nullptr, test_input, nullptr, test_auth, ACCESS_VIEWER, 0},
    {"video/mjpg.cgi**", nullptr, nullptr, nullptr, test_input, nullptr, test_auth, ACCESS_VIEWER, 0},
    {"config/ptz_move.cgi**", "ptz/ptz_move.cgi**", "text/plain", kNoCache, test_input, api_output, test_auth,
     ACCESS_PTZ, 0},
    {"config/getonly.cgi**", nullptr, "text/plain", kNoCache, nullptr, api_output, nullptr, 0, 0},
    {"**.js", nullptr, "text/javascript", nullptr, nullptr, api_output, nullptr, 0, 0},
    {"", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0},
};

// The dispatcher searches these tables the prepared way, as it does the library's.
[[maybe_unused]] const bool g_prepared = [] {
    prepare_row_search(g_web, offers_custom_urls);
    prepare_row_search(g_cgi, offers_custom_urls);
    return true;
}();

int dispatch(httpd_fd *conn, const char *path, const char *url, const char *authorization, int length,
             const char *method)
{
    int status = camcgi::dispatch_second_flavour(g_web, g_cgi, conn, path, url, authorization, length, method,
                                                 g_try_alternative.load());
    g_status = status;
    return status;
}

class SecondDispatcher : public testing::Test {
protected:
    void SetUp() override
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_calls.clear();
        g_input_result = CGI_DONE;
        g_try_alternative = 1;
    }
    std::optional<HttpResponse> get(InprocHost &h, const std::string &target, const std::string &lines = "")
    {
        g_status = 0;
        return http_exchange(h.port(), http_get(target, lines));
    }
    static std::vector<std::string> calls()
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        return g_calls;
    }
    static void set_input_result(int r)
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_input_result = r;
    }

    InprocHost host{dispatch};
};

TEST_F(SecondDispatcher, VarJsAndPagesGoToThePageTable)
{
    struct Case {
        const char *target;
        const char *call;  // what served it
    } cases[] = {
        {"/asp/var.js?x", "page asp/var.js?x"},  // "**.js" of the API table never sees it
        {"/index.asp", "page index.asp"},
        {"/edevicedesc.xml", "page edevicedesc.xml"},
        {"/js/other.js", "api js/other.js"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        SetUp();
        std::optional<HttpResponse> r = get(host, c.target);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        EXPECT_THAT(calls(), testing::ElementsAre(c.call));
    }
    std::optional<HttpResponse> r = get(host, "/asp/other.asp");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);
}

TEST_F(SecondDispatcher, InputResultsAndMethods)
{
    struct Case {
        int input;
        int status;  // what the dispatcher returns
        bool output_runs;
    } cases[] = {
        {CGI_DONE, 200, true},  {CGI_FAIL, 500, false},    {CGI_BAD_COMMAND, 404, false},
        {CGI_INVALID, 200, false}, {CGI_UPLOAD_SIZE, 200, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input);
        SetUp();
        set_input_result(c.input);
        get(host, "/config/camera_info.cgi?name=x");
        EXPECT_EQ(g_status.load(), c.status);
        std::vector<std::string> seen = calls();
        EXPECT_EQ(!seen.empty() && seen.back().rfind("api", 0) == 0, c.output_runs);
    }
    SetUp();
    std::optional<HttpResponse> r = http_exchange(
        host.port(), "POST /config/getonly.cgi HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 501);
    EXPECT_TRUE(calls().empty());
    get(host, "/config/camera_info.cgi?refuse");
    EXPECT_EQ(g_status.load(), 203);
}

TEST_F(SecondDispatcher, AlternativePatternOnlyWithTheFlag)
{
    g_try_alternative = 0;
    std::optional<HttpResponse> r = get(host, "/ptz/ptz_move.cgi");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);
    g_try_alternative = 1;
    r = get(host, "/ptz/ptz_move.cgi");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_THAT(calls(), testing::Contains("auth /ptz/ptz_move.cgi 4096"));
}

TEST_F(SecondDispatcher, SnapshotAndMjpegLevelsFollowTheSettings)
{
    struct Case {
        const char *snapshot, *mstream;
        const char *target;
        uint32_t level;
    } cases[] = {
        {"password", "password", "/image/jpeg.cgi", ACCESS_ADMIN},
        {"PASSWORD", "password", "/image/jpeg.cgi", ACCESS_ADMIN},
        {"anonymous", "password", "/image/jpeg.cgi", ACCESS_ANYONE},
        {"password", "password", "/image2/jpeg.cgi", ACCESS_VIEWER},  // not this row
        {"anonymous", "password", "/image2/jpeg.cgi", ACCESS_VIEWER},
        {"password", "anonymous", "/video/mjpg.cgi", ACCESS_ANYONE},
        {"password", "Anonymous", "/video/mjpg.cgi", ACCESS_ANYONE},
        {"password", "password", "/video/mjpg.cgi", ACCESS_ADMIN},
        {"password", "", "/video/mjpg.cgi", ACCESS_ADMIN},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.target) + " " + c.snapshot + " " + c.mstream);
        SetUp();
        nvram_set("System.Snapshot", c.snapshot);
        nvram_set("System.MStreamMode", c.mstream);
        get(host, c.target);
        std::vector<std::string> seen = calls();
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.front(), "auth " + std::string(c.target) + " " + std::to_string(c.level));
    }
}

TEST_F(SecondDispatcher, FreshCameraKeepsSnapshotAndMjpegClosed)
{
    get(host, "/image/jpeg.cgi");
    get(host, "/video/mjpg.cgi");
    EXPECT_THAT(calls(), testing::IsSupersetOf({"auth /image/jpeg.cgi " + std::to_string(ACCESS_ADMIN),
                                                "auth /video/mjpg.cgi " + std::to_string(ACCESS_ADMIN)}));
    EXPECT_EQ(vg_nSnapshotStatus, 1);  // no video profile reaches 60 frames a second
}

TEST_F(SecondDispatcher, CgiRepliesCarryTheUidCookieWithoutKeepAlive)
{
    std::optional<HttpResponse> r = get(host, "/config/camera_info.cgi", "Cookie: uid=Ab3dE6gH9j\r\n");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->header("Set-Cookie").value_or(""), "uid=Ab3dE6gH9j; path=/; HttpOnly");
    EXPECT_EQ(r->header("Connection").value_or(""), "close");
    EXPECT_EQ(r->header("Cache-Control").value_or(""), "no-cache,no-store");
    EXPECT_EQ(r->body, "api");

    struct Case {
        const char *target;
        const char *cookie;
    } without[] = {
        {"/querywebinfo.cgi", "Cookie: uid=Ab3dE6gH9j\r\n"},
        {"/index.asp", "Cookie: uid=Ab3dE6gH9j\r\n"},       // not a CGI
        {"/config/camera_info.cgi", ""},                  // no uid
        {"/config/camera_info.cgi", "Cookie: uid=a-b\r\n"},  // not a uid of ours
    };
    for (const Case &c : without) {
        SCOPED_TRACE(std::string(c.target) + " " + c.cookie);
        r = get(host, c.target, c.cookie);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        EXPECT_FALSE(r->header("Set-Cookie"));
    }
}

TEST_F(SecondDispatcher, OwnHeadRowsGetNoHeadFromTheDispatcher)
{
    for (const char *target : {"/common/authentication.cgi", "/config/firmwareupgrade.cgi"}) {
        SCOPED_TRACE(target);
        std::optional<HttpResponse> r = get(host, target, "Cookie: uid=Ab3dE6gH9j\r\n");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status_line, "HTTP/1.1 200 OK");
        EXPECT_FALSE(r->header("Set-Cookie"));
        EXPECT_FALSE(r->header("X-Frame-Options"));
        EXPECT_EQ(r->body, "own");
    }
}

TEST(SecondDispatcherTlsFront, TheCookieIsSecureOnlyForTheLocalTlsFrontEnd)
{
    InprocOptions options;
    options.local_tls_front = true;
    InprocHost front(dispatch, options);
    std::optional<HttpResponse> r =
        http_exchange(front.port(), http_get("/config/camera_info.cgi", "Cookie: uid=Ab3dE6gH9j\r\n"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->header("Set-Cookie").value_or(""), "uid=Ab3dE6gH9j; secure; path=/; HttpOnly");
}
}  // namespace
