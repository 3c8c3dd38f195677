#include "host/simulated_storage.h"

#include "platform/command_runner.h"
#include "platform/files.h"
#include "platform/nvram.h"
#include "platform/path_root.h"
#include "platform/storage_media.h"

#include <cstdio>
#include <strings.h>
#include <filesystem>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kMountFailed = 32;  // mount(8) and umount(8) exit status of a refused mount
constexpr char kMounts[] = "/proc/mounts";
constexpr char kShares[] = "/.sim/shares/";
constexpr char kCards[] = "/.sim/cards/";
constexpr uint64_t kCardBlock = 4096;

std::mutex g_mounts_mutex;  // mounts and unmounts of several threads edit one table

bool is_dir(const std::string &system_path)
{
    struct stat st;
    return ::stat(root_path(system_path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void write_mounts(const std::vector<MountEntry> &table)
{
    std::string text;
    for (const MountEntry &e : table)
        text += mount_table_line(e) + "\n";
    make_dirs("/proc");
    write_file_atomic(kMounts, text);
}

// A simulated card's files live on the card, a folder of its own, and show in the mount
// directory only while it is mounted.
std::string card_folder(const std::string &device)
{
    return std::string(kCards) + device.substr(device.rfind('/') + 1);
}

// Every device node under /dev is a card of the simulation (its node a regular file when present).
bool simulated_card(const std::string &device)
{
    return device.rfind("/dev/", 0) == 0 && device.find("/..") == std::string::npos;
}

void move_entries(const std::string &from, const std::string &to)
{
    make_dirs(to);
    std::error_code ec;
    fs::path target = root_path(to);
    for (const auto &entry : fs::directory_iterator(root_path(from), ec)) {
        fs::path dest = target / entry.path().filename();
        fs::remove_all(dest, ec);
        fs::rename(entry.path(), dest, ec);
    }
}

// Adds a mount unless its directory has one already; the directory is made as the card's or
// the share's folder, and a card's files come into it.
bool add_mount(const MountEntry &entry)
{
    std::lock_guard<std::mutex> lock(g_mounts_mutex);
    std::vector<MountEntry> table = read_mount_table().value_or(std::vector<MountEntry>{});
    for (const MountEntry &e : table)
        if (e.dir == entry.dir)
            return false;
    make_dirs(entry.dir);
    if (simulated_card(entry.device))
        move_entries(card_folder(entry.device), entry.dir);
    table.push_back(entry);
    write_mounts(table);
    return true;
}

bool remove_mounts_at(const std::string &dir)
{
    std::lock_guard<std::mutex> lock(g_mounts_mutex);
    std::vector<MountEntry> table = read_mount_table().value_or(std::vector<MountEntry>{});
    std::vector<MountEntry> kept;
    for (const MountEntry &e : table) {
        if (e.dir != dir) {
            kept.push_back(e);
            continue;
        }
        if (simulated_card(e.device))
            move_entries(dir, card_folder(e.device));
    }
    if (kept.size() == table.size())
        return false;
    write_mounts(kept);
    return true;
}

std::optional<MountEntry> mount_of_dir(const std::string &dir)
{
    for (const MountEntry &e : read_mount_table().value_or(std::vector<MountEntry>{}))
        if (e.dir == dir)
            return e;
    return std::nullopt;
}

// Bytes the files under a folder take, in whole blocks.
uint64_t used_blocks(const std::string &dir, uint64_t block)
{
    uint64_t blocks = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root_path(dir), ec); !ec && it != fs::end(it); it.increment(ec)) {
        std::error_code size_ec;
        if (it->is_regular_file(size_ec))
            blocks += (it->file_size(size_ec) + block - 1) / block;
    }
    return blocks;
}

// A mounted card has the card's size, less the blocks its files take.
std::optional<MediaSpace> card_statvfs(const std::string &dir)
{
    std::optional<MountEntry> mount = mount_of_dir(dir);
    if (!mount || !simulated_card(mount->device))
        return std::nullopt;
    int64_t bytes = media_device_bytes(mount->device);
    if (bytes < 0)
        return std::nullopt;
    uint64_t blocks = static_cast<uint64_t>(bytes) / kCardBlock;
    uint64_t used = used_blocks(dir, kCardBlock);
    return MediaSpace{kCardBlock, blocks, used < blocks ? blocks - used : 0};
}

std::optional<MediaSpace> sim_statvfs(const std::string &dir)
{
    std::istringstream lines(read_file("/.sim/statvfs").value_or(""));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string d;
        MediaSpace s;
        if (fields >> d >> s.block_size >> s.blocks >> s.available && d == dir)
            return s;
    }
    return card_statvfs(dir);
}

// A new file system on a device leaves its card empty, and its mount directory when mounted.
void empty_card(const std::vector<std::string> &words)
{
    std::string device = words.empty() ? "" : words.back();
    if (!simulated_card(device))
        return;
    std::error_code ec;
    fs::remove_all(root_path(card_folder(device)), ec);
    for (const MountEntry &e : read_mount_table().value_or(std::vector<MountEntry>{})) {
        if (e.device != device)
            continue;
        for (const auto &entry : fs::directory_iterator(root_path(e.dir), ec))
            fs::remove_all(entry.path(), ec);
    }
}

SimCommandReply exit_with(int code, std::string output = {})
{
    SimCommandReply r;
    r.exit_code = code;
    r.output = std::move(output);
    return r;
}

// A share's server and path, when both name folders under the simulation's shares.
bool share_parts(const std::string &address, const std::string &path)
{
    if (address.empty() || address.find('/') != std::string::npos || address == "." || address == "..")
        return false;
    std::istringstream segments(path);
    for (std::string s; std::getline(segments, s, '/');)
        if (s == "..")
            return false;
    return true;
}

std::vector<std::string> text_lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The server admits the account of its .account file, or guests when it has none.
bool admitted(const std::string &address, const std::string &options)
{
    std::optional<std::string> account = read_file(kShares + address + "/.account");
    std::string credentials_file;
    bool guest = false;
    std::istringstream items(options);
    for (std::string item; std::getline(items, item, ',');) {
        if (item == "guest")
            guest = true;
        else if (item.rfind("credentials=", 0) == 0)
            credentials_file = item.substr(12);
    }
    if (!account)
        return guest;
    if (credentials_file.empty())
        return false;
    std::vector<std::string> want = text_lines(*account);
    std::string user, pass;
    for (const std::string &line : text_lines(read_file(credentials_file).value_or(""))) {
        if (line.rfind("username=", 0) == 0)
            user = line.substr(9);
        else if (line.rfind("password=", 0) == 0)
            pass = line.substr(9);
    }
    return want.size() >= 2 && user == want[0] && pass == want[1];
}

SimCommandReply cifs_mount(const std::vector<std::string> &words)
{
    std::string type, options;
    std::vector<std::string> operands;
    for (size_t i = 1; i < words.size(); ++i) {
        if (words[i] == "-t" && i + 1 < words.size())
            type = words[++i];
        else if (words[i] == "-o" && i + 1 < words.size())
            options = words[++i];
        else
            operands.push_back(words[i]);
    }
    if (type != "cifs" || operands.size() != 2 || operands[0].rfind("//", 0) != 0)
        return exit_with(kMountFailed, "mount: bad usage\n");
    std::string source = operands[0], dir = operands[1];
    size_t slash = source.find('/', 2);
    std::string address = source.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
    std::string path = slash == std::string::npos ? "" : source.substr(slash + 1);
    if (!share_parts(address, path) || !is_dir(kShares + address + "/" + path))
        return exit_with(kMountFailed, "mount error(2): No such file or directory\n");
    if (!admitted(address, options))
        return exit_with(kMountFailed, "mount error(13): Permission denied\n");
    add_mount({source, dir, "cifs", "rw"});
    return exit_with(0);
}

SimCommandReply df(const std::vector<std::string> &words)
{
    std::string dir = words.empty() ? "" : words.back();
    std::optional<MediaSpace> space = media_statvfs(dir);
    if (words.size() < 3 || !space)
        return exit_with(1, "");
    std::string source = "rootfs";
    for (const MountEntry &e : read_mount_table().value_or(std::vector<MountEntry>{}))
        if (e.dir == dir)
            source = e.device;
    unsigned long long total = space->block_size * space->blocks / 1024;
    unsigned long long avail = space->block_size * space->available / 1024;
    unsigned long long used = total > avail ? total - avail : 0;
    unsigned percent = total ? static_cast<unsigned>(used * 100 / total) : 0;
    char figures[160];
    snprintf(figures, sizeof figures, "%9llu %9llu %9llu %3u%% ", total, used, avail, percent);
    std::string out = "Filesystem           1K-blocks      Used Available Use% Mounted on\n";
    if (source.size() > 20)
        out += source + "\n" + std::string(21, ' ');
    else
        out += source + std::string(21 - source.size(), ' ');
    out += figures + dir + "\n";
    return exit_with(0, out);
}

SimCommandReply partition(const std::vector<std::string> &words)
{
    if (words.size() < 3 || words[1] != "/scripts/Partition.sh")
        return exit_with(0);
    std::string node = words[2];
    std::string first = root_path(node + "p1");
    struct stat st;
    if (::stat(first.c_str(), &st) != 0 && ::stat(root_path(node).c_str(), &st) == 0) {
        int fd = ::open(first.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) {
            if (::ftruncate(fd, st.st_size) != 0)
                ::unlink(first.c_str());
            ::close(fd);
        }
    }
    return exit_with(0);
}

void make_device(const std::string &system_path, uint64_t bytes)
{
    make_dirs(system_path.substr(0, system_path.rfind('/')));
    int fd = ::open(root_path(system_path).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    if (::ftruncate(fd, static_cast<off_t>(bytes)) != 0)
        ::unlink(root_path(system_path).c_str());
    ::close(fd);
}

}  // namespace

void simulate_storage_media()
{
    SimMediaHooks hooks;
    hooks.mount = [](const std::string &device, const std::string &dir, const std::string &type, unsigned long) {
        if (!file_exists(device) || dir.empty())
            return -1;
        return add_mount({device, dir, type, "rw"}) ? 0 : -1;
    };
    hooks.umount = [](const std::string &dir) { return remove_mounts_at(dir) ? 0 : -1; };
    hooks.statvfs = sim_statvfs;
    sim_set_media_hooks(std::move(hooks));

    sim_hook_command("mount", cifs_mount);
    sim_hook_command("umount", [](const std::vector<std::string> &words) {
        std::string dir = words.size() > 1 ? words.back() : "";
        return remove_mounts_at(dir) ? exit_with(0) : exit_with(kMountFailed, "umount: " + dir + ": not mounted\n");
    });
    sim_hook_command("ping", [](const std::vector<std::string> &words) {
        std::string address = words.size() > 1 ? words.back() : "";
        return exit_with(share_parts(address, "") && is_dir(kShares + address) ? 0 : 1);
    });
    sim_hook_command("df", df);
    sim_hook_command("sh", partition);
    sim_hook_command("/bin/mke2fs", [](const std::vector<std::string> &words) {
        empty_card(words);
        return exit_with(0, "mke2fs 1.42.13 (17-May-2015)\n");
    });
    sim_hook_command("mkdosfs", [](const std::vector<std::string> &words) {
        empty_card(words);
        return exit_with(0, "mkdosfs 2.11 (12 Mar 2005)\n");
    });
}

void sim_insert_sd_card(uint64_t bytes, bool partitioned)
{
    std::string node = nvram_safe_get("Storage.S0.DeviceNode");
    if (node.empty() || node.front() != '/')
        return;
    make_device(node, bytes);
    if (partitioned)
        make_device(node + "p1", bytes);
    std::string dir = nvram_safe_get("Storage.S0.MountDir");
    if (!dir.empty() && dir.front() == '/')
        make_dirs(dir);
}

void sim_boot_mount_sd_card()
{
    std::string node = nvram_safe_get("Storage.S0.DeviceNode");
    std::string dir = nvram_safe_get("Storage.S0.MountDir");
    if (node.empty() || node.front() != '/' || dir.empty() || dir.front() != '/')
        return;
    std::string type = nvram_safe_get("Storage.S0.FileSystem");
    std::string device = strcasecmp(type.c_str(), "ext3") == 0 ? node + "p1" : node;
    if (!simulated_card(device) || mount_of_dir(dir))
        return;
    std::error_code ec;
    // Roots of earlier versions kept the card's files in its mount directory.
    if (!fs::exists(root_path(card_folder(device)), ec))
        move_entries(dir, card_folder(device));
    if (strcasecmp(nvram_safe_get("Storage.S0.MountOnBoot").c_str(), "yes") == 0)
        add_mount({device, dir, type, "rw"});
}
