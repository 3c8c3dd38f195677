#include "storage/networkshare.h"

#include "platform/clock.h"
#include "platform/command_runner.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/nvram.h"
#include "platform/path_root.h"
#include "platform/storage_media.h"
#include "settings/applier_text.h"
#include "settings/param_validators.h"
#include "storage/media_paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace camcgi {

extern "C" {
CAMCGI_EXPORT char vg_sSmbPath[128] = "";
}

namespace {

constexpr char kMountOptions[] = "rw,relatime,nounix,noserverino,forceuid,forcegid,nobrl";

std::mutex g_share_mutex;  // one networkshare_control at a time

void set_status(const char *key, const std::string &value)
{
    nvram_set_no_modify_flag(key, value.c_str());
}

bool holds_line_break(std::string_view text)
{
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// A server address reaches the commands only as a host name or an IPv4 address.
bool is_server_address(std::string_view address)
{
    return is_host_text(address) && address.front() != '-';
}

void lazy_umount(const std::string &dir)
{
    if (is_system_path(dir))
        run_command("umount -l " + shell_quote(dir));
}

// The account for mount.cifs, in a file only its owner reads, so that no password is on a
// command line and a comma in it is data; removed when the mount has returned.
class CredentialsFile {
public:
    CredentialsFile(const std::string &login, const std::string &password)
    {
        unsigned char bytes[8];
        if (!random_bytes(bytes, sizeof bytes))
            return;
        std::string name = "/tmp/.cifs-" + to_hex(std::string_view(reinterpret_cast<char *>(bytes), sizeof bytes));
        int fd = ::open(root_path(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        path_ = name;
        std::string text = "username=" + login + "\npassword=" + password + "\n";
        bool ok = ::fchmod(fd, 0600) == 0;
        for (size_t done = 0; ok && done < text.size();) {
            ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            ok = n > 0;
            done += ok ? static_cast<size_t>(n) : 0;
        }
        ok = ::close(fd) == 0 && ok;
        if (!ok)
            remove();
    }
    ~CredentialsFile() { remove(); }
    CredentialsFile(const CredentialsFile &) = delete;
    CredentialsFile &operator=(const CredentialsFile &) = delete;

    const std::string &path() const { return path_; }  // empty when it could not be written

private:
    void remove()
    {
        if (!path_.empty())
            remove_file(path_);
        path_.clear();
    }
    std::string path_;
};

std::string share_mount_dir()
{
    return vg_sSmbPath;
}

}  // namespace

bool parse_df_report(std::string_view report, uint64_t &total_kib, uint64_t &free_kib)
{
    total_kib = free_kib = 0;
    // awk '{if(/^[^ ]+$/){remember=$0}else{print remember $0}}': a lone device name joins the next line.
    std::vector<std::string> lines;
    std::string remember;
    for (size_t pos = 0; pos < report.size() && lines.size() < 2;) {
        size_t end = report.find('\n', pos);
        std::string_view line = report.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        if (!line.empty() && line.find(' ') == std::string_view::npos)
            remember = line;
        else
            lines.push_back(remember + std::string(line));
        if (end == std::string_view::npos)
            break;
        pos = end + 1;
    }
    if (lines.size() < 2 || lines[1].empty())
        return false;
    std::vector<std::string> fields;
    const std::string &data = lines[1];
    for (size_t pos = data.find_first_not_of(" \t"); pos != std::string::npos && fields.size() < 4;) {
        size_t end = data.find_first_of(" \t", pos);
        fields.push_back(data.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        pos = end == std::string::npos ? end : data.find_first_not_of(" \t", end);
    }
    if (fields.size() < 4)
        return false;
    total_kib = std::strtoull(fields[1].c_str(), nullptr, 10);
    free_kib = std::strtoull(fields[3].c_str(), nullptr, 10);
    return true;
}

extern "C" {

CAMCGI_EXPORT int has_in_IP_filter(const char *address)
{
    if (!address)
        return 0;
    std::string list = nvram_safe_get("Network.Filter.Input.AcceptAddresses");
    for (size_t pos = 0; pos < list.size();) {
        size_t end = list.find(' ', pos);
        if (end == std::string::npos)
            end = list.size();
        if (end > pos && list.compare(pos, end - pos, address) == 0)
            return 1;
        pos = end + 1;
    }
    return 0;
}

CAMCGI_EXPORT int validate_IP_filter(const char *address)
{
    if (!stored_is("Network.Filter.Enabled", "yes"))
        return 1;
    if (setting_equals("Network.Filter.Input.Policy", "allow"))
        return 1;
    return has_in_IP_filter(address) ? 0 : 1;
}

CAMCGI_EXPORT int mount_samba(const char *dir, const char *address, const char *login, const char *password, const char *path)
{
    std::string d = dir ? dir : "", addr = address ? address : "", p = path ? path : "";
    std::string user = login ? login : "", pass = password ? password : "";
    if (!is_system_path(d) || !is_server_address(addr) || test_ping(addr.c_str()) != 1)
        return 0;
    bool guest = stored_is("Storage.S1.Anonymous", "yes");
    std::optional<CredentialsFile> credentials;
    std::string options;
    if (guest) {
        options = std::string("guest,") + kMountOptions;
    } else {
        if (holds_line_break(user) || holds_line_break(pass))
            return 0;  // the credentials file takes one line for each
        credentials.emplace(user, pass);
        if (credentials->path().empty())
            return 0;
        options = "credentials=" + credentials->path() + "," + kMountOptions;
    }
    std::string line = "mount -t cifs -o " + shell_quote(options) + " " + shell_quote("//" + addr + "/" + p) + " " +
                       shell_quote(d);
    g_S_CmdReplace(line);
    run_command(line);
    return guest ? 0 : 1;
}

CAMCGI_EXPORT int check_samba_mount(const char *dir)
{
    std::string d = dir ? dir : "";
    std::optional<std::vector<MountEntry>> table = read_mount_table();
    if (!table || d.empty())
        return 0;
    bool mounted = false;
    for (const MountEntry &e : *table)
        mounted = mounted || strcasecmp(e.dir.c_str(), d.c_str()) == 0;
    if (!mounted)
        return 0;
    std::string test_file = d + "/smbtest3_" + std::to_string(static_cast<int>(get_time(nullptr)));
    if (is_system_path(d) && write_file_atomic(test_file, "Test\n") && file_exists(test_file)) {
        remove_file(test_file);
        return 1;
    }
    lazy_umount(share_mount_dir());  // a share that takes no file is let go, to be mounted afresh
    return 0;
}

CAMCGI_EXPORT int mount_networkshare(void)
{
    std::string address = nvram_safe_get("Storage.S1.Address");
    std::string path = nvram_safe_get("Storage.S1.Path");
    std::string login = nvram_safe_get("Storage.S1.Login");
    std::string password = nvram_safe_get("Storage.S1.Password");
    std::string dir = share_mount_dir();
    if (!validate_IP_filter(address.c_str())) {
        lazy_umount(dir);
        set_status("Storage.S1.Status", "Offline");
        return 0;
    }
    if (!stored_is("Storage.S1.Anonymous", "yes") && (holds_line_break(login) || holds_line_break(password))) {
        set_status("Storage.S1.Status", "Offline");
        return 0;
    }
    int used_account = mount_samba(dir.c_str(), address.c_str(), login.c_str(), password.c_str(), path.c_str());
    bool writable = check_samba_mount(dir.c_str()) == 1;
    if (!writable && used_account == 1 && password.empty()) {
        std::string fallback = nvram_safe_get("Storage.S1.FallbackPassword");
        mount_samba(dir.c_str(), address.c_str(), login.c_str(), fallback.c_str(), path.c_str());
        writable = check_samba_mount(dir.c_str()) == 1;
    }
    set_status("Storage.S1.Status", writable ? "Online" : "Offline");
    return writable ? 1 : 0;
}

CAMCGI_EXPORT int umount_networkshare(void)
{
    lazy_umount(nvram_safe_get("Storage.S1.MountDir"));
    if (check_samba_mount(vg_sSmbPath) == 0) {
        set_status("Storage.S1.Status", "NotConnect");
        return 1;
    }
    return 0;
}

CAMCGI_EXPORT int get_disk_space(const char *dir, unsigned long long *total_kib, unsigned long long *free_kib)
{
    uint64_t total = 0, free = 0;
    std::string out;
    if (dir && is_system_path(dir) && run_argv({"df", "-k", dir}, &out) >= 0)
        parse_df_report(out, total, free);
    if (total_kib)
        *total_kib = total;
    if (free_kib)
        *free_kib = free;
    return 0;
}

CAMCGI_EXPORT int smb_sync_status(void)
{
    std::string dir = share_mount_dir();
    if (setting_equals("Storage.S1.Status", "NotConnect")) {
        // A share unmounted on request stays so until it is mounted on request.
        set_status("SMB_SIZE", "0");
        set_status("SMB_FREESIZE", "0");
        return 0;
    }
    std::string address = nvram_safe_get("Storage.S1.Address");
    if (!validate_IP_filter(address.c_str())) {
        lazy_umount(dir);
        set_status("Storage.S1.Status", "Offline");
    } else if (check_samba_mount(dir.c_str()) == 1) {
        set_status("Storage.S1.Status", "Online");
    } else {
        mount_networkshare();
    }
    if (setting_equals("Storage.S1.Status", "Offline")) {
        set_status("SMB_SIZE", "0");
        set_status("SMB_FREESIZE", "0");
        return 0;
    }
    unsigned long long total = 0, free = 0;
    get_disk_space(dir.c_str(), &total, &free);
    set_status("SMB_SIZE", std::to_string(total));
    set_status("SMB_FREESIZE", std::to_string(free));
    return 1;
}

CAMCGI_EXPORT int networkshare_control(const char *command)
{
    if (!stored_is("Properties.Network.NetworkShare", "yes"))
        return 1;
    std::lock_guard<std::mutex> lock(g_share_mutex);
    if (!vg_sSmbPath[0]) {
        std::string dir = nvram_safe_get("Storage.S1.MountDir");
        if (dir.size() < sizeof vg_sSmbPath)
            std::memcpy(vg_sSmbPath, dir.c_str(), dir.size() + 1);
    }
    const char *cmd = command ? command : "";
    if (strcasecmp(cmd, "mount") == 0)
        mount_networkshare();
    else if (strcasecmp(cmd, "umount") == 0)
        umount_networkshare();
    else if (strcasecmp(cmd, "status") == 0)
        smb_sync_status();
    return 0;
}

}  // extern "C"

}  // namespace camcgi
