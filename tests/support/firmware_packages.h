// Firmware packages and multipart bodies as a client builds them, for the upload and upgrade
// tests: the 60-byte header, the images, and the Ed25519 signature trailer, written here from
// the package format itself (zlib for the CRCs, OpenSSL for the signature).
#pragma once
#include "test_paths.h"
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

struct PkeyFree {
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
using TestKey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// The simulated camera's test signing key, from the source tree.
inline TestKey sim_signing_key()
{
    FILE *f = std::fopen(CAMCGI_SOURCE_DIR "/sim/firmware_test_key.pem", "r");
    if (!f)
        throw std::runtime_error("no sim/firmware_test_key.pem");
    EVP_PKEY *k = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    if (!k)
        throw std::runtime_error("unreadable sim/firmware_test_key.pem");
    return TestKey(k);
}

// A key no camera trusts.
inline TestKey foreign_ed25519_key()
{
    EVP_PKEY *k = nullptr;
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    if (!ctx || EVP_PKEY_keygen_init(ctx) != 1 || EVP_PKEY_keygen(ctx, &k) != 1)
        throw std::runtime_error("no Ed25519 key");
    EVP_PKEY_CTX_free(ctx);
    return TestKey(k);
}

inline std::string public_key_pem(EVP_PKEY *key)
{
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, key);
    char *data = nullptr;
    long len = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<size_t>(len));
    BIO_free(bio);
    return pem;
}

inline std::string public_key_of_sim() { return public_key_pem(sim_signing_key().get()); }

inline void put_le32(std::string &out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xff);
}

inline uint32_t test_crc32(const std::string &bytes)
{
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef *>(bytes.data()), static_cast<uInt>(bytes.size())));
}

struct PackageImages {
    std::string uboot, rootfs, fw;
    std::string images() const { return uboot + rootfs + fw; }
};

// Header and images, unsigned.
inline std::string package_body(const PackageImages &im, uint32_t magic = 0x28514145)
{
    std::string p;
    put_le32(p, magic);
    put_le32(p, test_crc32(im.uboot));
    put_le32(p, test_crc32(im.rootfs));
    put_le32(p, test_crc32(im.fw));
    put_le32(p, static_cast<uint32_t>(im.uboot.size()));
    put_le32(p, static_cast<uint32_t>(im.rootfs.size()));
    put_le32(p, static_cast<uint32_t>(im.fw.size()));
    std::string desc = "test package";
    desc.resize(32, '\0');
    p += desc;
    return p + im.images();
}

// The trailer that signs signed_part with key: "FWSG", the length, the signature of its SHA-256.
inline std::string signature_trailer(const std::string &signed_part, EVP_PKEY *key)
{
    unsigned char md[32];
    unsigned int md_len = 0;
    EVP_Digest(signed_part.data(), signed_part.size(), md, &md_len, EVP_sha256(), nullptr);
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    unsigned char sig[64];
    size_t sig_len = sizeof sig;
    if (EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key) != 1 || EVP_DigestSign(ctx, sig, &sig_len, md, md_len) != 1)
        throw std::runtime_error("signing failed");
    EVP_MD_CTX_free(ctx);
    std::string t = "FWSG";
    put_le32(t, static_cast<uint32_t>(sig_len));
    return t + std::string(reinterpret_cast<char *>(sig), sig_len);
}

inline std::string signed_package(const PackageImages &im, EVP_PKEY *key)
{
    std::string body = package_body(im);
    return body + signature_trailer(body, key);
}

inline std::string signed_package(const PackageImages &im)
{
    return signed_package(im, sim_signing_key().get());
}

// A multipart/form-data body with one file part, as a browser sends it.
inline std::string multipart_body(const std::string &content, const std::string &file_name = "fw.bin",
                                  const std::string &boundary = "----CamcgiTestBoundary7MA4YWxkTrZu0gW")
{
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + file_name +
           "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + content + "\r\n--" + boundary + "--\r\n";
}

inline std::string multipart_type(const std::string &boundary = "----CamcgiTestBoundary7MA4YWxkTrZu0gW")
{
    return "multipart/form-data; boundary=" + boundary;
}

// Bytes that are not text: every value, CR LF and NUL among them.
inline std::string binary_bytes(size_t n, unsigned seed = 1)
{
    std::string s(n, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        s[i] = static_cast<char>(x >> 16);
    }
    return s;
}
