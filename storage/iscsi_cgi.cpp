#include "storage/iscsi_cgi.h"

#include "platform/link_state.h"
#include "platform/nvram.h"
#include "platform/timed_io.h"
#include "platform/xml_document.h"
#include "settings/param_validators.h"
#include "storage/iscsi_control.h"

#include <cstring>
#include <string>
#include <strings.h>

namespace camcgi {

namespace {

constexpr int kReplyTimeoutMs = 1000;
constexpr char kDeclaration[] = "<?xml version=\"1.0\" ?>";

std::string stored(const char *key)
{
    return nvram_safe_get("%s", key);
}

void set_status(const char *status)
{
    nvram_set_no_modify_flag("Storage.S2.Status", status);
}

const char *field(const char *name)
{
    return get_cgi(name);
}

// A value is stored when given, not empty and other than the stored one without regard to case;
// a password when it differs at all.
void store_field(const char *key, const char *value, bool exact = false)
{
    if (!value || !*value)
        return;
    std::string old = stored(key);
    if (exact ? old == value : strcasecmp(old.c_str(), value) == 0)
        return;
    nvram_set(key, value);
}

void store_account_fields()
{
    const char *ip = field("ip");
    if (ip && *ip != '-' && is_host_text(ip))
        store_field("Storage.S2.Address", ip);
    store_field("Storage.S2.Login", field("user"));
    store_field("Storage.S2.Password", field("pwd"), true);
}

void reply(httpd_fd *conn, const XmlDocument &doc)
{
    std::string text = doc.print(kDeclaration);
    if (conn)
        write_with_timeout(conn->fd, text.data(), static_cast<int>(text.size()), kReplyTimeoutMs);
}

void status_reply(httpd_fd *conn, const char *element, const char *status, const std::string &storage)
{
    XmlDocument doc;
    XmlElement top = doc.add(element);
    top.add("status", status);
    top.add("storagestatus", storage);
    reply(conn, doc);
}

void add_disks(XmlElement parent, const DiskList &disks)
{
    for (const DiskListEntry &d : disks) {
        XmlElement disk = parent.add("disk");
        disk.add("name", d.device);
        disk.add("lun", "LUN" + std::to_string(d.lun));
        disk.add("size", std::to_string(d.size));
        if (d.partitions.empty())
            continue;
        XmlElement partitions = disk.add("partitions");
        for (const DiskPartitionEntry &p : d.partitions) {
            XmlElement partition = partitions.add("partition");
            partition.add("name", p.name);
            bool mounted = !p.mount_path.empty();
            if (mounted)
                partition.add("mountpath", p.mount_path);
            partition.add("totalsize", std::to_string(p.total_size));
            if (mounted)
                partition.add("freesize", std::to_string(p.free_size));
        }
    }
}

// Only a disk, or a partition, of the current disk list is acted on: never the card or flash.
bool listed_device(const char *dev, bool disk)
{
    if (!dev || !*dev)
        return false;
    DiskList disks;
    int mounted = 0;
    g_F_n_GetDiskList(disks, mounted);
    for (const DiskListEntry &d : disks) {
        if (disk && d.device == dev)
            return true;
        for (const DiskPartitionEntry &p : d.partitions)
            if (!disk && p.name == dev)
                return true;
    }
    return false;
}

void prepare_interface()
{
    std::string mac = stored("Network.Interface.I0.Active.MACAddress");
    std::string hw = check_lan() != 1 && stored("Properties.Wireless.Wireless") == "yes"
                         ? stored("Network.Interface.I1.Active.MACAddress")
                         : mac;
    g_S_InitISCSIInterface("cxgb3i." + mac, hw, stored("Network.IPAddress"));
}

void discover_action(httpd_fd *conn)
{
    store_account_fields();
    set_status("NotConnect");
    std::string mount_dir = stored("Storage.S2.MountDir");
    g_F_n_LogoutTarget(mount_dir.c_str());
    TargetList targets;
    int count = g_F_n_GetTargetList(field("ip"), targets);
    XmlDocument doc;
    XmlElement top = doc.add("targets");
    if (count >= 0) {
        for (const std::string &name : targets.names)
            top.add("target", name);
    } else if (count == -1) {
        top.add("error", targets.names.empty() ? "" : targets.names.front());
    } else {
        top.add("error", "Connect Error");
    }
    reply(conn, doc);
}

void login_action(httpd_fd *conn)
{
    store_account_fields();
    store_field("Storage.S2.Target", field("target"));
    std::string mount_dir = stored("Storage.S2.MountDir");
    g_F_n_LogoutTarget(mount_dir.c_str());
    int r = g_F_n_LoginTarget(field("ip"), field("target"), field("user"), field("pwd"));
    if (r == 1) {
        set_status("Online");
        status_reply(conn, "loginstatus", "OK", "Online");
        return;
    }
    set_status("Offline");
    status_reply(conn, "loginstatus", r == -1 ? "Authorization failure" : r == -2 ? "No Target" : "Fail", "Offline");
}

void getdisk_action(httpd_fd *conn)
{
    DiskList disks;
    int mounted = 0;
    int count = g_F_n_GetDiskList(disks, mounted);
    XmlDocument doc;
    XmlElement top = doc.add("disks");
    top.add("mountstatus", std::to_string(count > 0 && mounted > 0 ? mounted : 0));
    top.add("storagestatus", stored("Storage.S2.Status"));
    add_disks(top, disks);
    reply(conn, doc);
}

void logout_action(httpd_fd *conn)
{
    std::string mount_dir = stored("Storage.S2.MountDir");
    g_F_n_LogoutTarget(mount_dir.c_str());
    nvram_set("Storage.S2.Target", "");
    set_status("NoConnect");
    status_reply(conn, "logoutstatus", "OK", "NoConnect");
}

void mount_action(httpd_fd *conn)
{
    const char *dev = field("dev");
    int r = 0;
    if (listed_device(dev, false)) {
        store_field("Storage.S2.Disk", dev);
        std::string mount_dir = stored("Storage.S2.MountDir");
        r = g_F_n_MountTargetDisk(dev, mount_dir.c_str());
    }
    if (r == 1) {
        set_status("Mount");
        status_reply(conn, "mountstatus", "OK", "Mount");
    } else {
        set_status("Umount");
        status_reply(conn, "mountstatus", "Fail", "Umount");
    }
}

void unmount_action(httpd_fd *conn)
{
    std::string mount_dir = stored("Storage.S2.MountDir");
    g_F_n_UmountTargetDisk(mount_dir.c_str());
    nvram_set("Storage.S2.Disk", "");
    set_status("Online");
    status_reply(conn, "unmountstatus", "OK", "Online");
}

void format_action(httpd_fd *conn)
{
    const char *dev = field("dev");
    const char *type = field("type");
    std::string disk = stored("Storage.S2.Disk");
    std::string mount_dir = stored("Storage.S2.MountDir");
    bool same = dev && disk == dev;
    int done = 0;
    if (type && std::strcmp(type, "disk") == 0 && listed_device(dev, true)) {
        done = g_F_nFormatTargetDisk(0, dev);
    } else if (type && std::strcmp(type, "partition") == 0 && listed_device(dev, false)) {
        if (same)
            g_F_n_UmountTargetDisk(mount_dir.c_str());
        done = g_F_nFormatTargetDisk(1, dev);
    }
    if (!done) {
        status_reply(conn, "formatstatus", "Format Fail", stored("Storage.S2.Status"));
        return;
    }
    if (!same) {
        status_reply(conn, "formatstatus", "OK", stored("Storage.S2.Status"));
        return;
    }
    if (g_F_n_MountTargetDisk(dev, mount_dir.c_str()) == 0) {
        set_status("Umount");
        status_reply(conn, "formatstatus", "Mount Fail", "Umount");
    } else {
        set_status("Mount");
        status_reply(conn, "formatstatus", "OK", "Mount");
    }
}

void info_action(httpd_fd *conn)
{
    TargetList targets;
    DiskList disks;
    int target_count = 0, disk_count = 0;
    std::string target = stored("Storage.S2.Target");
    int state = g_F_n_iSCSISyncStatus(stored("Storage.S2.Address"), target, stored("Storage.S2.Disk"),
                                      stored("Storage.S2.MountDir"), stored("Storage.S2.Login"),
                                      stored("Storage.S2.Password"), targets, target_count, disks, disk_count);
    static const char *const kStates[] = {"NoConnect", "Offline", "Online", "Mount", "Umount"};
    if (state >= 0 && state <= 4)
        set_status(kStates[state]);
    if (state == 0)
        nvram_set("Storage.S2.Target", "");
    if (state >= 0 && state <= 2)
        nvram_set("Storage.S2.Disk", "");

    XmlDocument doc;
    XmlElement top = doc.add("iscsi");
    top.add("storagestatus", stored("Storage.S2.Status"));
    if (target_count > 0) {
        XmlElement list = top.add("targets");
        for (const std::string &name : targets.names) {
            XmlElement t = list.add("target", name);
            t.set_attribute("login", strcasecmp(name.c_str(), target.c_str()) == 0 ? "1" : "0");
        }
    }
    if (disk_count > 0) {
        XmlElement list = top.add("disks");
        list.add("mountstatus", state == 3 ? "1" : "0");
        add_disks(list, disks);
    }
    reply(conn, doc);
}

struct Action {
    const char *name;
    void (*run)(httpd_fd *conn);
};

constexpr Action kActions[] = {
    {"discover", discover_action}, {"login", login_action},     {"getdisk", getdisk_action},
    {"logout", logout_action},     {"mount", mount_action},     {"unmount", unmount_action},
    {"format", format_action},     {"getiSCSIInfo", info_action},
};

}  // namespace

extern "C" {

int iscsi_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    return cgi_in(method, url, conn, content_length, "iscsi.cgi");
}

void iscsi_cgi_out(const char *, httpd_fd *conn)
{
    prepare_interface();
    const char *action = field("action");
    for (const Action &a : kActions) {
        if (action && strcasecmp(action, a.name) == 0) {
            a.run(conn);
            break;
        }
    }
    init_cgi(nullptr);
}

}  // extern "C"

}  // namespace camcgi
