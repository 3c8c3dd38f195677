// The JPEG frames of a video profile, read from the encoder's memory pool by one source thread
// per profile and handed to the still-image producers one request at a time.
#pragma once
#include "platform/profile_library.h"
#include "streams/mpool.h"

#include <cstdint>

extern "C" {

// The encoder's 120-byte header in front of every frame (and at the end of every snapshot file).
typedef struct FrameInfo {
    uint32_t width;
    uint32_t height;
    uint32_t words2_4[3];
    uint32_t frameLength;  // JPEG bytes after the header
    uint32_t rest[24];
} FrameInfo;

typedef struct VideoPool {
    MPoolBuff *pool;
    MPoolBuffState state;
    int borrowed;
} VideoPool;

// The frame a caller passes: length is set by the call, 0 = no frame.
typedef struct JpegFrame {
    uint8_t *data;
    int length;
    int capacity;
} JpegFrame;

int jpeg_enc(VideoProfileInfo *profile, JpegFrame *frame);
int jpeg_enc_v6(int profile, int width, int height, JpegFrame *frame);
void *jpg_thread(void *profile_number);
int regEncoder(int profile);
int rec_unregEncoder(int profile);

int video_pool_init(VideoPool **out, int pool_id);
int video_pool_get_fd(VideoPool *pool, int *fd);
int video_pool_get_buffer(VideoPool *pool, FrameInfo **header, uint8_t **data);
int video_pool_return_buffer(VideoPool *pool);
int video_pool_release(VideoPool **pool);
}

static_assert(sizeof(FrameInfo) == 120, "the encoder's frame header is 120 bytes");

namespace camcgi {
constexpr int kFrameHeaderSize = 120;
constexpr int kProfileSlots = 21;  // index = profile number 1..20
// Test view of a profile's hand-over slot: 0 a frame is wanted, above 0 one waits, -1 ended.
int jpeg_slot_state(int profile);
bool jpeg_source_running(int profile);
// The library's unload: every waiting request returns without a frame, every source thread ends
// (waited for a bounded while), and no new one starts until jpeg_source_allow.
void jpeg_source_stop_all();
void jpeg_source_allow();
}
