// The reboot handler, the delayed reboot, soft and hard factory defaults and the brand change.
#include "settings/handlers_reboot.h"

#include "platform/brand_record.h"
#include "platform/command_runner.h"
#include "platform/files.h"
#include "platform/nvram.h"
#include "platform/reboot.h"
#include "platform/syslog.h"
#include "settings/applier_text.h"
#include "settings/handler_common.h"
#include "settings/pipe_commands.h"

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace camcgi {

namespace {

struct RemovedFile {
    const char *path;
    bool hard_only;
};
// Files the defaults remove, beside the folder /mnt/mtd/log.
const RemovedFile kRemovedFiles[] = {
    {"/mnt/mtd/overlay0", false},
    {"/mnt/mtd/wchar_text", false},
    {"/mnt/mtd/tobrenzflag", true},
    {"/mnt/mtd/pictl_record_postion_ready", false},
    {"/mnt/mtd/4motor.cfg", false},
};

// Accounts and viewer access that survive a soft default on most brands.
const char *const kSoftDefaultKept[] = {
    "user.username", "user.superusername", "user.password", "user.group",
    "user.ptzcontrol", "System.BoaProtViewer", "System.ConnectMode",
};

void remove_default_files(bool hard)
{
    remove_tree("/mnt/mtd/log");
    for (const RemovedFile &file : kRemovedFiles)
        if (hard || !file.hard_only)
            remove_file(file.path);
}

bool camera_creates_certificates()
{
    return setting_equals("Properties.HTTPS.HTTPS", "yes") && setting_equals("Properties.HTTPS.SupportCreateCertificate", "yes");
}

// The 802.1X folder must be a folder of its own, never the root or a path that climbs out.
bool removable_folder(const std::string &folder)
{
    if (folder.size() < 2 || folder[0] != '/')
        return false;
    size_t start = 0;
    while (start <= folder.size()) {
        size_t end = folder.find('/', start);
        if (end == std::string::npos)
            end = folder.size();
        if (folder.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return folder.find_first_not_of('/') != std::string::npos;
}

std::string firmware_version()
{
    return nvram_safe_get("Properties.Firmware.SoftwareVersion");
}

}  // namespace

extern "C" {

int handle_system_restart(void *arg, const char *)
{
    sys_log(LOG_ERR, "SYSTEM_RESTART");
    REBOOT(arg);
    return 0;
}

void *do_reboot(void *)
{
    SLEEP(5, 0);
    REBOOT(nullptr);
    return nullptr;
}

int g_F_n_RestartPemuriArm(void)
{
    const char *command = "sh /script/check_platform_param.sh reboot &";
    printf("%s\n", command);
    run_command(command);
    SLEEP(2, 0);
    return 0;
}

int handle_hardfactorydefault(void *arg)
{
    std::string version = firmware_version();
    run_network_script(NetworkScriptVerb::upnp_nat_stop);
    restore_defaults("hard_defaults");
    nvram_set("Login.Reset", "yes");
    if (setting_equals("Brand.Brand", "Zelm"))
        remove_matching_files("/mnt/mtd/Zelm", ".dat");
    remove_default_files(true);
    if (camera_creates_certificates())
        remove_matching_files("/etc/certs", "");
    if (setting_equals("Properties.Network.8021X", "yes")) {
        std::string folder = nvram_safe_get("Network.8021X.RootFolder");
        if (removable_folder(folder))
            remove_tree(folder);
        else if (!folder.empty())
            sys_log(LOG_ERR, "hard factory default: 802.1X folder %s left in place", folder.c_str());
        nvram_set("Network.8021X.TLSCA", "");
        nvram_set("Network.8021X.TLSClientKey", "");
    }
    if (platform_is(version, "6.S"))
        g_F_n_RestartPemuriArm();
    nvram_set("Recover.Status", "");
    nvram_set("Login.Reset", "yes");
    nvram_set("WPS.WPSStatus", "stop");
    REBOOT(arg);
    return 0;
}

int handle_factorydefault(void *arg)
{
    std::string version = firmware_version();
    std::vector<std::pair<const char *, std::optional<std::string>>> kept;
    for (const char *key : kSoftDefaultKept)
        kept.emplace_back(key, nvram_get("%s", key));
    restore_defaults("defaults");
    remove_default_files(false);
    std::string brand = nvram_safe_get("Brand.Brand");
    bool brask = brand == "Brask";
    if (brask && camera_creates_certificates())
        remove_matching_files("/etc/certs", "");
    if (platform_is(version, "6.S"))
        g_F_n_RestartPemuriArm();
    if (!brask && brand != "Zelm") {
        nvram_set("Recover.Status", "");
        for (const auto &[key, value] : kept)
            if (value)
                nvram_set(key, value->c_str());
    }
    REBOOT(arg);
    return 0;
}

int handle_brand_restart(void *arg, const char *)
{
    write_brand_to_flash(nullptr, nullptr, nullptr, nullptr);
    nvram_set("ImageSource.I0.IrisControl.Type", "");
    handle_hardfactorydefault(arg);
    return 0;
}

}  // extern "C"

}  // namespace camcgi
