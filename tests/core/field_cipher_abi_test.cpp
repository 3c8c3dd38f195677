// The password-field cipher's C entry points: the known blocks, the size rules and messages.
#include "core/field_cipher_abi.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>


namespace {
using testing::HasSubstr;

std::string repeat(const std::string &s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

std::string encrypt(const char *key, const char *plain)
{
    char out[129];
    return g_F_s_AESEncrypt(key, plain, out, sizeof out) ? std::string(out) : std::string("<refused>");
}

TEST(FieldCipherAbi, EncryptsTheKnownBlocks)
{
    struct Case {
        std::string key;
        std::string expected;
    } cases[] = {
        {std::string(32, '0'), repeat("63", 64)},
        {"01", repeat("7c" + repeat("63", 15), 4)},
        {"0001", repeat(repeat("63", 13) + "7c" + repeat("63", 2), 4)},  // new byte 13 is old byte 1
        {std::string(32, '0') + "ff", repeat("9c" + repeat("63", 15), 4)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(encrypt(c.key.c_str(), ""), c.expected);
    }
}

TEST(FieldCipherAbi, DecryptGivesThePlaintextZeroPaddedAndAlwaysTerminated)
{
    const char key[] = "0123456789ABCDEF0123456789abcdef";
    for (size_t n = 1; n <= 64; ++n) {
        std::string plain(n, static_cast<char>('a' + n % 26));
        char cipher[129];
        ASSERT_TRUE(g_F_s_AESEncrypt(key, plain.c_str(), cipher, sizeof cipher));
        ASSERT_EQ(std::strlen(cipher), 128u);
        char out[80];
        std::memset(out, 'x', sizeof out);
        ASSERT_TRUE(g_F_s_AESDecrypt(key, cipher, out, sizeof out));
        EXPECT_EQ(std::string(out), plain);
        EXPECT_EQ(std::string(out + n, 64 - n), std::string(64 - n, '\0'));
    }
    // A buffer shorter than the block keeps its last byte for the terminating zero.
    char cipher[129];
    ASSERT_TRUE(g_F_s_AESEncrypt(key, repeat("p", 64).c_str(), cipher, sizeof cipher));
    char small[8];
    ASSERT_TRUE(g_F_s_AESDecrypt(key, cipher, small, sizeof small));
    EXPECT_STREQ(small, "ppppppp");
    char zero[65];
    ASSERT_TRUE(g_F_s_AESDecrypt(key, encrypt(key, "").c_str(), zero, sizeof zero));
    EXPECT_EQ(std::string(zero, 65), std::string(65, '\0'));
}

TEST(FieldCipherAbi, RefusesBadSizesAndTextsWithTheirMessages)
{
    const std::string key = "00112233445566778899aabbccddeeff";
    char out[200];
    struct Case {
        const char *what;
        std::string key, text;
        bool decrypt;
        const char *message;  // on standard output, or standard error for the hexadecimal errors
    } cases[] = {
        {"odd key", key.substr(0, 31), "x", false, "input length error:31"},
        {"key digit g", "g" + key.substr(1), "x", false, "input string error"},
        {"key of 66 digits", std::string(66, '0'), "x", false, "We do not support key with length larger than 32 bytes."},
        {"plaintext of 65 bytes", key, std::string(65, 'x'), false, "We do not support input with length larger than 64 bytes."},
        {"ciphertext of 130 digits", key, std::string(130, '0'), true, "We do not support input with length larger than 64 bytes."},
        {"ciphertext of 129 digits", key, std::string(129, '0'), true, "We do not support input with length larger than 64 bytes."},
        {"odd ciphertext", key, "abc", true, "input length error:3"},
        {"empty ciphertext", key, "", true, ""},
        {"empty key", "", "00", true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        char *r = c.decrypt ? g_F_s_AESDecrypt(c.key.c_str(), c.text.c_str(), out, sizeof out)
                            : g_F_s_AESEncrypt(c.key.c_str(), c.text.c_str(), out, sizeof out);
        std::string said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        EXPECT_EQ(r, nullptr);
        EXPECT_THAT(said, HasSubstr(c.message));
        EXPECT_THAT(said, testing::Not(HasSubstr(c.key.empty() ? "<none>" : c.key))) << "a key is never printed";
    }
    char short_out[128];
    EXPECT_EQ(g_F_s_AESEncrypt(key.c_str(), "x", short_out, sizeof short_out), nullptr);  // 129 bytes needed
}

TEST(FieldCipherAbi, BlockTransformsAndTables)
{
    const unsigned char key[32] = {1};
    const unsigned char data[3] = {'a', 'b', 'c'};
    unsigned char cipher[64], back[64];
    EXPECT_EQ(aesencrypt(key, 1, data, 3, cipher), 1);
    EXPECT_EQ(cipher[16], AES_Sbox[1]);  // each 16-byte state is keyed alike; zero bytes padded
    EXPECT_EQ(asedecrypt(key, 1, cipher, 64, back), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(back), 3), "abc");
    EXPECT_EQ(std::string(reinterpret_cast<char *>(back) + 3, 61), std::string(61, '\0'));

    EXPECT_EQ(AES_Sbox[0x53], 0xed);
    EXPECT_EQ(AES_ShiftRowTab[1], 5);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(AES_Sbox_Inv[AES_Sbox[i]], i);
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(AES_ShiftRowTab_Inv[AES_ShiftRowTab[i]], i);
    EXPECT_EQ(AES_xtime[0x57], 0xae);
    EXPECT_EQ(AES_xtime[0xae], 0x47);  // FIPS-197 4.2.1

    unsigned char a[32] = {}, b[32] = {};
    generate_random_array(a, sizeof a);
    generate_random_array(b, sizeof b);
    EXPECT_NE(std::memcmp(a, b, sizeof a), 0);
}

// Puts the exported tables back as they were, however the test ends.
class SavedTables {
public:
    SavedTables()
    {
        std::memcpy(sbox_, AES_Sbox, sizeof sbox_);
        std::memcpy(shift_rows_, AES_ShiftRowTab, sizeof shift_rows_);
    }
    ~SavedTables()
    {
        std::memcpy(AES_Sbox, sbox_, sizeof sbox_);
        std::memcpy(AES_ShiftRowTab, shift_rows_, sizeof shift_rows_);
    }

private:
    unsigned char sbox_[256];
    unsigned char shift_rows_[16];
};

TEST(FieldCipherAbi, WorksFromTheExportedTablesAndRemakesTheInversesAtEachUse)
{
    const char key[] = "00112233445566778899aabbccddeeff";
    {
        SavedTables saved;
        std::swap(AES_Sbox[0x00], AES_Sbox[0x01]);
        for (int i = 0; i < 16; ++i)
            AES_ShiftRowTab[i] = static_cast<unsigned char>(i);
        EXPECT_EQ(encrypt("0001", ""), repeat("7c63" + repeat("7c", 14), 4)) << "no byte moves under this permutation";
        char cipher[129], back[65] = {};
        ASSERT_TRUE(g_F_s_AESEncrypt(key, "field", cipher, sizeof cipher));
        ASSERT_TRUE(g_F_s_AESDecrypt(key, cipher, back, sizeof back));
        EXPECT_STREQ(back, "field");
        EXPECT_EQ(AES_Sbox_Inv[0x7c], 0x00);
        EXPECT_EQ(AES_Sbox_Inv[0x63], 0x01);
        EXPECT_EQ(AES_ShiftRowTab_Inv[5], 5);
    }
    EXPECT_EQ(encrypt("0001", ""), repeat(repeat("63", 13) + "7c" + repeat("63", 2), 4));
    char back[65] = {};
    ASSERT_TRUE(g_F_s_AESDecrypt(key, encrypt(key, "field").c_str(), back, sizeof back));
    EXPECT_STREQ(back, "field");
    EXPECT_EQ(AES_Sbox_Inv[0x63], 0x00);
    EXPECT_EQ(AES_ShiftRowTab_Inv[5], 1);
}
}  // namespace
