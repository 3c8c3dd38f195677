#include "platform/field_cipher.h"

#include <gtest/gtest.h>

namespace {

std::string repeat(const std::string &s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

TEST(FieldCipher, TablesAreTheFipsOnes)
{
    const unsigned char *s = field_cipher_fips_tables().sbox;
    EXPECT_EQ(s[0x00], 0x63);
    EXPECT_EQ(s[0x01], 0x7c);
    EXPECT_EQ(s[0x53], 0xed);
    EXPECT_EQ(s[0x9a], 0xb8);
    EXPECT_EQ(s[0xff], 0x16);
    const unsigned char *r = field_cipher_fips_tables().shift_rows;
    EXPECT_EQ(r[1], 5);
    EXPECT_EQ(r[13], 1);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(field_cipher_fips_tables().sbox_inv[s[i]], i);
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(field_cipher_fips_tables().shift_rows_inv[r[i]], i);
}

TEST(FieldCipher, KnownBlocks)
{
    // Key bytes 0-15 are XORed in before the S-box, bytes 16-31 after the permutation.
    std::string zero_key = std::string(32, '0');
    EXPECT_EQ(field_cipher_encrypt_hex(zero_key, ""), repeat("63", 64));
    EXPECT_EQ(field_cipher_encrypt_hex("01", ""), repeat("7c" + repeat("63", 15), 4));
    // New byte 13 comes from old byte 1.
    EXPECT_EQ(field_cipher_encrypt_hex("0001", ""), repeat(repeat("63", 13) + "7c" + repeat("63", 2), 4));
    // A second-half key byte lands after the permutation, unmoved.
    EXPECT_EQ(field_cipher_encrypt_hex(std::string(32, '0') + "ff", ""), repeat("9c" + repeat("63", 15), 4));
}

TEST(FieldCipher, RoundTripsEveryLength)
{
    std::string key = "00112233445566778899aabbccddeeff";
    for (size_t n = 1; n <= 64; ++n) {
        std::string plain;
        for (size_t i = 0; i < n; ++i)
            plain.push_back(static_cast<char>('!' + (i * 7) % 90));
        auto cipher = field_cipher_encrypt_hex(key, plain);
        ASSERT_TRUE(cipher);
        EXPECT_EQ(cipher->size(), 128u);
        auto back = field_cipher_decrypt_hex(key, *cipher);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, plain + std::string(64 - n, '\0'));
    }
    auto empty = field_cipher_decrypt_hex(key, *field_cipher_encrypt_hex(key, ""));
    EXPECT_EQ(empty, std::string(64, '\0'));
}

TEST(FieldCipher, RefusesBadKeysAndTexts)
{
    std::string key = "00112233445566778899aabbccddeeff";
    EXPECT_FALSE(field_cipher_encrypt_hex(key.substr(0, 31), "x"));    // odd length
    EXPECT_FALSE(field_cipher_encrypt_hex("g" + key.substr(1), "x"));  // not a digit
    EXPECT_FALSE(field_cipher_encrypt_hex("", "x"));                   // no key bytes
    EXPECT_FALSE(field_cipher_encrypt_hex(std::string(66, '0'), "x"));
    EXPECT_TRUE(field_cipher_encrypt_hex(std::string(64, '0'), std::string(64, 'x')));
    EXPECT_FALSE(field_cipher_encrypt_hex(key, std::string(65, 'x')));
    EXPECT_FALSE(field_cipher_decrypt_hex(key, std::string(130, '0')));
    EXPECT_FALSE(field_cipher_decrypt_hex(key, std::string(129, '0')));
    EXPECT_FALSE(field_cipher_decrypt_hex(key, ""));
    EXPECT_FALSE(field_cipher_decrypt_hex(key, "0g"));
    auto short_text = field_cipher_decrypt_hex(key, "00");  // zero-padded to the block
    ASSERT_TRUE(short_text);
    EXPECT_EQ(short_text->size(), 64u);
}

TEST(FieldCipher, HexCodec)
{
    EXPECT_EQ(field_cipher_hex_encode(std::string("\x00\xab\xff", 3)), "00abff");
    EXPECT_EQ(field_cipher_hex_decode("00AbfF"), std::string("\x00\xab\xff", 3));
    EXPECT_EQ(field_cipher_hex_decode(""), std::string());
    EXPECT_FALSE(field_cipher_hex_decode("abc"));
    EXPECT_FALSE(field_cipher_hex_decode("zz"));
}

}  // namespace
