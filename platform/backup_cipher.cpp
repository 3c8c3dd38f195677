#include "platform/backup_cipher.h"

#include "platform/crypto.h"

#include <climits>
#include <cstring>
#include <memory>
#include <openssl/evp.h>

namespace {
constexpr std::string_view kMagic = "Salted__";
constexpr size_t kSaltSize = 8;
constexpr int kRounds = 10000;
constexpr size_t kKeySize = 32, kIvSize = 16;

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX *c) const { EVP_CIPHER_CTX_free(c); }
};
struct EncodeCtxFree {
    void operator()(EVP_ENCODE_CTX *c) const { EVP_ENCODE_CTX_free(c); }
};

bool derive(std::string_view passphrase, const unsigned char *salt, unsigned char (&key_iv)[kKeySize + kIvSize])
{
    return passphrase.size() <= INT_MAX &&
           PKCS5_PBKDF2_HMAC(passphrase.data(), static_cast<int>(passphrase.size()), salt, kSaltSize, kRounds,
                             EVP_sha256(), sizeof key_iv, key_iv) == 1;
}

// Runs the whole input through the cipher; nullopt on any failure (a wrong pad when deciphering).
std::optional<std::string> run_cipher(bool encipher, const unsigned char *key_iv, std::string_view in)
{
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx || in.size() > INT_MAX - 64 ||
        EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key_iv, key_iv + kKeySize, encipher ? 1 : 0) != 1)
        return std::nullopt;
    std::string out(in.size() + 32, '\0');
    int n = 0, tail = 0;
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    if (EVP_CipherUpdate(ctx.get(), o, &n, reinterpret_cast<const unsigned char *>(in.data()),
                         static_cast<int>(in.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), o + n, &tail) != 1)
        return std::nullopt;
    out.resize(static_cast<size_t>(n + tail));
    return out;
}

// Base64 in lines of 64 characters, each ended by "\n", as "openssl enc -a" writes.
std::optional<std::string> base64_lines(std::string_view data)
{
    std::unique_ptr<EVP_ENCODE_CTX, EncodeCtxFree> ctx(EVP_ENCODE_CTX_new());
    if (!ctx || data.size() > INT_MAX / 2)
        return std::nullopt;
    std::string out(data.size() * 4 / 3 + data.size() / 48 + 80, '\0');
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    int n = 0, tail = 0;
    EVP_EncodeInit(ctx.get());
    if (EVP_EncodeUpdate(ctx.get(), o, &n, reinterpret_cast<const unsigned char *>(data.data()),
                         static_cast<int>(data.size())) != 1)
        return std::nullopt;
    EVP_EncodeFinal(ctx.get(), o + n, &tail);
    out.resize(static_cast<size_t>(n + tail));
    return out;
}

std::optional<std::string> from_base64_lines(std::string_view text)
{
    std::unique_ptr<EVP_ENCODE_CTX, EncodeCtxFree> ctx(EVP_ENCODE_CTX_new());
    if (!ctx || text.size() > INT_MAX)
        return std::nullopt;
    std::string out(text.size() / 4 * 3 + 3, '\0');
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    int n = 0, tail = 0;
    EVP_DecodeInit(ctx.get());
    if (EVP_DecodeUpdate(ctx.get(), o, &n, reinterpret_cast<const unsigned char *>(text.data()),
                         static_cast<int>(text.size())) < 0 ||
        EVP_DecodeFinal(ctx.get(), o + n, &tail) != 1)
        return std::nullopt;
    out.resize(static_cast<size_t>(n + tail));
    return out;
}
}  // namespace

std::optional<std::string> backup_encipher(std::string_view plain, std::string_view passphrase)
{
    unsigned char salt[kSaltSize];
    unsigned char key_iv[kKeySize + kIvSize];
    if (!random_bytes(salt, sizeof salt) || !derive(passphrase, salt, key_iv))
        return std::nullopt;
    std::optional<std::string> body = run_cipher(true, key_iv, plain);
    OPENSSL_cleanse(key_iv, sizeof key_iv);
    if (!body)
        return std::nullopt;
    std::string raw(kMagic);
    raw.append(reinterpret_cast<const char *>(salt), sizeof salt);
    raw += *body;
    return base64_lines(raw);
}

std::optional<std::string> backup_decipher(std::string_view text, std::string_view passphrase)
{
    std::optional<std::string> raw = from_base64_lines(text);
    if (!raw || raw->size() < kMagic.size() + kSaltSize || raw->compare(0, kMagic.size(), kMagic) != 0)
        return std::nullopt;
    const auto *salt = reinterpret_cast<const unsigned char *>(raw->data() + kMagic.size());
    unsigned char key_iv[kKeySize + kIvSize];
    if (!derive(passphrase, salt, key_iv))
        return std::nullopt;
    std::optional<std::string> plain =
        run_cipher(false, key_iv, std::string_view(*raw).substr(kMagic.size() + kSaltSize));
    OPENSSL_cleanse(key_iv, sizeof key_iv);
    return plain;
}
