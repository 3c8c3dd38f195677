// The XML administration CGIs' fields turned into event-model writes: each handler checks every
// value it is given, then queues its writes; its direct store writes wait in a list that the
// caller commits once the whole request has passed.
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

extern "C" {
// 0 nothing given, -1 invalid, 1 writes queued.
int g_F_n_HandleSMTPParam(const char *enable, const char *server, const char *port, const char *user,
                          const char *password, const char *receiver, const char *sender, const char *interval,
                          const char *ignore_time, const char *encryption);
int g_F_n_HandleFTPParam(const char *enable, const char *server, const char *port, const char *user,
                         const char *password, const char *upload_path, const char *interval, const char *ignore_time,
                         const char *passive, const char *file_prefix);
int g_F_n_HandleHTTPParam(const char *enable, const char *server, const char *user, const char *password,
                          const char *interval, const char *ignore_time, const char *file_prefix);
int g_F_n_HandleSambaParam(int recording, const char *enable, const char *anonymous, const char *user,
                           const char *password, const char *server, const char *folder);
// The slot written, 0 or -1.
int g_F_n_HandleMediaParam(int recording, const char *name, const char *type, int profile, const char *prefix,
                           const char *pre_trigger, const char *post_trigger, const char *format_switch,
                           const char *max_file_size, const char *profile_text, int recycle, int free_space,
                           const char *duration);
// The rule index written, 0 or -1 (a rule at index 0 reads as nothing: see the C++ form).
int g_F_n_HandleEventParam(int recording, const char *name, int rule, const char *enable, const char *schedule,
                           const char *item01, const char *item02, const char *item03, const char *item04,
                           const char *item05, const char *item06, const char *item07, int item_count,
                           const char *by_motion, const char *by_sound, const char *by_periodic,
                           const char *by_system_boot, const char *by_network_lost, const char *by_in1,
                           const char *by_face_detection, const char *by_tampering, const char *by_cross_line,
                           const char *recorder_prefix, int recorder_no, const char *to_output, const char *to_ftp,
                           const char *to_smtp, const char *to_http, const char *to_sd, const char *to_share);
// The recording index written, 0 or -1.
int g_F_n_HandleRecordingParam(int rule, const char *name, const char *format, int recording, int recycle,
                               int free_space, const char *prefix, const char *enable, const char *profile,
                               const char *to_sd, const char *to_share, const char *schedule, const char *item01,
                               const char *item02, const char *item03, const char *item04, const char *item05,
                               const char *item06, const char *item07, int item_count, const char *folder,
                               const char *file_length, const char *pre_trigger, const char *post_trigger,
                               const char *format_switch);
}

namespace camcgi {

constexpr int kItemCount = 7;

struct RuleFields {
    int recording = -1;  // the continuous recording this rule replaces, below 1 for none
    const char *name = nullptr;
    int rule = -1;  // -1: found by name
    const char *enable = nullptr, *schedule = nullptr;
    const char *items[kItemCount] = {};
    int item_count = 0;
    // byMotion, bySound, byPeriodic, bySystemBoot, byNetworkLost, byIn1, byFaceDetection,
    // byTampering, byCrossLine
    const char *triggers[9] = {};
    const char *recorder_prefix = nullptr;
    int recorder_no = 0;
    const char *to_output = nullptr, *to_ftp = nullptr, *to_smtp = nullptr, *to_http = nullptr, *to_sd = nullptr,
               *to_share = nullptr;
};
// -1 invalid, else the rule index; *changed tells whether anything was queued (index 0 is a rule).
int handle_event_fields(const RuleFields &f, bool *changed);

struct RecordingFields {
    int rule = -1;  // the rule this recording replaces, below 0 for none
    const char *name = nullptr, *format = nullptr;
    int recording = -1;
    int recycle = 2, free_space = 0;
    const char *prefix = nullptr, *enable = nullptr, *profile = nullptr, *to_sd = nullptr, *to_share = nullptr,
               *schedule = nullptr;
    const char *items[kItemCount] = {};
    int item_count = 0;
    const char *folder = nullptr, *file_length = nullptr, *pre_trigger = nullptr, *post_trigger = nullptr,
               *format_switch = nullptr;
};
int handle_recording_fields(const RecordingFields &f);

// Direct store writes of the handlers, made by the caller once every check has passed.
void defer_store_write(const std::string &key, const std::string &value);
void commit_store_writes();
void drop_store_writes();
// The stored values of every key the queue and the deferred writes hold, taken before they are
// made, so that a request the schema refuses half-way can be put back as it was.
struct PendingWritesBefore {
    std::vector<std::pair<std::string, std::optional<std::string>>> keys;
    void restore() const;
};
PendingWritesBefore pending_writes_before();
// Where setparam_result ends now, so that what an apply adds to it can be read.
size_t store_errors_mark();
// The first value the schema refused since mark, as the store's line without its "# Error: "
// and with "." for its closing "!"; nullopt when nothing was refused.
std::optional<std::string> store_refusal_since(size_t mark);

// Shared checks.
bool is_switch(const char *v);
bool is_on(const char *v);  // "1"
bool number_in(const char *v, long lo, long hi);
bool text_in_set(const char *v, int max, const char *set);
// A file name prefix: printable, at most 30, never a path.
bool prefix_ok(const char *v);
void queue(const std::string &key, const std::string &value);

}  // namespace camcgi
