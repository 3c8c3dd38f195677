#include "streams/jpeg_source.h"

#include "platform/clock.h"
#include "platform/fifo.h"
#include "platform/files.h"
#include "platform/syslog.h"
#include "platform/timed_io.h"
#include "streams/venc_info.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <thread>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <string>

namespace {
constexpr int64_t kNoFrameLimitMs = 10000;  // the source ends after this long without a frame
constexpr int64_t kRequestLimitMs = 11000;  // a request gives up after this long
constexpr int kEmptyWaitLimit = 20;

struct JpegFrameSlot {
    std::mutex mutex;
    std::condition_variable filled;  // the source has put a frame or ended
    uint8_t *buffer = nullptr;
    int capacity = 0;
    int state = 0;         // 0 wanted, > 0 bytes waiting, -1 source ended
    int running = 0;       // the source thread runs
    unsigned requests = 0; // counts requests, so a buffer taken before one is never handed over
};

JpegFrameSlot g_slots[camcgi::kProfileSlots];
std::atomic<bool> g_stopping{false};

std::once_flag g_venc_once;
VencInfoHandle *g_venc = nullptr;  // attached once per process

bool valid_profile(int p)
{
    return p >= 1 && p < camcgi::kProfileSlots;
}

std::string visitor_file(int profile)
{
    return "/tmp/venc_info/visitor/httpd/" + std::to_string(profile);
}

void end_source(JpegFrameSlot &slot)
{
    std::lock_guard<std::mutex> lock(slot.mutex);
    slot.state = -1;
    slot.filled.notify_all();
}
}  // namespace

namespace camcgi {
int jpeg_slot_state(int profile)
{
    if (!valid_profile(profile))
        return -1;
    std::lock_guard<std::mutex> lock(g_slots[profile].mutex);
    return g_slots[profile].state;
}

void jpeg_source_stop_all()
{
    g_stopping.store(true, std::memory_order_release);
    for (JpegFrameSlot &slot : g_slots) {
        std::lock_guard<std::mutex> lock(slot.mutex);
        slot.filled.notify_all();
    }
    // A source notices within its one-second wait for the pool; real time, as the threads wait in it.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (int p = 1; p < kProfileSlots; ++p)
        while (jpeg_source_running(p) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void jpeg_source_allow()
{
    g_stopping.store(false, std::memory_order_release);
}

bool jpeg_source_running(int profile)
{
    if (!valid_profile(profile))
        return false;
    std::lock_guard<std::mutex> lock(g_slots[profile].mutex);
    return g_slots[profile].running != 0;
}
}

extern "C" int regEncoder(int profile)
{
    make_dirs("/tmp/venc_info/visitor/httpd");
    if (!write_file_atomic(visitor_file(profile), "")) {
        printf("regEncoder fail\n");
        sys_log(LOG_ERR, "regEncoder fail");
        return -1;
    }
    fifo_write("/tmp/stream", "reconfig_visitor\n");
    return 0;
}

extern "C" int rec_unregEncoder(int profile)
{
    remove_file(visitor_file(profile));
    fifo_write("/tmp/stream", "reconfig_visitor\n");
    return 0;
}

extern "C" int video_pool_init(VideoPool **out, int pool_id)
{
    if (!out)
        return -1;
    VideoPool *pool = static_cast<VideoPool *>(calloc(1, sizeof(VideoPool)));
    if (!pool)
        return -1;
    int params[3] = {1, pool_id, pool_id};
    if (MPoolBuff_Initial(&pool->pool, params) != 0) {
        free(pool);
        return -1;
    }
    *out = pool;
    return 0;
}

extern "C" int video_pool_get_fd(VideoPool *pool, int *fd)
{
    if (!pool)
        return -1;
    return MPoolBuff_GetFileDescriptor(pool->pool, fd) == 0 ? 0 : -1;
}

extern "C" int video_pool_get_buffer(VideoPool *pool, FrameInfo **header, uint8_t **data)
{
    if (!pool || !header || !data || pool->borrowed)
        return -1;
    if (MPoolBuff_GetBuffer(pool->pool, &pool->state) != 0)
        return -1;
    pool->borrowed = 1;
    uint8_t *buffer = pool->pool->address + pool->state.address;
    FrameInfo *info = reinterpret_cast<FrameInfo *>(buffer);
    // The frame is what the buffer holds: a header claiming more is not believed.
    if (pool->state.length < sizeof(FrameInfo) ||
        info->frameLength > pool->state.length - sizeof(FrameInfo)) {
        video_pool_return_buffer(pool);
        return -1;
    }
    *header = info;
    *data = buffer + sizeof(FrameInfo);
    return 1;
}

extern "C" int video_pool_return_buffer(VideoPool *pool)
{
    if (!pool)
        return -1;
    if (!pool->borrowed)
        return 0;
    pool->borrowed = 0;
    return MPoolBuff_ReleaseBuffer(pool->pool, &pool->state) == 0 ? 0 : -1;
}

extern "C" int video_pool_release(VideoPool **pool)
{
    if (!pool || !*pool)
        return -1;
    video_pool_return_buffer(*pool);
    MPoolBuff_Release(&(*pool)->pool);
    free(*pool);
    *pool = nullptr;
    return 0;
}

extern "C" void *jpg_thread(void *arg)
{
    int p = static_cast<int>(reinterpret_cast<intptr_t>(arg));
    JpegFrameSlot &slot = g_slots[p];
    printf("Create *jpg_thread profileId=%d\n", p);
    std::call_once(g_venc_once, [] { VencInfo_Init(&g_venc); });
    int64_t last_frame = monotonic_ms();
    int empty_waits = 0;
    VideoPool *pool = nullptr;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(slot.mutex);
            if (!slot.running || g_stopping.load(std::memory_order_acquire))
                break;
        }
        if (monotonic_ms() - last_frame > kNoFrameLimitMs) {
            end_source(slot);
            break;
        }
        if (!pool) {
            printf("regEncoder %d\n", p);
            regEncoder(p);
            if (video_pool_init(&pool, p - 1) != 0) {
                printf("mpool init fail, profileId = %d\n", p);
                sys_log(LOG_ERR, "mpool init fail, profileId = %d\n", p);
                pool = nullptr;
                sleep_ms(100);
                continue;
            }
        }
        int fd = -1;
        video_pool_get_fd(pool, &fd);
        int ready = can_read_with_timeout(fd, 1000);
        if (ready < 0) {
            printf("mpool get fail.\n");
            sys_log(LOG_ERR, "mpool get fail. (check can read)\n");
            end_source(slot);
            break;
        }
        if (ready == 0) {
            if (++empty_waits > kEmptyWaitLimit) {
                printf("mpool get fail. (check can read timeout over %d seconds)\n", kEmptyWaitLimit);
                sys_log(LOG_ERR, "mpool get fail. (check can read timeout over %d seconds)\n", kEmptyWaitLimit);
                end_source(slot);
                break;
            }
            continue;
        }
        unsigned requests_before;
        {
            std::lock_guard<std::mutex> lock(slot.mutex);
            requests_before = slot.requests;
        }
        FrameInfo *info = nullptr;
        uint8_t *data = nullptr;
        if (video_pool_get_buffer(pool, &info, &data) != 1) {
            printf("mpool get fail.\n");
            sys_log(LOG_ERR, "mpool get fail. (MPoolBuff_GetBuffer)\n");
            end_source(slot);
            break;
        }
        last_frame = monotonic_ms();
        {
            std::lock_guard<std::mutex> lock(slot.mutex);
            int length = static_cast<int>(info->frameLength);
            if (slot.state == 0 && slot.requests == requests_before) {
                if (slot.capacity >= length) {
                    std::memcpy(slot.buffer, data, static_cast<size_t>(length));
                    slot.state = length;
                    slot.filled.notify_all();
                } else {
                    sys_log(LOG_ERR, "JPEG_LIB ERROR: frame_data[%d].jpegsize = %d < frameInfo->frameLength = %d", p,
                            slot.capacity, length);
                }
            }
        }
        video_pool_return_buffer(pool);
        empty_waits = 0;
    }
    if (pool)
        video_pool_release(&pool);
    rec_unregEncoder(p);
    {
        std::lock_guard<std::mutex> lock(slot.mutex);
        slot.running = 0;
    }
    printf("End of jpg_thread profileId=%d\n", p);
    return nullptr;
}

extern "C" int jpeg_enc_v6(int p, int width, int height, JpegFrame *frame)
{
    if (!frame)
        return 0;
    frame->length = 0;
    if (!valid_profile(p))
        return 0;
    JpegFrameSlot &slot = g_slots[p];
    if (g_stopping.load(std::memory_order_acquire))
        return 0;
    {
        std::lock_guard<std::mutex> lock(slot.mutex);
        if (!slot.running) {
            printf("jpd_thread_initialize[profile_num] %d\n", p);
            int size = width * height * 3 / 2;
            if (!slot.buffer && size > 0) {
                slot.buffer = static_cast<uint8_t *>(malloc(static_cast<size_t>(size)));
                slot.capacity = slot.buffer ? size : 0;
            }
            // Set before the thread starts, by the code that starts it.
            slot.running = 1;
            slot.state = 0;
            pthread_attr_t attr;
            pthread_attr_init(&attr);
            pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
            pthread_t id;
            if (pthread_create(&id, &attr, jpg_thread, reinterpret_cast<void *>(static_cast<intptr_t>(p))) != 0)
                slot.running = 0;
            pthread_attr_destroy(&attr);
        }
        slot.state = 0;
        ++slot.requests;
    }
    int64_t deadline = monotonic_ms() + kRequestLimitMs;
    std::unique_lock<std::mutex> lock(slot.mutex);
    for (;;) {
        if (g_stopping.load(std::memory_order_acquire))
            return 0;
        if (slot.state < 0 || !slot.running) {
            lock.unlock();
            sleep_ms(500);
            return 0;
        }
        if (slot.state > 0) {
            if (frame->capacity > slot.state) {
                std::memcpy(frame->data, slot.buffer, static_cast<size_t>(slot.state));
                frame->length = slot.state;
            }
            slot.state = 0;
            return 0;
        }
        if (monotonic_ms() >= deadline)
            return 0;
        // Polls every 15 ms, and wakes at once when the source hands a frame over.
        wait_ms(slot.filled, lock, 15);
    }
}

extern "C" int jpeg_enc(VideoProfileInfo *profile, JpegFrame *frame)
{
    if (!profile)
        return 0;
    return jpeg_enc_v6(profile->profile, profile->width, profile->height, frame);
}
