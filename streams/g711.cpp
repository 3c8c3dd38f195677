#include "streams/g711.h"

namespace {
constexpr int kUlawClip = 8159;
constexpr int kUlawBias = 33;

// The segment whose upper end (2^(first_bits + s) - 1) holds magnitude; 8 beyond the last.
int segment(int magnitude, int first_bits)
{
    int s = 0;
    while (s < 8 && magnitude > (1 << (first_bits + s)) - 1)
        ++s;
    return s;
}
}  // namespace

extern "C" {

unsigned char linear2ulaw(int16_t sample)
{
    int v = sample >> 2;
    int mask = 0xFF;
    if (v < 0) {
        v = -v;
        mask = 0x7F;
    }
    if (v > kUlawClip)
        v = kUlawClip;
    v += kUlawBias;
    int seg = segment(v, 6);
    if (seg >= 8)
        return static_cast<unsigned char>(0x7F ^ mask);  // the clipped top of the last segment
    int code = (seg << 4) | ((v >> (seg + 1)) & 0x0F);
    return static_cast<unsigned char>(code ^ mask);
}

int16_t ulaw2linear(unsigned char code)
{
    int u = ~code & 0xFF;
    int t = (((u & 0x0F) << 3) + 0x84) << ((u & 0x70) >> 4);
    return static_cast<int16_t>((u & 0x80) ? 0x84 - t : t - 0x84);
}

unsigned char linear2alaw(int16_t sample)
{
    int v = sample >> 3;
    int mask = 0xD5;
    if (v < 0) {
        v = -v - 1;
        mask = 0x55;
    }
    int seg = segment(v, 5);
    if (seg >= 8)
        return static_cast<unsigned char>(0x7F ^ mask);
    int code = seg << 4;
    code |= seg < 2 ? (v >> 1) & 0x0F : (v >> seg) & 0x0F;
    return static_cast<unsigned char>(code ^ mask);
}

int16_t alaw2linear(unsigned char code)
{
    int a = code ^ 0x55;
    int t = (a & 0x0F) << 4;
    int seg = (a & 0x70) >> 4;
    if (seg == 0)
        t += 8;
    else
        t = (t + 0x108) << (seg - 1);
    return static_cast<int16_t>((a & 0x80) ? t : -t);
}

int g711_ulaw_decode(const unsigned char *codes, int n, int16_t *out)
{
    if (n < 1)
        return 0;
    for (int i = 0; i < n; ++i)
        out[i] = ulaw2linear(codes[i]);
    return 2 * n;
}

int g711_alaw_decode(const unsigned char *codes, int n, int16_t *out)
{
    if (n < 1)
        return 0;
    for (int i = 0; i < n; ++i)
        out[i] = alaw2linear(codes[i]);
    return 2 * n;
}

int g711_ulaw_encode(const int16_t *in, int n, unsigned char *out)
{
    int samples = n / 2;
    for (int i = 0; i < samples; ++i)
        out[i] = linear2ulaw(in[i]);
    return samples > 0 ? samples : 0;
}

int g711_alaw_encode(const int16_t *in, int n, unsigned char *out)
{
    int samples = n / 2;
    for (int i = 0; i < samples; ++i)
        out[i] = linear2alaw(in[i]);
    return samples > 0 ? samples : 0;
}

}  // extern "C"
