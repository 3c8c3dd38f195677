// The SD card (or USB disk): detect, mount, unmount, check, format, report, and delete single
// recordings. Callers read the outcome from the status keys SD_STATUS, SD_MOUNT, SD_SIZE,
// SD_FREESIZE, SD_ACTION and SD_RUN.
#pragma once
#include "camcgi/export.h"

extern "C" {
// Command words, compared without regard to case: "remove" (arg: recording file names separated
// by blanks), "mount", "umount", "format", "status", "info", "scan", "checkrecordinglist".
// Non-zero, and nothing done, when the camera has no SD slot.
CAMCGI_EXPORT int sd_control(const char *command, const char *arg);

// 1 when the index files follow the PnP layout; set on every call of sd_control.
CAMCGI_EXPORT extern int supportPnP;

CAMCGI_EXPORT int check_sd_card_insert(void);       // 1 present, 0 absent, -1 ext3 card without its first partition
CAMCGI_EXPORT int check_sd_card_mount(void);        // 1 mounted, 2 mounted but not through the first partition, 0 not
CAMCGI_EXPORT int check_mount_point(int rebuild);   // rebuilds missing device nodes when rebuild is set
CAMCGI_EXPORT int recording_list_exist(void);       // 1 when the top list of the layout exists
CAMCGI_EXPORT int check_recording_list(void);       // creates the top list on a mounted card that lacks it
CAMCGI_EXPORT int lock_sd_status(void);             // 1 when SD_ACTION was taken, 0 after a minute of waiting
CAMCGI_EXPORT void release_sd_status(void);
CAMCGI_EXPORT int mount_sd(void);
CAMCGI_EXPORT int umount_sd(void);
CAMCGI_EXPORT int scan_sd(void);
CAMCGI_EXPORT int format_sd(void);
CAMCGI_EXPORT int format_sd_ext3(const char *node);
CAMCGI_EXPORT int format_sd_fat32(const char *node);
CAMCGI_EXPORT int sync_status(const char *mode);    // mode "info" rebuilds no device node; null or anything else does
CAMCGI_EXPORT int remove_sd(const char *ids);
CAMCGI_EXPORT void g_S_CheckRecordingFolder(void);
CAMCGI_EXPORT int stop_continuousrecording(void);
// Free and total KiB of the file system at dir; 0 with both set, -1 (both 0) when unknown.
CAMCGI_EXPORT int get_sd_space(const char *dir, unsigned long long *free_kib, unsigned long long *total_kib);
// Bytes of the block device, 0 when it cannot be opened.
CAMCGI_EXPORT long long blk_get_size(const char *dev);
}
