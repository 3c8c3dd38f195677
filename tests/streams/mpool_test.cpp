// The memory-pool client against a driver played by the test, and the encoder state record.
#include "platform/command_runner.h"
#include "platform/ipc_keys.h"
#include "platform/mpool_driver.h"
#include "platform/path_root.h"
#include "streams/mpool.h"
#include "streams/venc_info.h"
#include "tests/support/temp_root.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sys/eventfd.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <unistd.h>

namespace {

// A pool driver with one segment of a given size cut into `count` buffers.
class FakeDriver : public MPoolDriver {
public:
    FakeDriver(int key, int size, int count) : key_(key), size_(size), count_(count)
    {
        shm_id_ = shmget(key, static_cast<size_t>(size), IPC_CREAT | 0600);
        mpool_driver_use(this);
    }
    ~FakeDriver() override
    {
        mpool_driver_use(nullptr);
        shmctl(shm_id_, IPC_RMID, nullptr);
    }
    int open(int) override { return fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }
    // The segment size the driver reports; by default the one it made.
    void report_size(int size) { reported_ = size; }
    int request(int, unsigned long request, void *arg) override
    {
        ++requests[request];
        int *w = static_cast<int *>(arg);
        switch (request) {
        case MPOOL_IOCGBUFFERNUM: w[0] = count_; return 0;
        case MPOOL_IOCGSHM: w[0] = key_; w[1] = reported_ ? reported_ : size_; return 0;
        case MPOOL_IOCGETBUF: w[0] = 1; w[1] = 500; return 0;
        case MPOOL_IOCRELBUF: released_index = w[0]; return 0;
        default: return 0;
        }
    }
    int close(int fd) override { return ::close(fd); }
    void frame_ready()
    {
        uint64_t one = 1;
        ASSERT_EQ(write(fd_, &one, sizeof one), 8);
    }

    std::map<unsigned long, int> requests;
    int released_index = -1;

private:
    int key_, size_, count_, shm_id_ = -1, fd_ = -1, reported_ = 0;
};

class MPoolTest : public testing::Test {
protected:
    void SetUp() override
    {
        set_path_root(root.dir());
        set_command_backend(CommandBackend::simulated);  // IPC keys of this root, not the camera's
    }
    void TearDown() override { set_path_root(""); }
    // A reader of pool 0 with a frame ready and borrowed into st.
    MPoolBuff *reader_with_frame(FakeDriver &driver, MPoolBuffState &st)
    {
        MPoolBuff *h = nullptr;
        int params[3] = {1, 0, 0};
        EXPECT_EQ(MPoolBuff_Initial(&h, params), 0);
        driver.frame_ready();
        EXPECT_EQ(MPoolBuff_GetBuffer(h, &st), 0);
        return h;
    }
    TempRoot root;
};

TEST_F(MPoolTest, BufferSizeIsTheSegmentSplitAndRoundedDownTo16)
{
    FakeDriver driver(sim_ipc_key(0), 1000000, 3);
    MPoolBuffState st = {};
    MPoolBuff *h = reader_with_frame(driver, st);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->buffer_size, 333328);
    EXPECT_EQ(st.buffer_size, 333328u);
    EXPECT_EQ(st.address, 333328u) << "buffer 1 starts one buffer into the segment";
    EXPECT_EQ(st.length, 500u);
    EXPECT_EQ(MPoolBuff_ReleaseBuffer(h, &st), 0);
    EXPECT_EQ(driver.released_index, 1);
    MPoolBuff_Release(&h);
    EXPECT_EQ(h, nullptr);
}

TEST_F(MPoolTest, MappingTheSegmentPrintsItsKeyAndSizeAndAFailureItsOwnLines)
{
    struct Case {
        const char *what;
        int reported;  // 0: the segment's own size
        int result;
        const char *printed;
    };
    const int key = sim_ipc_key(0);
    const std::string k = std::to_string(key);
    const Case cases[] = {
        {"mapped", 0, 0, "key = %K, size = 4096\n"},
        {"larger than the segment", 1 << 20, -1, "key = %K, size = 1048576\nkey=%K, size=1048576\n_shm_map:"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeDriver driver(key, 4096, 2);
        driver.report_size(c.reported);
        MPoolBuff *h = nullptr;
        int params[3] = {1, 0, 0};
        ASSERT_EQ(MPoolBuff_Initial(&h, params), 0);
        driver.frame_ready();
        MPoolBuffState st = {};
        testing::internal::CaptureStdout();
        int r = MPoolBuff_GetBuffer(h, &st);
        fflush(stdout);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(r, c.result);
        std::string expected = c.printed;
        for (size_t at; (at = expected.find("%K")) != std::string::npos;)
            expected.replace(at, 2, k);
        EXPECT_EQ(out.rfind(expected, 0), 0u) << out;
        if (c.result != 0) {
            EXPECT_NE(out.find(", Error !!\n"), std::string::npos) << out;
        }
        if (r == 0) {
            EXPECT_EQ(MPoolBuff_ReleaseBuffer(h, &st), 0);
        }
        MPoolBuff_Release(&h);
    }
}

TEST_F(MPoolTest, AGetWithoutAReadyFrameReturns1WithoutAskingForABuffer)
{
    FakeDriver driver(sim_ipc_key(0), 4096, 2);
    MPoolBuff *h = nullptr;
    int params[3] = {1, 0, 0};
    ASSERT_EQ(MPoolBuff_Initial(&h, params), 0);
    MPoolBuffState st = {};
    EXPECT_EQ(MPoolBuff_GetBuffer(h, &st), 1);
    EXPECT_EQ(driver.requests[MPOOL_IOCGETBUF], 0);
    EXPECT_EQ(driver.requests[MPOOL_IOCGBUFFERNUM], 0);
    MPoolBuff_Release(&h);
}

TEST_F(MPoolTest, AStateChangedSinceTheGetIsRefusedAndClosesTheDescriptor)
{
    struct Case {
        const char *what;
        void (*change)(MPoolBuffState &);
    };
    const Case cases[] = {
        {"address moved", [](MPoolBuffState &s) { s.address += 16; }},
        {"length grown", [](MPoolBuffState &s) { s.length += 1; }},
        {"checksum changed", [](MPoolBuffState &s) { s.checksum ^= 1; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeDriver driver(sim_ipc_key(0), 4096, 2);
        MPoolBuffState st = {};
        MPoolBuff *h = reader_with_frame(driver, st);
        ASSERT_NE(h, nullptr);
        c.change(st);
        EXPECT_EQ(MPoolBuff_ReleaseBuffer(h, &st), -1);
        EXPECT_EQ(driver.requests[MPOOL_IOCRELBUF], 0);
        int fd = 0;
        EXPECT_EQ(MPoolBuff_GetFileDescriptor(h, &fd), -1) << "the descriptor is closed";
        EXPECT_EQ(MPoolBuff_GetBuffer(h, &st), -1) << "later gets fail";
        MPoolBuff_Release(&h);
    }
}

TEST(MPoolChecksum, IsTheByteSumOfTheThreeWords)
{
    struct Case {
        MPoolBuffState state;
        uint8_t sum;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, 0},
        {{1, 2, 3, 0}, 6},
        {{0x01010101, 0, 0, 0}, 4},
        {{0xffffffff, 0xffffffff, 0xffffffff, 0}, static_cast<uint8_t>(12 * 255)},
        {{500, 333328, 333328, 0}, static_cast<uint8_t>(0xf4 + 0x01 + 2 * (0x10 + 0x16 + 0x05))},
    };
    for (const Case &c : cases)
        EXPECT_EQ(camcgi::mpool_state_checksum(c.state), c.sum);
}

TEST_F(MPoolTest, ASemaphoreSetIsCreatedWithValue1AndOpenedOnTheSecondInit)
{
    int key = sim_ipc_key(40);
    int id = -1, again = -1;
    ASSERT_EQ(__semaphore_init(key, &id), 0);
    EXPECT_EQ(semctl(id, 0, GETVAL), 1);
    struct semid_ds ds = {};
    ASSERT_EQ(semctl(id, 0, IPC_STAT, &ds), 0);
    EXPECT_EQ(ds.sem_perm.mode & 0777, 0600u);
    EXPECT_EQ(__semaphore_init(key, &again), 1);
    EXPECT_EQ(again, id);
    EXPECT_EQ(__semaphore_p(id), 1);
    EXPECT_EQ(semctl(id, 0, GETVAL), 0);
    EXPECT_EQ(__semaphore_v(id), 1);
    semctl(id, 0, IPC_RMID);
    EXPECT_EQ(__semaphore_p(id), 0) << "a removed set fails, and the caller goes on";
}

class VencInfoTest : public MPoolTest {
protected:
    void SetUp() override
    {
        MPoolTest::SetUp();
        ASSERT_EQ(VencInfo_Init(&h), 0);
    }
    void TearDown() override
    {
        int shm = h->shm_id, sem = h->sem_id;
        VencInfo_Destroy(&h);
        shmctl(shm, IPC_RMID, nullptr);
        semctl(sem, 0, IPC_RMID);
        MPoolTest::TearDown();
    }
    VencInfoHandle *h = nullptr;
};

TEST_F(VencInfoTest, ProfileEntriesAreWrittenByTheirNumberWithin0To31)
{
    struct Case {
        int number;
        int result;
    };
    for (Case c : {Case{0, 0}, Case{31, 0}, Case{32, -1}, Case{-1, -1}}) {
        VencProfileState st = {};
        st.valid = 1;
        st.number = c.number;
        st.width = 100 + c.number;
        EXPECT_EQ(VencInfo_UpdateProfileState(h, &st), c.result) << c.number;
    }
    VencInfo all;
    ASSERT_EQ(VencInfo_Read(h, &all), 0);
    EXPECT_EQ(all.profiles[31].width, 131) << "number 31 is the last entry";
    all.profile_count = 1000;  // a wild count from the encoder
    ASSERT_EQ(VencInfo_UpdateVencState(h, &all), 0);
    VencProfileState out = {};
    EXPECT_EQ(VencInfo_ReadProfileState(h, 31, &out), 0);
    EXPECT_EQ(out.width, 131);
    EXPECT_EQ(VencInfo_ReadProfileState(h, 32, &out), -1) << "the table has 32 entries whatever the count says";
    EXPECT_EQ(VencInfo_ReadProfileState(h, -1, &out), -1);
    EXPECT_EQ(VencInfo_ReadProfileState(nullptr, 0, &out), -1);
}

TEST_F(VencInfoTest, DumpOfARecordNotYetValidListsOnlyTheValidProfiles)
{
    VencInfo rec = {};
    rec.profile_count = 3;
    rec.profiles[0] = {1, 0, 1920, 1080, {'M', 'J', 'P', 'G'}, 7, 30, 4000, 0};
    rec.profiles[2] = {1, 2, 640, 480, {'H', '2', '6', '4'}, 9, 15, 1000, 2};
    ASSERT_EQ(VencInfo_UpdateVencState(h, &rec), 0);
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    ASSERT_EQ(VencInfo_Dump(h, out), 0);
    fclose(out);
    EXPECT_EQ(std::string(text, size), "=== Profile 0 ===\ndim=1920x1080, codec=MJPG, pool=0\nfps=30, bps=4000, count=7\n"
                                       "=== Profile 2 ===\ndim=640x480, codec=H264, pool=2\nfps=15, bps=1000, count=9\n");
    free(text);
    EXPECT_EQ(VencInfo_Dump(nullptr, stdout), -1);
}

TEST_F(VencInfoTest, TheRecordAndItsGuardAreOnlyTheOwnersAndKeyedFromTheRoot)
{
    EXPECT_NE(h->key, 1056) << "a simulated camera never meets a real encoder's record";
    EXPECT_EQ(h->key, venc_info_ipc_key());
    struct shmid_ds ds = {};
    ASSERT_EQ(shmctl(h->shm_id, IPC_STAT, &ds), 0);
    EXPECT_EQ(ds.shm_perm.mode & 0777, 0600u);
    EXPECT_EQ(ds.shm_segsz, 1196u);
    set_command_backend(CommandBackend::real);
    EXPECT_EQ(venc_info_ipc_key(), 1056);
}

}  // namespace
