#include "sim/jpeg_writer.h"

#include <cstdio>
#include <cstring>
#include <jpeglib.h>

namespace {
void put_le32(std::string &s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>(v >> (8 * i));
}

// A fixed texture, so that a frame of a megapixel profile has a realistic size (about 0.1 byte a pixel).
const std::vector<uint8_t> &texture(int width, int height)
{
    thread_local std::vector<uint8_t> t;
    thread_local int tw = 0, th = 0;
    if (tw != width || th != height) {
        t.assign(static_cast<size_t>(width) * height, 0);
        uint32_t x = 2463534242u;
        for (size_t i = 0; i < t.size(); ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            size_t col = i % static_cast<size_t>(width), row = i / static_cast<size_t>(width);
            t[i] = static_cast<uint8_t>(((col / 8 + row / 8) % 2 ? 150 : 90) + (x & 0x07));
        }
        tw = width;
        th = height;
    }
    return t;
}
}  // namespace

std::vector<uint8_t> sim_jpeg_picture(int width, int height, int quality, uint64_t number, int64_t time_ms)
{
    const std::vector<uint8_t> &tex = texture(width, height);
    std::vector<uint8_t> rows(static_cast<size_t>(width) * 3);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char *out = nullptr;
    unsigned long out_size = 0;
    jpeg_mem_dest(&cinfo, &out, &out_size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.dct_method = JDCT_IFAST;
    jpeg_start_compress(&cinfo, TRUE);
    char comment[96];
    int clen = snprintf(comment, sizeof comment, "camcgi-sim frame=%llu time=%lld", static_cast<unsigned long long>(number),
                        static_cast<long long>(time_ms));
    jpeg_write_marker(&cinfo, JPEG_COM, reinterpret_cast<const JOCTET *>(comment), static_cast<unsigned>(clen));
    int shift = static_cast<int>(number * 8 % static_cast<uint64_t>(width));
    int block = height / 16 > 0 ? height / 16 : 1;
    while (cinfo.next_scanline < cinfo.image_height) {
        int y = static_cast<int>(cinfo.next_scanline);
        const uint8_t *src = tex.data() + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            uint8_t v = src[(x + shift) % width];
            // The frame number as 32 blocks along the top: white for a one, black for a zero.
            if (y < block) {
                int bit = x * 32 / width;
                v = (number >> (31 - bit)) & 1 ? 255 : 0;
            }
            rows[3 * x] = v;
            rows[3 * x + 1] = static_cast<uint8_t>(v / 2 + 64);
            rows[3 * x + 2] = static_cast<uint8_t>(255 - v);
        }
        JSAMPROW row = rows.data();
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::vector<uint8_t> jpeg(out, out + out_size);
    jpeg_destroy_compress(&cinfo);
    free(out);
    return jpeg;
}

std::string sim_frame_info(int width, int height, size_t jpeg_length)
{
    std::string info(120, '\0');
    put_le32(info, 0, static_cast<uint32_t>(width));
    put_le32(info, 4, static_cast<uint32_t>(height));
    put_le32(info, 20, static_cast<uint32_t>(jpeg_length));
    return info;
}
