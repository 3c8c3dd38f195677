#include "streams/mpool.h"

#include "platform/mpool_driver.h"
#include "platform/syslog.h"
#include "platform/timed_io.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <unistd.h>

namespace {
constexpr int kIpcMode = 0600;  // only the camera's own programs share these
constexpr int kMaxPools = 36;

struct BufferSlot {
    int index;
    int length;
};
struct ShmInfo {
    int key;
    int size;
};

int round16(int v)
{
    return v - v % 16;
}

bool set_int(int fd, unsigned long request, int value)
{
    return mpool_request(fd, request, &value) >= 0;
}

bool fail_open(MPoolBuff *h, const char *what)
{
    sys_log(LOG_ERR, "%s: %s fail.", "MPoolDrv_Initial", what);
    mpool_close(h->fd);
    h->fd = -1;
    return false;
}

bool driver_open(MPoolBuff *h)
{
    if (h->mode != 0 && h->mode != 1) {
        sys_log(LOG_ERR, "%s: Can't open /dev/mpool", "MPoolDrv_Initial");
        return false;
    }
    h->fd = mpool_open(h->mode == 1 ? O_RDONLY : O_WRONLY);
    if (h->fd < 0) {
        sys_log(LOG_ERR, "%s: Can't open /dev/mpool", "MPoolDrv_Initial");
        return false;
    }
    if (!set_int(h->fd, MPOOL_IOCSPID, getpid()))
        return fail_open(h, "MPOOL_IOCSPID");
    if (h->mode == 0 && !set_int(h->fd, MPOOL_IOCSMPOOLNUM, h->pool_num))
        return fail_open(h, "MPOOL_IOCSMPOOLNUM");
    if (!set_int(h->fd, MPOOL_IOCSWRITERID, h->id))
        return fail_open(h, "MPOOL_IOCSWRITERID");
    return true;
}

bool map_segment(MPoolBuff *h)
{
    ShmInfo info = {};
    if (mpool_request(h->fd, MPOOL_IOCGSHM, &info) < 0) {
        sys_log(LOG_ERR, "[mpool] Can't get share memory info.");
        return false;
    }
    printf("key = %d, size = %d\n", info.key, info.size);
    h->shm_key = info.key;
    h->shm_size = info.size;
    h->buffer_size = round16(info.size / h->buffer_count);
    h->shm_id = shmget(info.key, static_cast<size_t>(info.size), IPC_CREAT | kIpcMode);
    void *at = h->shm_id < 0 ? reinterpret_cast<void *>(-1) : shmat(h->shm_id, nullptr, SHM_RDONLY);
    if (at == reinterpret_cast<void *>(-1)) {
        printf("key=%d, size=%d\n", info.key, info.size);
        printf("%s:%d, Error !!\n", "_shm_map", __LINE__);
        sys_log(LOG_ERR, "[mpool] Can't init share memory.");
        return false;
    }
    h->address = static_cast<uint8_t *>(at);
    h->mapped = 1;
    return true;
}
}  // namespace

namespace camcgi {
uint8_t mpool_state_checksum(const MPoolBuffState &state)
{
    uint32_t words[3] = {state.length, state.address, state.buffer_size};
    const uint8_t *b = reinterpret_cast<const uint8_t *>(words);
    unsigned sum = 0;
    for (size_t i = 0; i < sizeof words; ++i)
        sum += b[i];
    return static_cast<uint8_t>(sum & 0xff);
}
}

extern "C" int MPoolBuff_Initial(MPoolBuff **out, int params[3])
{
    if (!out || !params)
        return -1;
    MPoolBuff *h = static_cast<MPoolBuff *>(calloc(1, sizeof(MPoolBuff)));
    if (!h) {
        sys_log(LOG_ERR, "Can't alloc memory.");
        return -1;
    }
    h->mode = params[0];
    h->id = params[1];
    h->pool_num = params[2];
    h->fd = -1;
    if (!driver_open(h)) {
        MPoolBuff_Release(&h);
        return -1;
    }
    *out = h;
    return 0;
}

extern "C" int MPoolBuff_GetFileDescriptor(MPoolBuff *handle, int *fd)
{
    if (!handle || !fd || handle->fd < 0)
        return -1;
    *fd = handle->fd;
    return 0;
}

extern "C" int MPoolBuff_GetBuffer(MPoolBuff *h, MPoolBuffState *state)
{
    if (!h || !state || h->fd < 0)
        return -1;
    int ready = can_read_with_timeout(h->fd, 0);
    if (ready < 0) {
        printf("select %s\n", strerror(errno));
        return -1;
    }
    if (ready == 0)
        return 1;
    while (h->buffer_count < 1) {
        if (mpool_request(h->fd, MPOOL_IOCGBUFFERNUM, &h->buffer_count) < 0 || h->buffer_count < 1) {
            sys_log(LOG_ERR, "%s: MPOOL_IOCGBUFFERNUM fail.", "MPoolBuff_GetBuffer");
            h->buffer_count = 0;
            return -1;
        }
    }
    if (!h->mapped && !map_segment(h))
        return -1;
    BufferSlot slot = {};
    int r = mpool_request(h->fd, MPOOL_IOCGETBUF, &slot);
    if (r < 0) {
        sys_log(LOG_ERR, "%s: (pid=%d) No unused buffer.", "MPoolBuff_GetBuffer", getpid());
        return r;
    }
    if (slot.index < 0 || slot.index >= h->buffer_count || slot.length < 0 || slot.length > h->buffer_size) {
        sys_log(LOG_ERR, "%s: (pid=%d) No unused buffer.", "MPoolBuff_GetBuffer", getpid());
        return -1;  // a buffer outside the segment is never read
    }
    state->length = static_cast<uint32_t>(slot.length);
    state->address = static_cast<uint32_t>(h->buffer_size) * static_cast<uint32_t>(slot.index);
    state->buffer_size = static_cast<uint32_t>(h->buffer_size);
    state->checksum = camcgi::mpool_state_checksum(*state);
    return 0;
}

extern "C" int MPoolBuff_ReleaseBuffer(MPoolBuff *h, MPoolBuffState *state)
{
    if (!h || !state || h->fd < 0)
        return -1;
    if (state->checksum != camcgi::mpool_state_checksum(*state) || h->buffer_size < 1) {
        mpool_close(h->fd);
        h->fd = -1;
        sys_log(LOG_ERR, "[mpool] Data of MPoolBuffState is wrong.");
        return -1;
    }
    BufferSlot slot = {static_cast<int>(state->address / static_cast<uint32_t>(h->buffer_size)),
                       static_cast<int>(state->length)};
    return mpool_request(h->fd, MPOOL_IOCRELBUF, &slot) < 0 ? -1 : 0;
}

extern "C" void MPoolBuff_Release(MPoolBuff **handle)
{
    if (!handle || !*handle)
        return;
    MPoolBuff *h = *handle;
    if (h->mapped)
        shmdt(h->address);
    if (h->fd >= 0)
        mpool_close(h->fd);
    free(h);
    *handle = nullptr;
}

extern "C" int MPoolBuff_GetMPoolBuffInfo(MPoolBuffInfo *out)
{
    if (!out)
        return -1;
    std::memset(out, 0, sizeof *out);
    int fd = mpool_open(O_WRONLY);
    if (fd < 0) {
        sys_log(LOG_ERR, "[mpool] Can't open /dev/mpool.");
        return -1;
    }
    int result = 0;
    int n = 0;
    for (; n < kMaxPools; ++n) {
        if (!set_int(fd, MPOOL_IOCSMPOOLNUM, n))
            break;
        int count = 0;
        if (mpool_request(fd, MPOOL_IOCGBUFFERNUM, &count) < 0) {
            sys_log(LOG_ERR, "[mpool] ioctl MPOOL_IOCGBUFFERNUM fail.");
            result = -1;
            break;
        }
        if (count < 1) {
            sys_log(LOG_ERR, "[mpool] buffer number[%d] is incorrect.", count);
            result = -1;
            break;
        }
        ShmInfo info = {};
        if (mpool_request(fd, MPOOL_IOCGSHM, &info) < 0) {
            sys_log(LOG_ERR, "[mpool] ioctl MPOOL_IOCGSHM fail.");
            break;
        }
        if (info.size == 0)
            break;
        out->buffer_size[n] = round16(info.size / count);
        printf("==> %d) mpool buffer size = %d\n", n, out->buffer_size[n]);
    }
    out->pool_count = n;
    printf("==> mpool buffer number = %d\n", n);
    mpool_close(fd);
    return result;
}

extern "C" int __set_semvalue(int id)
{
    union semun {
        int val;
        struct semid_ds *buf;
        unsigned short *array;
    } arg;
    arg.val = 1;
    return semctl(id, 0, SETVAL, arg) != -1 ? 1 : 0;
}

extern "C" int __semaphore_init(int key, int *id)
{
    if (!id)
        return -1;
    int sem = semget(key, 1, IPC_CREAT | IPC_EXCL | kIpcMode);
    if (sem < 0 && errno == EEXIST) {
        *id = semget(key, 1, kIpcMode);
        return *id < 0 ? -1 : 1;
    }
    if (sem < 0)
        return -1;
    *id = sem;
    if (!__set_semvalue(sem)) {
        // A library never ends its host process: the caller gives up instead.
        fprintf(stderr, "Failed to initialize semphore\n");
        semctl(sem, 0, IPC_RMID);
        *id = -1;
        return -1;
    }
    return 0;
}

namespace {
int sem_step(int id, short delta, const char *failure)
{
    struct sembuf op = {0, delta, SEM_UNDO};
    int r;
    do {
        r = semop(id, &op, 1);
    } while (r < 0 && errno == EINTR);
    if (r < 0) {
        fprintf(stderr, "%s", failure);
        return 0;
    }
    return 1;
}
}

extern "C" int __semaphore_p(int id)
{
    return sem_step(id, -1, "semaphore_p failed\n");
}

extern "C" int __semaphore_v(int id)
{
    return sem_step(id, 1, "semaphore_v failed\n");
}
