// camcgi-host as a process, over real loopback HTTP.
#include "tests/support/host_process.h"
#include "tests/support/http_client.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace {

const char kBuildDate[] = "Fri, 03 May 2024 10:20:30 GMT";

class HostBinary : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(host.started()) << host.error(); }

    HostProcess host{{"--set", std::string("Properties.Firmware.BuildDate=") + kBuildDate}};
};

const char k400Page[] =
    "<HTML><HEAD><TITLE>400 Bad Request</TITLE></HEAD>\n"
    "<BODY BGCOLOR=\"#cc9999\"><H4>400 Bad Request</H4>\n";

TEST_F(HostBinary, UnmatchedPathGetsTheExact404HeadAndPage)
{
    HttpClient client(host.port());
    ASSERT_TRUE(client.send(http_get("/no/such/thing.zzz")));
    std::optional<HttpResponse> r = client.read_response();
    ASSERT_TRUE(r);
    // The date is the one variable line; it must be a full GMT date.
    size_t date_at = r->head.find("\r\nDate: ");
    ASSERT_NE(date_at, std::string::npos) << r->head;
    date_at += 8;
    size_t date_end = r->head.find("\r\n", date_at);
    std::string date = r->head.substr(date_at, date_end - date_at);
    struct tm tm = {};
    const char *rest = strptime(date.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tm);
    EXPECT_TRUE(rest && *rest == '\0') << date;
    EXPECT_EQ(r->head, "HTTP/1.1 404 Not Found\r\n"
                       "Date: " + date + "\r\n"
                       "Accept-Ranges: bytes\r\n"
                       "Connection: close\r\n"
                       "Last-Modified: " + std::string(kBuildDate) + "\r\n"
                       "Content-Type: text/html\r\n"
                       "X-Frame-Options: SAMEORIGIN\r\n"
                       "\r\n");
    EXPECT_EQ(r->body,
              "<HTML><HEAD><TITLE>404 Not Found</TITLE></HEAD>\n"
              "<BODY BGCOLOR=\"#cc9999\"><H4>404 Not Found</H4>\n"
              "File not found.\n"
              "</BODY></HTML>\n");
    EXPECT_TRUE(client.wait_closed(2000));
}

TEST_F(HostBinary, BadHeadsGet400AndTheConnectionCloses)
{
    const std::string cases[] = {
        "GARBAGE\r\n\r\n",
        "GET\r\n\r\n",
        "/index.asp HTTP/1.1\r\n\r\n",
        "GET / HTTP/1.1\r\nContent-Length: abc\r\n\r\n",
        "GET / HTTP/1.1\r\nNoColon\r\n\r\n",
        "GET / HTTP/1.1\r\nX: " + std::string(9000, 'a') + "\r\n\r\n",  // over 8 KiB
        "GET / HTTP/1.1\r\nX: " + std::string(20000, 'a'),              // over 8 KiB, never ended
    };
    for (const std::string &req : cases) {
        SCOPED_TRACE(req.substr(0, 60));
        HttpClient client(host.port());
        ASSERT_TRUE(client.send(req));
        std::optional<HttpResponse> r = client.read_response();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status_line, "HTTP/1.1 400 Bad Request");
        EXPECT_EQ(r->header("Connection"), "close");
        EXPECT_EQ(r->body.compare(0, sizeof k400Page - 1, k400Page), 0) << r->body;
        EXPECT_TRUE(client.wait_closed(3000));
    }
    // The host goes on serving.
    std::optional<HttpResponse> r = http_exchange(host.port(), http_get("/nosuch"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);
}

TEST_F(HostBinary, SlowClientDoesNotStopOthers)
{
    HttpClient slow(host.port());
    ASSERT_TRUE(slow.send("GET /nosuch HTTP/1.1\r\nHost: 127."));
    for (int i = 0; i < 3; ++i) {
        std::optional<HttpResponse> r = http_exchange(host.port(), http_get("/other"), 3000);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 404);
    }
    ASSERT_TRUE(slow.send("0.0.1\r\n\r\n"));
    std::optional<HttpResponse> r = slow.read_response();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);
}

TEST_F(HostBinary, SigtermEndsTheHostCleanly)
{
    HttpClient idle(host.port());  // an open connection does not hold the exit up
    ASSERT_TRUE(idle.send("GET / HT"));
    EXPECT_EQ(host.stop(), 0);
}

TEST(HostBinaryStart, BadOptionsAndUnknownProductsExitWith2)
{
    const std::vector<std::string> cases[] = {
        {"--product", "NoSuchProduct"},
        {"--bogus"},
        {"--flavour", "third"},
        {"--set", "novalue"},
    };
    for (const std::vector<std::string> &args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        HostProcess host(args, 10000);
        EXPECT_FALSE(host.started());
        EXPECT_EQ(host.stop(), 2);
    }
}

}  // namespace
