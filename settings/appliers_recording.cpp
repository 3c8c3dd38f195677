// Appliers for recording, storage and PTZ settings: recording paths kept on the storage mounts,
// the two space limits of a recording kept exclusive, guard tours, auto-pan and the PTZ camera id.
#include "camera/ptz_commands.h"
#include "platform/message.h"
#include "platform/nvram.h"
#include "platform/syslog.h"
#include "settings/applier_text.h"
#include "settings/appliers.h"
#include "settings/param_validators.h"
#include "settings/pipe_commands.h"
#include "settings/pipeline.h"
#include "settings/regex_cache.h"
#include "storage/media_paths.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <strings.h>
#include <vector>

namespace camcgi {

namespace {

constexpr size_t kHeartbeatPathMax = 511;   // the heartbeat's path buffer holds 512 bytes
constexpr size_t kSharePathMax = 127;       // the share record path's buffer holds 128 bytes
constexpr int kDefaultTourSpeed = 50;

bool pnp_camera()
{
    return stored_is("Properties.Image.SupportPnP", "yes");
}

int stored_int(const char *key)
{
    return ptz_number(nvram_safe_get("%s", key).c_str());
}

std::string without_trailing_slash(std::string dir)
{
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

// path moved from one mount onto another: the part below the first mount kept.
std::string moved(const std::string &path, const std::string &from_mount, const std::string &to_mount)
{
    std::string from = without_trailing_slash(from_mount);
    return without_trailing_slash(to_mount) + (from == "/" ? path : path.substr(from.size()));
}

// A heartbeat recording keeps a short pre-trigger buffer on the SD card.
void apply_continuousrecording_heartbeat(const char *status)
{
    if (same_nocase(status, "on")) {
        nvram_set("ContinuousRecording.C1.PreTriggerSize", "20");
        std::string path = nvram_safe_get("ContinuousRecording.C1.RecordPath");
        std::string sd = nvram_safe_get("Storage.S0.MountDir");
        if (!path_within(path, sd)) {
            std::optional<std::string> onto_sd;
            for (const char *other : {"Storage.S1.MountDir", "Storage.S2.MountDir"}) {
                std::string mount = nvram_safe_get("%s", other);
                if (!sd.empty() && path_within(path, mount)) {
                    onto_sd = moved(path, mount, sd);
                    break;
                }
            }
            // A path on none of the mounts, or one that would not fit, stays as it is.
            if (onto_sd && onto_sd->size() <= kHeartbeatPathMax) {
                nvram_set("ContinuousRecording.C1.RecordPath", onto_sd->c_str());
                if (!pnp_camera())
                    nvram_set("ContinuousRecording.C1.RecordSourcePath", onto_sd->c_str());
            }
        } else if (!pnp_camera() &&
                   strcasecmp(nvram_safe_get("ContinuousRecording.C1.RecordSourcePath").c_str(), path.c_str()) != 0) {
            nvram_set("ContinuousRecording.C1.RecordSourcePath", path.c_str());
        }
        sys_log(LOG_DEBUG, "Start ContinuousRecording Heartbeat......");
    } else {
        nvram_set("ContinuousRecording.C1.PreTriggerSize", "0");
        sys_log(LOG_DEBUG, "Stop ContinuousRecording Heartbeat......");
    }
    send_stream_command(StreamPipeCommand::reconfig);
}

// "4D:5E:6F" of "00:1A:2B:4D:5E:6F" without its colons: the camera's part of its MAC address.
std::string mac_tail()
{
    std::string mac = nvram_safe_get("Network.Interface.I0.Active.MACAddress");
    std::vector<std::string> parts(1);
    for (char c : mac) {
        if (c == ':')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    std::string tail;
    for (size_t i = 3; i < parts.size() && i < 6; ++i)
        tail += parts[i];
    return tail;
}

// A new record folder on the network share: the recordings and event recorders that write to
// the share move into the camera's own folder below it.
void move_share_recordings(const char *folder)
{
    if (!folder || !is_share_folder(folder)) {
        sys_log(LOG_ERR, "set_NetworkShareParam: record folder refused");
        return;
    }
    std::string mount = nvram_safe_get("Storage.S1.MountDir");
    std::string path = mount + "/" + folder;
    path += (path.back() == '/' ? "" : "/") + nvram_safe_get("Brand.ProdNbr") + "-" + mac_tail();
    if (path.size() > kSharePathMax) {
        sys_log(LOG_ERR, "set_NetworkShareParam: record path longer than %zu bytes refused", kSharePathMax);
        return;
    }
    for (const char *key : {"ContinuousRecording.C1.RecordSourcePath", "ContinuousRecording.C2.RecordSourcePath"})
        if (path_within(nvram_safe_get("%s", key), mount))
            nvram_set(key, path.c_str());

    bool event_records = false;
    int recorders = stored_int("Properties.DynamicParam.MaxRecorder");
    int first_event = stored_int("Properties.Event.StartIndx"), events = stored_int("Properties.DynamicParam.MaxEvent");
    for (int r = 1; r <= recorders; ++r) {
        std::string key = "Recorder.R" + std::to_string(r) + ".RecordPath";
        if (!path_within(nvram_safe_get("%s", key.c_str()), mount))
            continue;
        nvram_set(key.c_str(), path.c_str());
        for (int e = first_event; e < events && !event_records; ++e) {
            std::string event = "Event.E" + std::to_string(e);
            event_records = stored_is((event + ".Enabled").c_str(), "yes") &&
                            stored_int((event + ".RecorderNo").c_str()) == r;
        }
    }
    if (event_records)
        send_stream_command(StreamPipeCommand::reconfig_prebuffer);  // the event pre-buffers follow
}

}  // namespace

extern "C" {

int set_continuousrecordingpath(const char *key, const char *value)
{
    if (same_nocase(key, "ContinuousRecording.C1.RecordPath") && !pnp_camera())
        nvram_set("ContinuousRecording.C1.RecordSourcePath", value);
    else if (same_nocase(key, "ContinuousRecording.Enabled"))
        nvram_set("ContinuousRecording.C1.Enabled", value);
    return 0;
}

int set_continuousrecordingheartbeat(const char *key, const char *value)
{
    if (same_nocase(key, "ContinuousRecording.Heartbeat.Status"))
        apply_continuousrecording_heartbeat(value);
    return 0;
}

int set_continuousrecordingsizechange(const char *key, const char *)
{
    if (!key || !stored_is("Brand.Brand", "Brask"))
        return 1;
    // The two space limits of one recording exclude each other.
    std::string k = key;
    if (size_t at = k.find(".MaxCyclingSpace"); at != std::string::npos)
        nvram_set(k.replace(at + 1, std::strlen("MaxCyclingSpace"), "MaxFreeSpace").c_str(), "0");
    else if (size_t at2 = k.find(".MaxFreeSpace"); at2 != std::string::npos)
        nvram_set(k.replace(at2 + 1, std::strlen("MaxFreeSpace"), "MaxCyclingSpace").c_str(), "0");
    return add_param_cgi_response("[CRECORD_SIZE_CHANGE]");
}

// The share is mounted again after the change handlers run, when its account or place changed;
// a new record folder moves the recordings that write to the share.
int set_NetworkShareParam(const char *key, const char *value)
{
    if (!stored_is("Brand.Brand", "Brask"))
        return 1;
    if (same_nocase(key, "Storage.S1.Folder")) {
        move_share_recordings(value);
        return 0;
    }
    for (const char *share_key : {"Storage.S1.Anonymous", "Storage.S1.Login", "Storage.S1.Password", "Storage.S1.Path",
                                  "Storage.S1.Address"})
        if (same_nocase(key, share_key))
            return add_param_cgi_response("[NETWORKSHARE_CAHNGE]");
    return 0;
}

// Only one guard tour runs at a time; a tour switched off stops all motion.
int set_guardtour(const char *key, const char *value)
{
    if (!key)
        return -1;
    std::vector<std::string> group;
    if (!cached_regex_groups("^GuardTour\\.G([0-9]{1,3})\\.Running", key, group) || group.size() != 1)
        return 0;
    int n = std::atoi(group[0].c_str());
    if (!same_nocase(value, "yes")) {
        ptz_stop();
        return 0;
    }
    int tours = stored_int("Properties.DynamicParam.MaxTour");
    for (int i = 0; i < tours; ++i) {
        std::string running = "GuardTour.G" + std::to_string(i) + ".Running";
        if (i != n && stored_is(running.c_str(), "yes"))
            nvram_set(running.c_str(), "no");
    }
    std::string speed = nvram_safe_get("GuardTour.G%d.Speed", n);
    int flag = nvram_safe_get("PTZ.SerDrivers.Ser0Driver").find("Qelt") != std::string::npos ? 1 : 0;
    ptz_tour(n, flag, speed.empty() ? kDefaultTourSpeed : ptz_number(speed.c_str()));
    return 0;
}

// Only the running switch starts or stops auto-pan: a new duration alone leaves a pan running.
int set_autopan(const char *key, const char *value)
{
    if (!same_nocase(key, "GuardAutoPan.Running"))
        return 0;
    if (same_nocase(value, "yes"))
        return ptz_autopan(1, stored_int("GuardAutoPan.RunningDuration"), 0);
    return ptz_autopan(0, 0, 0);
}

int set_ptz(const char *, const char *value)
{
    return CameraSendMsg(PTZ_CAMERA_ID, ptz_number(value), 0, 0, 0, 0, 0);
}

}  // extern "C"

}  // namespace camcgi
