// A connection that sends no whole request head in time is closed by the server.
#include "host/event_loop.h"
#include "host/http_server.h"
#include "tests/support/http_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// The server alone on its loop, with a short head time-out; nothing is ever dispatched.
class HeadTimeout : public testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(event_loop_open(&error)) << error;
        HttpServerOptions options;
        options.head_timeout_ms = 200;
        server_ = std::make_unique<HttpServer>(
            [](httpd_fd *, const char *, const char *, const char *, int, const char *) { return 404; }, options);
        ASSERT_TRUE(server_->start(&error)) << error;
        loop_ = std::thread([] { event_loop_run(); });
    }
    void TearDown() override
    {
        if (loop_.joinable()) {
            event_loop_stop();
            loop_.join();
        }
        if (server_)
            server_->close();
        server_.reset();
        event_loop_close();
    }

    std::unique_ptr<HttpServer> server_;
    std::thread loop_;
};

TEST_F(HeadTimeout, IdleConnectionIsClosed)
{
    HttpClient client(server_->port());
    ASSERT_TRUE(client.connected());
    EXPECT_TRUE(client.wait_closed(3000));
}

TEST_F(HeadTimeout, TricklingHeadDoesNotPostponeTheDeadline)
{
    HttpClient client(server_->port());
    ASSERT_TRUE(client.connected());
    const std::string head = "GET / HTTP/1.1\r\nHost: x\r\nX-Slow: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
    const auto limit = std::chrono::milliseconds(1500);
    auto start = Clock::now();
    // A byte every 50 ms would keep a time-out that restarts on each read from ever firing.
    bool refused = false;
    for (size_t i = 0; i < head.size() && Clock::now() - start < limit; ++i) {
        if (!client.send(head.substr(i, 1))) {
            refused = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(refused) << "the server still read the trickle after " << limit.count() << " ms";
}

}  // namespace
