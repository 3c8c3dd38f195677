#include "platform/crypto.h"

#include <climits>
#include <cstring>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

namespace {

// Value of a base64 digit, -1 for any other byte.
int b64_value(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

}  // namespace

// Strict decoder: every byte must be a digit of the alphabet, followed by at most two "="
// which, when present, complete the last group of four.
extern "C" int b64_decode(const char *text, unsigned char *buf, int size)
{
    if (!text || size < 0 || (!buf && size > 0))
        return -1;
    size_t len = std::strlen(text);
    size_t digits = len;
    while (digits > 0 && len - digits < 2 && text[digits - 1] == '=')
        --digits;
    if (digits < len && len % 4 != 0)
        return -1;  // padding that does not complete a group
    if (digits % 4 == 1)
        return -1;  // a single digit cannot hold a byte
    size_t out_len = digits / 4 * 3 + (digits % 4 == 0 ? 0 : digits % 4 - 1);
    if (out_len > static_cast<size_t>(size) || out_len > INT_MAX)
        return -1;
    for (size_t i = 0; i < digits; ++i) {
        if (b64_value(static_cast<unsigned char>(text[i])) < 0)
            return -1;
    }
    size_t o = 0;
    unsigned bits = 0;
    int nbits = 0;
    for (size_t i = 0; i < digits; ++i) {
        bits = (bits << 6) | static_cast<unsigned>(b64_value(static_cast<unsigned char>(text[i])));
        nbits += 6;
        if (nbits >= 8) {
            nbits -= 8;
            buf[o++] = static_cast<unsigned char>(bits >> nbits);
            bits &= (1u << nbits) - 1;
        }
    }
    return static_cast<int>(o);
}

std::string b64_encode(std::string_view data)
{
    std::string out;
    out.resize(4 * ((data.size() + 2) / 3) + 1);  // EVP_EncodeBlock adds a NUL
    size_t o = 0;
    // EVP_EncodeBlock takes an int length: encode in pieces that are a multiple of 3.
    constexpr size_t kPiece = 3 * 1024 * 1024;
    for (size_t i = 0; i < data.size(); i += kPiece) {
        size_t n = data.size() - i < kPiece ? data.size() - i : kPiece;
        o += static_cast<size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char *>(&out[o]),
                                                 reinterpret_cast<const unsigned char *>(data.data() + i),
                                                 static_cast<int>(n)));
    }
    out.resize(o);
    return out;
}

namespace {
std::string hmac(const EVP_MD *digest, std::string_view key, std::string_view data)
{
    static const unsigned char empty = 0;
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int md_len = 0;
    const unsigned char *k = key.empty() ? &empty : reinterpret_cast<const unsigned char *>(key.data());
    const unsigned char *d = data.empty() ? &empty : reinterpret_cast<const unsigned char *>(data.data());
    if (key.size() > INT_MAX || !HMAC(digest, k, static_cast<int>(key.size()), d, data.size(), md, &md_len))
        return {};
    return std::string(reinterpret_cast<const char *>(md), md_len);
}
}  // namespace

std::string hmac_md5(std::string_view key, std::string_view data)
{
    return hmac(EVP_md5(), key, data);
}

std::string hmac_sha256(std::string_view key, std::string_view data)
{
    return hmac(EVP_sha256(), key, data);
}

extern "C" void g_S_lradHmacMd5(const unsigned char *data, int data_len, const unsigned char *key, int key_len,
                                unsigned char *digest)
{
    if (!digest)
        return;
    std::memset(digest, 0, 16);
    if (data_len < 0 || key_len < 0 || (!data && data_len > 0) || (!key && key_len > 0))
        return;
    std::string md = hmac_md5(std::string_view(reinterpret_cast<const char *>(key), static_cast<size_t>(key_len)),
                              std::string_view(reinterpret_cast<const char *>(data), static_cast<size_t>(data_len)));
    if (md.size() == 16)
        std::memcpy(digest, md.data(), 16);
}

std::string to_hex(std::string_view bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 0x0f];
    }
    return out;
}

int hex_digit_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool random_bytes(void *buf, size_t len)
{
    auto *p = static_cast<unsigned char *>(buf);
    while (len > 0) {
        int n = len > INT_MAX ? INT_MAX : static_cast<int>(len);
        if (RAND_bytes(p, n) != 1)
            return false;
        p += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

bool constant_time_equal(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    if (a.empty())
        return true;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}
