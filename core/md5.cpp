// MD5 as RFC 1321 gives it, and the Digest request computation of RFC 2617.
#include "core/md5.h"

#include <cstring>
#include <strings.h>

namespace camcgi {

namespace {
constexpr int S11 = 7, S12 = 12, S13 = 17, S14 = 22;
constexpr int S21 = 5, S22 = 9, S23 = 14, S24 = 20;
constexpr int S31 = 4, S32 = 11, S33 = 16, S34 = 23;
constexpr int S41 = 6, S42 = 10, S43 = 15, S44 = 21;

const unsigned char kPadding[64] = {0x80};

inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); }
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return (x & z) | (y & ~z); }
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }
inline uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline void FF(uint32_t &a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t ac)
{
    a = rotl(a + F(b, c, d) + x + ac, s) + b;
}
inline void GG(uint32_t &a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t ac)
{
    a = rotl(a + G(b, c, d) + x + ac, s) + b;
}
inline void HH(uint32_t &a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t ac)
{
    a = rotl(a + H(b, c, d) + x + ac, s) + b;
}
inline void II(uint32_t &a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t ac)
{
    a = rotl(a + I(b, c, d) + x + ac, s) + b;
}

// Little-endian words to bytes and back, whatever the machine's byte order.
void encode(unsigned char *out, const uint32_t *in, size_t len)
{
    for (size_t i = 0, j = 0; j < len; ++i, j += 4) {
        out[j] = static_cast<unsigned char>(in[i] & 0xff);
        out[j + 1] = static_cast<unsigned char>((in[i] >> 8) & 0xff);
        out[j + 2] = static_cast<unsigned char>((in[i] >> 16) & 0xff);
        out[j + 3] = static_cast<unsigned char>((in[i] >> 24) & 0xff);
    }
}

void decode(uint32_t *out, const unsigned char *in, size_t len)
{
    for (size_t i = 0, j = 0; j < len; ++i, j += 4)
        out[i] = static_cast<uint32_t>(in[j]) | (static_cast<uint32_t>(in[j + 1]) << 8) |
                 (static_cast<uint32_t>(in[j + 2]) << 16) | (static_cast<uint32_t>(in[j + 3]) << 24);
}

void transform(uint32_t state[4], const unsigned char block[64])
{
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], x[16];
    decode(x, block, 64);

    FF(a, b, c, d, x[0], S11, 0xd76aa478);
    FF(d, a, b, c, x[1], S12, 0xe8c7b756);
    FF(c, d, a, b, x[2], S13, 0x242070db);
    FF(b, c, d, a, x[3], S14, 0xc1bdceee);
    FF(a, b, c, d, x[4], S11, 0xf57c0faf);
    FF(d, a, b, c, x[5], S12, 0x4787c62a);
    FF(c, d, a, b, x[6], S13, 0xa8304613);
    FF(b, c, d, a, x[7], S14, 0xfd469501);
    FF(a, b, c, d, x[8], S11, 0x698098d8);
    FF(d, a, b, c, x[9], S12, 0x8b44f7af);
    FF(c, d, a, b, x[10], S13, 0xffff5bb1);
    FF(b, c, d, a, x[11], S14, 0x895cd7be);
    FF(a, b, c, d, x[12], S11, 0x6b901122);
    FF(d, a, b, c, x[13], S12, 0xfd987193);
    FF(c, d, a, b, x[14], S13, 0xa679438e);
    FF(b, c, d, a, x[15], S14, 0x49b40821);

    GG(a, b, c, d, x[1], S21, 0xf61e2562);
    GG(d, a, b, c, x[6], S22, 0xc040b340);
    GG(c, d, a, b, x[11], S23, 0x265e5a51);
    GG(b, c, d, a, x[0], S24, 0xe9b6c7aa);
    GG(a, b, c, d, x[5], S21, 0xd62f105d);
    GG(d, a, b, c, x[10], S22, 0x02441453);
    GG(c, d, a, b, x[15], S23, 0xd8a1e681);
    GG(b, c, d, a, x[4], S24, 0xe7d3fbc8);
    GG(a, b, c, d, x[9], S21, 0x21e1cde6);
    GG(d, a, b, c, x[14], S22, 0xc33707d6);
    GG(c, d, a, b, x[3], S23, 0xf4d50d87);
    GG(b, c, d, a, x[8], S24, 0x455a14ed);
    GG(a, b, c, d, x[13], S21, 0xa9e3e905);
    GG(d, a, b, c, x[2], S22, 0xfcefa3f8);
    GG(c, d, a, b, x[7], S23, 0x676f02d9);
    GG(b, c, d, a, x[12], S24, 0x8d2a4c8a);

    HH(a, b, c, d, x[5], S31, 0xfffa3942);
    HH(d, a, b, c, x[8], S32, 0x8771f681);
    HH(c, d, a, b, x[11], S33, 0x6d9d6122);
    HH(b, c, d, a, x[14], S34, 0xfde5380c);
    HH(a, b, c, d, x[1], S31, 0xa4beea44);
    HH(d, a, b, c, x[4], S32, 0x4bdecfa9);
    HH(c, d, a, b, x[7], S33, 0xf6bb4b60);
    HH(b, c, d, a, x[10], S34, 0xbebfbc70);
    HH(a, b, c, d, x[13], S31, 0x289b7ec6);
    HH(d, a, b, c, x[0], S32, 0xeaa127fa);
    HH(c, d, a, b, x[3], S33, 0xd4ef3085);
    HH(b, c, d, a, x[6], S34, 0x04881d05);
    HH(a, b, c, d, x[9], S31, 0xd9d4d039);
    HH(d, a, b, c, x[12], S32, 0xe6db99e5);
    HH(c, d, a, b, x[15], S33, 0x1fa27cf8);
    HH(b, c, d, a, x[2], S34, 0xc4ac5665);

    II(a, b, c, d, x[0], S41, 0xf4292244);
    II(d, a, b, c, x[7], S42, 0x432aff97);
    II(c, d, a, b, x[14], S43, 0xab9423a7);
    II(b, c, d, a, x[5], S44, 0xfc93a039);
    II(a, b, c, d, x[12], S41, 0x655b59c3);
    II(d, a, b, c, x[3], S42, 0x8f0ccc92);
    II(c, d, a, b, x[10], S43, 0xffeff47d);
    II(b, c, d, a, x[1], S44, 0x85845dd1);
    II(a, b, c, d, x[8], S41, 0x6fa87e4f);
    II(d, a, b, c, x[15], S42, 0xfe2ce6e0);
    II(c, d, a, b, x[6], S43, 0xa3014314);
    II(b, c, d, a, x[13], S44, 0x4e0811a1);
    II(a, b, c, d, x[4], S41, 0xf7537e82);
    II(d, a, b, c, x[11], S42, 0xbd3af235);
    II(c, d, a, b, x[2], S43, 0x2ad7d2bb);
    II(b, c, d, a, x[9], S44, 0xeb86d391);

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    std::memset(x, 0, sizeof x);  // the message words may be secret
}

void md5_text(MD5Context &ctx, const char *s)
{
    if (s)
        MD5Update(&ctx, s, std::strlen(s));
}

void md5_colon(MD5Context &ctx)
{
    MD5Update(&ctx, ":", 1);
}
}

void MD5Init(MD5Context *context)
{
    context->count[0] = context->count[1] = 0;
    context->state[0] = 0x67452301;
    context->state[1] = 0xefcdab89;
    context->state[2] = 0x98badcfe;
    context->state[3] = 0x10325476;
}

void MD5Update(MD5Context *context, const void *data, size_t length)
{
    const unsigned char *input = static_cast<const unsigned char *>(data);
    size_t index = (context->count[0] >> 3) & 0x3f;
    uint64_t bits = (static_cast<uint64_t>(context->count[1]) << 32 | context->count[0]) +
                    (static_cast<uint64_t>(length) << 3);
    context->count[0] = static_cast<uint32_t>(bits);
    context->count[1] = static_cast<uint32_t>(bits >> 32);

    size_t room = 64 - index;
    size_t i = 0;
    if (length >= room) {
        std::memcpy(&context->buffer[index], input, room);
        transform(context->state, context->buffer);
        for (i = room; i + 63 < length; i += 64)
            transform(context->state, &input[i]);
        index = 0;
    }
    if (length > i)
        std::memcpy(&context->buffer[index], &input[i], length - i);
}

void MD5Final(unsigned char digest[HASHLEN], MD5Context *context)
{
    unsigned char bits[8];
    encode(bits, context->count, 8);
    size_t index = (context->count[0] >> 3) & 0x3f;
    size_t pad = index < 56 ? 56 - index : 120 - index;
    MD5Update(context, kPadding, pad);
    MD5Update(context, bits, 8);
    encode(digest, context->state, 16);
    std::memset(context, 0, sizeof *context);
}

void CvtHex(const unsigned char bin[HASHLEN], HASHHEX hex)
{
    static const char kDigits[] = "0123456789abcdef";
    for (size_t i = 0; i < HASHLEN; ++i) {
        hex[i * 2] = kDigits[(bin[i] >> 4) & 0xf];
        hex[i * 2 + 1] = kDigits[bin[i] & 0xf];
    }
    hex[HASHHEXLEN] = '\0';
}

void DigestCalcHA1(const char *alg, const char *user_name, const char *realm, const char *password,
                   const char *nonce, const char *cnonce, HASHHEX session_key)
{
    MD5Context ctx;
    HASH ha1;
    MD5Init(&ctx);
    md5_text(ctx, user_name);
    md5_colon(ctx);
    md5_text(ctx, realm);
    md5_colon(ctx);
    md5_text(ctx, password);
    MD5Final(ha1, &ctx);
    if (alg && strcasecmp(alg, "md5-sess") == 0) {
        MD5Init(&ctx);
        MD5Update(&ctx, ha1, HASHLEN);
        md5_colon(ctx);
        md5_text(ctx, nonce);
        md5_colon(ctx);
        md5_text(ctx, cnonce);
        MD5Final(ha1, &ctx);
    }
    CvtHex(ha1, session_key);
}

void DigestCalcResponse(const HASHHEX ha1, const char *nonce, const char *nc, const char *cnonce,
                        const char *qop, const char *method, const char *uri, const HASHHEX hentity,
                        HASHHEX response)
{
    MD5Context ctx;
    HASH ha2;
    HASH resp;
    HASHHEX ha2_hex;

    MD5Init(&ctx);
    md5_text(ctx, method);
    md5_colon(ctx);
    md5_text(ctx, uri);
    if (qop && strcasecmp(qop, "auth-int") == 0) {
        md5_colon(ctx);
        MD5Update(&ctx, hentity, HASHHEXLEN);
    }
    MD5Final(ha2, &ctx);
    CvtHex(ha2, ha2_hex);

    MD5Init(&ctx);
    MD5Update(&ctx, ha1, HASHHEXLEN);
    md5_colon(ctx);
    md5_text(ctx, nonce);
    md5_colon(ctx);
    if (qop && *qop) {
        md5_text(ctx, nc);
        md5_colon(ctx);
        md5_text(ctx, cnonce);
        md5_colon(ctx);
        md5_text(ctx, qop);
        md5_colon(ctx);
    }
    MD5Update(&ctx, ha2_hex, HASHHEXLEN);
    MD5Final(resp, &ctx);
    CvtHex(resp, response);
}

}  // namespace camcgi
