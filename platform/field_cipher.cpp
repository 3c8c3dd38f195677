#include "platform/field_cipher.h"

#include "platform/crypto.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr unsigned rotl8(unsigned x, unsigned n)
{
    return ((x << n) | (x >> (8 - n))) & 0xFF;
}

// The AES S-box: multiplicative inverse in GF(2^8) followed by the affine map of FIPS-197.
constexpr std::array<unsigned char, 256> make_sbox()
{
    std::array<unsigned char, 256> s{};
    unsigned p = 1, q = 1;
    do {
        p = (p ^ (p << 1) ^ ((p & 0x80) ? 0x1B : 0)) & 0xFF;  // p * 3
        q ^= q << 1;                                          // q / 3
        q ^= q << 2;
        q ^= q << 4;
        q &= 0xFF;
        if (q & 0x80)
            q ^= 0x09;
        unsigned x = q ^ rotl8(q, 1) ^ rotl8(q, 2) ^ rotl8(q, 3) ^ rotl8(q, 4);
        s[p] = static_cast<unsigned char>(x ^ 0x63);
    } while (p != 1);
    s[0] = 0x63;
    return s;
}

constexpr std::array<unsigned char, 256> kSbox = make_sbox();
constexpr std::array<unsigned char, 16> kShiftRows = {0, 5, 10, 15, 4, 9, 14, 3, 8, 13, 2, 7, 12, 1, 6, 11};

struct InverseTables {
    std::array<unsigned char, 256> sbox{};
    std::array<unsigned char, 16> shift_rows{};
};

constexpr InverseTables make_inverses()
{
    InverseTables inv;
    for (unsigned i = 0; i < 256; ++i)
        inv.sbox[kSbox[i]] = static_cast<unsigned char>(i);
    for (unsigned i = 0; i < 16; ++i)
        inv.shift_rows[kShiftRows[i]] = static_cast<unsigned char>(i);
    return inv;
}

constexpr InverseTables kInverses = make_inverses();
constexpr FieldCipherTables kFipsTables = {kSbox.data(), kShiftRows.data(), kInverses.sbox.data(),
                                           kInverses.shift_rows.data()};

std::array<unsigned char, field_cipher_key_size> padded_key(std::string_view key)
{
    std::array<unsigned char, field_cipher_key_size> k{};
    std::memcpy(k.data(), key.data(), std::min(key.size(), k.size()));
    return k;
}

// A caller's table may hold anything: the permutation stays inside the state.
void permute(unsigned char *state, const unsigned char *table)
{
    unsigned char old[16];
    std::memcpy(old, state, 16);
    for (unsigned i = 0; i < 16; ++i)
        state[i] = old[table[i] & 15];
}

// Key bytes of a key text, or nullopt when the text is too long, not hexadecimal or empty.
std::optional<std::string> decode_key(std::string_view key_hex)
{
    if (key_hex.size() > 2 * field_cipher_key_size)
        return std::nullopt;
    auto key = field_cipher_hex_decode(key_hex);
    if (!key || key->empty())
        return std::nullopt;
    return key;
}

}  // namespace

const FieldCipherTables &field_cipher_fips_tables()
{
    return kFipsTables;
}

void field_cipher_invert(const unsigned char *sbox, const unsigned char *shift_rows, unsigned char *sbox_inv,
                         unsigned char *shift_rows_inv)
{
    for (unsigned i = 0; i < 256; ++i)
        sbox_inv[sbox[i]] = static_cast<unsigned char>(i);
    for (unsigned i = 0; i < 16; ++i)
        shift_rows_inv[shift_rows[i] & 15] = static_cast<unsigned char>(i);
}

void field_cipher_encrypt_block(std::string_view key, unsigned char block[field_cipher_block_size],
                                const FieldCipherTables &tables)
{
    auto k = padded_key(key);
    for (size_t s = 0; s < field_cipher_block_size; s += 16) {
        unsigned char *state = block + s;
        for (unsigned i = 0; i < 16; ++i)
            state[i] = tables.sbox[state[i] ^ k[i]];
        permute(state, tables.shift_rows);
        for (unsigned i = 0; i < 16; ++i)
            state[i] ^= k[16 + i];
    }
}

void field_cipher_decrypt_block(std::string_view key, unsigned char block[field_cipher_block_size],
                                const FieldCipherTables &tables)
{
    auto k = padded_key(key);
    for (size_t s = 0; s < field_cipher_block_size; s += 16) {
        unsigned char *state = block + s;
        for (unsigned i = 0; i < 16; ++i)
            state[i] ^= k[16 + i];
        permute(state, tables.shift_rows_inv);
        for (unsigned i = 0; i < 16; ++i)
            state[i] = tables.sbox_inv[state[i]] ^ k[i];
    }
}

std::optional<std::string> field_cipher_hex_decode(std::string_view hex)
{
    if (hex.size() % 2 != 0)
        return std::nullopt;
    std::string out;
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = hex_digit_value(hex[i]), lo = hex_digit_value(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out.push_back(static_cast<char>(hi * 16 + lo));
    }
    return out;
}

std::string field_cipher_hex_encode(std::string_view bytes)
{
    return to_hex(bytes);
}

std::optional<std::string> field_cipher_encrypt_hex(std::string_view key_hex, std::string_view plaintext)
{
    if (plaintext.size() > field_cipher_block_size)
        return std::nullopt;
    auto key = decode_key(key_hex);
    if (!key)
        return std::nullopt;
    unsigned char block[field_cipher_block_size] = {};
    std::memcpy(block, plaintext.data(), plaintext.size());
    field_cipher_encrypt_block(*key, block);
    return field_cipher_hex_encode(std::string_view(reinterpret_cast<const char *>(block), sizeof block));
}

std::optional<std::string> field_cipher_decrypt_hex(std::string_view key_hex, std::string_view cipher_hex)
{
    if (cipher_hex.size() > 2 * field_cipher_block_size)
        return std::nullopt;
    auto key = decode_key(key_hex);
    auto data = field_cipher_hex_decode(cipher_hex);
    if (!key || !data || data->empty())
        return std::nullopt;
    unsigned char block[field_cipher_block_size] = {};
    std::memcpy(block, data->data(), data->size());
    field_cipher_decrypt_block(*key, block);
    return std::string(reinterpret_cast<const char *>(block), sizeof block);
}
