#include "host/reply_tracker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
    std::vector<std::string> writes;
    bool keep_alive;
};

const char kHead[] = "HTTP/1.1 200 Ok\r\nConnection: keep-alive\r\nContent-Length: 5\r\n\r\n";

TEST(ReplyTracker, KeepsAliveOnlyForAnExactlyAnnouncedBody)
{
    const Case cases[] = {
        {{std::string(kHead) + "hello"}, true},
        {{kHead, "hel", "lo"}, true},
        {{"HTTP/1.1 200 Ok\r\nConnection: keep-alive\r\nContent-Length: 5\r", "\n\r", "\nhello"}, true},
        {{"HTTP/1.1 200 Ok\r\nConnection: keep-alive\r\nContent-Length: 0\r\n\r\n"}, true},
        {{"HTTP/1.1 200 Ok\r\nconnection: Keep-Alive\r\ncontent-length: 5\r\n\r\nhello"}, true},
        {{kHead, "hell"}, false},                      // body short
        {{kHead, "hello!"}, false},                    // more than announced
        {{kHead, "hello", "HTTP/1.1 200 Ok\r\n"}, false},
        {{kHead}, false},
        {{"HTTP/1.1 200 Ok\r\nConnection: close\r\nContent-Length: 5\r\n\r\nhello"}, false},
        {{"HTTP/1.1 200 Ok\r\nConnection: keep-alive\r\n\r\nhello"}, false},  // no length
        {{"HTTP/1.1 200 Ok\r\nConnection: keep-alive\r\nContent-Length: x\r\n\r\n"}, false},
        {{"HTTP/1.1 200 Ok\r\nConnection: keep-alive\r\nContent-Length: 5\r\nContent-Length: 4\r\n\r\nhello"},
         false},
        {{"hello"}, false},  // no head at all
        {{}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.writes));
        ReplyTracker t;
        for (const std::string &w : c.writes)
            t.feed(w);
        EXPECT_EQ(t.allows_keep_alive(), c.keep_alive);
    }
}

}  // namespace
