#include "storage/iscsi_control.h"

#include "platform/clock.h"
#include "platform/command_runner.h"
#include "platform/files.h"
#include "platform/path_root.h"
#include "platform/storage_media.h"
#include "settings/param_validators.h"
#include "storage/media_paths.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sstream>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace camcgi {

namespace {

constexpr char kSendTargets[] = "/etc/iscsi/send_targets/";
constexpr char kInitiatorNameFile[] = "/etc/iscsi/initiatorname.iscsi";
constexpr char kNamingAuthority[] = "iqn.2010-01.com.camera";
constexpr size_t kMaxPartitions = 4;

std::string run_for_output(const std::vector<std::string> &argv)
{
    std::string out;
    run_argv(argv, &out);
    return out;
}

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> blank_words(const std::string &line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

bool same_text(const std::string &a, const std::string &b)
{
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// An address reaches the tools only as a host name or an IP address, never as an option.
bool is_portal_address(const char *address)
{
    return address && *address != '-' && is_host_text(address);
}

std::string portal(const std::string &address)
{
    return address + ":" + std::to_string(kIscsiPort);
}

void lazy_umount(const std::string &dir)
{
    run_argv({"umount", "-l", dir});
}

void discover(const std::string &address)
{
    run_argv({"iscsiadm", "-m", "discoverydb", "-t", "st", "-p", portal(address), "--discover"});
}

// The write test of a mounted folder: a test file is made, written, found again and deleted.
int write_test(const std::string &dir, const char *prefix)
{
    std::string system_path = dir + "/" + prefix + std::to_string(static_cast<long long>(get_time(nullptr)));
    std::string native = root_path(system_path);
    int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        lazy_umount(dir);
        return -1;
    }
    ssize_t n = ::write(fd, "Test", 4);
    int err = errno;
    ::close(fd);
    if (n != 4) {
        ::unlink(native.c_str());
        return n < 0 && err == ENOSPC ? 1 : -1;
    }
    struct stat st;
    if (::lstat(native.c_str(), &st) != 0 || ::unlink(native.c_str()) != 0) {
        lazy_umount(dir);
        return -1;
    }
    return 1;
}

std::optional<MountEntry> mount_entry(const std::string &value, bool by_dir)
{
    for (const MountEntry &e : read_mount_table().value_or(std::vector<MountEntry>{}))
        if (same_text(by_dir ? e.dir : e.device, value))
            return e;
    return std::nullopt;
}

std::optional<DiskPartitionEntry> partition_entry(const std::string &name)
{
    DiskPartitionEntry p;
    p.name = name;
    std::string dir;
    if (g_F_n_CheckMountFromPartition(name, &dir) == 1) {
        if (std::optional<MediaSpace> space = media_statvfs(dir)) {
            p.mount_path = dir;
            p.total_size = space->block_size * space->blocks + 512;
            p.free_size = space->block_size * space->available + 512;
            return p;
        }
    }
    int64_t bytes = media_device_bytes(name);
    if (bytes < 0)
        return std::nullopt;  // a partition whose size cannot be had is left out
    p.total_size = static_cast<uint64_t>(bytes);
    return p;
}

// The disk's size and its primary partitions, numbered by their place in the table.
void g_F_n_GetBoot(DiskListEntry &disk)
{
    std::optional<DeviceHead> head = media_read_device_head(disk.device);
    if (!head)
        return;
    disk.size = head->bytes;
    if (!g_F_n_ValidPartTableFlag(head->first_sector.data()))
        return;
    for (size_t i = 0; i < kMaxPartitions; ++i) {
        if (head->first_sector[446 + 16 * i + 4] == 0)
            continue;
        if (std::optional<DiskPartitionEntry> p = partition_entry(disk.device + std::to_string(i + 1)))
            disk.partitions.push_back(*p);
    }
}

int mount_result(const std::string &partition, const std::string &dir)
{
    int r = g_F_n_MountTargetDisk(partition.c_str(), dir.c_str());
    return r == 1 ? 3 : r == -1 ? 4 : 2;
}

bool listed(const TargetList &targets, int count, const std::string &target)
{
    for (int i = 0; i < count && i < static_cast<int>(targets.names.size()); ++i)
        if (same_text(targets.names[static_cast<size_t>(i)], target))
            return true;
    return false;
}

}  // namespace

void g_S_SLEEP(int seconds, int microseconds)
{
    sleep_ms(static_cast<int64_t>(seconds) * 1000 + microseconds / 1000);
}

std::string iscsi_initiator_name(const std::string &hwaddress)
{
    std::string plain;
    for (char c : hwaddress)
        if (c != ':')
            plain += c;
    return std::string(kNamingAuthority) + ":" + plain;
}

void g_S_InitISCSIInterface(const std::string &iface, const std::string &hwaddress, const std::string &ipaddress)
{
    const std::vector<std::string> record = {"iscsiadm", "-m", "iface", "-I", iface};
    auto with = [&record](std::vector<std::string> tail) {
        std::vector<std::string> argv = record;
        argv.insert(argv.end(), tail.begin(), tail.end());
        run_argv(argv);
    };
    with({"-o", "delete"});
    with({"-o", "new"});
    with({"-o", "update", "-n", "iface.ipaddress", "-v", ipaddress});
    with({"-o", "update", "-n", "iface.hwaddress", "-v", hwaddress});
    std::string name = iscsi_initiator_name(hwaddress);
    with({"-o", "update", "-n", "iface.initiatorname", "-v", name});
    make_dirs("/etc/iscsi");
    write_file_atomic(kInitiatorNameFile, "InitiatorName=" + name + "\n");
}

int g_F_nPing(const char *address)
{
    if (!is_portal_address(address))
        return 0;
    int answered = 0;
    for (const std::string &line : lines_of(run_for_output({"ping", "-w", "1", address}))) {
        if (line.find("1 packets received") != std::string::npos)
            answered = 1;
        else if (line.find("0 packets received") != std::string::npos)
            answered = 0;
    }
    return answered;
}

bool discovery_target(const std::string &line, const std::string &address, std::string &target)
{
    std::vector<std::string> words = blank_words(line);
    if (words.size() < 2)
        return false;
    // The portal word is "<address>:<port>,<group>": its address must be the one asked for.
    std::string portal_address = words[0].substr(0, words[0].find(':'));
    if (!same_text(portal_address, address))
        return false;
    target = words[1];
    return true;
}

int g_F_n_GetTargetList(const char *address, TargetList &list)
{
    list.names.clear();
    if (!address) {
        list.names = {"Address is empty"};
        return -1;
    }
    if (g_F_nPing(address) != 1) {
        list.names = {"Can not connect to server"};
        return -1;
    }
    std::string out;
    if (run_argv({"iscsiadm", "-m", "discoverydb", "-t", "st", "-p", portal(address), "--discover"}, &out) < 0)
        return 0;
    for (const std::string &line : lines_of(out)) {
        std::string target;
        if (discovery_target(line, address, target)) {
            list.names.push_back(target.substr(0, 255));
        } else if (line.find("Error") != std::string::npos) {
            list.names = {line};
            return -1;
        }
    }
    return static_cast<int>(list.names.size());
}

int g_F_n_CheckRecord(const std::string &address, int port)
{
    std::string want = address + "," + std::to_string(port);
    DIR *dir = ::opendir(root_path(kSendTargets).c_str());
    if (!dir)
        return 0;
    int found = 0;
    while (struct dirent *e = ::readdir(dir))
        if (same_text(e->d_name, want))
            found = 1;
    ::closedir(dir);
    return found;
}

void g_S_DeleteOldTarget(const char *address)
{
    DIR *dir = ::opendir(root_path(kSendTargets).c_str());
    if (!dir)
        return;
    std::vector<std::string> records;
    while (struct dirent *e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == ".." || name.find(',') == std::string::npos)
            continue;
        if (address && name.rfind(std::string(address) + ",", 0) != 0)
            continue;
        records.push_back(name);
    }
    ::closedir(dir);
    for (const std::string &name : records)
        run_argv({"iscsiadm", "-m", "discoverydb", "-t", "st", "-p", name, "-o", "delete"});
}

int g_F_n_LoginTarget(const char *address, const char *target, const char *user, const char *password)
{
    if (!address || !target)
        return 0;
    if (!is_portal_address(address) || *target == '\0')
        return 0;
    if (!g_F_n_CheckRecord(address, kIscsiPort)) {
        g_S_DeleteOldTarget(nullptr);
        discover(address);
    }
    const std::vector<std::string> update = {"iscsiadm", "-m", "node", "--o", "update"};
    auto set_auth = [&update](const std::string &name, const std::string &value, bool secret) {
        std::vector<std::string> argv = update;
        argv.push_back("--name=node.session.auth." + name);
        argv.push_back("--value=" + value);
        WatchedRun how;
        if (secret)
            how.secret_words = {argv.size() - 1};
        std::string out;
        run_argv_watched(argv, how, out);
    };
    if (user && *user) {
        set_auth("authmethod", "CHAP", false);
        set_auth("username", user, false);
        if (password)
            set_auth("password", password, true);
    } else {
        set_auth("authmethod", "none", false);
    }
    run_argv({"iscsiadm", "-m", "node", "-o", "show"});
    WatchedRun joined;
    joined.with_stderr = true;
    std::string out;
    run_argv_watched({"iscsiadm", "-m", "node", "-T", target, "-p", portal(address), "--login"}, joined, out);
    for (const std::string &line : lines_of(out)) {
        if (line.find("successful (0)") != std::string::npos)
            return 1;
        if (line.find("Could not log into all portals (24)") != std::string::npos)
            return -1;
        if (line.find("No records found") != std::string::npos)
            return -2;
    }
    return 0;
}

int g_F_n_LogoutTarget(const char *mount_dir)
{
    if (mount_dir && *mount_dir)
        lazy_umount(mount_dir);
    run_argv({"iscsiadm", "-m", "node", "--logout"});
    g_S_DeleteOldTarget(nullptr);
    return 1;
}

int g_F_n_GetLoginTarget(std::string &address, std::string &target)
{
    for (const std::string &line : lines_of(run_for_output({"iscsiadm", "-m", "session", "-o", "show"}))) {
        std::vector<std::string> words = blank_words(line);
        if (words.size() < 4)
            continue;
        size_t colon = words[2].find(':');
        if (colon == std::string::npos)
            return 0;
        address = words[2].substr(0, colon);
        target = words[3];
        return 1;
    }
    return 0;
}

int g_F_n_CheckMountFromMountPath(const std::string &mount_dir, std::string *device)
{
    std::optional<MountEntry> e = mount_entry(mount_dir, true);
    if (!e)
        return 0;
    if (device)
        *device = e->device;
    return write_test(e->dir, "iscsitest3_");
}

int g_F_n_CheckMountFromPartition(const std::string &device, std::string *mount_dir)
{
    std::optional<MountEntry> e = mount_entry(device, false);
    if (!e)
        return 0;
    if (mount_dir)
        *mount_dir = e->dir;
    return write_test(e->dir, "iscsitest4_");
}

int g_F_n_MountTargetDisk(const char *partition, const char *mount_dir)
{
    if (!partition || !mount_dir)
        return 0;
    run_argv({"mount", partition, mount_dir});
    g_S_SLEEP(1, 0);
    return g_F_n_CheckMountFromPartition(partition, nullptr);
}

int g_F_n_UmountTargetDisk(const char *mount_dir)
{
    if (!mount_dir)
        return 0;
    lazy_umount(mount_dir);
    return 1;
}

int g_F_nFormatTargetDisk(int kind, const char *device)
{
    if (!device || (kind != 0 && kind != 1))
        return 0;
    if (kind == 0) {
        run_argv({"sh", "/scripts/Partition.sh", device});
        run_argv({"mke2fs", "-j", std::string(device) + "1"});
    } else {
        run_argv({"mke2fs", "-j", device});
    }
    return 1;
}

int g_F_n_ValidPartTableFlag(const unsigned char *sector)
{
    return sector && sector[510] == 0x55 && sector[511] == 0xAA ? 1 : 0;
}

bool g_F_n_GetLUNStatus(const std::string &listing, const std::string &disk, int &lun, std::string &state)
{
    for (const std::string &line : lines_of(listing)) {
        if (line.find("[INFO]") == std::string::npos)
            continue;
        std::vector<std::string> fields;
        std::istringstream in(line);
        for (std::string f; std::getline(in, f, '|');)
            fields.push_back(f);
        // The disk field must be the name itself: sdb is not sdb10.
        if (fields.size() < 4 || fields[1] != disk)
            continue;
        lun = std::atoi(fields[2].c_str());
        state = fields[3];
        return true;
    }
    return false;
}

std::vector<std::string> partition_list_disks(const std::string &text)
{
    std::vector<std::string> disks;
    for (const std::string &line : lines_of(text)) {
        unsigned major = 0, minor = 0;
        unsigned long long blocks = 0;
        char name[100] = "";
        if (std::sscanf(line.c_str(), "%u %u %llu %99s", &major, &minor, &blocks, name) != 4)
            continue;
        std::string n = name;
        if (n.back() >= '1' && n.back() <= '9')
            continue;  // a partition
        if (n.find("sd") == std::string::npos)
            continue;
        disks.push_back(n);
    }
    return disks;
}

int g_F_n_GetDiskList(DiskList &disks, int &mounted)
{
    disks.clear();
    mounted = 0;
    std::optional<std::string> partitions = read_partition_list();
    if (!partitions)
        return 0;
    std::string listing;
    std::vector<std::string> names = partition_list_disks(*partitions);
    if (!names.empty())
        listing = run_for_output({"iscsiadm", "-m", "session", "-P", "3"});
    for (const std::string &name : names) {
        DiskListEntry disk;
        disk.device = "/dev/" + name;
        std::string state;
        g_F_n_GetLUNStatus(listing, name, disk.lun, state);
        g_F_n_GetBoot(disk);
        for (const DiskPartitionEntry &p : disk.partitions) {
            if (!p.mount_path.empty()) {
                ++mounted;
                break;
            }
        }
        disks.push_back(std::move(disk));
    }
    return static_cast<int>(disks.size());
}

int g_F_n_iSCSISyncStatus(const std::string &address, const std::string &target, const std::string &partition,
                          const std::string &mount_dir, const std::string &user, const std::string &password,
                          TargetList &targets, int &target_count, DiskList &disks, int &disk_count)
{
    targets.names.clear();
    target_count = 0;
    disks.clear();
    disk_count = 0;
    if (address.empty())
        return 0;
    const char *user_arg = user.empty() ? nullptr : user.c_str();
    const char *password_arg = password.empty() ? nullptr : password.c_str();
    int state = 0;
    std::string session_address, session_target;
    bool session = g_F_n_GetLoginTarget(session_address, session_target) == 1;
    if (!session) {
        if (!target.empty())
            state = g_F_n_LoginTarget(address.c_str(), target.c_str(), user_arg, password_arg) == 1 ? 2 : 1;
    } else if (!same_text(session_address, address)) {
        g_F_n_LogoutTarget(mount_dir.c_str());
        target_count = g_F_n_GetTargetList(address.c_str(), targets);
        return 0;
    } else if (target.empty() || session_target != target) {
        g_F_n_LogoutTarget(mount_dir.c_str());
        if (!target.empty()) {
            if (g_F_n_LoginTarget(address.c_str(), target.c_str(), user_arg, password_arg) != 1)
                state = 1;
            else
                state = partition.empty() ? 2 : mount_result(partition, mount_dir);
        }
    } else if (partition.empty()) {
        g_F_n_UmountTargetDisk(mount_dir.c_str());
        state = 2;
    } else {
        std::string mounted_device;
        int test = g_F_n_CheckMountFromMountPath(mount_dir, &mounted_device);
        if (test == 1 && mounted_device == partition) {
            state = 3;
        } else if (test == 1) {
            g_F_n_UmountTargetDisk(mount_dir.c_str());
            state = mount_result(partition, mount_dir);
        } else if (test == 0) {
            state = mount_dir.empty() ? 2 : mount_result(partition, mount_dir);
        } else if (mounted_device == partition) {
            state = 4;
        } else {
            g_F_n_UmountTargetDisk(mount_dir.c_str());
            state = 2;
        }
    }

    target_count = g_F_n_GetTargetList(address.c_str(), targets);
    if (state == 0 || !listed(targets, target_count, target))
        return 0;
    if (state == 1)
        return 1;
    int mounted = 0;
    disk_count = g_F_n_GetDiskList(disks, mounted);
    if (disk_count <= 0)
        return 2;
    if (mounted > 0)
        return state;
    return state == 3 ? 4 : state;
}

int g_F_n_RemoveDir(const std::string &path)
{
    std::string native = root_path(path);
    struct stat st;
    if (::lstat(native.c_str(), &st) != 0)
        return errno == ENOENT ? 0 : -1;
    if (!S_ISDIR(st.st_mode))
        return ::unlink(native.c_str()) == 0 ? 0 : -1;
    int result = 0;
    if (DIR *dir = ::opendir(native.c_str())) {
        std::vector<std::string> names;
        while (struct dirent *e = ::readdir(dir)) {
            std::string name = e->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
        for (const std::string &name : names)
            if (g_F_n_RemoveDir(path + "/" + name) != 0)
                result = -1;
    } else {
        result = -1;
    }
    if (::rmdir(native.c_str()) != 0)
        result = -1;
    return result;
}

}  // namespace camcgi
