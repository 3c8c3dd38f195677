#include "events/event_model.h"

#include "platform/nvram.h"
#include "settings/param_queue.h"
#include "storage/media_paths.h"

#include <cstdlib>
#include <strings.h>

extern "C" {
const char *vg_sRecordMediaName = "Record_Media";
const char *vg_sVidepClipMediaName = "VideoClip_Media";
const char *vg_sSnapshotMediaName = "Snapshot_Media";
const char *vg_sServerSambaName = "Event_Samba";
const char *vg_sServerSDName = "Event_SD";
const char *vg_sServerHTTPName = "Event_Http";
const char *vg_sServerFTPName = "Event_Ftp";
const char *vg_sServerSMTPName = "Event_Smtp";
const char *vg_sVideoClipActionName = "Event_VideoClip";
const char *vg_sDoActionName = "Event_DO";
const char *vg_sSnapshotActionName = "Event_Snapshot";
const char *vg_sRecorderActionRecordName = "Normal_Recording";
const char *vg_sRecorderActionEventName = "Event_Record";
}

namespace camcgi {
namespace {
int number_of(const char *key)
{
    return std::atoi(nvram_safe_get("%s", key).c_str());
}

bool same_name(const std::string &stored, std::string_view name)
{
    return stored.size() == name.size() && strncasecmp(stored.data(), name.data(), name.size()) == 0;
}
}  // namespace

const TriggerRow kTriggers[] = {
    {"SWInput", "M0", "byMotion", 0, 0},
    {"Type", "S", "byPeriodic", 1, 1},
    {"HWInputs", "1", "byIn1", 2, 2},
    {"SysReboot", "SR", "bySystemBoot", 3, 3},
    {"NetworkDisconnect", "ND", "byNetworkLost", 4, 4},
    {"FaceDetection", "FD", "byFaceDetection", 7, 5},
    {"CrossLineDetection", "CD", "byCrossLine", 8, -1},
    {"TamperingInput", "Tamp", "byTampering", 9, 6},
    {"ADInput", "0", "bySound", 10, -1},
    {"ObjDetection", "OD", nullptr, 11, -1},
};
const size_t kTriggerCount = std::size(kTriggers);

const ActionBitRow kActionBits[] = {
    {9, 0x80, 1}, {15, 0x40, 2}, {5, 0x20, 3}, {4, 0x10, 4}, {7, 0x08, 5}, {10, 0x04, 6}, {12, 0x02, 7}, {13, 0x01, 8},
};
const size_t kActionBitCount = std::size(kActionBits);

int rule_start_index()
{
    int n = number_of("Properties.Event.StartIndx");
    return n > 0 ? n : 0;
}
int max_event() { return number_of("Properties.DynamicParam.MaxEvent"); }
int max_event_action() { return number_of("Properties.DynamicParam.MaxEventAction"); }
int max_recorder() { return number_of("Properties.DynamicParam.MaxRecorder"); }
int max_continuous_recording() { return number_of("Properties.DynamicParam.MaxContinuousRecording"); }

int find_rule(std::string_view name)
{
    for (int i = rule_start_index(); i < max_event(); ++i) {
        std::optional<std::string> stored = nvram_get("Event.E%d.Name", i);
        if (stored && same_name(*stored, name))
            return i;
    }
    return -1;
}

FoundEntry find_or_create_rule(std::string_view name)
{
    if (int i = find_rule(name); i >= 0)
        return {i, false};
    int start = rule_start_index(), end = max_event();
    for (int i = start; i < end; ++i)
        if (!nvram_get("Event.E%d.Name", i))
            return {i, true};
    for (int i = start; i < end; ++i)
        if (!same_name(nvram_safe_get("Event.E%d.Name", i), name))
            return {i, true};
    return {start, true};
}

FoundEntry find_or_create_medium(std::string_view name)
{
    int max = max_recorder();
    for (int n = 1; n <= max; ++n)
        if (same_name(nvram_safe_get("Recorder.R%d.Name", n), name))
            return {n, false};
    for (int n = 1; n <= max; ++n)
        if (nvram_safe_get("Recorder.R%d.Enable", n) != "yes")
            return {n, true};
    return {1, true};
}

FoundEntry find_or_create_recording(std::string_view name)
{
    int max = max_continuous_recording(), candidate = -1;
    for (int n = 1; n < max; ++n) {
        if (nvram_safe_get("ContinuousRecording.C%d.Enabled", n) == "no") {
            if (candidate < 0)
                candidate = n;
            continue;
        }
        std::optional<std::string> stored = nvram_get("ContinuousRecording.C%d.Name", n);
        if (stored && same_name(*stored, name))
            return {n, false};
    }
    if (candidate > 0)
        return {candidate, true};
    for (int n = 1; n < max; ++n)
        if (!same_name(nvram_safe_get("ContinuousRecording.C%d.Name", n), name))
            return {n, true};
    return {1, true};
}

int find_recording(std::string_view name)
{
    for (int n = 1; n <= max_continuous_recording(); ++n) {
        std::optional<std::string> stored = nvram_get("ContinuousRecording.C%d.Name", n);
        if (stored && same_name(*stored, name))
            return n;
    }
    return -1;
}

std::string record_folder(std::string_view share_folder)
{
    std::string mac = nvram_safe_get("Network.Interface.I0.Active.MACAddress"), tail;
    // The last three colon-separated parts, as stored.
    size_t cut = mac.size();
    for (int parts = 0; parts < 3 && cut != std::string::npos && cut > 0; ++parts) {
        size_t colon = mac.rfind(':', cut - 1);
        tail = mac.substr(colon == std::string::npos ? 0 : colon + 1, cut - (colon == std::string::npos ? 0 : colon + 1)) + tail;
        cut = colon;
    }
    std::string own = nvram_safe_get("Brand.ProdNbr") + "-" + tail;
    return share_folder.empty() ? own : std::string(share_folder) + "/" + own;
}

namespace {
// The rule slot's fields set as given, queued for every rule in use.
void queue_rule_slot(int slot, std::initializer_list<std::pair<const char *, const char *>> writes)
{
    for (int i = rule_start_index(); i < max_event(); ++i) {
        if (nvram_safe_get("Event.E%d.Name", i).empty())
            continue;
        std::string base = "Event.E" + std::to_string(i) + ".Actions.A" + std::to_string(slot) + ".";
        for (const auto &[field, value] : writes)
            g_S_AddStrParam((base + field).c_str(), value);
    }
}
}  // namespace

void queue_recording_paths_cleared(const std::string &mount_dir)
{
    for (int n = 1; n <= max_continuous_recording(); ++n)
        if (path_within(nvram_safe_get("ContinuousRecording.C%d.RecordPath", n), mount_dir))
            g_S_AddStrParam(("ContinuousRecording.C" + std::to_string(n) + ".RecordPath").c_str(), "");
}

void queue_server_references_cleared(DeletedServer server, int ftp_index)
{
    switch (server) {
    case DeletedServer::sd:
        queue_rule_slot(9, {{"Protocol", ""}, {"DiskID", ""}, {"RecorderNo", "0"}});
        return;
    case DeletedServer::share:
        queue_rule_slot(15, {{"Protocol", ""}, {"RecorderNo", "0"}});
        return;
    case DeletedServer::smtp:
        queue_rule_slot(5, {{"Protocol", ""}, {"EmailTo", ""}, {"Subject", ""}, {"Message", ""}, {"Attached", "yes"},
                            {"RecorderNo", "0"}});
        return;
    case DeletedServer::ftp:
        if (ftp_index >= 0 && ftp_index < static_cast<int>(std::size(kFtpActionSlots)))
            queue_rule_slot(kFtpActionSlots[ftp_index], {{"Protocol", ""}, {"Server", ""}, {"RecorderNo", "0"}});
        return;
    }
}

void queue_medium_references_cleared(int n)
{
    for (int i = rule_start_index(); i < max_event(); ++i) {
        if (nvram_safe_get("Event.E%d.Name", i).empty())
            continue;
        for (int j = 0; j < max_event_action(); ++j)
            if (!nvram_safe_get("Event.E%d.Actions.A%d.Protocol", i, j).empty() &&
                std::atoi(nvram_safe_get("Event.E%d.Actions.A%d.RecorderNo", i, j).c_str()) == n)
                g_S_AddStrParam(("Event.E" + std::to_string(i) + ".Actions.A" + std::to_string(j) + ".RecorderNo").c_str(),
                                "0");
    }
}

void delete_recording(int n)
{
    std::string base = "ContinuousRecording.C" + std::to_string(n) + ".";
    nvram_set((base + "Enabled").c_str(), "no");
    nvram_set((base + "Name").c_str(), "");
}

}  // namespace camcgi
