// The password-field cipher of the second web flavour: one AES round (S-box and ShiftRows of
// FIPS-197 between two key XORs, no key expansion, no MixColumns) on a 64-byte block made of
// four independent 16-byte states. Keys and ciphertexts cross interfaces as hexadecimal text.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

constexpr size_t field_cipher_block_size = 64;
constexpr size_t field_cipher_key_size = 32;  // bytes; a shorter key is padded with zero bytes

// The tables one use of the cipher reads: the S-box and the ShiftRows permutation to encipher,
// their inverses to decipher (256 and 16 entries each).
struct FieldCipherTables {
    const unsigned char *sbox;
    const unsigned char *shift_rows;
    const unsigned char *sbox_inv;
    const unsigned char *shift_rows_inv;
};

// FIPS-197's tables and their inverses, the platform's own (its listings encipher with them).
const FieldCipherTables &field_cipher_fips_tables();
// Makes the inverses of an S-box and a ShiftRows permutation.
void field_cipher_invert(const unsigned char *sbox, const unsigned char *shift_rows, unsigned char *sbox_inv,
                         unsigned char *shift_rows_inv);

// Block transforms in place; key bytes past 32 are ignored, missing ones are zero.
void field_cipher_encrypt_block(std::string_view key, unsigned char block[field_cipher_block_size],
                                const FieldCipherTables &tables = field_cipher_fips_tables());
void field_cipher_decrypt_block(std::string_view key, unsigned char block[field_cipher_block_size],
                                const FieldCipherTables &tables = field_cipher_fips_tables());

// Strict hexadecimal: an odd length or a character other than 0-9, A-F, a-f gives nullopt.
std::optional<std::string> field_cipher_hex_decode(std::string_view hex);
std::string field_cipher_hex_encode(std::string_view bytes);  // lower case

// 128 lower-case digits of the enciphered, zero-padded plaintext; nullopt for a key text of more
// than 64 digits or without bytes, a key that is not hexadecimal, or a plaintext over 64 bytes.
std::optional<std::string> field_cipher_encrypt_hex(std::string_view key_hex, std::string_view plaintext);
// The 64 deciphered bytes (zero-padded); nullopt for a bad key as above, or a ciphertext of 129
// digits or more, not hexadecimal, or empty.
std::optional<std::string> field_cipher_decrypt_hex(std::string_view key_hex, std::string_view cipher_hex);
