#include "platform/timed_io.h"

#include "platform/files.h"
#include "tests/platform/scoped_path_root.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kGenerous = std::chrono::seconds(5);  // far above any time-out used here

// Both ends of a socketpair or a pipe, closed on scope exit.
struct FdPair {
    int a = -1, b = -1;
    ~FdPair()
    {
        if (a >= 0)
            ::close(a);
        if (b >= 0)
            ::close(b);
    }
};

void make_socketpair(FdPair &p)
{
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    p.a = sv[0];
    p.b = sv[1];
}

// p.a is the read end, p.b the write end.
void make_pipe(FdPair &p)
{
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    p.a = fds[0];
    p.b = fds[1];
}

// A socket pair or a pipe: rfd the end read from, wfd the end written to.
void make_channel(FdPair &p, bool socket, int &rfd, int &wfd)
{
    if (socket) {
        make_socketpair(p);
        rfd = p.b;
        wfd = p.a;
    } else {
        make_pipe(p);
        rfd = p.a;
        wfd = p.b;
    }
}

void set_nonblocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

std::string read_some(int fd, size_t max = 4096)
{
    std::string buf(max, '\0');
    ssize_t n = ::read(fd, buf.data(), max);
    buf.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return buf;
}

int g_observed_bytes = 0;
void count_observed(int, const void *, int len)
{
    g_observed_bytes += len;
}

TEST(WriteWithTimeout, WritesEverythingAndTellsTheObserver)
{
    FdPair p;
    make_socketpair(p);
    g_observed_bytes = 0;
    set_write_observer(count_observed);
    const std::string msg = "HTTP/1.0 200 OK\r\n\r\nbody";
    EXPECT_EQ(write_with_timeout(p.a, msg.data(), static_cast<int>(msg.size()), 1000), static_cast<int>(msg.size()));
    set_write_observer(nullptr);
    EXPECT_EQ(g_observed_bytes, static_cast<int>(msg.size()));
    EXPECT_EQ(read_some(p.b), msg);
}

TEST(WriteWithTimeout, ReaderThatNeverReadsTimesOut)
{
    const std::vector<char> big(8 * 1024 * 1024, 'x');
    for (bool nonblocking : {false, true}) {
        for (bool socket : {true, false}) {
            FdPair p;
            int wfd;
            if (socket) {
                make_socketpair(p);
                wfd = p.a;
            } else {
                make_pipe(p);
                wfd = p.b;
            }
            if (nonblocking)
                set_nonblocking(wfd);
            auto start = Clock::now();
            int n = write_with_timeout(wfd, big.data(), static_cast<int>(big.size()), 200);
            EXPECT_LT(n, static_cast<int>(big.size())) << "socket=" << socket << " nonblocking=" << nonblocking;
            EXPECT_LT(Clock::now() - start, kGenerous);
        }
    }
}

TEST(WriteWithTimeout, PeerGoneFailsWithoutKillingTheProcess)
{
    const char msg[] = "hello";
    {
        FdPair p;
        make_socketpair(p);
        ::close(p.b);
        p.b = -1;
        EXPECT_LT(write_with_timeout(p.a, msg, 5, 500), 1);
    }
    {
        FdPair p;
        make_pipe(p);
        ::close(p.a);
        p.a = -1;
        EXPECT_LT(write_with_timeout(p.b, msg, 5, 500), 1);  // SIGPIPE would end the test run
    }
    EXPECT_LT(write_with_timeout(-1, msg, 5, 100), 1);
}

TEST(WritePairWithTimeout, BothPartsGoOutInOrderToASocketOrAPipe)
{
    const std::string head = "HTTP/1.1 200 Ok\r\n\r\n", body(5000, 'b');
    for (bool socket : {true, false}) {
        FdPair p;
        int rfd, wfd;
        make_channel(p, socket, rfd, wfd);
        g_observed_bytes = 0;
        set_write_observer(count_observed);
        int second = -2;
        EXPECT_EQ(write_pair_with_timeout(wfd, head.data(), static_cast<int>(head.size()), 1000, body.data(),
                                          static_cast<int>(body.size()), 1000, &second),
                  static_cast<int>(head.size()));
        set_write_observer(nullptr);
        EXPECT_EQ(second, static_cast<int>(body.size()));
        EXPECT_EQ(g_observed_bytes, static_cast<int>(head.size() + body.size()));
        std::string got;
        while (got.size() < head.size() + body.size()) {
            std::string more = read_some(rfd);
            ASSERT_FALSE(more.empty());
            got += more;
        }
        EXPECT_EQ(got, head + body) << "socket=" << socket;
    }
}

TEST(WritePairWithTimeout, EachPartKeepsItsOwnTimeOut)
{
    const std::vector<char> big(8 * 1024 * 1024, 'x');
    const char head[] = "head";
    {
        // The head fits; the body does not, and fails within its own time-out.
        FdPair p;
        make_socketpair(p);
        int second = -2;
        auto start = Clock::now();
        EXPECT_EQ(write_pair_with_timeout(p.a, head, 4, 1000, big.data(), static_cast<int>(big.size()), 200, &second), 4);
        EXPECT_EQ(second, 0);
        EXPECT_LT(Clock::now() - start, kGenerous);
    }
    {
        // A head that does not fit fails, and then nothing of the body counts as sent.
        FdPair p;
        make_socketpair(p);
        int second = -2;
        EXPECT_EQ(write_pair_with_timeout(p.a, big.data(), static_cast<int>(big.size()), 200, head, 4, 1000, &second), 0);
        EXPECT_LT(second, 1);
    }
    {
        FdPair p;
        make_socketpair(p);
        ::close(p.b);
        p.b = -1;
        int second = -2;
        EXPECT_LT(write_pair_with_timeout(p.a, head, 4, 500, head, 4, 500, &second), 1);
        EXPECT_LT(second, 1);
    }
}

TEST(SendFileWithTimeout, SendsFromTheFilesOffsetAndTellsWhereItEnded)
{
    ScopedPathRoot root;
    ASSERT_TRUE(write_file_atomic("/data.bin", "0123456789"));
    int file = ::open(root.path("/data.bin").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(file, 0);
    FdPair p;
    make_socketpair(p);
    set_nonblocking(p.a);
    ASSERT_EQ(::lseek(file, 2, SEEK_SET), 2);
    bool ended = true;
    EXPECT_EQ(send_file_with_timeout(p.a, file, 4, 1000, &ended), 4);
    EXPECT_FALSE(ended);
    EXPECT_EQ(send_file_with_timeout(p.a, file, 100, 1000, &ended), 4);  // the file ends first
    EXPECT_TRUE(ended);
    EXPECT_EQ(send_file_with_timeout(p.a, file, 100, 1000, &ended), 0);
    EXPECT_TRUE(ended);
    EXPECT_EQ(read_some(p.b), "23456789");
    ::close(file);
}

TEST(SendFileWithTimeout, AReaderThatNeverReadsTimesOut)
{
    ScopedPathRoot root;
    ASSERT_TRUE(write_file_atomic("/big.bin", std::string(8 * 1024 * 1024, 'x')));
    int file = ::open(root.path("/big.bin").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(file, 0);
    FdPair p;
    make_socketpair(p);
    set_nonblocking(p.a);
    bool ended = true;
    auto start = Clock::now();
    EXPECT_EQ(send_file_with_timeout(p.a, file, 8 * 1024 * 1024, 200, &ended), 0);
    EXPECT_FALSE(ended);
    EXPECT_LT(Clock::now() - start, kGenerous);
    ::close(p.b);
    p.b = -1;
    EXPECT_EQ(send_file_with_timeout(p.a, file, 4096, 200, &ended), -1);  // the reader has gone
    ::close(file);
}

TEST(FgetsWithTimeout, ReadsOneLineAndLeavesTheRest)
{
    for (bool socket : {true, false}) {
        FdPair p;
        int rfd, wfd;
        make_channel(p, socket, rfd, wfd);
        const std::string data = "GET / HTTP/1.1\r\nHost: cam\r\n\r\nBODY";
        ASSERT_EQ(::write(wfd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
        char line[256];
        EXPECT_EQ(fgets_with_timeout(rfd, line, sizeof line, 500), 16) << "socket=" << socket;
        EXPECT_STREQ(line, "GET / HTTP/1.1\r\n");
        EXPECT_EQ(fgets_with_timeout(rfd, line, sizeof line, 500), 11);
        EXPECT_STREQ(line, "Host: cam\r\n");
        EXPECT_EQ(read_some(rfd), "\r\nBODY") << "the next read gets what follows the line";
    }
}

TEST(FgetsWithTimeout, LongLineIsCutAtTheBufferAndTheRestStays)
{
    FdPair p;
    make_socketpair(p);
    ASSERT_EQ(::write(p.b, "abcdefghij\nZ", 12), 12);
    char line[5];
    EXPECT_EQ(fgets_with_timeout(p.a, line, sizeof line, 500), 4);
    EXPECT_STREQ(line, "abcd");
    char rest[32];
    EXPECT_EQ(fgets_with_timeout(p.a, rest, sizeof rest, 500), 7);
    EXPECT_STREQ(rest, "efghij\n");
    EXPECT_EQ(read_some(p.a), "Z");
}

TEST(FgetsWithTimeout, LineArrivingInPieces)
{
    FdPair p;
    make_socketpair(p);
    ASSERT_EQ(::write(p.b, "Host: ", 6), 6);
    std::thread later([fd = p.b] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        (void)!::write(fd, "cam\r\nNext", 9);
    });
    char line[64];
    EXPECT_EQ(fgets_with_timeout(p.a, line, sizeof line, 2000), 11);
    later.join();
    EXPECT_STREQ(line, "Host: cam\r\n");
    EXPECT_EQ(read_some(p.a), "Next");
}

TEST(FgetsWithTimeout, SilenceAndEnd)
{
    FdPair p;
    make_socketpair(p);
    char line[64];
    auto start = Clock::now();
    EXPECT_LE(fgets_with_timeout(p.a, line, sizeof line, 100), 0);
    EXPECT_LT(Clock::now() - start, kGenerous);
    EXPECT_STREQ(line, "");

    // A line the sender stops in the middle of is not handed back as if it were whole.
    ASSERT_EQ(::write(p.b, "Network.HTTP.Port=8", 19), 19);
    EXPECT_LE(fgets_with_timeout(p.a, line, sizeof line, 100), 0);
    EXPECT_STREQ(line, "");

    // A partial line is handed back when the peer closes; then the end reads as 0.
    ASSERT_EQ(::write(p.b, "partial", 7), 7);
    ::close(p.b);
    p.b = -1;
    EXPECT_EQ(fgets_with_timeout(p.a, line, sizeof line, 500), 7);
    EXPECT_STREQ(line, "partial");
    EXPECT_LE(fgets_with_timeout(p.a, line, sizeof line, 500), 0);

    EXPECT_LE(fgets_with_timeout(p.a, line, 1, 100), 0);
    EXPECT_LE(fgets_with_timeout(-1, line, sizeof line, 100), 0);
}

TEST(SafeRead, ReadsWhatIsThere)
{
    FdPair p;
    make_socketpair(p);
    char buf[64];
    EXPECT_LE(safe_read(p.a, buf, sizeof buf), 0) << "nothing to read";
    ASSERT_EQ(::write(p.b, "abc", 3), 3);
    EXPECT_EQ(safe_read(p.a, buf, sizeof buf), 3);
    EXPECT_EQ(std::string(buf, 3), "abc");
    ::close(p.b);
    p.b = -1;
    EXPECT_LE(safe_read(p.a, buf, sizeof buf), 0) << "peer closed";
    EXPECT_LE(safe_read(-1, buf, sizeof buf), 0);
}

TEST(CanReadWithTimeout, States)
{
    FdPair p;
    make_socketpair(p);
    EXPECT_EQ(can_read_with_timeout(p.a, 50), 0);
    ASSERT_EQ(::write(p.b, "x", 1), 1);
    EXPECT_EQ(can_read_with_timeout(p.a, 50), 1);
    EXPECT_EQ(can_read_with_timeout(-1, 50), -1);
}

TEST(GetFileLen, UnderThePathRoot)
{
    ScopedPathRoot root;
    ASSERT_TRUE(make_dirs("/tmp/www"));
    ASSERT_TRUE(write_file_atomic("/tmp/www/index.html", "12345"));
    EXPECT_EQ(get_file_len("/tmp/www/index.html"), 5);
    EXPECT_LE(get_file_len("/tmp/www/missing.html"), 0);
    EXPECT_LE(get_file_len(nullptr), 0);
}

}  // namespace
