// The mixing queue: frames handed out once an upload has three, averaged at full width.
#include "streams/audio_mix_queue.h"

#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {
constexpr int kF = 8;  // four samples a frame

struct Queue {
    Queue() { EXPECT_EQ(initQueue(&q, kF), 0); }
    ~Queue() { cleanQueue(&q); }
    void push_value(int fd, int16_t v)
    {
        int16_t frame[kF / 2];
        for (int16_t &s : frame)
            s = v;
        push(&q, reinterpret_cast<unsigned char *>(frame), fd);
    }
    std::vector<int16_t> pop_frame()
    {
        unsigned char *f = pop(&q);
        if (!f)
            return {};
        std::vector<int16_t> out(kF / 2);
        std::memcpy(out.data(), f, kF);
        return out;
    }
    AudioMixQueue q;
};

using Frame = std::vector<int16_t>;

TEST(AudioMixQueue, OneUploadPlaysUnchangedOnceThreeFramesAreIn)
{
    Queue q;
    q.push_value(5, 100);
    q.push_value(5, 200);
    EXPECT_TRUE(q.pop_frame().empty());
    q.push_value(5, 300);
    EXPECT_EQ(q.pop_frame(), Frame(4, 100));
    EXPECT_TRUE(q.pop_frame().empty()) << "two frames left: none is handed out";
}

TEST(AudioMixQueue, TwoFullScaleUploadsMixWithoutWrapping)
{
    Queue q;
    for (int i = 0; i < 3; ++i) {
        q.push_value(5, 20000);
        q.push_value(6, 20000);
    }
    EXPECT_EQ(q.pop_frame(), Frame(4, 20000));
    Queue n;
    for (int i = 0; i < 3; ++i) {
        n.push_value(5, -7);
        n.push_value(6, 0);
    }
    EXPECT_EQ(n.pop_frame(), Frame(4, -3)) << "the quotient is truncated toward zero";
}

TEST(AudioMixQueue, AFourthFrameReplacesTheOldest)
{
    Queue q;
    for (int16_t v : {1, 2, 3, 4})
        q.push_value(5, v);
    EXPECT_EQ(q.pop_frame(), Frame(4, 2));
}

TEST(AudioMixQueue, EntriesAreLimitedAndFreedBySilenceOrByFd)
{
    clock_use_fake(true);
    Queue q;
    for (int fd = 1; fd <= kMixEntries; ++fd)
        q.push_value(fd, 1);
    int16_t frame[kF / 2] = {};
    EXPECT_EQ(push(&q.q, reinterpret_cast<unsigned char *>(frame), 99), -2);
    cleanEntryByFd(&q.q, 3);
    EXPECT_EQ(q.q.users, kMixEntries - 1);
    EXPECT_GE(push(&q.q, reinterpret_cast<unsigned char *>(frame), 99), 0);
    clock_advance_ms(4999);
    checkTimeout(&q.q);
    EXPECT_EQ(q.q.users, kMixEntries);
    clock_advance_ms(1);
    checkTimeout(&q.q);
    EXPECT_EQ(q.q.users, 0);
    clock_use_fake(false);
}

}  // namespace
