#include "core/md5.h"
#include "tests/core/digest_test_client.h"

#include <gtest/gtest.h>

#include <string>

using namespace camcgi;

namespace {
std::string md5_hex(const std::string &data)
{
    MD5Context ctx;
    unsigned char digest[HASHLEN];
    HASHHEX hex;
    MD5Init(&ctx);
    MD5Update(&ctx, data.data(), data.size());
    MD5Final(digest, &ctx);
    CvtHex(digest, hex);
    return hex;
}
}

TEST(Md5, Rfc1321Suite)
{
    struct Case {
        const char *text;
        const char *digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(md5_hex(c.text), c.digest) << '"' << c.text << '"';
}

TEST(Md5, PiecewiseUpdatesAcrossBlockEdgesMatchOneUpdate)
{
    std::string data;
    for (int i = 0; i < 1000; ++i)
        data += static_cast<char>(i * 7 + 3);
    for (size_t piece : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 127u}) {
        MD5Context ctx;
        unsigned char digest[HASHLEN];
        HASHHEX hex;
        MD5Init(&ctx);
        for (size_t at = 0; at < data.size(); at += piece)
            MD5Update(&ctx, data.data() + at, std::min(piece, data.size() - at));
        MD5Final(digest, &ctx);
        CvtHex(digest, hex);
        EXPECT_EQ(std::string(hex), client_md5(data)) << "pieces of " << piece;
    }
    // Lengths around the padding boundary.
    for (size_t len : {55u, 56u, 57u, 63u, 64u, 119u, 120u})
        EXPECT_EQ(md5_hex(data.substr(0, len)), client_md5(data.substr(0, len))) << len;
}

TEST(Md5, FinalClearsTheContext)
{
    MD5Context ctx;
    unsigned char digest[HASHLEN];
    MD5Init(&ctx);
    MD5Update(&ctx, "secret", 6);
    MD5Final(digest, &ctx);
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(&ctx);
    for (size_t i = 0; i < sizeof ctx; ++i)
        ASSERT_EQ(bytes[i], 0) << "byte " << i;
}

TEST(Md5, DigestResponseOfRfc2617Example)
{
    HASHHEX ha1, response;
    const HASHHEX entity = {};
    DigestCalcHA1("md5", "Mufasa", "testrealm@host.com", "Circle Of Life", "dcd98b7102dd2f0e8b11d0f600bfb0c093",
                  "0a4f113b", ha1);
    DigestCalcResponse(ha1, "dcd98b7102dd2f0e8b11d0f600bfb0c093", "00000001", "0a4f113b", "auth", "GET",
                       "/dir/index.html", entity, response);
    EXPECT_STREQ(response, "6629fae49393a05397450978507c4ef1");
}

TEST(Md5, DigestResponseForms)
{
    const std::string nonce = "abcdef0123", cnonce = "c0ffee", nc = "00000001";
    HASHHEX ha1;
    const HASHHEX entity = {};
    DigestCalcHA1("md5", "user", "realm", "pw", nonce.c_str(), cnonce.c_str(), ha1);
    std::string ha1_text = client_md5("user:realm:pw");
    ASSERT_EQ(std::string(ha1), ha1_text);
    std::string ha2 = client_md5("GET:/x.cgi");

    HASHHEX with_qop, without_qop, auth_int;
    DigestCalcResponse(ha1, nonce.c_str(), nc.c_str(), cnonce.c_str(), "auth", "GET", "/x.cgi", entity, with_qop);
    DigestCalcResponse(ha1, nonce.c_str(), nc.c_str(), cnonce.c_str(), "", "GET", "/x.cgi", entity, without_qop);
    DigestCalcResponse(ha1, nonce.c_str(), nc.c_str(), cnonce.c_str(), "auth-int", "GET", "/x.cgi", entity, auth_int);
    EXPECT_EQ(std::string(with_qop), client_md5(ha1_text + ":" + nonce + ":" + nc + ":" + cnonce + ":auth:" + ha2));
    EXPECT_EQ(std::string(without_qop), client_md5(ha1_text + ":" + nonce + ":" + ha2));
    EXPECT_NE(std::string(with_qop), std::string(without_qop));
    // auth-int hashes an entity digest of 32 zero bytes.
    std::string ha2_int = client_md5("GET:/x.cgi:" + std::string(32, '\0'));
    EXPECT_EQ(std::string(auth_int),
              client_md5(ha1_text + ":" + nonce + ":" + nc + ":" + cnonce + ":auth-int:" + ha2_int));

    HASHHEX sess;
    DigestCalcHA1("MD5-sess", "user", "realm", "pw", nonce.c_str(), cnonce.c_str(), sess);
    unsigned char bin[16];
    unsigned int len = 0;
    std::string first = "user:realm:pw";
    EVP_Digest(first.data(), first.size(), bin, &len, EVP_md5(), nullptr);
    EXPECT_EQ(std::string(sess), client_md5(std::string(reinterpret_cast<char *>(bin), 16) + ":" + nonce + ":" + cnonce));
}
