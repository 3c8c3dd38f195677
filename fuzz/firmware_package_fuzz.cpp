// The firmware package check: header, sizes, CRCs and signature trailer of any bytes, checked
// against the simulated camera's test key.
#include "platform/firmware.h"
#include "platform/firmware_package.h"
#include "platform/files.h"
#include "platform/path_root.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <zlib.h>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static char dir[] = "/tmp/camcgi-fuzz-fw-XXXXXX";
    if (!mkdtemp(dir))
        std::abort();
    set_path_root(dir);
    std::ifstream in(CAMCGI_SOURCE_DIR "/sim/firmware_test_pubkey.pem");
    std::stringstream key;
    key << in.rdbuf();
    if (!make_dirs("/etc/firmware") || !write_file_atomic(kFirmwarePublicKey, key.str()))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FirmwarePackageLayout layout;
    int r = check_firmware_package({data, size}, &layout);
    if (r == 1011)
        return 0;
    if (r != 1000)
        __builtin_trap();
    // A package that passes is whole: its sizes add up and every image matches its CRC.
    const FirmwarePackageHeader &h = layout.header;
    if (h.magic != kFirmwareMagic || layout.images_length + kFirmwareHeaderSize + kSignatureTrailerSize != size)
        __builtin_trap();
    const uint8_t *p = data + kFirmwareHeaderSize;
    for (auto [len, crc] : {std::pair{h.uboot_size, h.uboot_crc}, {h.rootfs_size, h.rootfs_crc}, {h.fw_size, h.fw_crc}}) {
        if (len < 0 || (len > 0 && ::crc32(0, p, static_cast<uInt>(len)) != crc))
            __builtin_trap();
        p += len;
    }
    int header = 0, images = 0;
    if (valid_firmware_checksum(data, static_cast<int>(size), &header, &images) != 1000 || header != 60 ||
        static_cast<size_t>(images) != layout.images_length)
        __builtin_trap();
    return 0;
}
