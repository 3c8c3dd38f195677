// The MD5 message digest (RFC 1321) and the HTTP Digest computations built on it (RFC 2617).
#pragma once
#include <cstddef>
#include <cstdint>

namespace camcgi {
constexpr size_t HASHLEN = 16;
constexpr size_t HASHHEXLEN = 32;
using HASH = unsigned char[HASHLEN];
using HASHHEX = char[HASHHEXLEN + 1];

struct MD5Context {
    uint32_t state[4];       // A, B, C, D
    uint32_t count[2];       // bits processed, low word first
    unsigned char buffer[64];
};

void MD5Init(MD5Context *context);
void MD5Update(MD5Context *context, const void *input, size_t length);
// Writes the digest and clears the whole context.
void MD5Final(unsigned char digest[HASHLEN], MD5Context *context);

// Lower-case hexadecimal of a digest, zero-terminated.
void CvtHex(const unsigned char bin[HASHLEN], HASHHEX hex);

// HA1 = MD5(user:realm:password); for "md5-sess", MD5(HA1 bytes:nonce:cnonce).
void DigestCalcHA1(const char *alg, const char *user_name, const char *realm, const char *password,
                   const char *nonce, const char *cnonce, HASHHEX session_key);
// The request digest of RFC 2617; hentity is the 32-character entity digest used for "auth-int".
void DigestCalcResponse(const HASHHEX ha1, const char *nonce, const char *nc, const char *cnonce,
                        const char *qop, const char *method, const char *uri, const HASHHEX hentity,
                        HASHHEX response);
}  // namespace camcgi
