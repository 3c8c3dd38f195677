#include "host/simulated_storage.h"

#include "platform/command_runner.h"
#include "platform/files.h"
#include "platform/nvram.h"
#include "platform/path_root.h"
#include "platform/storage_media.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <strings.h>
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

bool remove_mounts_at_device(const std::string &device)
{
    std::lock_guard<std::mutex> lock(g_mounts_mutex);
    std::vector<MountEntry> table = read_mount_table().value_or(std::vector<MountEntry>{});
    std::vector<MountEntry> kept;
    for (const MountEntry &e : table)
        if (e.device != device)
            kept.push_back(e);
    if (kept.size() == table.size())
        return false;
    write_mounts(kept);
    return true;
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

// The simulated iSCSI portals: <root>/.sim/iscsi/<address>/<target>/lun<N>.img and .chap.
constexpr char kIscsi[] = "/.sim/iscsi/";
constexpr char kIscsiSession[] = "/.sim/iscsi.session";  // address, target, then the devices
constexpr char kSendTargets[] = "/etc/iscsi/send_targets/";
constexpr char kNodes[] = "/etc/iscsi/nodes/";
constexpr char kPartitions[] = "/proc/partitions";

struct IscsiSession {
    std::string address, target;
    std::vector<std::string> devices;  // kernel names: sdb, sdb1, ...
};

std::optional<IscsiSession> iscsi_session()
{
    std::optional<std::string> text = read_file(kIscsiSession);
    if (!text)
        return std::nullopt;
    std::vector<std::string> lines = text_lines(*text);
    if (lines.size() < 2)
        return std::nullopt;
    IscsiSession s{lines[0], lines[1], {}};
    s.devices.assign(lines.begin() + 2, lines.end());
    return s;
}

std::vector<std::string> folder_names(const std::string &system_path, bool dirs)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(root_path(system_path), ec)) {
        std::string name = e.path().filename().string();
        if (!name.empty() && name[0] != '.' && e.is_directory(ec) == dirs)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool iscsi_portal_up(const std::string &address)
{
    return share_parts(address, "") && is_dir(kIscsi + address);
}

std::string node_record(const std::string &target, const std::string &address)
{
    return kNodes + target + "/" + address + ",3260";
}

std::string node_value(const std::string &record, const std::string &key)
{
    for (const std::string &line : text_lines(read_file(record).value_or("")))
        if (line.rfind(key + " = ", 0) == 0)
            return line.substr(key.size() + 3);
    return "";
}

void set_node_value(const std::string &record, const std::string &key, const std::string &value)
{
    std::string text;
    for (const std::string &line : text_lines(read_file(record).value_or("")))
        if (line.rfind(key + " = ", 0) != 0)
            text += line + "\n";
    write_file_atomic(record, text + key + " = " + value + "\n", 0600);
}

std::vector<std::string> node_records()
{
    std::vector<std::string> records;
    for (const std::string &target : folder_names(kNodes, true))
        for (const std::string &portal : folder_names(kNodes + target, false))
            records.push_back(kNodes + target + "/" + portal);
    return records;
}

// Copies an image without filling its holes, so that a large sparse disk stays small.
bool sparse_copy(const std::string &from, const std::string &to)
{
    int in = ::open(root_path(from).c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    int out = ::open(root_path(to).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    struct stat st;
    bool ok = out >= 0 && ::fstat(in, &st) == 0 && ::ftruncate(out, st.st_size) == 0;
    for (off_t data = 0; ok && (data = ::lseek(in, data, SEEK_DATA)) >= 0;) {
        off_t hole = ::lseek(in, data, SEEK_HOLE);
        std::vector<char> buf(1 << 16);
        for (off_t at = data; ok && at < hole;) {
            ssize_t n = ::pread(in, buf.data(), std::min<off_t>(hole - at, static_cast<off_t>(buf.size())), at);
            ok = n > 0 && ::pwrite(out, buf.data(), static_cast<size_t>(n), at) == n;
            at += n > 0 ? n : 0;
        }
        data = hole;
    }
    ::close(in);
    if (out >= 0)
        ::close(out);
    return ok;
}

uint32_t le32(const unsigned char *p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The primary entries of a device's partition table as numbers and byte sizes.
std::vector<std::pair<int, uint64_t>> mbr_partitions(const std::string &device)
{
    std::vector<std::pair<int, uint64_t>> parts;
    std::optional<DeviceHead> head = media_read_device_head(device);
    if (!head || head->first_sector[510] != 0x55 || head->first_sector[511] != 0xAA)
        return parts;
    for (int i = 0; i < 4; ++i) {
        const unsigned char *entry = head->first_sector.data() + 446 + 16 * i;
        if (entry[4] != 0)
            parts.emplace_back(i + 1, static_cast<uint64_t>(le32(entry + 12)) * 512);
    }
    return parts;
}

// The kernel's partition list: the lines of other devices kept, those of names replaced.
void write_partition_lines(const std::vector<std::string> &dropped, const std::vector<std::string> &added)
{
    std::string text = "major minor  #blocks  name\n\n";
    for (const std::string &line : text_lines(read_file(kPartitions).value_or(""))) {
        std::istringstream fields(line);
        unsigned major, minor;
        unsigned long long blocks;
        std::string name;
        if (!(fields >> major >> minor >> blocks >> name))
            continue;
        if (std::find(dropped.begin(), dropped.end(), name) == dropped.end())
            text += line + "\n";
    }
    for (const std::string &line : added)
        text += line + "\n";
    make_dirs("/proc");
    write_file_atomic(kPartitions, text);
}

std::string partition_line(int minor, uint64_t bytes, const std::string &name)
{
    char line[160];
    snprintf(line, sizeof line, "%4d %7d %10llu %s", 8, minor, static_cast<unsigned long long>(bytes / 1024),
             name.c_str());
    return line;
}

// A disk's partition files as its table says, and their lines.
std::vector<std::string> attach_partitions(const std::string &disk, int minor, std::vector<std::string> &names)
{
    std::vector<std::string> lines;
    for (const auto &[number, bytes] : mbr_partitions("/dev/" + disk)) {
        std::string name = disk + std::to_string(number);
        make_device("/dev/" + name, bytes);
        names.push_back(name);
        lines.push_back(partition_line(minor + number, bytes, name));
    }
    return lines;
}

void iscsi_attach(const std::string &address, const std::string &target)
{
    std::vector<std::pair<int, std::string>> luns;
    for (const std::string &file : folder_names(kIscsi + address + "/" + target, false)) {
        int n = -1;
        char tail = 0;
        if (std::sscanf(file.c_str(), "lun%d.im%c", &n, &tail) == 2 && tail == 'g' && file == "lun" + std::to_string(n) + ".img")
            luns.emplace_back(n, file);
    }
    std::sort(luns.begin(), luns.end());
    IscsiSession s{address, target, {}};
    std::vector<std::string> lines;
    std::string info;
    make_dirs("/dev");
    for (size_t i = 0; i < luns.size() && i < 25; ++i) {
        std::string disk = std::string("sd") + static_cast<char>('b' + i);
        int minor = static_cast<int>(16 * (i + 1));
        if (!sparse_copy(kIscsi + address + "/" + target + "/" + luns[i].second, "/dev/" + disk))
            continue;
        s.devices.push_back(disk);
        lines.push_back(partition_line(minor, static_cast<uint64_t>(media_device_bytes("/dev/" + disk)), disk));
        std::vector<std::string> more = attach_partitions(disk, minor, s.devices);
        lines.insert(lines.end(), more.begin(), more.end());
    }
    std::string text = address + "\n" + target + "\n";
    for (const std::string &d : s.devices)
        text += d + "\n";
    write_file_atomic(kIscsiSession, text);
    write_partition_lines(s.devices, lines);
}

void iscsi_detach(const IscsiSession &s)
{
    for (const std::string &d : s.devices) {
        remove_mounts_at_device("/dev/" + d);
        remove_file("/dev/" + d);
    }
    write_partition_lines(s.devices, {});
    remove_file(kIscsiSession);
}

std::string portal_text(const std::string &target, const std::string &address)
{
    return "[iface: default, target: " + target + ", portal: " + address + ",3260]";
}

SimCommandReply iscsi_discovery(const std::string &op, const std::string &portal, bool discover)
{
    if (op == "delete") {
        remove_tree(kSendTargets + portal);
        for (const std::string &record : node_records())
            if (record.size() > portal.size() && record.compare(record.size() - portal.size(), portal.size(), portal) == 0)
                remove_file(record);
        return exit_with(0);
    }
    if (!discover)
        return exit_with(7, "iscsiadm: bad usage\n");
    std::string address = portal.substr(0, portal.find(':'));
    if (!iscsi_portal_up(address))
        return exit_with(4, "iscsiadm: cannot make connection to " + address +
                                ": No route to host\niscsiadm: Could not perform SendTargets discovery: "
                                "encountered connection failure\n");
    if (std::optional<std::string> error = read_file(kIscsi + address + "/.error"))
        return exit_with(1, *error);
    make_dirs(kSendTargets + address + ",3260");
    std::string out;
    for (const std::string &target : folder_names(kIscsi + address, true)) {
        std::string record = node_record(target, address);
        make_dirs(kNodes + target);
        if (!file_exists(record))
            set_node_value(record, "node.session.auth.authmethod", "None");
        out += address + ":3260,1 " + target + "\n";
    }
    return exit_with(0, out);
}

bool chap_admits(const std::string &address, const std::string &target)
{
    std::optional<std::string> chap = read_file(kIscsi + address + "/" + target + "/.chap");
    if (!chap)
        return true;
    std::vector<std::string> want = text_lines(*chap);
    std::string record = node_record(target, address);
    return want.size() >= 2 && node_value(record, "node.session.auth.authmethod") == "CHAP" &&
           node_value(record, "node.session.auth.username") == want[0] &&
           node_value(record, "node.session.auth.password") == want[1];
}

SimCommandReply iscsi_login(const std::string &target, const std::string &portal)
{
    std::string address = portal.substr(0, portal.find(':'));
    if (target.empty() || !file_exists(node_record(target, address)))
        return exit_with(21, "iscsiadm: No records found\n");
    if (iscsi_session())
        return exit_with(15, "iscsiadm: default: 1 session requested, but 1 already present.\n");
    std::string out = "Logging in to " + portal_text(target, address) + " (multiple)\n";
    if (!chap_admits(address, target))
        return exit_with(24, out + "iscsiadm: Could not login to " + portal_text(target, address) +
                                 ".\niscsiadm: initiator reported error (24 - iSCSI login failed due to "
                                 "authorization failure)\niscsiadm: Could not log into all portals (24)\n");
    iscsi_attach(address, target);
    return exit_with(0, out + "Login to " + portal_text(target, address) + " successful (0)\n");
}

SimCommandReply iscsi_node(const std::map<std::string, std::string> &opts)
{
    auto has = [&opts](const char *k) { return opts.count(k) > 0; };
    auto get = [&opts](const char *k) { auto it = opts.find(k); return it == opts.end() ? std::string() : it->second; };
    if (get("-o") == "update") {
        for (const std::string &record : node_records())
            set_node_value(record, get("--name"), get("--value"));
        return exit_with(0);
    }
    if (get("-o") == "show") {
        std::string out;
        for (const std::string &record : node_records())
            for (const std::string &line : text_lines(read_file(record).value_or("")))
                out += line.rfind("node.session.auth.password = ", 0) == 0 ? "node.session.auth.password = ********\n"
                                                                            : line + "\n";
        return exit_with(0, out);
    }
    if (has("--login"))
        return iscsi_login(get("-T"), get("-p"));
    if (has("--logout")) {
        std::optional<IscsiSession> s = iscsi_session();
        if (!s)
            return exit_with(21, "iscsiadm: No matching sessions found\n");
        iscsi_detach(*s);
        std::string sid = "[sid: 1, target: " + s->target + ", portal: " + s->address + ",3260]";
        return exit_with(0, "Logging out of session " + sid + "\nLogout of " + sid + " successful.\n");
    }
    return exit_with(7, "iscsiadm: bad usage\n");
}

SimCommandReply iscsi_session_listing(bool detailed)
{
    std::optional<IscsiSession> s = iscsi_session();
    if (!s)
        return exit_with(21, "iscsiadm: No active sessions.\n");
    if (!detailed)
        return exit_with(0, "tcp: [1] " + s->address + ":3260,1 " + s->target + " (non-flash)\n");
    std::string out = "iSCSI Transport Class version 2.0-870\nTarget: " + s->target + "\n\tCurrent Portal: " +
                      s->address + ":3260,1\n\t\tiSCSI Session State: LOGGED_IN\n\t\tAttached SCSI devices:\n";
    int lun = 0;
    for (const std::string &d : s->devices)
        if (d.back() < '1' || d.back() > '9')
            out += "[INFO]|" + d + "|" + std::to_string(lun++) + "|running\n";
    return exit_with(0, out);
}

// iscsiadm of the simulated camera: its words as options; "--name=X" as "--name" X.
SimCommandReply iscsi_admin(const std::vector<std::string> &words)
{
    std::map<std::string, std::string> opts;
    for (size_t i = 1; i < words.size(); ++i) {
        const std::string &w = words[i];
        size_t eq = w.find('=');
        if (w.rfind("--", 0) == 0 && eq != std::string::npos)
            opts[w.substr(0, eq)] = w.substr(eq + 1);
        else if (w == "--o")
            opts["-o"] = i + 1 < words.size() ? words[++i] : "";
        else if (w.size() == 2 && w[0] == '-' && i + 1 < words.size())
            opts[w] = words[++i];
        else
            opts[w] = "";
    }
    std::string mode = opts.count("-m") ? opts["-m"] : "";
    if (mode == "iface")
        return exit_with(0);
    if (mode == "discoverydb")
        return iscsi_discovery(opts["-o"], opts["-p"], opts.count("--discover") > 0);
    if (mode == "node")
        return iscsi_node(opts);
    if (mode == "session")
        return iscsi_session_listing(opts.count("-P") > 0);
    return exit_with(7, "iscsiadm: bad usage\n");
}

// A device of the iSCSI session, given by its system path.
bool iscsi_device(const std::string &device)
{
    std::optional<IscsiSession> s = iscsi_session();
    if (!s || device.rfind("/dev/", 0) != 0)
        return false;
    return std::find(s->devices.begin(), s->devices.end(), device.substr(5)) != s->devices.end();
}

// "mount <device> <dir>" without a type: a disk of the session mounts as ext3.
SimCommandReply iscsi_mount(const std::vector<std::string> &words)
{
    if (words.size() != 3 || !iscsi_device(words[1]))
        return exit_with(kMountFailed, "mount: special device " + (words.size() > 1 ? words[1] : "") + " does not exist\n");
    if (!add_mount({words[1], words[2], "ext3", "rw"}))
        return exit_with(kMountFailed, "mount: " + words[2] + ": mount point busy\n");
    return exit_with(0);
}

// "sh /scripts/Partition.sh <disk>": one partition over the whole disk.
SimCommandReply iscsi_partition(const std::vector<std::string> &words)
{
    std::string disk = words[2].substr(5);
    std::optional<IscsiSession> s = iscsi_session();
    int64_t bytes = media_device_bytes(words[2]);
    if (!s || bytes < 1024 * 1024)
        return exit_with(1, "Partition.sh: cannot partition " + words[2] + "\n");
    std::string sector(512, '\0');
    uint32_t start = 2048, count = static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(bytes) / 512 - start, 0xffffffffu));
    sector[446 + 4] = static_cast<char>(0x83);
    for (int b = 0; b < 4; ++b) {
        sector[446 + 8 + b] = static_cast<char>((start >> (8 * b)) & 0xff);
        sector[446 + 12 + b] = static_cast<char>((count >> (8 * b)) & 0xff);
    }
    sector[510] = static_cast<char>(0x55);
    sector[511] = static_cast<char>(0xAA);
    int fd = ::open(root_path(words[2]).c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0 || ::pwrite(fd, sector.data(), sector.size(), 0) != 512) {
        if (fd >= 0)
            ::close(fd);
        return exit_with(1, "Partition.sh: cannot write " + words[2] + "\n");
    }
    ::close(fd);
    std::vector<std::string> old, kept;
    for (const std::string &d : s->devices) {
        if (d != disk && d.rfind(disk, 0) == 0 && d.size() == disk.size() + 1) {
            remove_mounts_at_device("/dev/" + d);
            remove_file("/dev/" + d);
            old.push_back(d);
        } else {
            kept.push_back(d);
        }
    }
    int minor = 16 * (disk.back() - 'a');
    std::vector<std::string> lines = attach_partitions(disk, minor, kept);
    write_partition_lines(old, {});
    write_partition_lines({}, lines);
    std::string text = s->address + "\n" + s->target + "\n";
    for (const std::string &d : kept)
        text += d + "\n";
    write_file_atomic(kIscsiSession, text);
    return exit_with(0);
}

// "mke2fs -j <device>": a new file system leaves a mounted one's folder empty.
SimCommandReply iscsi_mke2fs(const std::vector<std::string> &words)
{
    std::string device = words.empty() ? "" : words.back();
    if (!iscsi_device(device) || !file_exists(device))
        return exit_with(1, "mke2fs: No such file or directory while trying to determine filesystem size\n");
    std::error_code ec;
    for (const MountEntry &e : read_mount_table().value_or(std::vector<MountEntry>{}))
        if (e.device == device)
            for (const auto &entry : fs::directory_iterator(root_path(e.dir), ec))
                fs::remove_all(entry.path(), ec);
    return exit_with(0, "mke2fs 1.42.13 (17-May-2015)\n");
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

    sim_hook_command("mount", [](const std::vector<std::string> &words) {
        bool typed = std::find(words.begin(), words.end(), "-t") != words.end();
        return typed ? cifs_mount(words) : iscsi_mount(words);
    });
    sim_hook_command("umount", [](const std::vector<std::string> &words) {
        std::string dir = words.size() > 1 ? words.back() : "";
        return remove_mounts_at(dir) ? exit_with(0) : exit_with(kMountFailed, "umount: " + dir + ": not mounted\n");
    });
    sim_hook_command("ping", [](const std::vector<std::string> &words) {
        std::string address = words.size() > 1 ? words.back() : "";
        bool up = (share_parts(address, "") && is_dir(kShares + address)) || iscsi_portal_up(address);
        return exit_with(up ? 0 : 1, std::string("1 packets transmitted, ") + (up ? "1" : "0") + " packets received\n");
    });
    sim_hook_command("df", df);
    sim_hook_command("sh", [](const std::vector<std::string> &words) {
        bool disk = words.size() == 3 && words[1] == "/scripts/Partition.sh" && iscsi_device(words[2]);
        return disk ? iscsi_partition(words) : partition(words);
    });
    sim_hook_command("iscsiadm", iscsi_admin);
    sim_hook_command("mke2fs", iscsi_mke2fs);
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
