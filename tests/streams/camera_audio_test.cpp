// The camera audio encoder's two forms in the test process: the shared block of series up to 5
// (keys injected), and the capture thread of later series on a socket the test plays.
#include "platform/clock.h"
#include "platform/ipc_keys.h"
#include "platform/path_root.h"
#include "platform/platform.h"
#include "platform/semaphore.h"
#include "streams/camera_audio.h"
#include "tests/support/temp_root.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace camcgi;

namespace {

class CameraAudio : public testing::Test {
protected:
    void SetUp() override
    {
        PlatformOptions options;
        options.root = root.dir();
        options.simulate = true;
        ASSERT_TRUE(platform_start(options));
    }
    void TearDown() override { platform_stop(); }
    TempRoot root;
};

TEST(CameraAudioMime, ByEncodingName)
{
    const struct {
        const char *encoding, *mime;
    } cases[] = {{"g711", "audio/basic"}, {"G711", "audio/basic"}, {"g721", "audio/32KADPCM"}, {"aac", "audio/32KADPCM"},
                 {"g723", "audio/G723"},  {"pcm", ""},             {"", ""}};
    for (const auto &c : cases) {
        char out[32];
        check_audio_mime(out, c.encoding);
        EXPECT_STREQ(out, c.mime) << c.encoding;
    }
}

TEST_F(CameraAudio, TheSharedBlockOfOlderSeriesIsTakenOnceUnderItsSemaphore)
{
    const int block_key = sim_ipc_key(45), sem_key = sim_ipc_key(46);
    ASSERT_EQ(audio_enc_init_v5(block_key, sem_key), 0);
    int shm = shmget(block_key, sizeof(AudioEncBlock), 0);
    ASSERT_GE(shm, 0);
    struct shmid_ds info = {};
    ASSERT_EQ(shmctl(shm, IPC_STAT, &info), 0);
    EXPECT_EQ(info.shm_perm.mode & 0777, 0660u);
    auto *block = static_cast<AudioEncBlock *>(shmat(shm, nullptr, 0));
    ASSERT_NE(block, reinterpret_cast<AudioEncBlock *>(-1));
    EXPECT_EQ(block->attached, 1);
    EXPECT_EQ(block->sem_id, semget(sem_key, 1, 0));
    struct semid_ds sem_info = {};
    union { int val; struct semid_ds *buf; } arg;
    arg.buf = &sem_info;
    ASSERT_EQ(semctl(block->sem_id, 0, IPC_STAT, arg), 0);
    EXPECT_EQ(sem_info.sem_perm.mode & 0777, 0660u);

    uint8_t data[kAudioPieceSize];
    AudioPiece piece = {data, 0, 0};
    EXPECT_EQ(audio_enc_v5(&piece), -5) << "nothing written yet";

    // The encoder's side: under the semaphore, 320 bytes waiting.
    ASSERT_EQ(sema_p(block->sem_id), 0);
    for (int i = 0; i < 320; ++i)
        block->data[i] = static_cast<uint8_t>(i);
    block->length = 320;
    block->consumed = 0;
    ASSERT_EQ(sema_v(block->sem_id), 0);

    EXPECT_EQ(audio_enc_v5(&piece), 4);
    ASSERT_EQ(piece.length, 320);
    EXPECT_EQ(data[0], 0);
    EXPECT_EQ(data[319], 319 & 0xff);
    EXPECT_EQ(block->length, 0);
    EXPECT_EQ(block->consumed, 1);
    EXPECT_EQ(audio_enc_v5(&piece), -5) << "taken once";

    int sem_id = block->sem_id;
    audio_enc_stop_v5();
    EXPECT_LT(semget(sem_key, 1, 0), 0) << "the semaphore is removed at stop";
    (void)sem_id;
    shmdt(block);
    shmctl(shm, IPC_RMID, nullptr);
}

TEST_F(CameraAudio, ACaptureThatWouldOverflowReplacesWhatTheProducerHasNotTaken)
{
    std::string path = root_path(kAudioCapturePath);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<struct sockaddr *>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 1), 0);

    uint8_t data[kAudioPieceSize];
    AudioPiece piece = {data, 0, 0};
    EXPECT_EQ(audio_enc_v6(&piece), -15) << "no capture before init";
    ASSERT_EQ(audio_enc_init_v6(), 0);
    int encoder = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(encoder, 0);
    EXPECT_EQ(audio_enc_v6(&piece), -5);

    std::string first(5000, 'a'), second(3000, 'b');
    ASSERT_EQ(::write(encoder, first.data(), first.size()), 5000);
    ASSERT_TRUE(wait_until([] { return audio_capture_fill() == 5000; }));
    ASSERT_EQ(::write(encoder, second.data(), second.size()), 3000);
    ASSERT_TRUE(wait_until([] { return audio_capture_fill() == 3000; }));

    ASSERT_EQ(audio_enc_v6(&piece), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(data), static_cast<size_t>(piece.length)), second);
    EXPECT_EQ(audio_enc_v6(&piece), -5) << "the buffer was emptied";

    audio_enc_stop_v6();
    ::close(encoder);
    ::close(listener);
    EXPECT_TRUE(wait_until([&] { return audio_enc_v6(&piece) == -15; }));
    EXPECT_TRUE(wait_until([] { return !audio_capture_running(); })) << "the stopped capture ends";
}

}  // namespace
