// The HLS segment list and client slots in the test process, on the fake clock: which segment
// a request gets, what survives while it is sent, and the 30 s wait of a slot with nothing new.
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/path_root.h"
#include "platform/platform.h"
#include "streams/hls.h"
#include "tests/support/temp_root.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace camcgi;

namespace {

class Hls : public testing::Test {
protected:
    void SetUp() override
    {
        PlatformOptions options;
        options.root = root.dir();
        options.simulate = true;
        ASSERT_TRUE(platform_start(options));
        clock_use_fake(true);
        make_dirs("/hls");
        hls_reset();
    }
    void TearDown() override
    {
        hls_reset();
        clock_use_fake(false);
        platform_stop();
    }
    void announce(const std::string &name, const std::string &bytes = "segment")
    {
        ASSERT_TRUE(write_file_atomic("/hls/" + name, bytes));
        ASSERT_TRUE(hls_take_announcement(("/hls/" + name).c_str()));
    }
    // The segment a fresh client is given after previous, or "" when nothing is new.
    std::string next_after(const char *previous)
    {
        HlsClient client;
        std::string p = previous;
        return g_F_n_GetNextTsFile(p.data(), &client) ? client.name : "";
    }
    TempRoot root;
};

TEST_F(Hls, AFirstRequestGetsTheOnlySegmentOrTheSecondNewest)
{
    EXPECT_EQ(next_after(""), "") << "no segment yet";
    announce("a.ts");
    EXPECT_EQ(next_after(""), "/hls/a.ts");
    announce("b.ts");
    announce("c.ts");
    EXPECT_EQ(next_after(""), "/hls/b.ts");
}

TEST_F(Hls, AFoundNameGetsTheSegmentDirectlyAfterIt)
{
    announce("a.ts");
    HlsClient reader;
    char none[] = "";
    ASSERT_EQ(g_F_n_GetNextTsFile(none, &reader), 1);  // a is held, so the list keeps it
    announce("b.ts");
    announce("c.ts");
    const struct {
        const char *previous, *next;
    } cases[] = {
        {"/hls/a.ts", "/hls/b.ts"},  // directly after, not the newest
        {"/HLS/B.TS", "/hls/c.ts"},  // names compared without case
        {"/hls/c.ts", ""},           // the newest: nothing new
        {"/hls/gone.ts", "/hls/c.ts"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(next_after(c.previous), c.next) << c.previous;
    HlsClient client;
    char a[] = "/hls/a.ts";
    ASSERT_EQ(g_F_n_GetNextTsFile(a, &client), 1);
    EXPECT_EQ(client.size, 7);
}

TEST_F(Hls, ASegmentBeingSentSurvivesNewerOnesAndGoesOnceItsReadersAreZero)
{
    announce("a.ts");
    announce("b.ts");
    HlsClient client;
    char none[] = "";
    ASSERT_EQ(g_F_n_GetNextTsFile(none, &client), 1);
    ASSERT_STREQ(client.name, "/hls/a.ts");
    announce("c.ts");
    announce("d.ts");
    EXPECT_EQ(hls_segments(), (std::vector<std::string>{"/hls/d.ts:0", "/hls/c.ts:0", "/hls/b.ts:0", "/hls/a.ts:1"}));
    EXPECT_TRUE(file_exists("/hls/a.ts"));

    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    client.fd = fds[1];
    ::close(fds[0]);
    ASSERT_EQ(g_F_n_RemoveTsClient(&client), 0);
    announce("e.ts");
    EXPECT_FALSE(file_exists("/hls/a.ts")) << "deleted on the next announcement";
    EXPECT_EQ(hls_segments(), (std::vector<std::string>{"/hls/e.ts:0", "/hls/d.ts:0", "/hls/c.ts:0", "/hls/b.ts:0"}));
}

TEST_F(Hls, OnlyPlainSegmentNamesInsideTheFolderAreTaken)
{
    ASSERT_TRUE(write_file_atomic("/tmp/x.ts", "x"));
    for (const char *path : {"/tmp/x.ts", "/hls/../tmp/x.ts", "/hls/sub/x.ts", "/hls/missing.ts", "/hls/.ts", "hls/x.ts"})
        EXPECT_FALSE(hls_take_announcement(path)) << path;
    EXPECT_TRUE(hls_segments().empty());
}

TEST_F(Hls, TwoRequestsOfOneSlotAndANegativeSlotAreClosedWithoutAByte)
{
    int a[2], b[2], c[2];
    for (int *p : {a, b, c})
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, p), 0);
    char first[] = "/0_4.ts", second[] = "/0_7.ts", negative[] = "/0_-1.ts";
    EXPECT_EQ(g_F_n_AddTsClient(nullptr, a[1], first), 0);
    EXPECT_EQ(hls_slot_fd(1), a[1]);
    EXPECT_EQ(g_F_n_AddTsClient(nullptr, b[1], second), -1);
    EXPECT_EQ(g_F_n_AddTsClient(nullptr, c[1], negative), -1);
    char byte;
    for (int *p : {b, c}) {
        EXPECT_EQ(::read(p[0], &byte, 1), 0) << "closed at once, nothing sent";
        ::close(p[0]);
    }
    ::close(a[0]);
}

TEST_F(Hls, ASlotWithNothingNewIsClosedAfter30SecondsAndServesTheNextRequest)
{
    int a[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, a), 0);
    char path[] = "/0_1.ts";
    ASSERT_EQ(g_F_n_AddTsClient(nullptr, a[1], path), 0);
    EXPECT_EQ(hls_client_pass(), 0);
    clock_advance_ms(29999);
    EXPECT_EQ(hls_client_pass(), 0);
    EXPECT_EQ(hls_slot_fd(1), a[1]) << "still waiting";
    clock_advance_ms(1);
    EXPECT_EQ(hls_client_pass(), 0);
    EXPECT_EQ(hls_slot_fd(1), -1);
    char byte;
    EXPECT_EQ(::read(a[0], &byte, 1), 0) << "closed without a byte";
    ::close(a[0]);

    int b[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, b), 0);
    EXPECT_EQ(g_F_n_AddTsClient(nullptr, b[1], path), 0) << "the slot takes the next request";
    announce("a.ts", "ts-bytes");
    EXPECT_EQ(hls_client_pass(), 1);
    std::string got;
    char buf[512];
    for (ssize_t n; (n = ::read(b[0], buf, sizeof buf)) > 0;)
        got.append(buf, static_cast<size_t>(n));
    EXPECT_EQ(got.substr(got.size() - 8), "ts-bytes");
    EXPECT_TRUE(wait_until([] { return hls_slot_fd(1) == -1; }));
    ::close(b[0]);
}

}  // namespace
