// The event configuration in the store: rules (Event.E<i>) with sixteen action slots, event media
// (Recorder.R<n>), continuous recordings (ContinuousRecording.C<n>) and the event servers. Index
// ranges come from the capability keys, read on every use.
#pragma once
#include "camcgi/export.h"

#include <optional>
#include <string>
#include <string_view>

extern "C" {
// The names by which the XML CGIs find and create their entries.
CAMCGI_EXPORT extern const char *vg_sRecordMediaName;
CAMCGI_EXPORT extern const char *vg_sVidepClipMediaName;
CAMCGI_EXPORT extern const char *vg_sSnapshotMediaName;
CAMCGI_EXPORT extern const char *vg_sServerSambaName;
CAMCGI_EXPORT extern const char *vg_sServerSDName;
CAMCGI_EXPORT extern const char *vg_sServerHTTPName;
CAMCGI_EXPORT extern const char *vg_sServerFTPName;
CAMCGI_EXPORT extern const char *vg_sServerSMTPName;
CAMCGI_EXPORT extern const char *vg_sVideoClipActionName;
CAMCGI_EXPORT extern const char *vg_sDoActionName;
CAMCGI_EXPORT extern const char *vg_sSnapshotActionName;
CAMCGI_EXPORT extern const char *vg_sRecorderActionRecordName;
CAMCGI_EXPORT extern const char *vg_sRecorderActionEventName;
}

namespace camcgi {

int rule_start_index();  // Properties.Event.StartIndx, 0 when empty
int max_event();
int max_event_action();
int max_recorder();
int max_continuous_recording();

// The rule whose Name key exists and equals name (any case), or -1.
int find_rule(std::string_view name);
struct FoundEntry {
    int index;
    bool created;
};
// The rule named name, else the first index without a Name key, else the first whose name
// differs, as a new rule.
FoundEntry find_or_create_rule(std::string_view name);
// The medium named name, else the first not enabled, else slot 1, as new.
FoundEntry find_or_create_medium(std::string_view name);
// Among C1..C<max-1>: a recording not switched off with that name, else the first switched off,
// else the first with another name, else C1, as new.
FoundEntry find_or_create_recording(std::string_view name);
// The recording C1..C<max> named name, or -1.
int find_recording(std::string_view name);

// <Brand.ProdNbr>-<last three MAC bytes>, below share_folder when that is not empty.
std::string record_folder(std::string_view share_folder = {});

// Triggers: the rule key, its token when on, and each API's name or code (-1 for none).
struct TriggerRow {
    const char *key;
    const char *token;
    const char *xml_switch;
    int setup_code;
    int json_mode;
};
extern const TriggerRow kTriggers[];
extern const size_t kTriggerCount;

// Action slots as the event-setup byte and the JSON server ids name them.
struct ActionBitRow {
    int slot;
    int setup_bit;
    int json_server_id;
};
extern const ActionBitRow kActionBits[];
extern const size_t kActionBitCount;

// The rule action slots that send to FTP servers F0 to F4.
inline constexpr int kFtpActionSlots[] = {4, 7, 10, 12, 13};

// What a deleted storage, server or medium leaves behind, queued for the caller to apply: the
// recordings whose path lies in a storage's mount directory (plain keys), and the action slots of
// the rules in use that send to the server or the medium (the group Event).
void queue_recording_paths_cleared(const std::string &mount_dir);
enum class DeletedServer { sd, share, smtp, ftp };
void queue_server_references_cleared(DeletedServer server, int ftp_index = 0);
void queue_medium_references_cleared(int n);

void delete_recording(int n);

}  // namespace camcgi
