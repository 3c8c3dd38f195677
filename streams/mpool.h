// Client of the encoder's memory-pool driver, and the SysV semaphore helpers.
#pragma once
#include "camcgi/export.h"

#include <cstdint>

extern "C" {

typedef struct MPoolBuff {
    int mode;          // 1 reader, 0 writer
    int id;            // the pool's number from 0 (profile number - 1)
    int pool_num;      // pool to write to (writers)
    int fd;            // driver descriptor; -1 when closed
    int buffer_count;  // 0 until asked
    int buffer_size;   // segment size / buffer count, a multiple of 16
    int mapped;        // 1 once the segment is attached
    int shm_size;
    int shm_key;
    int shm_id;
    uint8_t *address;  // where the segment is attached
} MPoolBuff;

// One borrowed buffer. address is the buffer's offset inside the segment.
typedef struct MPoolBuffState {
    uint32_t length;
    uint32_t address;
    uint32_t buffer_size;
    uint8_t checksum;  // sum modulo 256 of the bytes of the three fields before it
} MPoolBuffState;

typedef struct MPoolBuffInfo {
    int pool_count;
    int buffer_size[36];
} MPoolBuffInfo;

CAMCGI_EXPORT int MPoolBuff_Initial(MPoolBuff **out, int params[3]);
CAMCGI_EXPORT int MPoolBuff_GetFileDescriptor(MPoolBuff *handle, int *fd);
// 0 with state filled, 1 when no frame is ready, below 0 on failure.
CAMCGI_EXPORT int MPoolBuff_GetBuffer(MPoolBuff *handle, MPoolBuffState *state);
CAMCGI_EXPORT int MPoolBuff_ReleaseBuffer(MPoolBuff *handle, MPoolBuffState *state);
CAMCGI_EXPORT void MPoolBuff_Release(MPoolBuff **handle);
CAMCGI_EXPORT int MPoolBuff_GetMPoolBuffInfo(MPoolBuffInfo *out);

// One semaphore per set. init: 0 created with value 1, 1 opened an existing set, -1 failed.
CAMCGI_EXPORT int __semaphore_init(int key, int *id);
CAMCGI_EXPORT int __set_semvalue(int id);
CAMCGI_EXPORT int __semaphore_p(int id);  // 1 on success, else 0
CAMCGI_EXPORT int __semaphore_v(int id);
}

namespace camcgi {
uint8_t mpool_state_checksum(const MPoolBuffState &state);
}
