// Firmware packages: the 60-byte header, the images, and the signature trailer that follows
// them ("FWSG", 4-byte little-endian length n, n bytes of Ed25519 signature over the SHA-256 of
// everything before the trailer). Every check reads the public key afresh.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include <openssl/evp.h>

inline constexpr uint32_t kFirmwareMagic = 0x28514145;
inline constexpr size_t kFirmwareHeaderSize = 60;
inline constexpr size_t kSignatureTrailerHead = 8;  // "FWSG" and the length
inline constexpr size_t kSignatureSize = 64;        // an Ed25519 signature
inline constexpr size_t kSignatureTrailerSize = kSignatureTrailerHead + kSignatureSize;
inline constexpr char kFirmwarePublicKey[] = "/etc/firmware/pubkey.pem";

struct FirmwarePackageHeader {
    uint32_t magic = 0;
    uint32_t uboot_crc = 0;
    uint32_t rootfs_crc = 0;
    uint32_t fw_crc = 0;
    int32_t uboot_size = 0;
    int32_t rootfs_size = 0;
    int32_t fw_size = 0;
    char desc[33] = {};  // the 32 bytes of the package, always NUL-terminated here
};

// Reads the header from the first kFirmwareHeaderSize bytes (little-endian integers).
FirmwarePackageHeader parse_firmware_header(const unsigned char *bytes);
// Bytes of the three images together, or -1 when a size is negative.
int64_t firmware_images_length(const FirmwarePackageHeader &header);

// IEEE 802.3 CRC-32, continued from crc (0 to start).
uint32_t crc32_update(uint32_t crc, const void *data, size_t len);

// SHA-256 over the signed part, fed in pieces.
class PackageDigest {
public:
    PackageDigest();
    ~PackageDigest();
    PackageDigest(const PackageDigest &) = delete;
    PackageDigest &operator=(const PackageDigest &) = delete;
    void update(const void *data, size_t len);
    // The digest; false when the digest could not be made (then nothing verifies).
    bool finish(std::array<unsigned char, 32> &out);

private:
    EVP_MD_CTX *ctx_;
    bool ok_;
};

// The signature bytes of a trailer that fills trailer exactly, or an empty span.
std::span<const unsigned char> signature_of_trailer(std::span<const unsigned char> trailer);
// True when signature is an Ed25519 signature of digest under the PEM public key at the system
// path key_path (read now).
bool signature_verifies(const std::array<unsigned char, 32> &digest, std::span<const unsigned char> signature,
                        std::string_view key_path = kFirmwarePublicKey);
// True when data is a payload of payload_len bytes followed by exactly one trailer whose signature
// of the payload verifies. The one check every signed file of the camera passes.
bool signed_payload_verifies(std::span<const unsigned char> data, size_t payload_len,
                             std::string_view key_path = kFirmwarePublicKey);

// Where the parts of a sound package lie.
struct FirmwarePackageLayout {
    FirmwarePackageHeader header;
    size_t images_length = 0;  // the images follow the header directly
};
// 1000 when data is a whole sound package: magic, sizes not negative and adding up with header
// and trailer to the length, every present image's CRC, and the signature. 1011 otherwise.
int check_firmware_package(std::span<const unsigned char> data, FirmwarePackageLayout *layout = nullptr,
                           std::string_view key_path = kFirmwarePublicKey);
