// The password-field cipher's C entry points: texts in hexadecimal, keyed with a session's
// private key. The cipher itself is platform/field_cipher.
#pragma once
#include "camcgi/export.h"

extern "C" {
// FIPS-197 S-box and ShiftRows permutation, their inverses, and multiplication by two in GF(2^8).
// The cipher reads the first two at each use and remakes the other three from them first.
CAMCGI_EXPORT extern unsigned char AES_Sbox[256];
CAMCGI_EXPORT extern unsigned char AES_ShiftRowTab[16];
CAMCGI_EXPORT extern unsigned char AES_Sbox_Inv[256];
CAMCGI_EXPORT extern unsigned char AES_ShiftRowTab_Inv[16];
CAMCGI_EXPORT extern unsigned char AES_xtime[256];

// out holds 129 bytes or more: 128 lower-case digits of the enciphered 64-byte block. 0 on error.
CAMCGI_EXPORT char *g_F_s_AESEncrypt(const char *key_hex, const char *plaintext, char *out, int out_size);
// out receives the deciphered block, zero-padded, cut to out_size - 1 bytes and always
// terminated. 0 on error.
CAMCGI_EXPORT char *g_F_s_AESDecrypt(const char *key_hex, const char *cipher_hex, char *out, int out_size);
// Block transforms of up to 64 data bytes under up to 32 key bytes into result (64 bytes); 1.
CAMCGI_EXPORT int aesencrypt(const unsigned char *key, int key_len, const unsigned char *data, int data_len,
               unsigned char *result);
CAMCGI_EXPORT int asedecrypt(const unsigned char *key, int key_len, const unsigned char *data, int data_len,
               unsigned char *result);
CAMCGI_EXPORT void generate_random_array(unsigned char *buf, int len);
}
