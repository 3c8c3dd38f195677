#include "platform/picture_checks.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kGifHeader = 13;       // signature, version, logical screen descriptor
constexpr int kBmpFileHeader = 14;   // "BM", file size, reserved, pixel data offset
constexpr uint32_t kBmpInfoSizes[] = {12, 40, 52, 56, 64, 108, 124};

uint32_t le16(const char *p)
{
    auto b = reinterpret_cast<const unsigned char *>(p);
    return b[0] | b[1] << 8;
}

uint32_t le32(const char *p)
{
    auto b = reinterpret_cast<const unsigned char *>(p);
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
}

bool gif_size(const char *data, int length, int &width, int &height)
{
    if (!data || length < kGifHeader)
        return false;
    if (std::memcmp(data, "GIF87a", 6) != 0 && std::memcmp(data, "GIF89a", 6) != 0)
        return false;
    width = static_cast<int>(le16(data + 6));
    height = static_cast<int>(le16(data + 8));
    return width > 0 && height > 0;
}

bool bmp_size(const char *data, int length, int &width, int &height)
{
    if (!data || length < kBmpFileHeader + 12 || data[0] != 'B' || data[1] != 'M')
        return false;
    const uint32_t len = static_cast<uint32_t>(length);
    const uint32_t declared = le32(data + 2), offset = le32(data + 10), info = le32(data + 14);
    bool known = false;
    for (uint32_t size : kBmpInfoSizes)
        known = known || info == size;
    if (!known || kBmpFileHeader + info > len || offset < kBmpFileHeader + info || offset >= len ||
        (declared != 0 && declared > len))
        return false;
    int64_t w, h;
    if (info == 12) {
        w = le16(data + 18);
        h = le16(data + 20);
    } else {
        w = static_cast<int32_t>(le32(data + 18));
        h = static_cast<int32_t>(le32(data + 22));
    }
    h = std::llabs(h);  // negative: rows stored top-down
    if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX)
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

template <typename Reader>
int parsed(Reader reader, const char *data, int length, int *width, int *height)
{
    int w = 0, h = 0;
    bool ok = reader(data, length, w, h);
    if (width)
        *width = ok ? w : 0;
    if (height)
        *height = ok ? h : 0;
    return ok ? 0 : -1;
}

}  // namespace

extern "C" int check_GIF_foramt(const char *data, int length)
{
    int w, h;
    return gif_size(data, length, w, h) ? 1 : 0;
}

extern "C" int check_Bitmap_foramt(const char *data, int length)
{
    int w, h;
    return bmp_size(data, length, w, h) ? 1 : 0;
}

extern "C" int g_F_n_ParseGIFResolution(const char *data, int length, int *width, int *height)
{
    return parsed(gif_size, data, length, width, height);
}

extern "C" int g_F_n_ParseBMPResolution(const char *data, int length, int *width, int *height)
{
    return parsed(bmp_size, data, length, width, height);
}
