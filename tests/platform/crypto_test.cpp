#include "platform/crypto.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string decode(const std::string &text, int size = 256)
{
    std::string buf(static_cast<size_t>(size), '\0');
    int n = b64_decode(text.c_str(), reinterpret_cast<unsigned char *>(buf.data()), size);
    if (n < 0)
        return "<bad>";
    return buf.substr(0, static_cast<size_t>(n));
}

// RFC 4648 section 10.
const struct {
    const char *plain, *encoded;
} kRfc4648[] = {
    {"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
};

TEST(Base64, Rfc4648Vectors)
{
    for (const auto &v : kRfc4648) {
        EXPECT_EQ(b64_encode(v.plain), v.encoded);
        EXPECT_EQ(decode(v.encoded), v.plain) << v.encoded;
        std::string unpadded(v.encoded);
        unpadded.erase(unpadded.find_last_not_of('=') + 1);
        EXPECT_EQ(decode(unpadded), v.plain) << unpadded;
    }
}

TEST(Base64, BinaryRoundTrip)
{
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    for (size_t len = 0; len <= all.size(); len += 37)
        EXPECT_EQ(decode(b64_encode(all.substr(0, len)), 512), all.substr(0, len));
    EXPECT_EQ(decode("YWRtaW46OTk5OQ=="), "admin:9999");
}

TEST(Base64, MalformedInput)
{
    const char *bad[] = {
        "Z",          // one digit cannot make a byte
        "Zm9vY",      // nor can one digit after full groups
        "Zg=",        // padding that does not complete the group
        "Zg===",      // too much padding
        "====",
        "=",
        "Zg==Zg==",   // data after padding
        "Zm9v!",      // outside the alphabet
        "Zm 9v",      // blanks are not digits
        "Zm9v\n",
        "Zm9-",       // URL-safe alphabet is a different encoding
        "Zm9_",
        "\xc3\xa9\xc3\xa9",
    };
    for (const char *text : bad)
        EXPECT_EQ(decode(text), "<bad>") << text;
    unsigned char buf[4];
    EXPECT_EQ(b64_decode(nullptr, buf, sizeof buf), -1);
    EXPECT_EQ(b64_decode("Zg==", buf, -1), -1);
}

TEST(Base64, NeverWritesPastTheBuffer)
{
    unsigned char buf[8];
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(b64_decode("Zm9vYmFy", buf, 5), -1) << "six bytes do not fit in five";
    for (unsigned char c : buf)
        EXPECT_EQ(c, '#');
    EXPECT_EQ(b64_decode("Zm9vYmFy", buf, 6), 6);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), 6), "foobar");
    EXPECT_EQ(buf[6], '#');
    EXPECT_EQ(b64_decode("Zm9vYmE", buf, 4), -1);
    EXPECT_EQ(b64_decode("Zm9vYmE", buf, 5), 5);
    EXPECT_EQ(b64_decode("", nullptr, 0), 0);
}

std::string from_hex(const std::string &hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

TEST(HmacMd5, Rfc2202Vectors)
{
    const struct {
        std::string key, data, digest;
    } cases[] = {
        {std::string(16, '\x0b'), "Hi There", "9294727a3638bb1c13f48ef8158bfc9d"},
        {"Jefe", "what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738"},
        {std::string(16, '\xaa'), std::string(50, '\xdd'), "56be34521d144c88dbb8c733f0e8b3f6"},
        {from_hex("0102030405060708090a0b0c0d0e0f10111213141516171819"), std::string(50, '\xcd'),
         "697eaf0aca3a3aea3a75164746ffaa79"},
        {std::string(16, '\x0c'), "Test With Truncation", "56461ef2342edc00f9bab995690efd4c"},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
         "6f630fad67cda0ee1fb1f562db3aa53e"},
    };
    for (const auto &c : cases) {
        std::string mac = hmac_md5(c.key, c.data);
        EXPECT_EQ(mac.size(), 16u);
        EXPECT_EQ(to_hex(mac), c.digest) << c.data;
        unsigned char digest[16];
        g_S_lradHmacMd5(reinterpret_cast<const unsigned char *>(c.data.data()), static_cast<int>(c.data.size()),
                        reinterpret_cast<const unsigned char *>(c.key.data()), static_cast<int>(c.key.size()), digest);
        EXPECT_EQ(to_hex(std::string(reinterpret_cast<char *>(digest), 16)), c.digest) << "the C form, " << c.data;
    }
    EXPECT_EQ(hmac_md5("", "").size(), 16u) << "an empty key is still a key";
}

TEST(Crypto, ToHex)
{
    EXPECT_EQ(to_hex(""), "");
    EXPECT_EQ(to_hex(std::string("\x00\x0f\xa0\xff", 4)), "000fa0ff");
}

TEST(Crypto, ConstantTimeEqual)
{
    EXPECT_TRUE(constant_time_equal("", ""));
    EXPECT_TRUE(constant_time_equal("abc", "abc"));
    EXPECT_FALSE(constant_time_equal("abc", "abd"));
    EXPECT_FALSE(constant_time_equal("abc", "abcd"));
    EXPECT_FALSE(constant_time_equal("", "a"));
    EXPECT_TRUE(constant_time_equal(std::string("a\0b", 3), std::string("a\0b", 3)));
    EXPECT_FALSE(constant_time_equal(std::string("a\0b", 3), std::string("a\0c", 3)));
}

TEST(Crypto, RandomBytes)
{
    unsigned char a[32] = {}, b[32] = {};
    ASSERT_TRUE(random_bytes(a, sizeof a));
    ASSERT_TRUE(random_bytes(b, sizeof b));
    EXPECT_NE(std::memcmp(a, b, sizeof a), 0);
    EXPECT_TRUE(random_bytes(nullptr, 0));
}

}  // namespace
