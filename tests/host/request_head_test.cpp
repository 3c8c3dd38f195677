#include "host/request_head.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct GoodHead {
    const char *head;
    const char *method;
    const char *target;
    int version_minor;
    int content_length;
    const char *uid;
    bool keep_alive;
};

const GoodHead kGoodHeads[] = {
    {"GET / HTTP/1.1\r\n\r\n", "GET", "/", 1, 0, "", true},
    {"GET /index.asp?x=1&y=2 HTTP/1.1\r\nHost: cam\r\n\r\n", "GET", "/index.asp?x=1&y=2", 1, 0, "", true},
    {"POST /cgi-bin/setparam.cgi HTTP/1.0\r\nContent-Length: 17\r\n\r\n", "POST", "/cgi-bin/setparam.cgi", 0, 17, "",
     false},
    {"GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", "GET", "/", 0, 0, "", true},
    {"GET / HTTP/1.1\r\nConnection: close\r\n\r\n", "GET", "/", 1, 0, "", false},
    {"GET / HTTP/1.1\r\nConnection: Upgrade, close\r\n\r\n", "GET", "/", 1, 0, "", false},
    {"GET / HTTP/1.1\r\nCookie: a=1; uid=AbC123; b=2\r\n\r\n", "GET", "/", 1, 0, "AbC123", true},
    {"GET / HTTP/1.1\r\nCookie: xuid=no; uid=yes\r\n\r\n", "GET", "/", 1, 0, "yes", true},
    {"GET / HTTP/1.1\r\nCookie: xuid=no\r\n\r\n", "GET", "/", 1, 0, "", true},
    {"GET / HTTP/1.1\r\ncontent-length:   0  \r\n\r\n", "GET", "/", 1, 0, "", true},
    // The same length twice is the same message.
    {"PUT /x HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 5\r\n\r\n", "PUT", "/x", 1, 5, "", true},
    {"\r\nGET /after-body HTTP/1.1\r\n\r\n", "GET", "/after-body", 1, 0, "", true},
    {"GET / HTTP/1.1\r\nX-Empty:\r\nUser-Agent: a\tb\r\n\r\n", "GET", "/", 1, 0, "", true},
};

TEST(RequestHead, ParsesGoodHeads)
{
    for (const GoodHead &c : kGoodHeads) {
        SCOPED_TRACE(c.head);
        std::string error;
        std::optional<RequestHead> h = parse_request_head(c.head, &error);
        ASSERT_TRUE(h) << error;
        EXPECT_EQ(h->method, c.method);
        EXPECT_EQ(h->target, c.target);
        EXPECT_EQ(h->version_minor, c.version_minor);
        EXPECT_EQ(h->content_length, c.content_length);
        EXPECT_EQ(h->uid, c.uid);
        EXPECT_EQ(request_wants_keep_alive(*h), c.keep_alive);
    }
}

TEST(RequestHead, KeepsTheHeadersTheHostHandsOn)
{
    const char *head =
        "POST /cgi-bin/upload.cgi?a=b HTTP/1.1\r\n"
        "Host: 192.168.0.10:8080\r\n"
        "Content-Type: multipart/form-data; boundary=xyz\r\n"
        "User-Agent: Mozilla/5.0 (X11)\r\n"
        "Referer: http://192.168.0.10/index.asp\r\n"
        "Authorization: Basic YWRtaW46YWRtaW4=\r\n"
        "If-Modified-Since: Sat, 01 Jan 2022 00:00:00 GMT\r\n"
        "Content-Length: 42\r\n"
        "\r\n";
    std::optional<RequestHead> h = parse_request_head(head);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->host, "192.168.0.10:8080");
    EXPECT_EQ(h->content_type, "multipart/form-data; boundary=xyz");
    EXPECT_EQ(h->user_agent, "Mozilla/5.0 (X11)");
    EXPECT_EQ(h->referer, "http://192.168.0.10/index.asp");
    ASSERT_TRUE(h->authorization);
    EXPECT_EQ(*h->authorization, "Basic YWRtaW46YWRtaW4=");
    EXPECT_EQ(h->if_modified_since, "Sat, 01 Jan 2022 00:00:00 GMT");
    EXPECT_TRUE(h->has_content_length);
    EXPECT_EQ(h->content_length, 42);
    EXPECT_FALSE(h->range);

    std::optional<RequestHead> bare = parse_request_head("GET / HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->authorization);
    EXPECT_FALSE(bare->has_content_length);
    EXPECT_FALSE(bare->has_transfer_encoding);
    EXPECT_TRUE(parse_request_head("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n")->has_transfer_encoding);
}

TEST(RequestHead, RefusesMalformedHeads)
{
    const char *bad[] = {
        "\r\n\r\n",                                      // no request line
        "GET\r\n\r\n",                                   // no path
        "GET  HTTP/1.1\r\n\r\n",                         // empty path
        " / HTTP/1.1\r\n\r\n",                           // no method
        "GET /\r\n\r\n",                                 // HTTP/0.9: no version
        "GET / HTTP/2.0\r\n\r\n",                        // not HTTP/1.x
        "GET / HTTP/1.10\r\n\r\n",
        "GET / http/1.1\r\n\r\n",
        "GET / HTTP/1.1 extra\r\n\r\n",
        "GET index.asp HTTP/1.1\r\n\r\n",                // not a path
        "G(T / HTTP/1.1\r\n\r\n",                        // not a method token
        "GET / HTTP/1.1\r\nNoColonHere\r\n\r\n",
        "GET / HTTP/1.1\r\n: no name\r\n\r\n",
        "GET / HTTP/1.1\r\nBad Name: x\r\n\r\n",
        "GET / HTTP/1.1\r\nHost : x\r\n\r\n",
        "GET / HTTP/1.1\r\nHost: a\r\n folded\r\n\r\n",
        "GET / HTTP/1.1\r\nX: a\x01z\r\n\r\n",           // control byte in a value
        "GET / HTTP/1.1\r\nX: a\nY: b\r\n\r\n",          // bare line feed
        "GET /a\x7f HTTP/1.1\r\n\r\n",
        "GET / HTTP/1.1\r\nContent-Length: abc\r\n\r\n",
        "GET / HTTP/1.1\r\nContent-Length: -1\r\n\r\n",
        "GET / HTTP/1.1\r\nContent-Length: +5\r\n\r\n",
        "GET / HTTP/1.1\r\nContent-Length: 1 2\r\n\r\n",
        "GET / HTTP/1.1\r\nContent-Length:\r\n\r\n",
        "GET / HTTP/1.1\r\nContent-Length: 2147483648\r\n\r\n",  // does not fit the library's int
        "GET / HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n",
        "GET / HTTP/1.1\r\n",                            // not ended by a blank line
        "GET / HTTP/1.1\r\n\r\nGET / HTTP/1.1\r\n\r\n",  // more than one head
    };
    for (const char *head : bad) {
        SCOPED_TRACE(testing::PrintToString(std::string(head)));
        std::string error;
        EXPECT_FALSE(parse_request_head(head, &error));
        EXPECT_FALSE(error.empty());
    }
    using namespace std::literals;
    EXPECT_FALSE(parse_request_head("GET /a\0b HTTP/1.1\r\n\r\n"sv));
    EXPECT_FALSE(parse_request_head("GET / HTTP/1.1\r\nX: \0\r\n\r\n"sv));
}

TEST(RequestHead, HeadLimitIsEightKiB)
{
    std::string start = "GET / HTTP/1.1\r\nX: ";
    std::string end = "\r\n\r\n";
    std::string fits = start + std::string(kMaxRequestHead - start.size() - end.size(), 'a') + end;
    ASSERT_EQ(fits.size(), kMaxRequestHead);
    EXPECT_TRUE(parse_request_head(fits));
    std::string over = start + std::string(kMaxRequestHead - start.size() - end.size() + 1, 'a') + end;
    EXPECT_FALSE(parse_request_head(over));
}

TEST(RequestHead, FindsTheEndOfTheHead)
{
    EXPECT_EQ(find_head_end("GET / HTTP/1.1\r\n\r\nbody"), 18u);
    EXPECT_EQ(find_head_end("GET / HTTP/1.1\r\nHost: x\r\n"), std::string_view::npos);
    EXPECT_EQ(find_head_end("GET / HTTP/1.1\n\n"), std::string_view::npos);
}

struct RangeCase {
    const char *value;
    bool present;
    uint32_t start;
    uint32_t end;
};

const RangeCase kRanges[] = {
    {"bytes=0-499", true, 0, 499},
    {"bytes=500-999", true, 500, 999},
    {"bytes=7-7", true, 7, 7},
    {"bytes=100-", true, 100, 0},
    {"bytes=0-", true, 0, 0},
    {"Bytes=1-2", true, 1, 2},
    {"bytes=4294967295-", true, 4294967295u, 0},
    {"bytes=0-4294967295", true, 0, 4294967295u},
    {"bytes=-500", false, 0, 0},          // suffix range
    {"bytes=0-1,5-6", false, 0, 0},       // list
    {"bytes=10-5", false, 0, 0},          // end before start
    {"bytes=4294967296-", false, 0, 0},   // overflow
    {"bytes=0-4294967296", false, 0, 0},
    {"bytes=a-5", false, 0, 0},
    {"bytes=1 -5", false, 0, 0},
    {"bytes=", false, 0, 0},
    {"bytes=-", false, 0, 0},
    {"items=0-5", false, 0, 0},
    {"0-5", false, 0, 0},
    {"", false, 0, 0},
};

TEST(RequestHead, ByteRanges)
{
    for (const RangeCase &c : kRanges) {
        SCOPED_TRACE(c.value);
        std::optional<ByteRange> r = parse_byte_range(c.value);
        ASSERT_EQ(r.has_value(), c.present);
        if (r) {
            EXPECT_EQ(r->start, c.start);
            EXPECT_EQ(r->end, c.end);
        }
    }
    // A range the host cannot use leaves the head good and the range absent.
    std::optional<RequestHead> h = parse_request_head("GET /x HTTP/1.1\r\nRange: bytes=-5\r\n\r\n");
    ASSERT_TRUE(h);
    EXPECT_FALSE(h->range);
    h = parse_request_head("GET /x HTTP/1.1\r\nRange: bytes=10-20\r\n\r\n");
    ASSERT_TRUE(h && h->range);
    EXPECT_EQ(h->range->start, 10u);
    EXPECT_EQ(h->range->end, 20u);
}

}  // namespace

TEST(RequestHead, WhatIsGatheredBeforeTheRequestIsHandedOn)
{
    const std::string line(kConfigMngLineMax, 'x');
    const struct {
        const char *head;
        std::string after;
        bool peer_done;
        bool gathered;
    } cases[] = {
        {"GET /index.asp HTTP/1.1\r\n\r\n", "", false, true},
        {"POST /setparam.cgi HTTP/1.1\r\nContent-Length: 5\r\n\r\n", "a=1", false, false},
        {"POST /setparam.cgi HTTP/1.1\r\nContent-Length: 5\r\n\r\n", "a=1", true, true},
        {"POST /setparam.cgi HTTP/1.1\r\nContent-Length: 5\r\n\r\n", "a=1&b", false, true},
        {"POST /x HTTP/1.1\r\nContent-Length: 999999\r\n\r\n", std::string(kGatherMax - 1, 'b'), false, false},
        {"POST /x HTTP/1.1\r\nContent-Length: 999999\r\n\r\n", std::string(kGatherMax, 'b'), false, true},
        // ConfigMng reads one line after its head, with or without a length.
        {"GET /ConfigMng HTTP/1.1\r\n\r\n", "", false, false},
        {"GET /ConfigMng HTTP/1.1\r\n\r\n", "Authorization=YWRtaW4=", false, false},
        {"GET /ConfigMng HTTP/1.1\r\n\r\n", "Authorization=YWRtaW4=\r\n", false, true},
        {"GET /cgi-bin/ConfigMng?x HTTP/1.1\r\n\r\n", "a\n", false, true},
        {"GET /ConfigMng HTTP/1.1\r\n\r\n", line.substr(1), false, false},
        {"GET /ConfigMng HTTP/1.1\r\n\r\n", line, false, true},
        {"GET /ConfigMng HTTP/1.1\r\n\r\n", "", true, true},
        {"POST /ConfigMng HTTP/1.1\r\nContent-Length: 2\r\n\r\n", "ab", false, false},
        {"GET /ConfigMngX HTTP/1.1\r\n\r\n", "", false, true},
        // Talk-back uploads go on after their head: their body is audio, read as it comes.
        {"POST /transmit.cgi HTTP/1.1\r\nContent-Length: 99999\r\n\r\n", "", false, true},
        {"POST /cgi-bin/toserver.cgi HTTP/1.1\r\nContent-Length: 99999\r\n\r\n", "", false, true},
        {"POST /toserverd.cgi?x=1 HTTP/1.1\r\nContent-Length: 99999\r\n\r\n", "", false, true},
        {"POST /ctrlserveraudioout.cgi HTTP/1.1\r\nContent-Length: 9\r\n\r\n", "", false, true},
        {"POST /dev/speaker.cgi HTTP/1.1\r\nContent-Length: 99999\r\n\r\n", "ab", false, true},
        {"POST /dev/speaker2.cgi HTTP/1.1\r\nContent-Length: 99999\r\n\r\n", "", false, true},
        {"POST /config/speaker.cgi HTTP/1.1\r\nContent-Length: 5\r\n\r\n", "", false, false},
        {"POST /playwav.cgi HTTP/1.1\r\nContent-Length: 5\r\n\r\n", "", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.head) + c.after.substr(0, 40));
        std::optional<RequestHead> head = parse_request_head(c.head);
        ASSERT_TRUE(head);
        EXPECT_EQ(request_gathered(*head, c.after, c.peer_done), c.gathered);
    }
}
