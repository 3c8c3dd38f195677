// Snapshots: the encoder's control socket played by the test, the analytics pictures, and the
// snapshot folder the still-image loop reads.
#include "platform/clock.h"
#include "platform/path_root.h"
#include "platform/platform.h"
#include "streams/snapshot_socket.h"
#include "streams/still_image.h"
#include "tests/support/temp_root.h"
#include "tests/support/wait.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

std::string trailer(int width, int height)
{
    std::string t(120, '\0');
    for (int i = 0; i < 4; ++i) {
        t[i] = static_cast<char>(width >> (8 * i));
        t[4 + i] = static_cast<char>(height >> (8 * i));
    }
    return t;
}

class SnapshotTest : public testing::Test {
protected:
    void SetUp() override
    {
        PlatformOptions options;
        options.root = root.dir();
        options.simulate = true;
        options.product_file = CAMCGI_SOURCE_DIR "/sim/products/MD8563.txt";  // three video profiles
        ASSERT_TRUE(platform_start(options));
    }
    void TearDown() override
    {
        clock_use_fake(false);
        platform_stop();
    }
    void write(const std::string &system_path, const std::string &data)
    {
        std::string full = root.path(system_path);
        std::string dir = full.substr(0, full.rfind('/'));
        std::string mk = "mkdir -p '" + dir + "'";
        ASSERT_EQ(system(mk.c_str()), 0);
        std::ofstream(full, std::ios::binary) << data;
    }
    bool exists(const std::string &system_path)
    {
        struct stat st;
        return stat(root.path(system_path).c_str(), &st) == 0;
    }
    TempRoot root;
};

// The encoder's control socket: records each request and answers with the scripted reply.
class FakeControlSocket {
public:
    FakeControlSocket(const TempRoot &root, std::string reply) : reply_(std::move(reply))
    {
        std::string path = root.path("/tmp/venc_info/ctrl_sck");
        std::string mk = "mkdir -p '" + root.path("/tmp/venc_info") + "'";
        EXPECT_EQ(system(mk.c_str()), 0);
        unlink(path.c_str());
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        struct sockaddr_un addr = {};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
        EXPECT_EQ(bind(fd_, reinterpret_cast<struct sockaddr *>(&addr), sizeof addr), 0);
        EXPECT_EQ(listen(fd_, 4), 0);
        thread_ = std::thread([this] { serve(); });
    }
    ~FakeControlSocket()
    {
        stop_ = true;
        thread_.join();
        close(fd_);
    }
    std::string request()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return request_;
    }
    int accepted() const { return accepted_.load(); }
    bool client_closed() const { return closed_.load(); }

private:
    void serve()
    {
        while (!stop_) {
            struct pollfd p = {fd_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            int c = accept(fd_, nullptr, nullptr);
            if (c < 0)
                continue;
            ++accepted_;
            char buf[64];
            std::string got;
            while (got.size() < 20) {
                ssize_t n = read(c, buf, sizeof buf);
                if (n <= 0)
                    break;
                got.append(buf, static_cast<size_t>(n));
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                request_ = got;
            }
            EXPECT_EQ(send(c, reply_.data(), reply_.size(), MSG_NOSIGNAL), static_cast<ssize_t>(reply_.size()));
            struct pollfd q = {c, POLLIN, 0};
            if (poll(&q, 1, 5000) == 1 && read(c, buf, sizeof buf) <= 0)
                closed_ = true;  // the client hung up
            close(c);
        }
    }
    std::string reply_;
    int fd_ = -1;
    std::thread thread_;
    std::atomic<bool> stop_{false}, closed_{false};
    std::atomic<int> accepted_{0};
    std::mutex mutex_;
    std::string request_;
};

std::string reply_for(const std::string &path, unsigned char start = 0xBA, unsigned char type = 5)
{
    std::string r = {static_cast<char>(start), static_cast<char>((path.size() + 1) >> 8),
                     static_cast<char>((path.size() + 1) & 0xff), static_cast<char>(type)};
    return r + path;
}

std::string bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list)
        s += static_cast<char>(b);
    return s;
}

TEST_F(SnapshotTest, RequestsCarryTheJpegCmdBytesAndTheAnswerGivesPathAndSize)
{
    struct Case {
        const char *what;
        char *(*ask)(char *path, int *w, int *h);
        std::string request;
    };
    const Case cases[] = {
        {"profile 2", [](char *p, int *w, int *h) { return g_F_s_GetProfileSnapshot(2, p, w, h); },
         bytes({0xBA, 0, 17, 5, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 90, 0, 0, 0})},
        {"size with a capital X", [](char *p, int *w, int *h) { char s[] = "640X480"; return g_F_s_GetSnapshot(s, 70, p, w, h); },
         bytes({0xBA, 0, 17, 5, 0xff, 0xff, 0xff, 0xff, 0x80, 2, 0, 0, 0xe0, 1, 0, 0, 70, 0, 0, 0})},
        {"resolution name", [](char *p, int *w, int *h) { char s[] = "1080p"; return g_F_s_GetSnapshot(s, 90, p, w, h); },
         bytes({0xBA, 0, 17, 5, 0xff, 0xff, 0xff, 0xff, 0x80, 7, 0, 0, 0x38, 4, 0, 0, 90, 0, 0, 0})},
    };
    write("/tmp/venc_info/ctrl/1.jpg", std::string("\xFF\xD8jpeg\xFF\xD9") + trailer(800, 600));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeControlSocket encoder(root, reply_for("/tmp/venc_info/ctrl/1.jpg"));
        char path[kSnapshotPathSize] = {};
        int w = 0, h = 0;
        ASSERT_EQ(c.ask(path, &w, &h), path);
        EXPECT_EQ(encoder.request(), c.request);
        EXPECT_STREQ(path, "/tmp/venc_info/ctrl/1.jpg");
        EXPECT_EQ(w, 800) << "from the file's trailer";
        EXPECT_EQ(h, 600);
    }
}

TEST_F(SnapshotTest, BadArgumentsGiveNullWithoutConnecting)
{
    FakeControlSocket encoder(root, reply_for("/tmp/x.jpg"));
    char path[kSnapshotPathSize];
    int w = 0, h = 0;
    char triple[] = "640x480x2", unknown[] = "HUGE", half[] = "640x";
    EXPECT_EQ(g_F_s_GetProfileSnapshot(0, path, &w, &h), nullptr);
    EXPECT_EQ(g_F_s_GetProfileSnapshot(get_max_profile() + 2, path, &w, &h), nullptr);
    EXPECT_EQ(g_F_s_GetSnapshot(triple, 90, path, &w, &h), nullptr);
    EXPECT_EQ(g_F_s_GetSnapshot(unknown, 90, path, &w, &h), nullptr);
    EXPECT_EQ(g_F_s_GetSnapshot(half, 90, path, &w, &h), nullptr);
    EXPECT_EQ(encoder.accepted(), 0);
}

TEST_F(SnapshotTest, ABadReplyGivesNullAndTheSocketIsClosed)
{
    struct Case {
        const char *what;
        std::string reply;
    };
    const Case cases[] = {
        {"start code not 0xBA", reply_for("/tmp/a.jpg", 0xBB)},
        {"type not a snapshot", reply_for("/tmp/a.jpg", 0xBA, 4)},
        {"length beyond the reply", bytes({0xBA, 0x10, 0x00, 5, '/', 't'})},
        {"length past the path buffer", bytes({0xBA, 0x04, 0x00, 5})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeControlSocket encoder(root, c.reply);
        char path[kSnapshotPathSize] = "unchanged";
        int w = 7, h = 9;
        EXPECT_EQ(g_F_s_GetProfileSnapshot(1, path, &w, &h), nullptr);
        EXPECT_EQ(encoder.accepted(), 1);
        wait_until([&] { return encoder.client_closed(); });
        EXPECT_TRUE(encoder.client_closed()) << "the library closes its end on every path";
        EXPECT_EQ(w, 7);
    }
}

TEST_F(SnapshotTest, AnalyticsPictureIsTheNewestFolderFileMovedToAPrivateName)
{
    write("/tmp/snapshotfolder/0/12.jpg", "twelve");
    write("/tmp/snapshotfolder/0/3.jpg", "three");
    write("/tmp/snapshotfolder/0/zzz/keep", "");  // a folder sorts last and is passed over
    char path[kSnapshotPathSize];
    ASSERT_EQ(g_F_s_PemuriGetJPEG(1, path), path);
    std::string p = path;
    ASSERT_EQ(p.rfind("/tmp/snapshot_out/", 0), 0u) << p;
    EXPECT_EQ(p.size(), std::string("/tmp/snapshot_out/").size() + 16 + 4);
    EXPECT_FALSE(exists("/tmp/snapshotfolder/0/3.jpg")) << "moved, not copied";
    EXPECT_TRUE(exists("/tmp/snapshotfolder/0/12.jpg"));
    std::ifstream in(root.path(p));
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "three");
    struct stat st;
    ASSERT_EQ(stat(root.path("/tmp/snapshot_out").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(SnapshotTest, WithoutFolderFilesTheDaemonIsAskedAndGetsItsFourSecondsEvenWithoutAReader)
{
    char path[kSnapshotPathSize];
    clock_use_fake(true);  // the 4 s wait passes at once
    int64_t before = monotonic_ms();
    EXPECT_EQ(g_F_s_PemuriGetJPEG(2, path), nullptr);
    EXPECT_GE(monotonic_ms() - before, 4000) << "no reader on /tmp/stream: the line fails, the wait stays";
    clock_use_fake(false);

    // The streaming daemon: reads its pipe and writes the picture the line asks for.
    std::string fifo = root.path("/tmp/stream");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int rd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(rd, 0);
    std::string line;
    std::thread daemon([&] {
        char buf[64];
        for (int i = 0; i < 500 && line.find('\n') == std::string::npos; ++i) {
            struct pollfd p = {rd, POLLIN, 0};
            if (poll(&p, 1, 10) == 1) {
                ssize_t n = read(rd, buf, sizeof buf);
                if (n > 0)
                    line.append(buf, static_cast<size_t>(n));
            }
        }
        write("/tmp/venc_info/snapshot/1.jpg", "from the daemon");
    });
    char *got = g_F_s_PemuriGetJPEG(2, path);
    daemon.join();
    close(rd);
    EXPECT_EQ(line, "snapshot::1\n");
    ASSERT_EQ(got, path);
    EXPECT_EQ(std::string(path).rfind("/tmp/snapshot_out/", 0), 0u);
    EXPECT_FALSE(exists("/tmp/venc_info/snapshot/1.jpg"));
}

TEST_F(SnapshotTest, SnapshotLoopFetchesFollowTheNumbersAndTheAlphabet)
{
    clock_use_fake(true);
    struct Case {
        const char *what;
        std::vector<int> files;
        int taken;        // last file taken before the fetch; 0 = none yet
        int result;
        int taken_after;
    };
    const Case cases[] = {
        {"the next existing number within ten", {5, 7}, 5, 0, 7},
        {"none of 6 to 15: the last one again", {5, 16}, 5, 0, 5},
        {"the last one gone and none after it", {}, 5, -2, 5},
        {"first fetch: 10.jpg sorts before 9.jpg", {9, 10}, 0, 0, 9},
        {"first fetch of an empty folder", {}, 0, -2, 0},
    };
    int profile = 3;
    uint8_t buf[64];
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string rm = "rm -rf '" + root.path("/tmp/snapshotfolder") + "' && mkdir -p '" +
                         root.path("/tmp/snapshotfolder/2") + "'";
        ASSERT_EQ(system(rm.c_str()), 0);
        for (int n : c.files)
            write("/tmp/snapshotfolder/2/" + std::to_string(n) + ".jpg", "jpeg " + std::to_string(n));
        vg_tSnapshotTimestamp[profile] = c.taken;
        clock_advance_ms(1000);
        JpegFrame frame = {buf, 0, sizeof buf};
        EXPECT_EQ(g_F_n_GetSnapshot(profile, &frame), c.result);
        EXPECT_EQ(vg_tSnapshotTimestamp[profile], c.taken_after);
        if (c.result == 0) {
            EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), static_cast<size_t>(frame.length)),
                      "jpeg " + std::to_string(c.taken_after));
        }
    }
    // At most one fetch a second per profile.
    write("/tmp/snapshotfolder/2/6.jpg", "jpeg 6");
    vg_tSnapshotTimestamp[profile] = 5;
    JpegFrame frame = {buf, 0, sizeof buf};
    clock_advance_ms(1000);
    EXPECT_EQ(g_F_n_GetSnapshot(profile, &frame), 0);
    EXPECT_EQ(g_F_n_GetSnapshot(profile, &frame), -2);
    // A file longer than the frame fills it and no more.
    write("/tmp/snapshotfolder/2/7.jpg", std::string(100, 'x'));
    clock_advance_ms(1000);
    EXPECT_EQ(g_F_n_GetSnapshot(profile, &frame), 0);
    EXPECT_EQ(frame.length, static_cast<int>(sizeof buf));
}

}  // namespace
