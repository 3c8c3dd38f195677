#include "platform/ipc_keys.h"

#include "platform/command_runner.h"
#include "platform/path_root.h"

#include <cstdint>

namespace {
constexpr int kCameraKey = 1056;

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
    return command_backend() == CommandBackend::simulated ? root_key() : kCameraKey;
}

int sim_ipc_key(int n)
{
    return venc_info_ipc_key() + 1 + n;
}
