// The overlay picture checks on any bytes: reading stays within the length, a picture is accepted
// exactly when its size parses, and an accepted one has a width and a height.
#include "platform/picture_checks.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A copy of just the input's length, so ASan sees any read past it.
    std::vector<char> bytes(data, data + size);
    const char *p = bytes.empty() ? "" : bytes.data();
    const int length = static_cast<int>(size);
    int w = -1, h = -1;
    bool parsed = g_F_n_ParseGIFResolution(p, length, &w, &h) == 0;
    if (parsed != (check_GIF_foramt(p, length) != 0) || (parsed ? w <= 0 || h <= 0 : w != 0 || h != 0))
        __builtin_trap();
    parsed = g_F_n_ParseBMPResolution(p, length, &w, &h) == 0;
    if (parsed != (check_Bitmap_foramt(p, length) != 0) || (parsed ? w <= 0 || h <= 0 : w != 0 || h != 0))
        __builtin_trap();
    return 0;
}
