#include "tests/support/session_signing.h"

#include "core/field_cipher_abi.h"
#include "core/login_sessions.h"
#include "platform/crypto.h"

#include <cstdio>
#include <cstring>
#include <openssl/evp.h>
#include <openssl/hmac.h>

using namespace camcgi;

namespace {
std::optional<std::string> unhex(const std::string &hex)
{
    if (hex.size() % 2)
        return std::nullopt;
    std::string out;
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = hex_digit_value(hex[i]), lo = hex_digit_value(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
    }
    return out;
}
}  // namespace

std::string test_hmac_md5_hex(const std::string &key, const std::string &data)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_md5(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char *>(data.data()),
         data.size(), md, &len);
    std::string out;
    char two[3];
    for (unsigned int i = 0; i < len; ++i) {
        snprintf(two, sizeof two, "%02X", md[i]);
        out += two;
    }
    return out;
}

std::optional<TestSession> test_login(const std::string &user, const std::string &password)
{
    char uid[11] = {}, challenge[21] = {}, public_key[21] = {};
    if (g_F_n_DoLoginRequest(user.c_str(), uid, challenge, public_key) != 1)
        return std::nullopt;
    std::string private_key = test_hmac_md5_hex(std::string(public_key) + password, challenge);
    std::string proof = test_hmac_md5_hex(private_key, challenge);
    if (g_F_n_DoLogin(user.c_str(), uid, proof.c_str()) != 1)
        return std::nullopt;
    return TestSession{uid, private_key};
}

std::string signed_target(const std::string &path_and_query, const TestSession &session, const std::string &ts)
{
    std::string path = path_and_query.substr(0, path_and_query.find('?'));
    std::string sid = test_hmac_md5_hex(session.private_key, ts + path);
    const char *join = path_and_query.find('?') == std::string::npos ? "?" : "&";
    return path_and_query + join + "ts=" + ts + "&sid=" + sid;
}

std::string uid_cookie_line(const TestSession &session)
{
    return "Cookie: uid=" + session.uid + "\r\n";
}

std::optional<std::string> test_decipher(const std::string &private_key, const std::string &hex)
{
    std::optional<std::string> key = unhex(private_key);
    std::optional<std::string> data = unhex(hex);
    if (!key || !data || data->size() != 64)
        return std::nullopt;
    key->resize(32, '\0');
    unsigned char inv_sbox[256];
    for (int i = 0; i < 256; ++i)
        inv_sbox[AES_Sbox[i]] = static_cast<unsigned char>(i);
    std::string plain(64, '\0');
    // Each 16-byte state: XOR the key's second half, undo ShiftRows and the S-box, XOR the first half.
    for (int s = 0; s < 64; s += 16) {
        unsigned char state[16];
        for (int i = 0; i < 16; ++i)
            state[i] = static_cast<unsigned char>((*data)[s + i] ^ (*key)[16 + i]);
        for (int i = 0; i < 16; ++i) {
            unsigned char byte = inv_sbox[state[i]] ^ static_cast<unsigned char>((*key)[AES_ShiftRowTab[i]]);
            plain[s + AES_ShiftRowTab[i]] = static_cast<char>(byte);
        }
    }
    return std::string(plain.c_str());
}

std::optional<std::string> test_encipher(const std::string &private_key, const std::string &plain)
{
    std::optional<std::string> key = unhex(private_key);
    if (!key || plain.size() > 64)
        return std::nullopt;
    key->resize(32, '\0');
    std::string block = plain;
    block.resize(64, '\0');
    std::string out;
    char two[3];
    // Each 16-byte state: XOR the key's first half, the S-box, ShiftRows, XOR the second half.
    for (int s = 0; s < 64; s += 16)
        for (int i = 0; i < 16; ++i) {
            int from = AES_ShiftRowTab[i];
            unsigned char byte = AES_Sbox[static_cast<unsigned char>(block[s + from] ^ (*key)[from])];
            snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(byte ^ (*key)[16 + i]));
            out += two;
        }
    return out;
}
