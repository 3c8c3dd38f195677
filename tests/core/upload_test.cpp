// The multipart parser on literal bodies, and the two timed socket readers on a socket pair.
#include "core/upload.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace camcgi;

namespace {

using namespace std::string_literals;

const std::string kB = "--XyZ";

TEST(MultipartFile, LiteralBodies)
{
    const std::string hundred(100, 'd');
    const std::string binary = "\0\r\n--Xy\r\n-XyZ\0\xff"s;  // boundary-like, never the boundary
    struct Case {
        const char *name;
        std::string body;
        int result;
        size_t start, size;
        std::string file_name;
    } cases[] = {
        {"a.bin of 100 bytes", kB + "\r\nContent-Disposition: form-data; name=\"f\"; filename=\"a.bin\"\r\n\r\n" + hundred +
                                   "\r\n" + kB + "--\r\n",
         1000, 69, 100, "a.bin"},
        {"binary data with CR LF, NUL and a near-boundary", kB + "\r\nX: y\r\n\r\n" + binary + "\r\n" + kB + "--\r\n", 1000, 15,
         binary.size(), ""},
        {"no part headers at all", kB + "\r\n\r\nabc\r\n" + kB, 1000, 9, 3, ""},
        {"an empty file", kB + "\r\nX: y\r\n\r\n\r\n" + kB + "--", 1000, 15, 0, ""},
        {"file name cut at a line end", kB + "\r\nA: filename=\"x.wav\r\n\r\nab\r\n" + kB, 1000, 29, 2, "x.wav"},
        {"file name at most 127 characters", kB + "\r\nA: filename=\"" + std::string(200, 'n') + "\"\r\n\r\nab\r\n" + kB,
         1000, 225, 2, std::string(127, 'n')},
        {"no CR LF anywhere", "--XyZ only one line", 1005, 0, 0, ""},
        {"empty body", "", 1005, 0, 0, ""},
        {"nothing after the boundary line", kB + "\r\n", 1005, 0, 0, ""},
        {"boundary line of 256 characters", std::string(256, '-') + "\r\n\r\nab\r\n" + std::string(256, '-'), 1005, 0, 0, ""},
        {"headers without their empty line", kB + "\r\nX: y\r\nab\r\n" + kB, 1005, 0, 0, ""},
        {"empty line beyond the first 2,048 header bytes", kB + "\r\nX: " + std::string(2100, 'h') + "\r\n\r\nab\r\n" + kB,
         1005, 0, 0, ""},
        {"headers end with the body, no room for data", kB + "\r\nX: y\r\n\r\n", 1005, 0, 0, ""},
        {"no closing boundary", kB + "\r\nX: y\r\n\r\nabc\r\n--XyW--\r\n", 1005, 0, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MultipartFile f;
        const char *why = nullptr;
        ASSERT_EQ(find_multipart_file(c.body, f, &why), c.result);
        if (c.result != 1000) {
            EXPECT_TRUE(why && (std::string(why) == "boundary error" || std::string(why) == "Unknow error"));
            continue;
        }
        EXPECT_EQ(f.start, c.start);
        EXPECT_EQ(f.size, c.size);
        EXPECT_EQ(f.name, c.file_name);
        EXPECT_EQ(c.body.compare(f.start + f.size, kB.size() + 2, "\r\n" + kB), 0);
    }
}

TEST(MultipartFile, TheReasonTellsABrokenHeadFromAMissingEnd)
{
    MultipartFile f;
    const char *why = nullptr;
    find_multipart_file("no line end", f, &why);
    EXPECT_STREQ(why, "boundary error");
    find_multipart_file(kB + "\r\nX: y\r\n\r\nabc", f, &why);
    EXPECT_STREQ(why, "Unknow error");
}

class SocketReaders : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0); }
    void TearDown() override
    {
        ::close(sv[0]);
        if (sv[1] >= 0)
            ::close(sv[1]);
    }
    void send_text(const std::string &text) { ASSERT_EQ(::write(sv[1], text.data(), text.size()), static_cast<ssize_t>(text.size())); }
    void hang_up()
    {
        ::close(sv[1]);
        sv[1] = -1;
    }
    int sv[2] = {-1, -1};
};

TEST_F(SocketReaders, LineReaderLeavesTheLineFeedAtTheReturnedPosition)
{
    send_text("GET / HTTP/1.1\r\nnext\n");
    char buf[32];
    ASSERT_EQ(g_F_n_GetLineFromSocket(sv[0], buf, sizeof buf, 1000), 15);
    EXPECT_EQ(std::string(buf, 16), "GET / HTTP/1.1\r\n");
    ASSERT_EQ(g_F_n_GetLineFromSocket(sv[0], buf, sizeof buf, 1000), 4);
    EXPECT_EQ(std::string(buf, 5), "next\n");
    send_text("\n");
    EXPECT_EQ(g_F_n_GetLineFromSocket(sv[0], buf, sizeof buf, 1000), 0);
}

TEST_F(SocketReaders, LineReaderFailures)
{
    char buf[8];
    send_text("12345678");  // exactly the buffer, no line feed
    EXPECT_EQ(g_F_n_GetLineFromSocket(sv[0], buf, sizeof buf, 1000), -1008);
    send_text("1234567\n");  // one byte less fits with its line feed
    EXPECT_EQ(g_F_n_GetLineFromSocket(sv[0], buf, sizeof buf, 1000), 7);
    send_text("abc");
    EXPECT_EQ(g_F_n_GetLineFromSocket(sv[0], buf, sizeof buf, 50), -1017);  // the rest never comes
    hang_up();
    EXPECT_EQ(g_F_n_GetLineFromSocket(sv[0], buf, sizeof buf, 1000), -1015);
    EXPECT_EQ(g_F_n_GetLineFromSocket(-1, buf, sizeof buf, 1000), -1015);
}

TEST_F(SocketReaders, BlockReaderReadsExactlyTheLength)
{
    const std::string block = "\0\r\nbinary\xff"s;
    send_text(block + "more");
    char buf[64];
    ASSERT_EQ(g_F_n_GetBufferFromSocket(sv[0], buf, static_cast<int>(block.size()), 1000), static_cast<int>(block.size()));
    EXPECT_EQ(std::string(buf, block.size()), block);
    ASSERT_EQ(g_F_n_GetBufferFromSocket(sv[0], buf, 4, 1000), 4);
    EXPECT_EQ(std::string(buf, 4), "more");
    EXPECT_EQ(g_F_n_GetBufferFromSocket(sv[0], buf, 0, 1000), 0);
}

TEST_F(SocketReaders, BlockReaderFailures)
{
    char buf[16];
    send_text("part");
    EXPECT_EQ(g_F_n_GetBufferFromSocket(sv[0], buf, 8, 50), -1017);  // the rest never comes
    send_text("more");
    EXPECT_EQ(g_F_n_GetBufferFromSocket(sv[0], buf, 8, 0), -1009);  // bytes came, but after the time-out
    send_text("ab");
    hang_up();
    EXPECT_EQ(g_F_n_GetBufferFromSocket(sv[0], buf, 8, 1000), -1015);  // closed before the length
    EXPECT_EQ(g_F_n_GetBufferFromSocket(-1, buf, 8, 1000), -1015);
}

}  // namespace
