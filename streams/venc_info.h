// The encoder's state record in SysV shared memory, guarded by a SysV semaphore.
#pragma once
#include "camcgi/export.h"

#include <cstdint>
#include <cstdio>

extern "C" {

typedef struct VencProfileState {
    int32_t valid;
    int32_t number;   // the entry's index
    int32_t width;
    int32_t height;
    char codec[4];    // four characters, no terminator
    uint32_t count;
    int32_t fps;
    int32_t bps;
    int32_t pool;     // memory-pool number
} VencProfileState;

typedef struct VencInfo {
    int32_t valid;
    char name[28];
    uint32_t count;
    int32_t fps;
    int32_t profile_count;
    VencProfileState profiles[32];
} VencInfo;

typedef struct VencInfoHandle {
    int size;
    int key;
    int shm_id;
    void *address;
    int sem_id;
    VencInfo *data;
} VencInfoHandle;

CAMCGI_EXPORT int VencInfo_Init(VencInfoHandle **out);
CAMCGI_EXPORT int VencInfo_Destroy(VencInfoHandle **h);
CAMCGI_EXPORT int VencInfo_Read(VencInfoHandle *h, VencInfo *out);
CAMCGI_EXPORT int VencInfo_ReadProfileState(VencInfoHandle *h, int index, VencProfileState *out);
CAMCGI_EXPORT int VencInfo_UpdateVencState(VencInfoHandle *h, const VencInfo *in);
CAMCGI_EXPORT int VencInfo_UpdateProfileState(VencInfoHandle *h, const VencProfileState *in);
CAMCGI_EXPORT int VencInfo_UpdateVideoInputState(void);
CAMCGI_EXPORT int VencInfo_Dump(VencInfoHandle *h, FILE *out);
}

static_assert(sizeof(VencProfileState) == 36, "the encoder's profile entry is 36 bytes");
static_assert(sizeof(VencInfo) == 1196, "the encoder's record is 1,196 bytes");
