#include "platform/storage_media.h"

#include "platform/command_runner.h"
#include "platform/files.h"
#include "platform/path_root.h"
#include "platform/sim_log.h"
#include "platform/syslog.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <fcntl.h>
#include <linux/fs.h>
#include <mntent.h>
#include <mutex>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

std::mutex g_hooks_mutex;
SimMediaHooks g_hooks;

bool simulated()
{
    return command_backend() == CommandBackend::simulated;
}

CallRecorder &recorder()
{
    static CallRecorder calls("storage.log");
    return calls;
}

// The real camera's LED and storage need no trace; the simulation keeps one.
void record(std::string entry)
{
    if (simulated())
        recorder().add(std::move(entry));
}

SimMediaHooks hooks()
{
    std::lock_guard<std::mutex> lock(g_hooks_mutex);
    return g_hooks;
}

// The real system calls act on the machine itself only when the system runs at its root.
bool real_root(const char *call, const std::string &dir)
{
    if (path_root().empty())
        return true;
    sys_log(LOG_ERR, "%s %s: root %s is not the camera's, nothing done", call, dir.c_str(), path_root().c_str());
    return false;
}

void escape_field(std::string &out, const std::string &field)
{
    for (char c : field) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\\') {
            char octal[8];
            snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned char>(c));
            out += octal;
        } else {
            out += c;
        }
    }
}

}  // namespace

std::optional<std::vector<MountEntry>> read_mount_table()
{
    FILE *table = setmntent(root_path("/proc/mounts").c_str(), "re");
    if (!table)
        return std::nullopt;
    std::vector<MountEntry> entries;
    struct mntent entry;
    char buf[4096];
    while (getmntent_r(table, &entry, buf, sizeof buf))
        entries.push_back({entry.mnt_fsname, entry.mnt_dir, entry.mnt_type, entry.mnt_opts});
    endmntent(table);
    return entries;
}

std::string mount_table_line(const MountEntry &entry)
{
    std::string line;
    escape_field(line, entry.device);
    line += ' ';
    escape_field(line, entry.dir);
    line += ' ';
    escape_field(line, entry.type);
    line += ' ';
    escape_field(line, entry.options.empty() ? "rw" : entry.options);
    line += " 0 0";
    return line;
}

int media_mount(const std::string &device, const std::string &dir, const std::string &type, unsigned long flags)
{
    if (simulated()) {
        char hex[24];
        snprintf(hex, sizeof hex, "0x%lx", flags);
        record("mount " + device + " " + dir + " " + type + " " + hex);
        SimMediaHooks h = hooks();
        return h.mount ? h.mount(device, dir, type, flags) : -1;
    }
    if (!real_root("mount", dir))
        return -1;
    return ::mount(device.c_str(), dir.c_str(), type.c_str(), flags, nullptr) == 0 ? 0 : -1;
}

int media_umount(const std::string &dir)
{
    if (simulated()) {
        record("umount " + dir);
        SimMediaHooks h = hooks();
        return h.umount ? h.umount(dir) : -1;
    }
    if (!real_root("umount", dir))
        return -1;
    return ::umount(dir.c_str()) == 0 ? 0 : -1;
}

std::optional<MediaSpace> media_statvfs(const std::string &dir)
{
    if (simulated()) {
        SimMediaHooks h = hooks();
        if (std::optional<MediaSpace> figures = h.statvfs ? h.statvfs(dir) : std::nullopt)
            return figures;
    }
    struct statvfs st;
    if (::statvfs(root_path(dir).c_str(), &st) != 0)
        return std::nullopt;
    return MediaSpace{st.f_frsize ? st.f_frsize : st.f_bsize, st.f_blocks, st.f_bavail};
}

bool media_first_block_readable(const std::string &device)
{
    if (device.empty())
        return false;
    int fd = ::open(root_path(device).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    char block[512];
    ssize_t n;
    do {
        n = ::read(fd, block, sizeof block);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    return n == static_cast<ssize_t>(sizeof block);
}

int64_t media_device_bytes(const std::string &device)
{
    if (device.empty())
        return -1;
    int fd = ::open(root_path(device).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    uint64_t bytes = 0;
    int64_t result = -1;
    if (::ioctl(fd, BLKGETSIZE64, &bytes) == 0) {
        result = static_cast<int64_t>(bytes);
    } else {
        struct stat st;
        if (::fstat(fd, &st) == 0)
            result = st.st_size;
    }
    ::close(fd);
    return result;
}

std::optional<DeviceHead> media_read_device_head(const std::string &device)
{
    if (device.empty())
        return std::nullopt;
    int fd = ::open(root_path(device).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    DeviceHead head;
    ssize_t n;
    do {
        n = ::read(fd, head.first_sector.data(), head.first_sector.size());
    } while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(head.first_sector.size())) {
        ::close(fd);
        return std::nullopt;
    }
    uint64_t bytes = 0;
    unsigned long sectors = 0;
    int sector_size = 0;
    if (::ioctl(fd, BLKGETSIZE64, &bytes) == 0) {
        head.bytes = bytes;
    } else if (::ioctl(fd, BLKGETSIZE, &sectors) == 0) {
        head.bytes = static_cast<uint64_t>(sectors) * 512;
    } else {
        off_t end = ::lseek(fd, 0, SEEK_END);
        head.bytes = end > 0 ? static_cast<uint64_t>(end) : 0;
        ::lseek(fd, 0, SEEK_SET);
    }
    if (::ioctl(fd, BLKSSZGET, &sector_size) == 0 && sector_size > 0)
        head.sector_size = static_cast<unsigned>(sector_size);
    ::close(fd);
    return head;
}

std::optional<std::string> read_partition_list()
{
    return read_file("/proc/partitions");
}

extern "C" {

// The development machine has no SD activity LED: the simulation only records the calls.
void g_S_StartCtrlSDLed(void)
{
    record("g_S_StartCtrlSDLed");
}

void g_S_StopCtrlSDLed(void)
{
    record("g_S_StopCtrlSDLed");
}

int g_F_n_OpeReleaseStorage(void)
{
    record("g_F_n_OpeReleaseStorage");
    if (!simulated())
        ::sync();
    return 0;
}

int g_F_nGetFileNumFromIndex(const char *index_path)
{
    if (!index_path)
        return 0;
    std::optional<std::string> text = read_file(index_path);
    if (!text)
        return 0;
    int count = 0;
    size_t pos = 0;
    while (pos < text->size()) {
        size_t end = text->find('\n', pos);
        std::string_view line(text->data() + pos, (end == std::string::npos ? text->size() : end) - pos);
        if (line.find("<recording recordingid=\"") != std::string_view::npos &&
            line.find("starttime=\"") != std::string_view::npos && line.find("size=\"") != std::string_view::npos &&
            line.find("date=\"") != std::string_view::npos)
            ++count;
        if (end == std::string::npos)
            break;
        pos = end + 1;
    }
    return count;
}

int test_ping(const char *address)
{
    if (!address || !*address || *address == '-')
        return 0;
    return run_argv({"ping", "-c", "1", "-W", "2", address}) == 0 ? 1 : 0;
}

}  // extern "C"

void g_S_CmdReplace(std::string &)
{
}

void sim_set_media_hooks(SimMediaHooks hooks)
{
    std::lock_guard<std::mutex> lock(g_hooks_mutex);
    g_hooks = std::move(hooks);
}

std::vector<std::string> storage_recorded_calls()
{
    return recorder().calls();
}

void storage_clear_recorded()
{
    recorder().clear();
}
