// The password-field cipher's C entry points over platform/field_cipher, with their size rules
// and messages.
#include "core/field_cipher_abi.h"

#include "platform/crypto.h"
#include "platform/field_cipher.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

extern "C" {
unsigned char AES_Sbox[256];
unsigned char AES_ShiftRowTab[16];
unsigned char AES_Sbox_Inv[256];
unsigned char AES_ShiftRowTab_Inv[16];
unsigned char AES_xtime[256];
}

namespace {
constexpr size_t kMaxKeyDigits = 2 * field_cipher_key_size;
constexpr size_t kMaxBlockDigits = 2 * field_cipher_block_size;
constexpr int kEncryptOutSize = kMaxBlockDigits + 1;

// The S-box and the permutation are in place when the library is loaded, before any caller
// can read them.
[[maybe_unused]] const bool g_tables_filled = [] {
    std::memcpy(AES_Sbox, field_cipher_fips_tables().sbox, sizeof AES_Sbox);
    std::memcpy(AES_ShiftRowTab, field_cipher_fips_tables().shift_rows, sizeof AES_ShiftRowTab);
    return true;
}();

// Held through each use: the derived tables are remade from the exported ones every time.
std::mutex g_tables_mutex;

// The tables a use reads, their inverses and AES_xtime made from AES_Sbox and AES_ShiftRowTab as
// they are now. Called with g_tables_mutex held.
FieldCipherTables exported_tables()
{
    field_cipher_invert(AES_Sbox, AES_ShiftRowTab, AES_Sbox_Inv, AES_ShiftRowTab_Inv);
    for (unsigned i = 0; i < 256; ++i)
        AES_xtime[i] = static_cast<unsigned char>(i & 0x80 ? (i << 1) ^ 0x11b : i << 1);
    return {AES_Sbox, AES_ShiftRowTab, AES_Sbox_Inv, AES_ShiftRowTab_Inv};
}

void encrypt_block(std::string_view key, unsigned char *block)
{
    std::lock_guard<std::mutex> lock(g_tables_mutex);
    field_cipher_encrypt_block(key, block, exported_tables());
}

void decrypt_block(std::string_view key, unsigned char *block)
{
    std::lock_guard<std::mutex> lock(g_tables_mutex);
    field_cipher_decrypt_block(key, block, exported_tables());
}

// The text itself is never printed: it may be a key or a password.
std::optional<std::string> decode_hex(std::string_view text)
{
    if (text.size() % 2 != 0) {
        fprintf(stderr, "[ERROR] %s:%u: input length error:%u\n", "aes.c", __LINE__, unsigned(text.size()));
        return std::nullopt;
    }
    std::optional<std::string> bytes = field_cipher_hex_decode(text);
    if (!bytes)
        fprintf(stderr, "[ERROR] %s:%u: input string error: %s\n", "aes.c", __LINE__, "(not shown)");
    return bytes;
}

bool key_too_long(std::string_view key_hex)
{
    if (key_hex.size() <= kMaxKeyDigits)
        return false;
    printf("We do not support key with length larger than %u bytes.\n", unsigned(field_cipher_key_size));
    return true;
}

void report_input_too_long()
{
    printf("We do not support input with length larger than %u bytes.\n", unsigned(field_cipher_block_size));
}

std::string_view clipped(const unsigned char *bytes, int len, size_t max)
{
    if (!bytes || len <= 0)
        return {};
    return std::string_view(reinterpret_cast<const char *>(bytes), std::min(static_cast<size_t>(len), max));
}

void transform(const unsigned char *key, int key_len, const unsigned char *data, int data_len,
               unsigned char *result, bool encrypt)
{
    std::string_view k = clipped(key, key_len, field_cipher_key_size);
    std::string_view d = clipped(data, data_len, field_cipher_block_size);
    unsigned char block[field_cipher_block_size] = {};
    std::memcpy(block, d.data(), d.size());
    if (encrypt)
        encrypt_block(k, block);
    else
        decrypt_block(k, block);
    std::memcpy(result, block, sizeof block);
}
}  // namespace

extern "C" char *g_F_s_AESEncrypt(const char *key_hex, const char *plaintext, char *out, int out_size)
{
    if (!out || out_size < kEncryptOutSize)
        return nullptr;
    std::memset(out, 0, static_cast<size_t>(out_size));
    std::string_view key_text = key_hex ? key_hex : "";
    std::string plain_hex = field_cipher_hex_encode(plaintext ? plaintext : "");
    if (key_too_long(key_text))
        return nullptr;
    if (plain_hex.size() > kMaxBlockDigits) {
        report_input_too_long();
        return nullptr;
    }
    std::optional<std::string> key = decode_hex(key_text);
    std::optional<std::string> plain = decode_hex(plain_hex);
    if (!key || key->empty() || !plain)
        return nullptr;
    unsigned char block[field_cipher_block_size] = {};
    std::memcpy(block, plain->data(), plain->size());
    encrypt_block(*key, block);
    std::string hex = field_cipher_hex_encode(std::string_view(reinterpret_cast<const char *>(block), sizeof block));
    std::memcpy(out, hex.c_str(), hex.size() + 1);
    return out;
}

extern "C" char *g_F_s_AESDecrypt(const char *key_hex, const char *cipher_hex, char *out, int out_size)
{
    if (!out || out_size < 1)
        return nullptr;
    std::memset(out, 0, static_cast<size_t>(out_size));
    std::string_view key_text = key_hex ? key_hex : "";
    std::string_view cipher_text = cipher_hex ? cipher_hex : "";
    if (key_too_long(key_text))
        return nullptr;
    if (cipher_text.size() > kMaxBlockDigits) {
        report_input_too_long();
        return nullptr;
    }
    std::optional<std::string> key = decode_hex(key_text);
    std::optional<std::string> data = decode_hex(cipher_text);
    if (!key || key->empty() || !data || data->empty())
        return nullptr;
    unsigned char block[field_cipher_block_size] = {};
    std::memcpy(block, data->data(), data->size());
    decrypt_block(*key, block);
    // One byte stays for the terminating zero, so a full block never runs into what follows.
    size_t n = std::min(static_cast<size_t>(out_size) - 1, sizeof block);
    std::memcpy(out, block, n);
    std::memset(block, 0, sizeof block);
    return out;
}

extern "C" int aesencrypt(const unsigned char *key, int key_len, const unsigned char *data, int data_len,
                          unsigned char *result)
{
    if (result)
        transform(key, key_len, data, data_len, result, true);
    return 1;
}

extern "C" int asedecrypt(const unsigned char *key, int key_len, const unsigned char *data, int data_len,
                          unsigned char *result)
{
    if (result)
        transform(key, key_len, data, data_len, result, false);
    return 1;
}

extern "C" void generate_random_array(unsigned char *buf, int len)
{
    if (buf && len > 0 && !random_bytes(buf, static_cast<size_t>(len)))
        std::memset(buf, 0, static_cast<size_t>(len));
}
