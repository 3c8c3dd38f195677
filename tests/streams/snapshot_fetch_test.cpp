// The snapshot sender thread against a streaming daemon the test plays on /tmp/stream, the
// hand-off without a daemon, the number check, and which producer slot a snapshot stream takes.
#include "platform/clock.h"
#include "platform/platform.h"
#include "streams/snapshot_fetch.h"
#include "streams/still_jpeg.h"
#include "tests/support/fifo_reader.h"
#include "tests/support/temp_root.h"
#include "tests/support/wait.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

TEST(SnapshotNumbers, OnlyPlainDigitsArePlainNumbers)
{
    struct Case {
        const char *text;
        int answer;
    } cases[] = {{"0", 1}, {"0123", 1}, {"42", 1}, {"", 0}, {nullptr, 0}, {"+1", 0}, {"-1", 0},
                 {"1a", 0}, {"1.5", 0}, {" 1", 0}};
    for (const Case &c : cases)
        EXPECT_EQ(g_F_n_IsIntStr(c.text), c.answer) << (c.text ? c.text : "(null)");
}

class SnapshotFetch : public testing::Test {
protected:
    void SetUp() override
    {
        PlatformOptions options;
        options.root = root.dir();
        options.simulate = true;
        ASSERT_TRUE(platform_start(options));
        std::string mk = "mkdir -p '" + root.path("/tmp/venc_info/snapshot") + "'";
        ASSERT_EQ(system(mk.c_str()), 0);
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    }
    void TearDown() override
    {
        clock_use_fake(false);
        if (sv[1] >= 0)
            close(sv[1]);
        platform_stop();
    }
    // What the client side received until the sender closed the connection.
    std::string received()
    {
        std::string got;
        char buf[4096];
        for (;;) {
            struct pollfd p = {sv[1], POLLIN, 0};
            if (poll(&p, 1, 10000) != 1)
                return got + "(no close)";
            ssize_t n = read(sv[1], buf, sizeof buf);
            if (n <= 0)
                return got;
            got.append(buf, static_cast<size_t>(n));
        }
    }
    size_t files_in(const std::string &system_dir)
    {
        size_t n = 0;
        if (DIR *d = opendir(root.path(system_dir).c_str())) {
            while (struct dirent *e = readdir(d))
                n += e->d_name[0] != '.';
            closedir(d);
        }
        return n;
    }
    TempRoot root;
    int sv[2] = {-1, -1};
};

TEST_F(SnapshotFetch, TheDaemonsPictureIsSentWholeAndOnlyTheLibrarysCopyDeleted)
{
    FifoReader daemon(root.path("/tmp/stream"));
    ASSERT_TRUE(daemon.ok());
    const std::string picture = std::string("\xFF\xD8", 2) + std::string(5000, 'p') + "\xFF\xD9";
    // The daemon answers the line with profile 2's file, written and then renamed into place.
    std::thread play([&] {
        std::string line;
        ASSERT_TRUE(wait_until([&] { return (line += daemon.take()).find('\n') != std::string::npos; }));
        EXPECT_EQ(line, "snapshot::1\n");
        std::ofstream(root.path("/tmp/venc_info/snapshot/.1.jpg"), std::ios::binary) << picture;
        rename(root.path("/tmp/venc_info/snapshot/.1.jpg").c_str(), root.path("/tmp/venc_info/snapshot/1.jpg").c_str());
    });
    g_S_GetSnapshotJPEG(new SnapshotJob{sv[0], nullptr, 2});
    play.join();
    std::string got = received();
    EXPECT_EQ(got, "HTTP/1.1 200 OK\r\nServer: httpd\r\nCache-Control: no-store\r\nPragma: no-cache\r\n"
                   "Connection: close\r\nContent-Type: image/jpeg\r\nContent-Length: 5004\r\n\r\n" + picture);
    EXPECT_EQ(files_in("/tmp/venc_info/snapshot"), 0u) << "moved away from the daemon's folder";
    EXPECT_EQ(files_in("/tmp/snapshot_out"), 0u) << "the library's own copy is gone after sending";
    EXPECT_EQ(fcntl(sv[0], F_GETFD), -1) << "the client connection is closed";
}

TEST_F(SnapshotFetch, WithoutAPictureWithinFourSecondsTheClientGetsNoByte)
{
    FifoReader daemon(root.path("/tmp/stream"));
    ASSERT_TRUE(daemon.ok());
    clock_use_fake(true);  // the 4 s wait passes at once
    int64_t start = monotonic_ms();
    g_S_GetSnapshotJPEG(new SnapshotJob{sv[0], nullptr, 1});
    EXPECT_GE(monotonic_ms() - start, 4000);
    EXPECT_EQ(daemon.take(), "snapshot::0\n");
    EXPECT_EQ(received(), "");
    // The mutex was released: a second request goes out too.
    close(sv[1]);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    g_S_GetSnapshotJPEG(new SnapshotJob{sv[0], nullptr, 3});
    EXPECT_EQ(daemon.take(), "snapshot::2\n");
}

TEST_F(SnapshotFetch, WithoutAReaderOnThePipeTheFourSecondWaitStillRuns)
{
    clock_use_fake(true);
    int64_t start = monotonic_ms();
    g_S_GetSnapshotJPEG(new SnapshotJob{sv[0], nullptr, 1});
    EXPECT_GE(monotonic_ms() - start, 4000);
    EXPECT_EQ(received(), "");
}

TEST_F(SnapshotFetch, AHandOffWithoutTheDaemonFailsAndLeavesTheClientOpen)
{
    EXPECT_EQ(g_S_SendHTTPSpookData(sv[0], 1, 10, 4), -1);
    EXPECT_NE(fcntl(sv[0], F_GETFD), -1);
    close(sv[0]);
}

class SnapshotStreamSlots : public testing::Test {
protected:
    void SetUp() override
    {
        PlatformOptions options;
        options.root = root.dir();
        options.simulate = true;
        options.product_file = CAMCGI_SOURCE_DIR "/sim/products/MD8563.txt";
        options.settings = {{"StreamProfile.MaxGroups", "2"}};
        ASSERT_TRUE(platform_start(options));
    }
    void TearDown() override
    {
        camcgi::stop_still_jpeg_streams();
        for (int fd : fds)
            close(fd);
        platform_stop();
    }
    int add(int profile, const char *resolution)
    {
        int sv[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
        fds.push_back(sv[0]);
        fds.push_back(sv[1]);
        std::string r = resolution;
        return g_F_n_AddStillJpeg(sv[0], nullptr, profile, r.data(), nullptr, nullptr);
    }
    TempRoot root;
    std::vector<int> fds;
};

TEST_F(SnapshotStreamSlots, ResolutionsTakeTheirListPlaceProfilesTheTopSlots)
{
    // Properties.Image.Resolution: 1920x1080,1280x720,640x480,320x240; profiles 1..3.
    EXPECT_EQ(add(0, "640X480"), 0);
    EXPECT_EQ(add(3, ""), 0);
    EXPECT_EQ(add(1, ""), 0);
    EXPECT_TRUE(camcgi::still_jpeg_producer_running(2));
    EXPECT_TRUE(camcgi::still_jpeg_producer_running(20)) << "profile 1";
    EXPECT_TRUE(camcgi::still_jpeg_producer_running(18)) << "profile 3";
    EXPECT_FALSE(camcgi::still_jpeg_producer_running(0));
    EXPECT_EQ(add(0, "640x480"), 0);
    EXPECT_EQ(g_F_n_StillJpegClientNum(), 4) << "one producer, two clients of that size";
    EXPECT_EQ(camcgi::vg_nSJpegMutexInitialize.load(), 1);

    EXPECT_EQ(add(0, "800x600"), -1) << "not a size of the camera";
    EXPECT_EQ(add(0, ""), -1) << "neither profile nor size";
    EXPECT_EQ(add(4, ""), -1) << "beyond the profile groups";
    EXPECT_EQ(g_F_n_StillJpegClientNum(), 4);
}

}  // namespace
