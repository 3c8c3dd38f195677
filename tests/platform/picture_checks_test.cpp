// The platform's overlay picture checks against literal headers: what they accept, and the size
// the parsers read.
#include "platform/picture_checks.h"
#include "tests/support/pictures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct PictureCase {
    const char *name;
    std::string bytes;
    int width, height;  // 0, 0: refused
};

std::string bmp_with(uint32_t width, int32_t height, size_t at, const std::string &field)
{
    return bmp(width, static_cast<uint32_t>(height < 0 ? -height : height)).replace(at, field.size(), field);
}

// Each case is accepted exactly when it has a size, and the parser reads that size (0, 0 else).
template <size_t N>
void expect_cases(const PictureCase (&cases)[N], int (*check)(const char *, int),
                  int (*parse)(const char *, int, int *, int *))
{
    for (const PictureCase &c : cases) {
        SCOPED_TRACE(c.name);
        const int length = static_cast<int>(c.bytes.size());
        EXPECT_EQ(check(c.bytes.data(), length) != 0, c.width > 0);
        int w = -1, h = -1;
        EXPECT_EQ(parse(c.bytes.data(), length, &w, &h), c.width > 0 ? 0 : -1);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
    }
}

TEST(PictureChecks, GifHeaders)
{
    const PictureCase cases[] = {
        {"89a", gif(320, 96), 320, 96},
        {"87a", "GIF87a" + gif(2, 3).substr(6), 2, 3},
        {"the screen alone", gif(65535, 1).substr(0, 13), 65535, 1},
        {"cut inside the screen", gif(4, 4).substr(0, 12), 0, 0},
        {"no width", gif(0, 4), 0, 0},
        {"no height", gif(4, 0), 0, 0},
        {"another version", "GIF88a" + gif(4, 4).substr(6), 0, 0},
        {"a BMP", bmp(4, 4), 0, 0},
        {"nothing", "", 0, 0},
    };
    expect_cases(cases, check_GIF_foramt, g_F_n_ParseGIFResolution);
}

TEST(PictureChecks, BmpHeaders)
{
    const PictureCase cases[] = {
        {"bottom-up", bmp(64, 32), 64, 32},
        {"top-down", bmp_with(64, -32, 22, le32(static_cast<uint32_t>(-32))), 64, 32},
        {"no declared size", bmp_with(8, 8, 2, le32(0)), 8, 8},
        {"a core header", "BM" + le32(0) + le32(0) + le32(26) + le32(12) + le16(5) + le16(6) + le16(1) + le16(24) +
                              std::string(96, '\0'), 5, 6},
        {"cut inside the info header", bmp(8, 8).substr(0, 40), 0, 0},
        {"declared longer than sent", bmp_with(8, 8, 2, le32(100000)), 0, 0},
        {"pixels past the end", bmp_with(8, 8, 10, le32(100000)), 0, 0},
        {"pixels inside the headers", bmp_with(8, 8, 10, le32(20)), 0, 0},
        {"an unknown info header", bmp_with(8, 8, 14, le32(41)), 0, 0},
        {"no width", bmp(0, 8), 0, 0},
        {"no height", bmp(8, 0), 0, 0},
        {"another signature", "BA" + bmp(8, 8).substr(2), 0, 0},
        {"a GIF", gif(8, 8), 0, 0},
    };
    expect_cases(cases, check_Bitmap_foramt, g_F_n_ParseBMPResolution);
    EXPECT_EQ(check_Bitmap_foramt(nullptr, 100), 0);
}

}  // namespace
