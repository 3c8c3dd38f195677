// The camera's storage media as the platform gives them: the mount table, the mount and umount
// system calls, file-system figures, block-device sizes, and the storage functions of the
// platform library. Paths are system paths, resolved under the path root.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct MountEntry {
    std::string device;  // as the table names it: "/dev/mmcblk0p1", "//server/share"
    std::string dir;     // system path of the mount directory
    std::string type;
    std::string options;
};
// The entries of "/proc/mounts" in order; nullopt when it cannot be read.
std::optional<std::vector<MountEntry>> read_mount_table();
// One line of the table with its fields escaped as the kernel writes them ("\040" for a blank).
std::string mount_table_line(const MountEntry &entry);

// mount(2) and umount(2); 0, or -1 when refused.
int media_mount(const std::string &device, const std::string &dir, const std::string &type, unsigned long flags);
int media_umount(const std::string &dir);

struct MediaSpace {
    uint64_t block_size = 0;  // bytes of one block
    uint64_t blocks = 0;      // total blocks
    uint64_t available = 0;   // blocks free to ordinary users
};
std::optional<MediaSpace> media_statvfs(const std::string &dir);

// True when the device opens read-write and its first 512 bytes can be read.
bool media_first_block_readable(const std::string &device);
// Bytes of a block device (BLKGETSIZE64), or of a regular file standing for one; -1 when it
// cannot be opened.
int64_t media_device_bytes(const std::string &device);

// A disk's first sector and its figures, read as the kernel gives them for a block device; a
// regular file standing for one gives its length.
struct DeviceHead {
    std::array<unsigned char, 512> first_sector{};
    uint64_t bytes = 0;           // BLKGETSIZE64, else BLKGETSIZE sectors times 512, else its length by seeking
    unsigned sector_size = 512;   // BLKSSZGET, 512 when the device does not say
};
// nullopt when the device cannot be opened or its first 512 bytes cannot be read.
std::optional<DeviceHead> media_read_device_head(const std::string &device);
// The kernel's partition list, "/proc/partitions"; nullopt when it cannot be read.
std::optional<std::string> read_partition_list();

extern "C" {
void g_S_StartCtrlSDLed(void);
void g_S_StopCtrlSDLed(void);
// Lets go of the recording storage before an unmount (flushes what is written to it).
int g_F_n_OpeReleaseStorage(void);
// Recordings a folder index lists: its lines that hold every field of a recording entry.
int g_F_nGetFileNumFromIndex(const char *index_path);
// 1 when the address answers one ping.
int test_ping(const char *address);
}
// The platform's rewrite of a command line before it runs; it leaves our lines as they are.
void g_S_CmdReplace(std::string &line);

// Simulated camera: with the simulated command backend the system calls go to these hooks;
// without one, mount and umount are refused. statvfs reads the directory under the root unless
// its hook gives figures.
struct SimMediaHooks {
    std::function<int(const std::string &device, const std::string &dir, const std::string &type, unsigned long flags)>
        mount;
    std::function<int(const std::string &dir)> umount;
    std::function<std::optional<MediaSpace>(const std::string &dir)> statvfs;
};
void sim_set_media_hooks(SimMediaHooks hooks);
// The simulation's record of LED, storage-release, mount and umount calls, in order
// ("g_F_n_OpeReleaseStorage", "mount /dev/mmcblk0p1 /mnt/sd ext3 0xc0ed0000", "umount /mnt/sd"),
// also appended to <root>/.sim/storage.log.
std::vector<std::string> storage_recorded_calls();
void storage_clear_recorded();
