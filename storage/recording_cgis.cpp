#include "storage/recording_cgis.h"

#include "core/escape.h"
#include "core/token_parsing.h"
#include "platform/clock.h"
#include "platform/command_runner.h"
#include "platform/files.h"
#include "platform/message.h"
#include "platform/nvram.h"
#include "platform/storage_media.h"
#include "platform/syslog.h"
#include "platform/timed_io.h"
#include "settings/applier_text.h"
#include "settings/pipe_commands.h"
#include "storage/media_paths.h"
#include "storage/networkshare.h"
#include "storage/recording_folders.h"
#include "storage/recording_lists.h"
#include "storage/sd_control.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <strings.h>

namespace camcgi {

namespace {

constexpr int kStatusTimeoutMs = 1000;
constexpr long long kFullAtKib = 4096;
constexpr char kCardRoot[] = "/mnt/sd";
constexpr size_t kListRootMax = 511 - sizeof "/datelist.xml";
constexpr size_t kRemoveRootMax = 255;
constexpr char kMarker[] = "/tmp/venc_info/ContinuousRecording";

std::string attr(const char *key)
{
    return escape_html(nvram_safe_get("%s", key));
}

bool is_yes(const char *key)
{
    return stored_is(key, "yes");
}

bool pnp_layout()
{
    return is_yes("Properties.Image.SupportPnP");
}

std::string field(const char *name)
{
    const char *value = get_cgi(name);
    return value ? value : "";
}

// The "Vund" edition's recording state after the status attribute, such as ` Rec="3"`.
std::string vund_record_state()
{
    bool enabled = !stored_is("ContinuousRecording.Enabled", "no");
    char digit;
    if (nvram_safe_get("Orbweb.Id").empty()) {
        if (!enabled)
            nvram_set_no_modify_flag("REC_STATUS", "2");
        std::string rec = nvram_safe_get("REC_STATUS").substr(0, 31);
        digit = rec == "0" ? '0' : rec == "2" ? '2' : '1';
    } else if (!enabled) {
        digit = '5';
    } else {
        bool stored = nvram_safe_get("S3_STATUS").substr(0, 31) != "Fail" &&
                      !nvram_safe_get("AWS.Bucket").substr(0, 127).empty();
        digit = stored ? '3' : '4';
    }
    return std::string(" Rec=\"") + digit + "\"";
}

// A root the request names, taken when it lies within one of the mount directories.
std::optional<std::string> request_root(std::initializer_list<const char *> mount_dir_keys, size_t max)
{
    std::string path = field("path");
    if (path.empty() || path.size() > max)
        return std::nullopt;
    std::optional<MediaPath> within = confined_media_path(path, mount_dir_keys);
    return within ? std::optional<std::string>(within->system) : std::nullopt;
}

// "date", "all" or a day of 8 digits: the list of root's recordings in the store's layout.
void list_recordings(httpd_fd *conn, const std::string &root, const std::string &which)
{
    if (root.empty())
        return;  // no root holds no recordings
    bool pnp = pnp_layout();
    std::string datelist = root + "/datelist.xml";
    if (strcasecmp(which.c_str(), "date") == 0) {
        if (pnp)
            g_S_ParseDateListFromRecordinglist_PnP(conn, datelist.c_str());
        else
            g_S_ParseDateListFromRecordinglist(conn, (root + "/").c_str());
    } else if (strcasecmp(which.c_str(), "all") == 0) {
        if (pnp)
            g_S_GetAllIndexList_PnP(conn, datelist.c_str(), root.c_str());
        else
            g_S_GetAllIndexList(conn, (root + "/").c_str());
    } else if (which.size() == 8 && which.find_first_not_of("0123456789") == std::string::npos) {
        if (pnp)
            g_S_GetIndexListFromDate_PnP(conn, (root + "/").c_str(), which.c_str());
        else
            g_S_GetIndexListFromDate(conn, (root + "/").c_str(), which.c_str());
    }
}

// An empty disk id names no disk, whatever the request leaves out.
bool names_disk(const std::string &diskid, const char *key)
{
    std::string id = nvram_safe_get("%s", key);
    return !id.empty() && strcasecmp(diskid.c_str(), id.c_str()) == 0;
}

// The folder recoverrecordinglist rebuilds for a recording type: the empty text for a type it
// does not know, none when the setting of a known one holds no usable folder.
std::optional<std::string> recover_folder(const char *type)
{
    const char *key = strcasecmp(type, "Continuous") == 0 ? "ContinuousRecording.C1.RecordPath"
                      : strcasecmp(type, "Event") == 0     ? "Storage.S0.MountDir"
                                                           : nullptr;
    if (!key)
        return std::string();
    std::string dir = nvram_safe_get("%s", key);
    if (!is_system_path(dir))
        return std::nullopt;
    return dir + "/";
}

}  // namespace

std::string sd_disk_status_line()
{
    long long free_kib = std::strtoll(nvram_safe_get("SD_FREESIZE").c_str(), nullptr, 10);
    std::string rec = stored_is("Brand.Brand", "Vund") ? vund_record_state() : "";
    std::string locked = attr("Storage.S0.Locked");
    return "<?xml version=\"1.0\" ?><root><disks numberofdisks=\"1\"><disk diskid=\"" + attr("Storage.S0.DiskID") +
           "\" totalsize=\"" + attr("SD_SIZE") + "\" freesize=\"" + std::to_string(free_kib) + "\"  cleanuplevel=\"" +
           attr("Storage.S0.CleanupLevel") + "\" cleanupmaxage=\"" + attr("Storage.S0.CleanupMaxAge") +
           "\"  cleanuppolicy=\"" + attr("Storage.S0.CleanupPolicyActive") + "\" locked=\"" + locked + "\" full=\"" +
           (free_kib <= kFullAtKib ? "yes" : "no") + "\"  readonly=\"" + locked + "\" status=\"" + attr("SD_STATUS") +
           "\" " + rec + "></disk></disks></root>\r\n";
}

std::string share_disk_status_line()
{
    return "<?xml version=\"1.0\" ?><root><disks numberofdisks=\"1\"><disk diskid=\"" + attr("Storage.S1.DiskID") +
           "\" totalsize=\"" + attr("SMB_SIZE") + "\" freesize=\"" + attr("SMB_FREESIZE") +
           "\"  cleanuplevel=\"\" cleanupmaxage=\"\"  cleanuppolicy=\"fifo\" locked=\"no\" full=\"no\"  readonly=\"no\" "
           "status=\"" + attr("Storage.S1.Status") + "\"></disk></disks></root>\r\n";
}

extern "C" {

int list_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    return cgi_in(method, url, conn, content_length, url && std::strstr(url, "listd.cgi") ? "listd.cgi" : "list.cgi");
}

void list_cgi_out(const char *, httpd_fd *conn)
{
    const char *diskid = get_cgi("diskid");
    if (diskid) {
        std::string reply;
        if (strcasecmp(diskid, "NetworkShare") == 0) {
            networkshare_control("status");
            reply = share_disk_status_line();
        } else {
            sd_control("status", nullptr);
            reply = sd_disk_status_line();
        }
        if (conn)
            write_with_timeout(conn->fd, reply.data(), static_cast<int>(reply.size()), kStatusTimeoutMs);
    } else if (const char *which = get_cgi("recordingid"); which && conn) {
        list_recordings(conn, kCardRoot, which);
    }
    init_cgi(nullptr);
}

int listcontinuous_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    return cgi_in(method, url, conn, content_length, "listcontinuous.cgi");
}

void listcontinuous_cgi_out(const char *, httpd_fd *conn)
{
    std::string root = request_root({"Storage.S0.MountDir", "Storage.S1.MountDir", "Storage.S2.MountDir"}, kListRootMax)
                           .value_or(nvram_safe_get("ContinuousRecording.C1.RecordPath"));
    if (root.size() > kListRootMax)
        root.clear();
    bool led = !root.empty() && root_within_mount_dirs(root, {"Storage.S0.MountDir"});
    if (led)
        g_S_StartCtrlSDLed();
    if (const char *which = get_cgi("recordingid"); which && conn)
        list_recordings(conn, root, which);
    if (led)
        g_S_StopCtrlSDLed();
    init_cgi(nullptr);
}

int remove_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    return cgi_in(method, url, conn, content_length, "remove.cgi");
}

void remove_cgi_out(const char *, httpd_fd *)
{
    if (const char *ids = get_cgi("recordingid"))
        sd_control("remove", ids);
    init_cgi(nullptr);
}

int removecontinuous_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    return cgi_in(method, url, conn, content_length, "removecontinuous.cgi");
}

void removecontinuous_cgi_out(const char *, httpd_fd *)
{
    const char *ids = get_cgi("recordingid");
    std::string root = request_root({"Storage.S0.MountDir", "Storage.S1.MountDir"}, kRemoveRootMax)
                           .value_or(nvram_safe_get("ContinuousRecording.C1.RecordPath"));
    if (!ids || root.empty() || !is_system_path(root)) {
        init_cgi(nullptr);
        return;
    }
    if (root_within_mount_dirs(root, {"Storage.S0.MountDir"}) && is_yes("Storage.S0.Locked")) {
        sys_log(LOG_ERR, "Remove continuous file: SD card is locked");
        init_cgi(nullptr);
        return;
    }
    bool pnp = pnp_layout();
    if (Tokens tokens{token_parsing(ids, " ")}) {
        for (int i = 0; i < tokens->count; ++i) {
            // Only a whole continuous recording's name reaches a path.
            if (tokens->tokens[i] && is_recording_name(tokens->tokens[i], {"avi", "mp4", "ts"}, false))
                remove_recording(root, tokens->tokens[i], pnp);
        }
    }
    init_cgi(nullptr);
}

int mount_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    return cgi_in(method, url, conn, content_length, url && std::strstr(url, "mountd.cgi") ? "mountd.cgi" : "mount.cgi");
}

void mount_cgi_out(const char *, httpd_fd *)
{
    std::string diskid = field("diskid");
    std::string action = field("action");
    init_cgi(nullptr);
    if (names_disk(diskid, "Storage.S0.DiskID")) {
        bool mount = strcasecmp(action.c_str(), "mount") == 0;
        sd_control(mount ? "mount" : "umount", nullptr);
        nvram_set("Storage.S0.MountOnBoot", mount ? "yes" : "no");
    } else if (names_disk(diskid, "Storage.S1.DiskID")) {
        if (strcasecmp(action.c_str(), "mount") == 0)
            networkshare_control("mount");
        else if (strcasecmp(action.c_str(), "umount") == 0)
            networkshare_control("umount");
    }
}

int format_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    return cgi_in(method, url, conn, content_length, "format.cgi");
}

void format_cgi_out(const char *, httpd_fd *)
{
    std::string diskid = field("diskid");
    init_cgi(nullptr);
    if (!names_disk(diskid, "Storage.S0.DiskID"))
        return;
    // Continuous recording onto the card stops for the format and starts again after it.
    bool pause_recording = is_yes("ContinuousRecording.Enabled") &&
                           path_within(nvram_safe_get("ContinuousRecording.C1.RecordPath"),
                                       nvram_safe_get("Storage.S0.MountDir"));
    if (pause_recording) {
        nvram_set("ContinuousRecording.Enabled", "no");
        sleep_ms(2000);
    }
    run_command("killall -9 chk_sdstorage");
    sd_control("format", nullptr);
    run_command("chk_sdstorage&");
    if (pause_recording)
        nvram_set("ContinuousRecording.Enabled", "yes");
}

int restartcontinuous_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    return cgi_in(method, url, conn, content_length, "restartcontinuous.cgi");
}

void restartcontinuous_cgi_out(const char *, httpd_fd *)
{
    init_cgi(nullptr);
    if (!is_yes("Properties.ContinuousRecording.ContinuousRecording") || !is_yes("ContinuousRecording.Enabled"))
        return;
    remove_file(kMarker);
    send_stream_command(StreamPipeCommand::reconfig_rec);
    // Only a recording folder within a mount directory is deleted, never the mount directory itself.
    std::optional<MediaPath> folder = confined_media_path(nvram_safe_get("ContinuousRecording.C1.RecordPath"));
    if (folder && folder->system != folder->mount_dir)
        remove_tree(folder->system);
    make_dirs("/tmp/venc_info", 0777);
    send_file_msg(kMarker, " ");
    send_stream_command(StreamPipeCommand::reconfig_rec);
}

int recoverrecordinglist_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    return cgi_in(method, url, conn, content_length, "recoverrecordinglist.cgi");
}

void recoverrecordinglist_cgi_out(const char *, httpd_fd *)
{
    const char *type = get_cgi("recordingtype");
    std::optional<std::string> folder = type ? recover_folder(type) : std::nullopt;
    init_cgi(nullptr);
    if (!folder)
        return;  // no type, or no folder of its kind: the tool is not started
    run_command("recoverrecordinglist " + shell_quote(*folder) + "&");
    nvram_set_no_modify_flag("Recover.Status", "Start");
}

}  // extern "C"

}  // namespace camcgi
