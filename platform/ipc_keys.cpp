#include "platform/ipc_keys.h"

#include "platform/command_runner.h"
#include "platform/path_root.h"

#include <cstdint>

namespace {
constexpr int kCameraKey = 1056;
constexpr int kAudioEncKey = 0x2fff;
constexpr int kAudioSemKey = 0x3fff;
constexpr int kHlsQueueKey = 0x26ef;
// Simulated keys past those the simulated camera's own segments take.
constexpr int kSimAudioEnc = 60, kSimAudioSem = 61, kSimHlsQueue = 62;

bool simulated()
{
    return command_backend() == CommandBackend::simulated;
}

int root_key()
{
    uint32_t h = 2166136261u;  // FNV-1a over the root
    for (unsigned char c : path_root())
        h = (h ^ c) * 16777619u;
    return 0x10000000 + static_cast<int>(h & 0xffffff) * 64;
}
}

int venc_info_ipc_key()
{
    return simulated() ? root_key() : kCameraKey;
}

int audio_enc_ipc_key()
{
    return simulated() ? sim_ipc_key(kSimAudioEnc) : kAudioEncKey;
}

int audio_sem_ipc_key()
{
    return simulated() ? sim_ipc_key(kSimAudioSem) : kAudioSemKey;
}

int hls_queue_ipc_key()
{
    return simulated() ? sim_ipc_key(kSimHlsQueue) : kHlsQueueKey;
}

int sim_ipc_key(int n)
{
    return venc_info_ipc_key() + 1 + n;
}
