// The iSCSI initiator: drives the camera's iscsiadm to discover, log in to and out of a portal's
// targets, lists the SCSI disks a login brings up, mounts, unmounts and formats them, and works
// out one combined state for the configured target. Values reach the tools as single words.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace camcgi {

constexpr int kIscsiPort = 3260;

// Target names of a discovery; after a result of -1 its one entry is the message.
struct TargetList {
    std::vector<std::string> names;
};

struct DiskPartitionEntry {
    std::string name;        // the disk's device and the partition number: /dev/sdb1
    std::string mount_path;  // empty when not mounted
    uint64_t total_size = 0;
    uint64_t free_size = 0;  // valid only when mounted
};

struct DiskListEntry {
    std::string device;  // /dev/sdb
    int32_t lun = -1;    // -1 when the session listing does not name the disk
    uint64_t size = 0;   // bytes
    std::vector<DiskPartitionEntry> partitions;  // at most the four primary ones
};

using DiskList = std::vector<DiskListEntry>;

void g_S_SLEEP(int seconds, int microseconds);
void g_S_InitISCSIInterface(const std::string &iface, const std::string &hwaddress, const std::string &ipaddress);
// The initiator name of a hardware address: its colons removed after the naming authority.
std::string iscsi_initiator_name(const std::string &hwaddress);
int g_F_nPing(const char *address);
int g_F_n_GetTargetList(const char *address, TargetList &list);
int g_F_n_LoginTarget(const char *address, const char *target, const char *user, const char *password);
int g_F_n_LogoutTarget(const char *mount_dir);
int g_F_n_GetLoginTarget(std::string &address, std::string &target);
int g_F_n_GetDiskList(DiskList &disks, int &mounted);
int g_F_n_MountTargetDisk(const char *partition, const char *mount_dir);
int g_F_n_UmountTargetDisk(const char *mount_dir);
int g_F_nFormatTargetDisk(int kind, const char *device);
int g_F_n_iSCSISyncStatus(const std::string &address, const std::string &target, const std::string &partition,
                          const std::string &mount_dir, const std::string &user, const std::string &password,
                          TargetList &targets, int &target_count, DiskList &disks, int &disk_count);
int g_F_n_CheckMountFromMountPath(const std::string &mount_dir, std::string *device);
int g_F_n_CheckMountFromPartition(const std::string &device, std::string *mount_dir);
int g_F_n_CheckRecord(const std::string &address, int port);
void g_S_DeleteOldTarget(const char *address);
int g_F_n_RemoveDir(const std::string &path);

int g_F_n_ValidPartTableFlag(const unsigned char *sector);
// The "[INFO]|<disk>|<lun>|<state>" line of the session listing naming the disk: its LUN and state.
bool g_F_n_GetLUNStatus(const std::string &listing, const std::string &disk, int &lun, std::string &state);
// A line of the discovery output: the target it names for address, if any.
bool discovery_target(const std::string &line, const std::string &address, std::string &target);
// The disks of a kernel partition list: names with "sd" that do not end in a digit 1 to 9.
std::vector<std::string> partition_list_disks(const std::string &text);

}  // namespace camcgi
