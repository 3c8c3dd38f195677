#include "storage/sd_control.h"

#include "core/template_engine.h"
#include "core/token_parsing.h"
#include "platform/clock.h"
#include "platform/command_runner.h"
#include "platform/files.h"
#include "platform/nvram.h"
#include "platform/path_root.h"
#include "platform/reboot.h"
#include "platform/storage_media.h"
#include "platform/syslog.h"
#include "settings/applier_text.h"
#include "settings/pipe_commands.h"
#include "storage/media_paths.h"
#include "storage/recording_folders.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <strings.h>
#include <sys/stat.h>

namespace camcgi {

extern "C" {
alignas(std::atomic_ref<int>::required_alignment) CAMCGI_EXPORT int supportPnP = 0;
}

namespace {

constexpr unsigned long kMsMgcVal = 0xC0ED0000;  // a read-write mount without further options
constexpr int kLockReads = 60;
constexpr char kFormatLog[] = "/tmp/formatsd.log";
constexpr char kScanLog[] = "/tmp/scan.log";

// Recorders test and set SD_ACTION through the store; within the library the two are one step.
std::mutex g_lock_mutex;

struct Card {
    std::string node;       // the whole block device
    std::string mount_dir;
    std::string fs;
    std::string brand;
    bool usb = false;
    bool ext3 = false;

    std::string whole_device() const { return usb ? "/dev/sda" : node; }
    // A FAT card carries its file system on the whole device.
    std::string data_device() const { return ext3 ? node + "p1" : node; }
    // Device node and mount directory are fit to reach a command line.
    bool usable() const { return is_system_path(node) && is_system_path(mount_dir); }
};

Card card()
{
    Card c;
    c.node = nvram_safe_get("Storage.S0.DeviceNode");
    c.mount_dir = nvram_safe_get("Storage.S0.MountDir");
    c.fs = nvram_safe_get("Storage.S0.FileSystem");
    c.brand = nvram_safe_get("Brand.Brand").substr(0, 63);
    c.usb = stored_is("Storage.S0.DeviceType", "usbdev");
    c.ext3 = stored_is("Storage.S0.FileSystem", "ext3");
    return c;
}

bool pnp_layout()
{
    return std::atomic_ref<int>(supportPnP).load() == 1;
}

std::string top_list(const Card &c)
{
    return c.mount_dir + "/" + (pnp_layout() ? "datelist.xml" : "recordinglist.xml");
}

void set_status(const char *key, const std::string &value)
{
    nvram_set_no_modify_flag(key, value.c_str());
}

bool mounted_at(const std::vector<MountEntry> &table, const std::string &device, const std::string &dir)
{
    for (const MountEntry &e : table)
        if (strncasecmp(e.device.c_str(), device.c_str(), device.size()) == 0 && strcasecmp(e.dir.c_str(), dir.c_str()) == 0)
            return true;
    return false;
}

void mount_data_device(const Card &c)
{
    media_mount(c.data_device(), c.mount_dir, c.fs, kMsMgcVal);
}

// Runs a tool and adds what it prints to a log file, as "cmd >> log" would.
void run_into_log(const std::string &line, const char *log)
{
    std::string out;
    run_command_output(line, out);
    append_file(log, out);
}

}  // namespace

extern "C" {

CAMCGI_EXPORT int check_sd_card_insert(void)
{
    Card c = card();
    if (!is_system_path(c.whole_device()) || !media_first_block_readable(c.whole_device()))
        return 0;
    if (!c.ext3)
        return 1;
    return media_first_block_readable(c.node + "p1") ? 1 : -1;
}

CAMCGI_EXPORT int check_sd_card_mount(void)
{
    Card c = card();
    if (c.node.empty() || c.mount_dir.empty())
        return 0;  // an empty name would match every device or no directory
    std::optional<std::vector<MountEntry>> table = read_mount_table();
    if (!table || !mounted_at(*table, c.node, c.mount_dir))
        return 0;
    if (!c.ext3)
        return 1;
    table = read_mount_table();
    return table && mounted_at(*table, c.node + "p1", c.mount_dir) ? 1 : 2;
}

CAMCGI_EXPORT int check_mount_point(int rebuild)
{
    if (file_exists(card().data_device()))
        return 1;
    if (rebuild)
        run_command("mdev -s");
    return 0;
}

CAMCGI_EXPORT int recording_list_exist(void)
{
    Card c = card();
    return !c.mount_dir.empty() && file_exists(top_list(c)) ? 1 : 0;
}

CAMCGI_EXPORT int check_recording_list(void)
{
    if (check_sd_card_mount() != 1 || recording_list_exist())
        return 0;
    // The recorders append to the list: it starts with its opening lines only.
    const char *head = pnp_layout() ? "<?xml version=\"1.0\" ?>\n<datelist>\n"
                                    : "<?xml version=\"1.0\" ?>\n<root>\n<recordings>\n";
    return write_file_atomic(top_list(card()), head) ? 1 : 0;
}

CAMCGI_EXPORT int lock_sd_status(void)
{
    for (int i = 0; i < kLockReads; ++i) {
        {
            std::lock_guard<std::mutex> lock(g_lock_mutex);
            std::string action = nvram_safe_get("SD_ACTION");
            if (strcasecmp(action.c_str(), "WRITE") != 0 && strcasecmp(action.c_str(), "PENDING") != 0) {
                set_status("SD_ACTION", "PENDING");
                return 1;
            }
        }
        sleep_ms(1000);
    }
    return 0;
}

CAMCGI_EXPORT void release_sd_status(void)
{
    set_status("SD_ACTION", "READY");
}

CAMCGI_EXPORT int mount_sd(void)
{
    Card c = card();
    if (!is_system_path(c.mount_dir))
        return 0;
    check_mount_point(1);
    if (check_sd_card_insert() != 1 || recording_list_exist())
        return 0;
    mount_data_device(c);
    check_recording_list();
    return 1;
}

CAMCGI_EXPORT int stop_continuousrecording(void)
{
    if (!stored_is("Properties.ContinuousRecording.ContinuousRecording", "yes") ||
        !stored_is("ContinuousRecording.Enabled", "yes") ||
        !path_within(nvram_safe_get("ContinuousRecording.C1.RecordPath"), nvram_safe_get("Storage.S0.MountDir")))
        return 0;
    nvram_set("ContinuousRecording.Enabled", "no");
    remove_file("/tmp/venc_info/ContinuousRecording");
    send_stream_command(StreamPipeCommand::reconfig_rec);
    update_www("asp/continuousrecording.asp", 0);
    sleep_ms(1000);
    return 1;
}

CAMCGI_EXPORT int umount_sd(void)
{
    Card c = card();
    if (!c.usable())
        return 0;
    check_mount_point(1);
    if (!lock_sd_status())
        return 0;
    stop_continuousrecording();
    g_F_n_OpeReleaseStorage();
    run_command("umount -l " + shell_quote(c.mount_dir));
    release_sd_status();
    return 1;
}

CAMCGI_EXPORT int scan_sd(void)
{
    Card c = card();
    if (!c.usable())
        return 0;
    check_mount_point(1);
    if (check_sd_card_insert() < 1 || !lock_sd_status())
        return 0;
    set_status("SD_RUN", "SCAN");
    if (check_sd_card_mount() == 1) {
        g_F_n_OpeReleaseStorage();
        media_umount(c.mount_dir);
    }
    send_stream_command(StreamPipeCommand::pause);
    SLEEP(0, 500);
    if (c.ext3) {
        write_file_atomic(kScanLog, "e2fsck 1.42.13 (17-May-2015)\n");
        run_into_log("e2fsck -j -p -y -v " + shell_quote(c.node + "p1"), kScanLog);
    }
    mount_data_device(c);
    check_recording_list();
    send_stream_command(StreamPipeCommand::run);
    release_sd_status();
    set_status("SD_RUN", "NONE");
    return 1;
}

CAMCGI_EXPORT int format_sd_ext3(const char *node)
{
    std::string mount_dir = nvram_safe_get("Storage.S0.MountDir");
    if (!node || !is_system_path(node) || !is_system_path(mount_dir))
        return 0;
    std::string partition = shell_quote(std::string(node) + "p1");
    std::string out;
    run_command_output("sh /scripts/Partition.sh " + shell_quote(node), out);
    write_file_atomic(kFormatLog, out);
    sleep_ms(1000);
    media_umount(mount_dir);
    run_into_log("/bin/mke2fs -v -j -F " + partition, kFormatLog);
    run_into_log("/bin/tune2fs -c 0 -l -i 0 " + partition, kFormatLog);
    return 1;
}

CAMCGI_EXPORT int format_sd_fat32(const char *node)
{
    if (!node || !is_system_path(node))
        return 0;
    run_command("mkdosfs " + shell_quote(node));
    return 1;
}

CAMCGI_EXPORT int format_sd(void)
{
    Card c = card();
    if (!pnp_layout()) {
        // The event lists start again with the card, whether or not the format goes ahead.
        nvram_set("SD.EventList.Status", "OK");
        nvram_set("SD.CRecordList.Status", "OK");
        remove_file("/tmp/erecordinglist.xml.bak");
        remove_file("/tmp/crecordinglist.xml.bak");
    }
    if (!c.usable())
        return 0;
    check_mount_point(1);
    if (check_sd_card_insert() == 0 || !lock_sd_status())
        return 0;
    set_status("SD_RUN", "FORMAT");
    remove_file(top_list(c));
    int mounted = check_sd_card_mount();
    if (mounted == 1 || mounted == 2) {
        g_F_n_OpeReleaseStorage();
        media_umount(c.mount_dir);
    }
    if (strcasecmp(c.brand.c_str(), "Zelm") != 0)
        send_stream_command(StreamPipeCommand::pause);
    SLEEP(0, 500);
    if (c.usb)
        run_command("/scripts/DeletePartitionUSB.sh " + shell_quote("/dev/sda"));
    else
        run_command("/scripts/DeletePartition.sh " + shell_quote(c.node));
    if (c.ext3)
        format_sd_ext3(c.node.c_str());
    else
        format_sd_fat32(c.node.c_str());
    send_stream_command(StreamPipeCommand::run);
    mount_data_device(c);
    g_S_CheckRecordingFolder();
    release_sd_status();
    set_status("SD_RUN", "NONE");
    return 1;
}

CAMCGI_EXPORT long long blk_get_size(const char *dev)
{
    int64_t bytes = dev ? media_device_bytes(dev) : -1;
    if (bytes < 0) {
        printf("sd_control: blk_get_size => dev: %s open error\n", dev ? dev : "");
        return 0;
    }
    return bytes;
}

CAMCGI_EXPORT int get_sd_space(const char *dir, unsigned long long *free_kib, unsigned long long *total_kib)
{
    unsigned long long free_k = 0, total_k = 0;
    std::optional<MediaSpace> space = dir ? media_statvfs(dir) : std::nullopt;
    if (space) {
        // The figures of the 32-bit computation, in 64 bits so that media of 4 TiB and more fit.
        uint64_t b = space->block_size, t = space->blocks, a = space->available;
        if (b > 1024) {
            total_k = (b >> 10) * t;
            free_k = (b >> 10) * a;
        } else {
            total_k = t > 1024 ? b * (t >> 10) : (b * t) >> 10;
            free_k = a > 1024 ? (a >> 10) * b : (a * b) >> 10;
        }
    }
    if (free_kib)
        *free_kib = free_k;
    if (total_kib)
        *total_kib = total_k;
    return space ? 0 : -1;
}

CAMCGI_EXPORT int sync_status(const char *mode)
{
    bool info = mode && strcasecmp(mode, "info") == 0;
    check_mount_point(info ? 0 : 1);
    if (check_sd_card_insert() == 0) {
        set_status("SD_STATUS", "No SD card inserted");
        set_status("SD_SIZE", "0");
        set_status("SD_FREESIZE", "0");
        return 0;
    }
    Card c = card();
    if (check_sd_card_mount() == 1) {
        unsigned long long free_k = 0, total_k = 0;
        get_sd_space(c.mount_dir.c_str(), &free_k, &total_k);
        set_status("SD_STATUS", "OK");
        set_status("SD_MOUNT", "on");
        set_status("SD_FREESIZE", std::to_string(free_k));
        set_status("SD_SIZE", std::to_string(total_k));
        return 1;
    }
    set_status("SD_STATUS", "Not mount");
    set_status("SD_MOUNT", "");
    set_status("SD_FREESIZE", "0");
    set_status("SD_SIZE", std::to_string(blk_get_size(c.whole_device().c_str()) >> 10));
    return 2;
}

CAMCGI_EXPORT void g_S_CheckRecordingFolder(void)
{
    std::string prod = nvram_safe_get("Brand.ProdNbr").substr(0, 23);
    std::string mac = nvram_safe_get("Network.Interface.I0.Active.MACAddress");
    std::string mac6;
    size_t field = 0;
    for (char ch : mac) {
        if (ch == ':')
            ++field;
        else if (field >= 3 && field <= 5)
            mac6 += ch;
    }
    mac6 = mac6.substr(0, 23);
    std::string name = prod + "-" + mac6;
    std::string mount_dir = nvram_safe_get("Storage.S0.MountDir");
    if (!is_system_path(mount_dir) || name.find('/') != std::string::npos || has_control_byte(name))
        return;  // the folder belongs in the mount directory itself
    std::string folder = mount_dir + "/" + name;
    if (!file_exists(folder))
        make_dirs(folder, 0777);
}

CAMCGI_EXPORT int remove_sd(const char *ids)
{
    if (stored_is("Storage.S0.Locked", "yes")) {
        sys_log(LOG_ERR, "/scripts/sd : SD card is locked");
        return 0;
    }
    Card c = card();
    if (!c.usable() || check_sd_card_insert() == 0 || check_sd_card_mount() == 0 || !lock_sd_status())
        return 0;
    if (!recording_list_exist()) {
        check_recording_list();
    } else if (Tokens tokens{token_parsing(ids ? ids : "", " ")}) {
        for (int i = 0; i < tokens->count; ++i) {
            // Only a whole recording file name reaches a path: nothing before or after it.
            if (tokens->tokens[i] && is_recording_name(tokens->tokens[i], {"jpeg", "jpg", "avi", "tar", "mp4"}, true))
                remove_recording(c.mount_dir, tokens->tokens[i], pnp_layout());
        }
    }
    release_sd_status();
    return 1;
}

CAMCGI_EXPORT int sd_control(const char *command, const char *arg)
{
    std::atomic_ref<int>(supportPnP).store(stored_is("Properties.Image.SupportPnP", "yes") ? 1 : 0);
    if (!stored_is("Properties.SD.SD", "yes"))
        return 1;
    const char *cmd = command ? command : "";
    auto is = [cmd](const char *word) { return strcasecmp(cmd, word) == 0; };
    g_S_StartCtrlSDLed();
    if (is("remove")) {
        remove_sd(arg);
    } else if (is("mount")) {
        mount_sd();
    } else if (is("umount")) {
        umount_sd();
    } else if (is("format")) {
        bool vund = stored_is("Brand.Brand", "Vund");
        if (vund)
            run_command("killall chk_nfr_vund");
        format_sd();
        if (vund)
            run_command("chk_nfr_vund&");
    } else if (is("status")) {
        sync_status(nullptr);
    } else if (is("info")) {
        sync_status("info");
    } else if (is("scan")) {
        scan_sd();
    } else if (is("checkrecordinglist")) {
        check_recording_list();
    }
    g_S_StopCtrlSDLed();
    return 0;
}

}  // extern "C"

}  // namespace camcgi
