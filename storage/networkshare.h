// The network share (SMB/CIFS): mount, unmount, write test and sizes. Callers read the outcome
// from Storage.S1.Status ("Online", "Offline", "NotConnect"), SMB_SIZE and SMB_FREESIZE.
#pragma once
#include "camcgi/export.h"

#include <cstdint>
#include <string_view>

extern "C" {
// Command words, compared without regard to case: "mount", "umount", "status"; "remove",
// "format" and any other word do nothing. Non-zero, and nothing done, without share support.
// Calls are serialised.
CAMCGI_EXPORT int networkshare_control(const char *command);

// The share's mount directory, taken from Storage.S1.MountDir the first time it is found empty.
CAMCGI_EXPORT extern char vg_sSmbPath[128];

CAMCGI_EXPORT int mount_networkshare(void);
CAMCGI_EXPORT int umount_networkshare(void);
CAMCGI_EXPORT int smb_sync_status(void);
// 1 when the mount used the account, 0 when it mounted as guest or ran no mount at all.
CAMCGI_EXPORT int mount_samba(const char *dir, const char *address, const char *login, const char *password, const char *path);
CAMCGI_EXPORT int check_samba_mount(const char *dir);  // 1 when mounted at dir and writable
// Total and free KiB of the file system at dir; both 0 when unknown.
CAMCGI_EXPORT int get_disk_space(const char *dir, unsigned long long *total_kib, unsigned long long *free_kib);
CAMCGI_EXPORT int validate_IP_filter(const char *address);  // 1 allowed, 0 refused by the camera's IP filter
CAMCGI_EXPORT int has_in_IP_filter(const char *address);    // 1 when the address is an item of the accept list
}

namespace camcgi {
// The total and free figures of a "df -k" report; a device name printed alone on its line
// belongs to the line after it. False (both 0) without a header and a data line of four fields.
bool parse_df_report(std::string_view report, uint64_t &total_kib, uint64_t &free_kib);
}  // namespace camcgi
