// The JPEG frame source against an encoder played by the test: which frame a request gets,
// and how a request ends when the encoder stops.
#include "platform/clock.h"
#include "platform/command_runner.h"
#include "platform/ipc_keys.h"
#include "platform/mpool_driver.h"
#include "platform/path_root.h"
#include "streams/jpeg_source.h"
#include "tests/support/temp_root.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <sys/eventfd.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kProfile = 2;
constexpr int kBuffers = 3;
constexpr int kBufferSize = 4096;

// The encoder: frames "frame-<n>" with their 120-byte header into a pool of three buffers.
class FakeEncoder : public MPoolDriver {
public:
    FakeEncoder()
    {
        shm_id_ = shmget(sim_ipc_key(kProfile - 1), kBuffers * kBufferSize, IPC_CREAT | 0600);
        base_ = static_cast<uint8_t *>(shmat(shm_id_, nullptr, 0));
        mpool_driver_use(this);
    }
    ~FakeEncoder() override
    {
        mpool_driver_use(nullptr);
        shmdt(base_);
        shmctl(shm_id_, IPC_RMID, nullptr);
    }
    int open(int) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        ++opens;
        return fd_;
    }
    int request(int fd, unsigned long request, void *arg) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        int *w = static_cast<int *>(arg);
        switch (request) {
        case MPOOL_IOCGBUFFERNUM: w[0] = kBuffers; return 0;
        case MPOOL_IOCGSHM: w[0] = sim_ipc_key(kProfile - 1); w[1] = kBuffers * kBufferSize; return 0;
        case MPOOL_IOCGETBUF: {
            uint64_t n;
            ssize_t r = read(fd, &n, sizeof n);
            (void)r;
            if (newest_ < 0)
                return -1;
            w[0] = newest_;
            w[1] = length_;
            return 0;
        }
        case MPOOL_IOCRELBUF: ++released; return 0;
        default: return 0;
        }
    }
    int close(int fd) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        fd_ = -1;
        return ::close(fd);
    }
    void put(int number)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        int index = (newest_ + 1) % kBuffers;
        std::string body = "frame-" + std::to_string(number);
        FrameInfo info = {};
        info.width = 64;
        info.height = 48;
        info.frameLength = static_cast<uint32_t>(body.size());
        uint8_t *at = base_ + index * kBufferSize;
        std::memcpy(at, &info, sizeof info);
        std::memcpy(at + sizeof info, body.data(), body.size());
        newest_ = index;
        length_ = static_cast<int>(sizeof info + body.size());
        uint64_t one = 1;
        if (fd_ >= 0) {
            EXPECT_EQ(write(fd_, &one, sizeof one), 8);
        }
    }
    std::atomic<int> opens{0}, released{0};

private:
    std::mutex mutex_;
    int shm_id_ = -1;
    uint8_t *base_ = nullptr;
    int fd_ = -1, newest_ = -1, length_ = 0;
};

template <typename Pred>
bool eventually(Pred pred, int timeout_ms = 5000)
{
    return wait_until(pred, std::chrono::milliseconds(timeout_ms));
}

class ThreadsJpegSource : public testing::Test {
protected:
    void SetUp() override
    {
        set_path_root(root.dir());
        set_command_backend(CommandBackend::simulated);
    }
    void TearDown() override
    {
        camcgi::jpeg_source_stop_all();
        clock_use_fake(false);
        set_path_root("");
    }
    std::string request()
    {
        uint8_t buf[256];
        JpegFrame frame = {buf, 0, sizeof buf};
        VideoProfileInfo info = {};
        info.profile = kProfile;
        info.width = 64;
        info.height = 48;
        jpeg_enc(&info, &frame);
        return std::string(reinterpret_cast<char *>(buf), static_cast<size_t>(frame.length));
    }
    bool visitor_registered() const
    {
        struct stat st;
        return stat(root.path("/tmp/venc_info/visitor/httpd/" + std::to_string(kProfile)).c_str(), &st) == 0;
    }
    TempRoot root;
};

TEST_F(ThreadsJpegSource, ARequestGetsTheFirstFrameWrittenAfterItNeverOneReadBefore)
{
    FakeEncoder encoder;
    std::string first;
    std::thread a([&] { first = request(); });
    ASSERT_TRUE(eventually([&] { return encoder.opens.load() > 0 && camcgi::jpeg_source_running(kProfile); }));
    EXPECT_TRUE(visitor_registered());
    encoder.put(1);
    a.join();
    EXPECT_EQ(first, "frame-1");

    // Frame 2 comes while nobody asks: the source reads it into the slot.
    encoder.put(2);
    ASSERT_TRUE(eventually([] { return camcgi::jpeg_slot_state(kProfile) > 0; }));
    std::string second;
    std::thread b([&] { second = request(); });
    ASSERT_TRUE(eventually([] { return camcgi::jpeg_slot_state(kProfile) == 0; })) << "the request drops the waiting frame";
    encoder.put(3);
    b.join();
    EXPECT_EQ(second, "frame-3");
}

TEST_F(ThreadsJpegSource, WithTheEncoderStoppedARequestEndsWithoutAFrameAndTheVisitorGoes)
{
    // The encoder writes nothing; the waits run on the fake clock from the source's start on.
    clock_use_fake(true);
    FakeEncoder encoder;
    int64_t asked = monotonic_ms();
    EXPECT_EQ(request(), "");
    int64_t waited = monotonic_ms() - asked;
    EXPECT_GE(waited, 10000);
    EXPECT_LE(waited, 11600);
    // Time goes on while the source sits in its one-second waits for the pool.
    ASSERT_TRUE(eventually([&] {
        clock_advance_ms(50);
        return !camcgi::jpeg_source_running(kProfile);
    }));
    EXPECT_FALSE(visitor_registered()) << "the source unregisters when it ends";
    EXPECT_EQ(camcgi::jpeg_slot_state(kProfile), -1);
}

}  // namespace
