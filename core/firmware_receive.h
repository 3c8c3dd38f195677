// The receiving end of a firmware upgrade: a package streamed from the upload into the flash
// image files, and a package fetched from a URL into the request record.
#pragma once
#include "camcgi/httpd.h"
#include "core/upload.h"
#include "platform/firmware_package.h"

#include <cstdint>
#include <string>

namespace camcgi {
inline constexpr char kUbootImage[] = "/mnt/ubifs_rec/u-boot.bin";
inline constexpr char kRootfsImage[] = "/mnt/ubifs_rec/ubifs_rootfs.img";
inline constexpr char kFwImage[] = "/mnt/ubifs_rec/ubifs_fw.img";

}  // namespace camcgi

extern "C" {
// Streams the multipart upload on conn's socket into the three image files. Each image goes to a
// temporary file beside its own and replaces it only when every CRC and the package's signature
// verified; an image the package lacks then removes the root file system's or application's file
// (the boot loader's stays). 1000 done; 1005 part headers too long; 1006 sizes that do not fit
// content_length or the size limit; 1008 no memory; 1009 time-out; 1011 CRC or signature;
// 1015 socket or write error; 1002 an image file could not be opened; -1 wrong magic.
int g_F_n_FirmwareUpgradeToNand(const char *method, const char *url, httpd_fd *conn, int content_length);
// Fetches the package that fw_url names with an HTTP GET into conn's upload fields: 1000; or
// -1006 size not acceptable (no length, too long, chunked), -1008 no memory, -1015 connection or
// socket error, -1016 malformed url or a reply other than 200, or the block reader's result.
int g_F_n_GetFWIn(const char *method, const char *fw_url, httpd_fd *conn, int content_length);
}

namespace camcgi {
// Receives size bytes from fd into the new file at real_path (created 0600, never through a
// link), checking them against crc and feeding digest; the whole upgrade ends at deadline.
// A size below 1 is 1000 at once. 1000, 1002 (no file), 1009, 1011 (CRC) or 1015.
int g_F_n_GetImgToNand(int fd, int size, const char *real_path, char *buf, int buf_size, uint32_t crc,
                       const IoDeadline &deadline, PackageDigest *digest);

// At start: finishes an image switch a crash interrupted (the marker written before the first
// rename names every staged image, and those still staged are renamed over their targets), then
// removes the staged images a crash during reception left beside their targets.
void finish_firmware_switch();

// The parts of a firmware URL the download uses: "http://[user:password@]host[:port]/file[&...]".
struct FirmwareUrl {
    std::string host;         // a host name or an address
    int port = 80;            // 1-65535
    std::string host_header;  // host and port as the URL gave them
    std::string file;         // without its leading "/"; no blanks or control bytes
};
// False when the url holds no "http://", no host or no file part, or a part of a wrong form.
bool parse_firmware_url(const char *url, FirmwareUrl &out);
// The url as it may be logged: a "user:password@" before the host shown as "***@".
std::string firmware_url_for_log(const char *url);
}  // namespace camcgi
