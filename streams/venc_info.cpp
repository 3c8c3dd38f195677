#include "streams/venc_info.h"

#include "platform/ipc_keys.h"
#include "streams/mpool.h"

#include <cstdlib>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace {
constexpr int kRecordSize = 1196;
constexpr int kMaxEntries = 32;

// One copy into or out of the record under the semaphore; a failed P skips the copy.
bool guarded_copy(VencInfoHandle *h, void *to, const void *from, size_t n)
{
    if (!__semaphore_p(h->sem_id))
        return false;
    std::memcpy(to, from, n);
    __semaphore_v(h->sem_id);
    return true;
}

int entry_bound(const VencInfo &info)
{
    return info.profile_count < kMaxEntries ? info.profile_count : kMaxEntries;
}
}  // namespace

extern "C" int VencInfo_Init(VencInfoHandle **out)
{
    if (!out)
        return -1;
    VencInfoHandle *h = static_cast<VencInfoHandle *>(calloc(1, sizeof(VencInfoHandle)));
    if (!h) {
        printf("%s: malloc memory fail.\n", "VencInfo_Init");
        return -1;
    }
    h->size = kRecordSize;
    h->key = venc_info_ipc_key();
    h->shm_id = shmget(h->key, kRecordSize, IPC_CREAT | 0600);
    void *at = reinterpret_cast<void *>(-1);
    if (h->shm_id < 0)
        printf("key=%d, size=%d\n%s:%d, Error !!\n", h->key, kRecordSize, "_shm_map", 35);
    else if ((at = shmat(h->shm_id, nullptr, 0)) == reinterpret_cast<void *>(-1))
        printf("%s:%d, Error !!\n", "_shm_map", 39);
    if (at == reinterpret_cast<void *>(-1)) {
        printf("%s: map ipc fail.\n", "VencInfo_Init");
        free(h);
        return -1;
    }
    h->address = at;
    if (__semaphore_init(h->key, &h->sem_id) < 0) {
        shmdt(at);
        free(h);
        return -1;
    }
    h->data = static_cast<VencInfo *>(at);
    *out = h;
    return 0;
}

extern "C" int VencInfo_Destroy(VencInfoHandle **h)
{
    if (!h || !*h)
        return 0;
    if ((*h)->address)
        shmdt((*h)->address);
    free(*h);
    *h = nullptr;
    return 0;
}

extern "C" int VencInfo_Read(VencInfoHandle *h, VencInfo *out)
{
    if (!h || !out)
        return -1;
    return guarded_copy(h, out, h->data, sizeof(VencInfo)) ? 0 : -1;
}

extern "C" int VencInfo_ReadProfileState(VencInfoHandle *h, int index, VencProfileState *out)
{
    if (!h) {
        printf("%s: obj is NULL.\n", "VencInfo_ReadProfileState");
        return -1;
    }
    if (!out) {
        printf("%s: ProfileState is NULL.\n", "VencInfo_ReadProfileState");
        return -1;
    }
    // The count is read outside the semaphore; the bound keeps a torn or wild count inside the table.
    int count = __atomic_load_n(&h->data->profile_count, __ATOMIC_ACQUIRE);
    int bound = count < kMaxEntries ? count : kMaxEntries;
    if (index < 0 || index >= bound) {
        printf("%s: Incorrect profile no (%d).\n", "VencInfo_ReadProfileState", index);
        return -1;
    }
    return guarded_copy(h, out, &h->data->profiles[index], sizeof(VencProfileState)) ? 0 : -1;
}

extern "C" int VencInfo_UpdateVencState(VencInfoHandle *h, const VencInfo *in)
{
    if (!h || !in)
        return -1;
    return guarded_copy(h, h->data, in, sizeof(VencInfo)) ? 0 : -1;
}

extern "C" int VencInfo_UpdateProfileState(VencInfoHandle *h, const VencProfileState *in)
{
    if (!h || !in || in->number < 0 || in->number >= kMaxEntries)
        return -1;
    return guarded_copy(h, &h->data->profiles[in->number], in, sizeof(VencProfileState)) ? 0 : -1;
}

extern "C" int VencInfo_UpdateVideoInputState(void)
{
    return 0;
}

extern "C" int VencInfo_Dump(VencInfoHandle *h, FILE *out)
{
    if (!h || !out)
        return -1;
    VencInfo info;
    if (VencInfo_Read(h, &info) != 0)
        return -1;
    if (info.valid) {
        char name[sizeof info.name + 1] = {};
        std::memcpy(name, info.name, sizeof info.name);
        fprintf(out, "=== %s ===\n", name);
        fprintf(out, "fps=%d, count=%lu\n", info.fps, static_cast<unsigned long>(info.count));
    }
    for (int i = 0; i < entry_bound(info); ++i) {
        const VencProfileState &p = info.profiles[i];
        if (!p.valid)
            continue;
        char codec[5] = {};
        std::memcpy(codec, p.codec, 4);
        fprintf(out, "=== Profile %d ===\n", i);
        fprintf(out, "dim=%dx%d, codec=%s, pool=%d\n", p.width, p.height, codec, p.pool);
        fprintf(out, "fps=%d, bps=%d, count=%lu\n", p.fps, p.bps, static_cast<unsigned long>(p.count));
    }
    return 0;
}
