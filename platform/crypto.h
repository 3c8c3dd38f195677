// Thin wrappers over OpenSSL.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

extern "C" {
// Decodes base64 text into buf (at most size bytes); decoded length, -1 on bad input or overflow.
int b64_decode(const char *text, unsigned char *buf, int size);
// RFC 2104 HMAC-MD5 of data under key into the 16 bytes of digest (all zero when it fails).
void g_S_lradHmacMd5(const unsigned char *data, int data_len, const unsigned char *key, int key_len,
                     unsigned char *digest);
}
std::string b64_encode(std::string_view data);
// 16-byte HMAC-MD5 of data under key.
std::string hmac_md5(std::string_view key, std::string_view data);
// 32-byte HMAC-SHA-256 of data under key.
std::string hmac_sha256(std::string_view key, std::string_view data);
std::string to_hex(std::string_view bytes);  // lower-case
int hex_digit_value(char c);                  // 0 to 15; -1 for a byte that is no hexadecimal digit
bool random_bytes(void *buf, size_t len);     // the system's random source
bool constant_time_equal(std::string_view a, std::string_view b);
