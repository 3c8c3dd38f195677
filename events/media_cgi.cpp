#include "events/media_cgi.h"

#include "events/event_checks.h"
#include "events/event_model.h"
#include "events/json_reply.h"
#include "kirop/cgi_pattern.h"
#include "platform/nvram.h"
#include "settings/param_queue.h"

#include <optional>
#include <string>
#include <strings.h>
#include <vector>

using namespace camcgi;

namespace {
constexpr char kCgiName[] = "media.cgi";
constexpr int kFirstSlot = 1, kLastSlot = 5;
constexpr int kPrefixMax = 30;

constexpr char kMsgFull[] = "Only 5 media can set.";
constexpr char kMsgTypeWrong[] = "Media type is wrong.";
constexpr char kMsgNotExisted[] = "The media has not existed.";
constexpr char kMsgNameEmpty[] = "Media Name should be filled.";
constexpr char kMsgNameUsed[] = "Media Name has been used before.";
constexpr char kMsgProfileUsed[] = "Profile has been used before.";
constexpr char kMsgPreEvent[] = "Pre_event must between 0~4.";
constexpr char kMsgPostEvent[] = "Post_event must between 0~7.";
constexpr char kMsgDuration[] = "Maximum_duration must between 1~100.";
constexpr char kMsgFileSizeAdd[] = "Maximum_file_size  must between 1~5000.";
constexpr char kMsgFileSizeModify[] = "Maximum_file_size must between 1~5000.";

enum MediaType { kSnapshot = 0, kVideo = 1, kLog = 2 };
const char *const kTypeWords[] = {"snapshot", "avi", "log"};

using Problem = std::optional<std::string>;

std::string slot_key(int n, const char *field)
{
    return "Recorder.R" + std::to_string(n) + "." + field;
}

std::string stored(int n, const char *field)
{
    return nvram_safe_get("Recorder.R%d.%s", n, field);
}

bool enabled(int n)
{
    return stored(n, "Enable") == "yes";
}

bool has_type(int n, MediaType t)
{
    return strcasecmp(stored(n, "Type").c_str(), kTypeWords[t]) == 0;
}

// A query number as atoi reads it, held to the int range instead of overflowing.
long number(const char *text)
{
    return json_stored_number(text ? text : "");
}

// Ranges from 0 compare unsigned in the system, so a negative value lies outside them too.
bool within(long v, long lo, long hi)
{
    return v >= lo && v <= hi;
}

void leave(std::string_view reply)
{
    json_send(nullptr, reply);
}

int refuse(std::string_view message)
{
    leave(json_failure(message));
    return 0;
}

int apply_and_succeed()
{
    kirop_apply_set();
    leave(json_success());
    return 1;
}

Problem name_problem(const char *name, int own)
{
    if (!json_charset_ok(name, kJsonNameSet))
        return kMsgNameCharset;
    for (int m = kFirstSlot; m <= kLastSlot; ++m)
        if (m != own && enabled(m) && strcasecmp(stored(m, "Name").c_str(), name) == 0)
            return kMsgNameUsed;
    return std::nullopt;
}

Problem profile_problem(long profile, int own, MediaType t)
{
    std::string max_groups = nvram_safe_get("StreamProfile.MaxGroups");
    if (!within(profile, 1, number(max_groups.c_str())))
        return profile_range_message(max_groups);
    for (int m = kFirstSlot; m <= kLastSlot; ++m)
        if (m != own && enabled(m) && has_type(m, t) && number(stored(m, "ProfileNo").c_str()) == profile)
            return kMsgProfileUsed;
    return std::nullopt;
}

Problem prefix_problem(const char *prefix, const char *label)
{
    if (!json_charset_ok(prefix, kJsonAddressSet))
        return charset_message(label, kJsonAddressSet);
    if (g_F_n_IsValidStrLen(prefix, 0, kPrefixMax) != 1)
        return length_message(label, 0, kPrefixMax);
    return std::nullopt;
}

bool queue(int n, const char *field, const std::string &value)
{
    return g_S_AddStrParam(slot_key(n, field).c_str(), value.c_str()) != nullptr;
}

bool queue(int n, const char *field, long value)
{
    return g_S_AddIntParam(slot_key(n, field).c_str(), static_cast<int>(value)) >= 0;
}

const char *yes_no(long v)
{
    return v == 1 ? "yes" : "no";
}

Problem add_name_problem(const char *name, int n)
{
    if (!name || !*name)
        return kMsgNameEmpty;
    return name_problem(name, n);
}

// The name into the queue; one the queue cannot hold is refused rather than dropped.
Problem queue_name(int n, const char *name)
{
    if (queue(n, "Name", std::string(name)))
        return std::nullopt;
    return length_message("Name", 1, static_cast<int>(kParamQueueValueSize - 1));
}

// The checks every modify starts with: the slot named by media_id, holding an enabled medium of t.
std::optional<int> modified_slot(MediaType t)
{
    const char *id = get_cgi("media_id");
    int n = static_cast<int>(number(id));
    const char *problem = !id ? kMsgNotExisted : !has_type(n, t) ? kMsgTypeWrong : !enabled(n) ? kMsgNotExisted : nullptr;
    if (problem) {
        refuse(problem);
        return std::nullopt;
    }
    return n;
}

// A modify's name: absent or empty leaves it; otherwise checked and queued.
Problem modify_name(int n)
{
    const char *name = get_cgi("name");
    if (!name || !*name)
        return std::nullopt;
    if (Problem p = name_problem(name, n))
        return p;
    return queue_name(n, name);
}

// The stored duration follows a modified pre or post trigger.
void queue_best_effort(int n, const char *pre, const char *post)
{
    if (!pre && !post)
        return;
    long p = pre ? number(pre) : json_stored_number(stored(n, "PreTriggerSize"));
    long q = post ? number(post) : json_stored_number(stored(n, "PostTriggerSize"));
    queue(n, "BestEffortDuration", p + q);
}

std::string member(const char *name, const std::string &value, bool last = false)
{
    return std::string(" \"") + name + "\":" + value + (last ? "" : ",") + "\r\n";
}

std::string stored_number(int n, const char *field)
{
    return std::to_string(json_stored_number(stored(n, field)));
}

std::optional<std::string> list_entry(int n)
{
    std::string e = "{\r\n" + member("media_id", std::to_string(n)) + member("name", json_string(stored(n, "Name")));
    if (has_type(n, kSnapshot))
        e += member("type", "0") + member("snapshot_pre_event", stored_number(n, "PreTriggerSize")) +
             member("snapshot_post_even", stored_number(n, "PostTriggerSize")) +
             member("snapshot_prefix", json_string(stored(n, "Prefix"))) +
             member("snapshot_enable_datetime_suffix", json_string(stored(n, "PrefixDateTime") == "yes" ? "1" : "0"), true);
    else if (has_type(n, kVideo))
        e += member("type", "1") + member("videoclip_profile_id", stored_number(n, "ProfileNo")) +
             member("videoclip_pre_event", stored_number(n, "PreTriggerSize")) +
             member("videoclip_maximum_duration", json_string(stored(n, "PostTriggerSize"))) +
             member("videoclip_maximum_file_size", json_string(stored(n, "MaxFileSize"))) +
             member("videoclip_prefix", json_string(stored(n, "Prefix")), true);
    else if (has_type(n, kLog))
        e += member("type", "2", true);
    else
        return std::nullopt;
    return e + "}";
}

void list()
{
    std::vector<std::string> entries;
    for (int n = kFirstSlot; n <= kLastSlot; ++n)
        if (enabled(n))
            if (std::optional<std::string> e = list_entry(n))
                entries.push_back(*e);
    leave(json_list(entries));
}

int first_free_slot()
{
    for (int n = kFirstSlot; n <= kLastSlot; ++n)
        if (!enabled(n))
            return n;
    return 0;
}

int add()
{
    int n = first_free_slot();
    if (n == 0)
        return refuse(kMsgFull);
    const char *type = get_cgi("type");
    long t = number(type);
    if (!type || !within(t, kSnapshot, kLog))
        return refuse(kMsgTypeWrong);
    if (t == kSnapshot)
        return g_S_MediaAddSnapshot(n);
    if (t == kVideo)
        return g_S_MediaAddVideo(n);
    return g_S_MediaAddLog(n);
}

int modify()
{
    const char *type = get_cgi("type");
    long t = number(type);
    if (!type || !within(t, kSnapshot, kLog))
        return refuse(kMsgTypeWrong);
    if (t == kSnapshot)
        return g_S_MediaModifySnapshot();
    if (t == kVideo)
        return g_S_MediaModifyVideo();
    return g_S_MediaModifyLog();
}
}  // namespace

extern "C" int g_S_MediaAddSnapshot(int n)
{
    const char *name = get_cgi("name"), *pre = get_cgi("snapshot_pre_event"), *post = get_cgi("snapshot_post_event"),
               *prefix = get_cgi("snapshot_prefix"), *profile = get_cgi("snapshot_profile_id"),
               *suffix = get_cgi("snapshot_enable_datetime_suffix");
    if (Problem p = add_name_problem(name, n))
        return refuse(*p);
    if (!pre)
        return refuse("Snapshot_pre_event missing.");
    if (!within(number(pre), 0, 4))
        return refuse(kMsgPreEvent);
    if (!post)
        return refuse("Snapshot_post_event missing.");
    if (!within(number(post), 0, 7))
        return refuse(kMsgPostEvent);
    if (prefix)
        if (Problem p = prefix_problem(prefix, "snapshot_prefix"))
            return refuse(*p);
    if (!profile)
        return refuse("Snapshot_profile_id  missing.");
    if (Problem p = profile_problem(number(profile), n, kSnapshot))
        return refuse(*p);
    if (!suffix)
        return refuse("Snapshot_enable_datetime_suffix missing.");
    kirop_begin_set();
    if (Problem p = queue_name(n, name))
        return refuse(*p);
    queue(n, "PreTriggerSize", number(pre));
    queue(n, "PostTriggerSize", number(post));
    queue(n, "Prefix", std::string(prefix ? prefix : ""));
    queue(n, "PrefixDateTime", std::string(yes_no(number(suffix))));
    queue(n, "Type", std::string(kTypeWords[kSnapshot]));
    queue(n, "Enable", std::string("yes"));
    queue(n, "ProfileNo", number(profile));
    queue(n, "BestEffortDuration", number(pre) + number(post));
    queue(n, "RecordPath", std::string("/tmp"));
    return apply_and_succeed();
}

extern "C" int g_S_MediaAddVideo(int n)
{
    const char *name = get_cgi("name"), *profile = get_cgi("videoclip_profile_id"), *pre = get_cgi("videoclip_pre_event"),
               *duration = get_cgi("videoclip_maximum_duration"), *prefix = get_cgi("videoclip_prefix"),
               *size = get_cgi("videoclip_maximum_file_size");
    if (Problem p = add_name_problem(name, n))
        return refuse(*p);
    if (!profile)
        return refuse("Videoclip_profile_id missing.");
    if (Problem p = profile_problem(number(profile), n, kVideo))
        return refuse(*p);
    if (!pre)
        return refuse("Videoclip_pre_event missing.");
    if (!within(number(pre), 0, 4))
        return refuse(kMsgPreEvent);
    if (!duration)
        return refuse("Videoclip_maximum_duration missing.");
    if (!within(number(duration), 1, 100))
        return refuse(kMsgDuration);
    if (prefix)
        if (Problem p = prefix_problem(prefix, "videoclip_prefix"))
            return refuse(*p);
    if (!size)
        return refuse("Videoclip_maximum_file_size missing.");
    if (!within(number(size), 1, 5000))
        return refuse(kMsgFileSizeAdd);
    kirop_begin_set();
    if (Problem p = queue_name(n, name))
        return refuse(*p);
    queue(n, "ProfileNo", number(profile));
    queue(n, "PreTriggerSize", number(pre));
    queue(n, "PostTriggerSize", number(duration));
    queue(n, "Prefix", std::string(prefix ? prefix : ""));
    queue(n, "MaxFileSize", number(size));
    queue(n, "Type", std::string(kTypeWords[kVideo]));
    queue(n, "Enable", std::string("yes"));
    queue(n, "BestEffortDuration", number(pre) + number(duration));
    queue(n, "RecordPath", std::string("/tmp"));
    return apply_and_succeed();
}

extern "C" int g_S_MediaAddLog(int n)
{
    const char *name = get_cgi("name");
    if (Problem p = add_name_problem(name, n))
        return refuse(*p);
    kirop_begin_set();
    if (Problem p = queue_name(n, name))
        return refuse(*p);
    queue(n, "Type", std::string(kTypeWords[kLog]));
    queue(n, "Enable", std::string("yes"));
    queue(n, "RecordPath", std::string("/tmp"));
    return apply_and_succeed();
}

extern "C" int g_S_MediaModifySnapshot(void)
{
    std::optional<int> slot = modified_slot(kSnapshot);
    if (!slot)
        return 0;
    int n = *slot;
    kirop_begin_set();
    if (Problem p = modify_name(n))
        return refuse(*p);
    const char *pre = get_cgi("snapshot_pre_event"), *post = get_cgi("snapshot_post_event");
    if (pre && !within(number(pre), 0, 4))
        return refuse(kMsgPreEvent);
    if (pre)
        queue(n, "PreTriggerSize", number(pre));
    if (post && !within(number(post), 0, 7))
        return refuse(kMsgPostEvent);
    if (post)
        queue(n, "PostTriggerSize", number(post));
    if (const char *prefix = get_cgi("snapshot_prefix")) {
        if (Problem p = prefix_problem(prefix, "snapshot_prefix"))
            return refuse(*p);
        queue(n, "Prefix", std::string(prefix));
    }
    if (const char *suffix = get_cgi("snapshot_enable_datetime_suffix"))
        queue(n, "PrefixDateTime", std::string(yes_no(number(suffix))));
    if (const char *profile = get_cgi("snapshot_profile_id")) {
        if (Problem p = profile_problem(number(profile), n, kSnapshot))
            return refuse(*p);
        queue(n, "ProfileNo", number(profile));
    }
    queue_best_effort(n, pre, post);
    return apply_and_succeed();
}

extern "C" int g_S_MediaModifyVideo(void)
{
    std::optional<int> slot = modified_slot(kVideo);
    if (!slot)
        return 0;
    int n = *slot;
    kirop_begin_set();
    if (Problem p = modify_name(n))
        return refuse(*p);
    if (const char *profile = get_cgi("videoclip_profile_id")) {
        if (Problem p = profile_problem(number(profile), n, kVideo))
            return refuse(*p);
        queue(n, "ProfileNo", number(profile));
    }
    const char *pre = get_cgi("videoclip_pre_event"), *duration = get_cgi("videoclip_maximum_duration");
    if (pre && !within(number(pre), 0, 4))
        return refuse(kMsgPreEvent);
    if (pre)
        queue(n, "PreTriggerSize", number(pre));
    if (duration && !within(number(duration), 1, 100))
        return refuse(kMsgDuration);
    if (duration)
        queue(n, "PostTriggerSize", number(duration));
    if (const char *prefix = get_cgi("videoclip_prefix")) {
        if (Problem p = prefix_problem(prefix, "videoclip_prefix"))
            return refuse(*p);
        queue(n, "Prefix", std::string(prefix));
    }
    if (const char *size = get_cgi("videoclip_maximum_file_size")) {
        if (!within(number(size), 1, 5000))
            return refuse(kMsgFileSizeModify);
        queue(n, "MaxFileSize", number(size));
    }
    queue_best_effort(n, pre, duration);
    return apply_and_succeed();
}

extern "C" int g_S_MediaModifyLog(void)
{
    std::optional<int> slot = modified_slot(kLog);
    if (!slot)
        return 0;
    kirop_begin_set();
    if (Problem p = modify_name(*slot))
        return refuse(*p);
    return apply_and_succeed();
}

extern "C" int g_S_MediaDelete(void)
{
    const char *id = get_cgi("media_id");
    long n = number(id);
    if (!id || !enabled(static_cast<int>(n)))
        return refuse(kMsgNotExisted);
    kirop_begin_set();
    queue(static_cast<int>(n), "Enable", std::string("no"));
    kirop_apply_set();
    // A new queue for the rules, the medium's change tags kept for the handlers.
    empty_param_queue();
    queue_medium_references_cleared(static_cast<int>(n));
    g_S_UpdateDynamicParam("Event");
    empty_param_queue();
    leave(json_success());
    return 1;
}

extern "C" int g_F_n_MediaCGIIn(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    return kirop_parse(method, url, conn, content_length, kCgiName);
}

extern "C" void g_S_MediaCGIOut(const char *, httpd_fd *conn)
{
    if (!kirop_output_start(kCgiName))
        return;
    const char *act = get_cgi("act");
    if (!act)
        refuse(kMsgCommandNotFound);
    else if (strcasecmp(act, "add") == 0)
        add();
    else if (strcasecmp(act, "modify") == 0)
        modify();
    else if (strcasecmp(act, "delete") == 0)
        g_S_MediaDelete();
    else if (strcasecmp(act, "list") == 0)
        list();
    else
        refuse(act_error_message(act));
    json_send(conn, std::string(getparam_result));
    // The change tags the appliers queued reach the event daemon; none are queued after a refusal.
    kirop_end();
}
