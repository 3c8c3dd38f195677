#include "platform/firmware_package.h"

#include "platform/files.h"
#include "platform/syslog.h"

#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <openssl/pem.h>
#include <zlib.h>

namespace {

uint32_t le32(const unsigned char *p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

struct PkeyDeleter {
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
struct MdCtxDeleter {
    void operator()(EVP_MD_CTX *c) const { EVP_MD_CTX_free(c); }
};

std::unique_ptr<EVP_PKEY, PkeyDeleter> load_public_key(std::string_view key_path)
{
    std::optional<std::string> pem = read_file(key_path);
    if (!pem || pem->size() > INT_MAX)
        return nullptr;
    BIO *bio = BIO_new_mem_buf(pem->data(), static_cast<int>(pem->size()));
    if (!bio)
        return nullptr;
    EVP_PKEY *key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return std::unique_ptr<EVP_PKEY, PkeyDeleter>(key);
}

bool crc_matches(const unsigned char *image, int32_t size, uint32_t expected)
{
    return size == 0 || crc32_update(0, image, static_cast<size_t>(size)) == expected;
}

}  // namespace

FirmwarePackageHeader parse_firmware_header(const unsigned char *bytes)
{
    FirmwarePackageHeader h;
    h.magic = le32(bytes);
    h.uboot_crc = le32(bytes + 4);
    h.rootfs_crc = le32(bytes + 8);
    h.fw_crc = le32(bytes + 12);
    h.uboot_size = static_cast<int32_t>(le32(bytes + 16));
    h.rootfs_size = static_cast<int32_t>(le32(bytes + 20));
    h.fw_size = static_cast<int32_t>(le32(bytes + 24));
    std::memcpy(h.desc, bytes + 28, 32);
    return h;
}

int64_t firmware_images_length(const FirmwarePackageHeader &header)
{
    if (header.uboot_size < 0 || header.rootfs_size < 0 || header.fw_size < 0)
        return -1;
    return int64_t{header.uboot_size} + header.rootfs_size + header.fw_size;
}

uint32_t crc32_update(uint32_t crc, const void *data, size_t len)
{
    const auto *p = static_cast<const Bytef *>(data);
    uLong c = crc;
    while (len > 0) {
        uInt piece = len > UINT_MAX ? UINT_MAX : static_cast<uInt>(len);
        c = ::crc32(c, p, piece);
        p += piece;
        len -= piece;
    }
    return static_cast<uint32_t>(c);
}

PackageDigest::PackageDigest() : ctx_(EVP_MD_CTX_new()), ok_(false)
{
    ok_ = ctx_ && EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr) == 1;
}

PackageDigest::~PackageDigest()
{
    EVP_MD_CTX_free(ctx_);
}

void PackageDigest::update(const void *data, size_t len)
{
    if (ok_ && len > 0)
        ok_ = EVP_DigestUpdate(ctx_, data, len) == 1;
}

bool PackageDigest::finish(std::array<unsigned char, 32> &out)
{
    unsigned int len = 0;
    bool done = ok_ && EVP_DigestFinal_ex(ctx_, out.data(), &len) == 1 && len == out.size();
    ok_ = false;  // a digest is finished once
    return done;
}

std::span<const unsigned char> signature_of_trailer(std::span<const unsigned char> trailer)
{
    if (trailer.size() < kSignatureTrailerHead || std::memcmp(trailer.data(), "FWSG", 4) != 0)
        return {};
    uint32_t n = le32(trailer.data() + 4);
    if (n != kSignatureSize || trailer.size() - kSignatureTrailerHead != n)
        return {};
    return trailer.subspan(kSignatureTrailerHead);
}

bool signature_verifies(const std::array<unsigned char, 32> &digest, std::span<const unsigned char> signature,
                        std::string_view key_path)
{
    if (signature.size() != kSignatureSize)
        return false;
    auto key = load_public_key(key_path);
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519)
        return false;  // only an Ed25519 key is accepted, whatever the PEM holds
    std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), digest.data(), digest.size()) == 1;
}

bool signed_payload_verifies(std::span<const unsigned char> data, size_t payload_len, std::string_view key_path)
{
    if (payload_len > data.size())
        return false;
    std::span<const unsigned char> signature = signature_of_trailer(data.subspan(payload_len));
    if (signature.empty())
        return false;
    PackageDigest digest;
    digest.update(data.data(), payload_len);
    std::array<unsigned char, 32> md;
    return digest.finish(md) && signature_verifies(md, signature, key_path);
}

int check_firmware_package(std::span<const unsigned char> data, FirmwarePackageLayout *layout,
                           std::string_view key_path)
{
    if (data.size() < kFirmwareHeaderSize)
        return 1011;
    FirmwarePackageHeader h = parse_firmware_header(data.data());
    int64_t images = firmware_images_length(h);
    if (h.magic != kFirmwareMagic || images < 0)
        return 1011;
    if (static_cast<uint64_t>(images) + kFirmwareHeaderSize == data.size()) {
        sys_log(LOG_ERR, "firmware package refused: unsigned package");
        return 1011;
    }
    if (static_cast<uint64_t>(images) + kFirmwareHeaderSize + kSignatureTrailerSize != data.size())
        return 1011;
    const unsigned char *p = data.data() + kFirmwareHeaderSize;
    if (!crc_matches(p, h.uboot_size, h.uboot_crc) || !crc_matches(p + h.uboot_size, h.rootfs_size, h.rootfs_crc) ||
        !crc_matches(p + h.uboot_size + h.rootfs_size, h.fw_size, h.fw_crc))
        return 1011;
    if (!signed_payload_verifies(data, kFirmwareHeaderSize + static_cast<size_t>(images), key_path)) {
        sys_log(LOG_ERR, "firmware package refused: signature does not verify");
        return 1011;
    }
    if (layout) {
        layout->header = h;
        layout->images_length = static_cast<size_t>(images);
    }
    return 1000;
}
