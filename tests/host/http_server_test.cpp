// The host's server in-process, with a dispatch table of the test's own, over loopback.
#include "core/dispatch.h"
#include "platform/timed_io.h"
#include "tests/support/http_client.h"
#include "tests/support/inproc_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace camcgi;

namespace {

const char kClip[] = "0123456789abcdef";

void write_text(httpd_fd *conn, const std::string &text)
{
    write_with_timeout(conn->fd, text.data(), static_cast<int>(text.size()), 4000);
}

// Announces the clip's length through the record, as playback CGIs do; "?short" sends less.
int playmp4_in(const char *, const char *, httpd_fd *conn, const char *, int)
{
    snprintf(conn->extra_header, sizeof conn->extra_header, "Content-Length: %zu", strlen(kClip));
    return CGI_DONE;
}

void playmp4_out(const char *path, httpd_fd *conn)
{
    write_text(conn, strstr(path, "?short") ? std::string(kClip, 4) : std::string(kClip));
}

void close_out(const char *, httpd_fd *conn)
{
    write_text(conn, "closing reply");
}

int body_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    return cgi_in(method, url, conn, content_length, "body.cgi");
}

void body_out(const char *, httpd_fd *conn)
{
    const char *a = get_cgi("a");
    write_text(conn, std::string("a=") + (a ? a : "(none)"));
    init_cgi(nullptr);
}

// The record as the host filled it.
void record_out(const char *path, httpd_fd *conn)
{
    char text[2048];
    snprintf(text, sizeof text,
             "path=%s|url=%s|method=%s|peer=%s|force_remote=%d|range=%d|start=%u|end=%u|uid=%s|ct=%s|ua=%s|"
             "ref=%s|taken=%d|stream=%d",
             path, conn->url, conn->method, conn->peer_ip, conn->force_remote, conn->range_requested,
             conn->range_start, conn->range_end, conn->uid, conn->content_type, conn->user_agent, conn->referer,
             conn->taken_over, conn->stream != nullptr);
    write_text(conn, text);
}

// Hands the socket to a worker that answers later and closes it, as file senders do.
std::mutex g_worker_mutex;
std::thread g_worker;

void handoff_out(const char *, httpd_fd *conn)
{
    cgi_mutex_lock();
    conn->taken_over = 1;
    cgi_mutex_unlock();
    int fd = conn->fd;
    FILE *stream = conn->stream;
    std::lock_guard<std::mutex> lock(g_worker_mutex);
    g_worker = std::thread([fd, stream] {
        usleep(300 * 1000);
        std::string late = "written by the worker";
        write_with_timeout(fd, late.data(), static_cast<int>(late.size()), 4000);
        fflush(stream);
        shutdown(fd, SHUT_RDWR);
        fclose(stream);
    });
}

MimeHandlerRow g_web_rows[] = {
    {"", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0},
};

MimeHandlerRow g_cgi_rows[] = {
    {"**playmp4.cgi**", nullptr, "video/mp4", nullptr, playmp4_in, playmp4_out, nullptr, 0, 0},
    {"**close.cgi**", nullptr, "text/plain", nullptr, nullptr, close_out, nullptr, 0, 0},
    {"**body.cgi**", nullptr, "text/plain", nullptr, body_in, body_out, nullptr, 0, 0},
    {"**record.cgi**", nullptr, "text/plain", nullptr, nullptr, record_out, nullptr, 0, 0},
    {"/", nullptr, "text/plain", nullptr, nullptr, record_out, nullptr, 0, 0},
    {"**handoff.cgi**", nullptr, "text/plain", nullptr, nullptr, handoff_out, nullptr, 0, 0},
    {"", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0},
};

int table_dispatch(httpd_fd *conn, const char *path, const char *url, const char *authorization,
                   int content_length, const char *method)
{
    return dispatch_first_flavour(g_web_rows, g_cgi_rows, conn, path, url, authorization, content_length,
                                  method, 1);
}

class HttpServerTest : public testing::Test {
protected:
    InprocHost host{table_dispatch};
};

TEST_F(HttpServerTest, KeepAliveServesTwoRequestsOnOneConnection)
{
    HttpClient client(host.port());
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(client.send(http_get("/cgi-bin/playmp4.cgi?clip=1")));
        std::optional<HttpResponse> r = client.read_response();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status_line, "HTTP/1.1 200 Ok");
        EXPECT_EQ(r->header("Connection"), "keep-alive");
        EXPECT_EQ(r->body, kClip);
    }
    EXPECT_FALSE(client.wait_closed(200));
    // Two heads sent together are answered in turn.
    ASSERT_TRUE(client.send(http_get("/playmp4.cgi") + http_get("/close.cgi")));
    std::optional<HttpResponse> first = client.read_response();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->body, kClip);
    std::optional<HttpResponse> second = client.read_response();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->header("Connection"), "close");
    EXPECT_EQ(second->body, "closing reply");
    EXPECT_TRUE(client.wait_closed(2000));
}

TEST_F(HttpServerTest, ConnectionClosesUnlessRequestAndReplyAllowKeepAlive)
{
    struct Case {
        const char *what;
        std::string request;
    };
    const Case cases[] = {
        {"reply says close", http_get("/close.cgi")},
        {"request says close", http_get("/playmp4.cgi", "Connection: close\r\n")},
        {"HTTP/1.0 without keep-alive", "GET /playmp4.cgi HTTP/1.0\r\n\r\n"},
        {"body shorter than its Content-Length", http_get("/playmp4.cgi?short")},
        {"404 page", http_get("/nothing.here")},
        {"501 page", "POST /close.cgi HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        HttpClient client(host.port());
        ASSERT_TRUE(client.send(c.request));
        client.read_response();  // the short body ends with the close
        EXPECT_TRUE(client.wait_closed(2000));
    }
    HttpClient client(host.port());
    ASSERT_TRUE(client.send("GET /playmp4.cgi HTTP/1.0\r\nConnection: keep-alive\r\n\r\n"));
    ASSERT_TRUE(client.read_response());
    EXPECT_FALSE(client.wait_closed(200));
}

TEST_F(HttpServerTest, ErrorStatusesBecomePages)
{
    std::optional<HttpResponse> r = http_exchange(host.port(), http_get("/nothing.here"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status_line, "HTTP/1.1 404 Not Found");
    EXPECT_NE(r->body.find("File not found."), std::string::npos);
    r = http_exchange(host.port(), "POST /close.cgi HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status_line, "HTTP/1.1 501 Not Implemented");
    EXPECT_NE(r->body.find("Method is not implemented."), std::string::npos);
}

TEST_F(HttpServerTest, BodyReachesTheInputFunctionAndAMissingBodyGives500)
{
    std::optional<HttpResponse> r =
        http_exchange(host.port(), "POST /body.cgi HTTP/1.1\r\nContent-Length: 5\r\n\r\na=xyz");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "a=xyz");

    // The body never comes, and the client says it will send no more: the input function's
    // read meets the end at once. (A client that stays silent is waited for on the event loop.)
    HttpClient silent(host.port(), 10000);
    ASSERT_TRUE(silent.send("POST /body.cgi HTTP/1.1\r\nContent-Length: 20\r\n\r\n"));
    ASSERT_EQ(shutdown(silent.fd(), SHUT_WR), 0);
    r = silent.read_response();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status_line, "HTTP/1.1 500 Internal Server Error");
    EXPECT_NE(r->body.find("Server internal error."), std::string::npos);
    EXPECT_TRUE(silent.wait_closed(3000));

    r = http_exchange(host.port(), http_get("/record.cgi"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
}

TEST_F(HttpServerTest, TakenOverConnectionIsLeftToItsNewOwner)
{
    HttpClient client(host.port());
    ASSERT_TRUE(client.send(http_get("/handoff.cgi")));
    // The host serves others while the worker holds the socket.
    std::optional<HttpResponse> other = http_exchange(host.port(), http_get("/record.cgi"));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 200);

    std::optional<HttpResponse> r = client.read_response();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status_line, "HTTP/1.1 200 Ok");
    EXPECT_EQ(r->body, "written by the worker");
    std::lock_guard<std::mutex> lock(g_worker_mutex);
    g_worker.join();
}

std::string field(const std::string &record, const std::string &name)
{
    size_t at = record.find(name + "=");
    if (at == std::string::npos)
        return "(missing)";
    at += name.size() + 1;
    return record.substr(at, record.find('|', at) - at);
}

TEST_F(HttpServerTest, RangeHeadersReachTheRecord)
{
    struct Case {
        const char *range_line;
        const char *range, *start, *end;
    };
    const Case cases[] = {
        {"", "0", "0", "0"},
        {"Range: bytes=0-499\r\n", "1", "0", "499"},
        {"Range: bytes=500-999\r\n", "1", "500", "999"},
        {"Range: bytes=100-\r\n", "1", "100", "0"},
        {"Range: bytes=-500\r\n", "0", "0", "0"},
        {"Range: bytes=0-1,4-5\r\n", "0", "0", "0"},
        {"Range: bytes=9-3\r\n", "0", "0", "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.range_line);
        std::optional<HttpResponse> r = http_exchange(host.port(), http_get("/record.cgi", c.range_line));
        ASSERT_TRUE(r);
        EXPECT_EQ(field(r->body, "range"), c.range);
        EXPECT_EQ(field(r->body, "start"), c.start);
        EXPECT_EQ(field(r->body, "end"), c.end);
    }
    // Ranged playback gets 206 and stays open.
    HttpClient client(host.port());
    ASSERT_TRUE(client.send(http_get("/playmp4.cgi", "Range: bytes=0-15\r\n")));
    std::optional<HttpResponse> r = client.read_response();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status_line, "HTTP/1.1 206 Partial Content");
    EXPECT_FALSE(client.wait_closed(200));
}

TEST_F(HttpServerTest, RecordCarriesTheRequestHeaders)
{
    std::string long_query(100, 'q');
    std::optional<HttpResponse> r = http_exchange(
        host.port(), http_get("/cgi-bin/record.cgi?" + long_query,
                              "Content-Type: application/x-www-form-urlencoded\r\n"
                              "User-Agent: TestAgent/1.0\r\n"
                              "Referer: http://127.0.0.1/index.asp\r\n"
                              "Cookie: lang=en; uid=U1D2\r\n"));
    ASSERT_TRUE(r);
    const std::string &b = r->body;
    EXPECT_EQ(field(b, "path"), "cgi-bin/record.cgi?" + long_query);
    EXPECT_EQ(field(b, "url"), ("/cgi-bin/record.cgi?" + long_query).substr(0, 63));  // cut to the field
    EXPECT_EQ(field(b, "method"), "GET");
    EXPECT_EQ(field(b, "peer"), "127.0.0.1");
    EXPECT_EQ(field(b, "force_remote"), "1");
    EXPECT_EQ(field(b, "uid"), "U1D2");
    EXPECT_EQ(field(b, "ct"), "application/x-www-form-urlencoded");
    EXPECT_EQ(field(b, "ua"), "TestAgent/1.0");
    EXPECT_EQ(field(b, "ref"), "http://127.0.0.1/index.asp");
    EXPECT_EQ(field(b, "taken"), "0");
    EXPECT_EQ(field(b, "stream"), "1");

    r = http_exchange(host.port(), http_get("/"));
    ASSERT_TRUE(r);
    EXPECT_EQ(field(r->body, "path"), "/");
    r = http_exchange(host.port(), http_get("/?x=1"));
    ASSERT_TRUE(r);
    EXPECT_EQ(field(r->body, "path"), "/?x=1");
}

TEST(HttpServerLocalFront, LoopbackPeersCountAsLocal)
{
    InprocOptions options;
    options.local_tls_front = true;
    InprocHost host(table_dispatch, options);
    std::optional<HttpResponse> r = http_exchange(host.port(), http_get("/record.cgi"));
    ASSERT_TRUE(r);
    EXPECT_EQ(field(r->body, "force_remote"), "0");
}

}  // namespace
