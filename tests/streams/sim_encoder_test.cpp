// The simulated encoder as the library meets it: the control socket's pictures, the streaming
// daemon's snapshot lines and the snapshot recorder.
#include "host/simulated_camera.h"
#include "platform/fifo.h"
#include "platform/path_root.h"
#include "platform/platform.h"
#include "sim/encoder.h"
#include "streams/still_image.h"
#include "streams/snapshot_socket.h"
#include "tests/support/stream_reader.h"
#include "tests/support/temp_root.h"
#include "tests/support/text_lines.h"
#include "tests/support/wait.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace {

uint32_t le32(const std::string &s, size_t at)
{
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
           uint32_t(uint8_t(s[at + 3])) << 24;
}

class ThreadsSimEncoder : public testing::Test {
protected:
    void SetUp() override
    {
        PlatformOptions options;
        options.root = root.dir();
        options.simulate = true;
        options.product_file = CAMCGI_SOURCE_DIR "/sim/products/MD8563.txt";  // profile 3 is MJPEG 640x480
        ASSERT_TRUE(platform_start(options));
        std::string error;
        ASSERT_TRUE(sim_encoder_start(&error)) << error;
        // The simulated camera's one reader of the daemons' pipes hands the encoder its lines.
        ASSERT_TRUE(start_simulated_pipes(CAMCGI_SOURCE_DIR "/sim", &error, sim_encoder_pipe_line)) << error;
    }
    void TearDown() override
    {
        camcgi::stop_still_image_streams();
        stop_simulated_pipes();
        sim_encoder_stop();
        platform_stop();
    }
    TempRoot root;
};

TEST_F(ThreadsSimEncoder, ControlSocketAnswersAPictureOfTheProfileOrTheAskedSizeWithItsTrailer)
{
    struct Case {
        const char *what;
        char *(*ask)(char *path, int *w, int *h);
        int width, height;
    };
    const Case cases[] = {
        {"profile 3", [](char *p, int *w, int *h) { return g_F_s_GetProfileSnapshot(3, p, w, h); }, 640, 480},
        {"asked size", [](char *p, int *w, int *h) { char s[] = "320x240"; return g_F_s_GetSnapshot(s, 90, p, w, h); }, 320, 240},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        char path[kSnapshotPathSize];
        int w = 0, h = 0;
        ASSERT_EQ(c.ask(path, &w, &h), path);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        std::string file = file_text(root_path(path));
        ASSERT_GT(file.size(), 120u);
        std::string jpeg = file.substr(0, file.size() - 120);
        EXPECT_EQ(le32(file, file.size() - 120 + 20), jpeg.size()) << "the trailer gives the JPEG's length";
        EXPECT_EQ(jpeg_dimensions(jpeg), std::make_pair(c.width, c.height));
        EXPECT_EQ(jpeg.substr(jpeg.size() - 2), "\xFF\xD9");
    }
}

TEST_F(ThreadsSimEncoder, SnapshotLinesOfTheStreamPipeGetTheProfilesPictureAllAreLogged)
{
    char path[kSnapshotPathSize];
    ASSERT_EQ(g_F_s_PemuriGetJPEG(3, path), path);  // "snapshot::2" for profile 3
    std::string jpeg = file_text(root_path(path));
    EXPECT_EQ(jpeg_dimensions(jpeg.substr(0, jpeg.size() - 120)), std::make_pair(640, 480));
    ASSERT_EQ(fifo_write("/tmp/stream", "reconfig\n"), 0);
    wait_until([&] { return file_text(root.path("/.sim/messages.log")).find("/tmp/stream reconfig\n") != std::string::npos; });
    std::string log = file_text(root.path("/.sim/messages.log"));
    EXPECT_NE(log.find("/tmp/stream snapshot::2\n"), std::string::npos) << log;
    EXPECT_NE(log.find("/tmp/stream reconfig\n"), std::string::npos) << log;
}

TEST_F(ThreadsSimEncoder, TheSnapshotLoopSendsTheRecordersPicturesAsMultipart)
{
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    char none[] = "", profile[] = "3";
    ASSERT_EQ(add_still_image(sv[0], nullptr, kStillSnapshotLoop, none, profile, none, none, none), 0);
    EXPECT_EQ(camcgi::mutex_initialize.load(), 1);
    // No host loop here: the test drains the client's ring as the loop would.
    std::string got;
    std::vector<long long> numbers;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The loop may send one picture again before the recorder has made the next one, so it
    // runs until a later picture has come.
    auto later_came = [&] { return numbers.size() >= 2 && numbers.back() > numbers.front(); };
    while (!later_came() && std::chrono::steady_clock::now() < end) {
        {
            std::lock_guard<std::mutex> lock(camcgi::still_image_kind.mutex);
            ASSERT_NE(camcgi::still_image_kind.head, nullptr);
        }
        camcgi::conn_write(nullptr, camcgi::still_image_kind.head);
        char buf[65536];
        struct pollfd p = {sv[1], POLLIN, 0};
        if (poll(&p, 1, 20) == 1) {
            ssize_t n = read(sv[1], buf, sizeof buf);
            ASSERT_GT(n, 0);
            got.append(buf, static_cast<size_t>(n));
        }
        numbers.clear();
        for (size_t at = got.find("frame="); at != std::string::npos; at = got.find("frame=", at + 1))
            numbers.push_back(std::atoll(got.c_str() + at + 6));
    }
    ASSERT_EQ(got.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    EXPECT_NE(got.find("multipart/x-mixed-replace;boundary===BRASKSTILLIMAGEBOUNDARY=="), std::string::npos)
        << got.substr(0, 300);
    ASSERT_GE(numbers.size(), 2u) << "two of the recorder's pictures";
    EXPECT_TRUE(later_came()) << "a later picture of the recorder";
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end())) << "pictures in the recorder's order";
    struct stat st;
    EXPECT_EQ(stat(root.path("/tmp/snapshotfolder/2").c_str(), &st), 0) << "the recorder was started";
    close(sv[1]);
}

}  // namespace
