#include "events/recorder_cgi.h"

#include "events/event_checks.h"
#include "events/event_model.h"
#include "events/event_params.h"
#include "events/xml_event_blocks.h"
#include "events/xml_reply.h"
#include "kirop/cgi_pattern.h"
#include "kirop/schedule_time.h"
#include "kirop/whole_numbers.h"
#include "platform/nvram.h"
#include "settings/param_queue.h"
#include "storage/media_paths.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

using namespace camcgi;

namespace {
constexpr char kCgiName[] = "recorder.cgi";
constexpr int kKeepSpaceMin = 32, kKeepSpaceSpan = 1000000;
enum Mode { kNone = 0, kContinuous = 1, kEvent = 2 };

struct Request {
    const char *record_enable, *profile, *continuous, *schedule, *prerecord, *postrecord, *keep_space, *file_format,
        *file_len, *recycle, *to_sd, *to_samba, *anonymous, *user, *password, *server, *share_folder, *item_size;
    const char *triggers[kTriggerTotal];
    const char *items[kItemCount];
    bool any = false;
};

Request read_request()
{
    Request r{};
    const char **plain[] = {&r.record_enable, &r.profile,   &r.continuous, &r.schedule, &r.prerecord,
                            &r.postrecord,    &r.keep_space, &r.file_format, &r.file_len, &r.recycle,
                            &r.to_sd,         &r.to_samba,  &r.anonymous,  &r.user,     &r.password,
                            &r.server,        &r.share_folder, &r.item_size};
    const char *names[] = {"recordEnable", "profileID", "continuous", "schedule", "prerecord", "postrecord",
                           "keepSpace", "fileFormat", "fileLenMin", "recycle", "toSD", "toSamba", "anonymous",
                           "user", "password", "server", "shareFolder", "itemSize"};
    for (size_t i = 0; i < std::size(names); ++i)
        *plain[i] = get_cgi(names[i]);
    read_triggers(kTriggerFields, r.triggers);
    read_items(r.items);
    for (const char **p : plain)
        r.any = r.any || *p;
    for (const char *t : r.triggers)
        r.any = r.any || t;
    for (const char *i : r.items)
        r.any = r.any || i;
    return r;
}

struct Stored {
    Mode mode = kNone;
    int index = -1;
};

Stored stored_mode()
{
    if (int n = find_recording(vg_sRecorderActionRecordName); n > 0)
        return {kContinuous, n};
    if (int i = find_rule(vg_sRecorderActionEventName); i >= 0)
        return {kEvent, i};
    return {};
}

// What is stored at a working index, mode found again from its name.
Stored mode_at(Mode mode, int index)
{
    if (index < 0)
        return {};
    if (mode == kContinuous &&
        strcasecmp(nvram_safe_get("ContinuousRecording.C%d.Name", index).c_str(), vg_sRecorderActionRecordName) == 0)
        return {kContinuous, index};
    if (mode == kEvent && strcasecmp(nvram_safe_get("Event.E%d.Name", index).c_str(), vg_sRecorderActionEventName) == 0)
        return {kEvent, index};
    return stored_mode();
}

bool yes(const std::string &v) { return v == "yes"; }
long num(const std::string &v) { return std::atol(v.c_str()); }

// The share folder in front of the record folder: "\" as "/", at most 31, a trailing "/" dropped.
std::string share_folder_part(const char *folder)
{
    std::string f(folder ? folder : "");
    for (char &c : f)
        if (c == '\\')
            c = '/';
    f = f.substr(0, 31);
    if (!f.empty() && f.back() == '/')
        f.pop_back();
    return f;
}

bool any_on(const Request &r)
{
    for (const char *t : r.triggers)
        if (is_on(t))
            return true;
    return false;
}

bool any_sent(const Request &r)
{
    for (const char *t : r.triggers)
        if (t)
            return true;
    return false;
}

int medium_of_rule(int rule)
{
    return rule >= 0 ? std::atoi(nvram_safe_get("Event.E%d.RecorderNo", rule).c_str()) : 0;
}

bool other_enabled_medium_uses(long profile, int own)
{
    for (int n = 1; n <= max_recorder(); ++n)
        if (n != own && nvram_safe_get("Recorder.R%d.Enable", n) == "yes" &&
            num(nvram_safe_get("Recorder.R%d.ProfileNo", n)) == profile)
            return true;
    return false;
}

bool other_named_recording_uses(long profile, int own)
{
    for (int n = 1; n <= max_continuous_recording(); ++n)
        if (n != own && !nvram_safe_get("ContinuousRecording.C%d.Name", n).empty() &&
            num(nvram_safe_get("ContinuousRecording.C%d.ProfileNo", n)) == profile)
            return true;
    return false;
}

struct Outcome {
    bool refused = false;
    bool changed = false;
    int working = -1;
    Mode mode = kNone;
};

Outcome perform(const Request &r)
{
    Outcome o;
    auto refuse = [&o] {
        o.refused = true;
        return o;
    };
    Stored stored = stored_mode();
    Mode requested = kNone;
    if (r.continuous || r.schedule) {
        if ((r.continuous && !is_switch(r.continuous)) || (r.schedule && !is_switch(r.schedule)) ||
            (is_on(r.continuous) && is_on(r.schedule)))
            return refuse();
        if (is_on(r.continuous) || is_on(r.schedule)) {
            requested = kContinuous;
            if (any_on(r))
                return refuse();
        }
    }
    if (requested == kNone && any_sent(r)) {
        if (any_on(r))
            requested = kEvent;
        else if (stored.mode == kNone)
            return refuse();
    }
    if (r.item_size && !whole_number(r.item_size))
        return refuse();
    kirop_begin_set();
    drop_store_writes();

    int conversion = -1;
    Mode from = kNone;
    o.working = stored.index;
    if (requested != kNone && stored.mode != kNone && requested != stored.mode) {
        conversion = stored.index;
        from = stored.mode;
        o.working = -1;
    } else if (requested == kNone && stored.mode == kNone) {
        requested = kContinuous;
    }
    Mode mode = requested != kNone ? requested : stored.mode;
    o.mode = mode;
    bool creating = requested != kNone && requested != stored.mode;
    int conv_recording = from == kContinuous ? conversion : -1;
    int conv_rule = from == kEvent ? conversion : -1;

    std::string folder;
    bool folder_set = false;
    if (r.to_sd) {
        if (!is_switch(r.to_sd))
            return refuse();
        defer_store_write("Storage.S0.Name", vg_sServerSDName);
        if (is_on(r.to_sd) && mode != kNone) {
            folder = record_folder();
            folder_set = true;
        }
    }
    int share = g_F_n_HandleSambaParam(conv_recording, r.to_samba, r.anonymous, r.user, r.password, r.server, r.share_folder);
    if (share < 0)
        return refuse();
    o.changed = o.changed || share > 0;
    if (is_on(r.to_samba) && mode != kNone) {
        folder = record_folder(share_folder_part(r.share_folder));
        folder_set = true;
    }

    // The entry whose settings stand when the request leaves them out.
    int medium = stored.mode == kEvent ? medium_of_rule(stored.index) : 0;
    auto from_entry = [&](const char *medium_field, const char *recording_field) -> std::optional<std::string> {
        if (stored.mode == kEvent && medium > 0)
            return nvram_safe_get("Recorder.R%d.%s", medium, medium_field);
        if (stored.mode == kContinuous)
            return nvram_safe_get("ContinuousRecording.C%d.%s", stored.index, recording_field);
        return std::nullopt;
    };
    int recycle = 1;
    if (r.recycle) {
        if (!is_switch(r.recycle))
            return refuse();
        recycle = is_on(r.recycle);
    } else if (auto v = from_entry("Recycle", "Recycle")) {
        recycle = yes(*v);
    }
    long keep = 1000;
    if (r.keep_space) {
        std::optional<long> k = whole_number_in(r.keep_space, kKeepSpaceMin, kKeepSpaceMin + kKeepSpaceSpan - 1);
        if (!k)
            return refuse();
        keep = *k;
    } else if (auto v = from_entry("MaxFreeSpace", "MaxFreeSpace")) {
        keep = num(*v);
    }
    std::string format = from_entry("Type", "Format").value_or("");
    std::optional<std::string> sent_format = video_format(r.file_format, format);
    if (!sent_format)
        return refuse();
    format = *sent_format;

    long profile = 0;
    bool kept_profile = false;
    if (r.profile) {
        std::optional<long> p = whole_number(r.profile);
        if (!p)
            return refuse();
        if (mode == kEvent && other_enabled_medium_uses(*p, creating ? 0 : medium))
            return refuse();
        if (mode == kContinuous && other_named_recording_uses(*p, creating ? 0 : o.working))
            return refuse();
        profile = *p;
        kept_profile = true;
    } else if (!creating && conversion < 0) {
        if (mode == kEvent && medium > 0) {
            long p = num(nvram_safe_get("Recorder.R%d.ProfileNo", medium));
            if (p > 0 && !other_enabled_medium_uses(p, medium)) {
                profile = p;
                kept_profile = true;
            }
        } else if (mode == kContinuous && o.working > 0) {
            long p = num(nvram_safe_get("ContinuousRecording.C%d.ProfileNo", o.working));
            if (other_named_recording_uses(p, o.working))
                return refuse();
        }
    }
    if (!kept_profile && mode == kEvent && requested == kEvent)
        profile = g_F_n_FindRecordProfile();

    bool indexed = false;
    if (mode == kEvent) {
        int recorder = medium;
        if (conversion >= 0 || r.prerecord || r.profile || r.postrecord || r.keep_space || r.recycle || r.file_format ||
            r.file_len) {
            int slot = g_F_n_HandleMediaParam(conv_recording, vg_sRecordMediaName, format.c_str(), static_cast<int>(profile),
                                              vg_sRecordMediaName, r.prerecord, r.postrecord, r.file_format, "50000",
                                              r.profile, recycle, static_cast<int>(keep), r.file_len);
            if (slot < 0)
                return refuse();
            if (slot > 0) {
                o.changed = true;
                if (o.working < 0)
                    recorder = slot;
            }
        }
        RuleFields f;
        f.recording = conv_recording;
        f.name = vg_sRecorderActionEventName;
        f.rule = o.working;
        f.enable = r.record_enable;
        f.schedule = "1";
        std::copy(std::begin(r.items), std::end(r.items), f.items);
        f.item_count = r.item_size ? std::atoi(r.item_size) : 0;
        std::copy(std::begin(r.triggers), std::end(r.triggers), f.triggers);
        f.recorder_no = recorder;
        f.to_sd = r.to_sd;
        f.to_share = r.to_samba;
        bool changed = false;
        int i = handle_event_fields(f, &changed);
        if (i < 0)
            return refuse();
        if (changed) {
            indexed = true;
            o.working = i;
        }
    } else {
        const char *to_sd = r.to_sd, *to_share = r.to_samba;
        if (from == kEvent && !folder_set) {
            if (nvram_safe_get("Event.E%d.Actions.A9.Protocol", conversion) == "RECORD") {
                to_sd = to_sd ? to_sd : "1";
                to_share = to_share ? to_share : "0";
                folder = record_folder();
            } else if (nvram_safe_get("Event.E%d.Actions.A15.Protocol", conversion) == "NETWORKSHARE") {
                to_sd = to_sd ? to_sd : "0";
                to_share = to_share ? to_share : "1";
                folder = record_folder(nvram_safe_get("Storage.S1.Folder"));
            }
        }
        RecordingFields f;
        f.rule = conv_rule;
        f.name = vg_sRecorderActionRecordName;
        f.format = format.c_str();
        f.recording = o.working;
        f.recycle = recycle;
        f.free_space = static_cast<int>(keep);
        f.prefix = vg_sRecorderActionRecordName;
        f.enable = r.record_enable;
        f.profile = r.profile;
        f.to_sd = to_sd;
        f.to_share = to_share;
        f.schedule = r.schedule;
        std::copy(std::begin(r.items), std::end(r.items), f.items);
        f.item_count = r.item_size ? std::atoi(r.item_size) : 0;
        f.folder = folder.c_str();
        f.file_length = r.file_len;
        f.pre_trigger = r.prerecord;
        f.post_trigger = r.postrecord;
        f.format_switch = r.file_format;
        int n = handle_recording_fields(f);
        if (n < 0)
            return refuse();
        if (n > 0) {
            indexed = true;
            o.working = n;
        }
    }

    if (!indexed && !o.changed && !r.to_sd)
        return o;
    if (!indexed && !o.changed) {
        commit_store_writes();
        return o;
    }
    o.changed = true;
    // A value the schema refuses is a refused request, not a change made: nothing of it stays.
    o.refused = !apply_checked({"Event"});

    if (conversion >= 0 && !o.refused) {
        if (from == kEvent) {
            int old_medium = medium_of_rule(conversion);
            if (old_medium > 0) {
                nvram_set(("Recorder.R" + std::to_string(old_medium) + ".Enable").c_str(), "no");
                nvram_set(("Recorder.R" + std::to_string(old_medium) + ".Name").c_str(), "");
            }
            g_F_n_RemoveDynamicParam(("Event.E" + std::to_string(conversion)).c_str());
            nvram_set("Storage.S0.EventRecycle", "no");
            nvram_set("Storage.S1.EventRecycle", "no");
        } else {
            delete_recording(conversion);
            bool any_enabled = false;
            for (int n = 1; n < max_continuous_recording(); ++n)
                any_enabled = any_enabled || nvram_safe_get("ContinuousRecording.C%d.Enabled", n) == "yes";
            if (!any_enabled) {
                nvram_set("Storage.S0.RecordRecycle", "no");
                nvram_set("Storage.S1.RecordRecycle", "no");
            }
        }
    }
    return o;
}

void add_share(XmlReply &x, XmlElement to_samba, const Request &r)
{
    x.number(to_samba, "anonymous", yes(nvram_safe_get("Storage.S1.Anonymous")));
    x.text(to_samba, "user", r.user ? r.user : nvram_safe_get("Storage.S1.Login"));
    x.text(to_samba, "password", "");
    std::string address = nvram_safe_get("Storage.S1.Address");
    std::string server = address.empty() ? "" : "\\\\" + address + "\\" + nvram_safe_get("Storage.S1.Path");
    x.text(to_samba, "server", r.server ? r.server : server);
    std::string folder = nvram_safe_get("Storage.S1.Folder");
    for (char &c : folder)
        if (c == '/')
            c = '\\';
    x.text(to_samba, "shareFolder", r.share_folder ? r.share_folder : folder);
}

void reply(httpd_fd *conn, const Request &r, const Outcome &o)
{
    Stored s = o.refused && o.working < 0 ? Stored{} : mode_at(o.mode, o.working);
    if (o.refused && o.working >= 0)
        s = stored_mode();
    bool cont = s.mode == kContinuous, event = s.mode == kEvent;
    auto rec = [&](const char *field) { return nvram_safe_get("ContinuousRecording.C%d.%s", s.index, field); };
    auto rule = [&](const char *field) { return nvram_safe_get("Event.E%d.%s", s.index, field); };
    int medium = event ? medium_of_rule(s.index) : 0;
    auto med = [&](const char *field) {
        return medium > 0 ? nvram_safe_get("Recorder.R%d.%s", medium, field) : std::string();
    };

    XmlReply x;
    if (r.any)
        x.result(o.refused ? "invalidParameter" : "ok");
    XmlElement record = x.element(x.element(x.root(), "config"), "record");
    long enable = cont ? yes(rec("Enabled")) : event ? yes(rule("Enabled")) : 0;
    x.text(record, "enable", sent_or(r.record_enable, enable));
    x.text(record, "profileID", sent_or(r.profile, cont ? num(rec("ProfileNo")) : num(med("ProfileNo"))));
    x.text(record, "continuous", sent_or(r.continuous, event ? 0 : cont ? !yes(rec("Schedule")) : 1));
    x.text(record, "prerecord", sent_or(r.prerecord, event ? num(med("PreTriggerSize")) : 0));
    x.text(record, "postrecord", sent_or(r.postrecord, event ? num(med("PostTriggerSize")) : 0));
    x.text(record, "keepSpace", sent_or(r.keep_space, cont ? num(rec("MaxFreeSpace")) : num(med("MaxFreeSpace"))));
    long format = cont ? rec("Format") != "avi" : event ? !(med("Type") == "avi" || medium == 0) : 0;
    x.text(record, "fileFormat", sent_or(r.file_format, format));
    x.text(record, "fileLenMin", sent_or(r.file_len, cont ? num(rec("Duration")) / 60 : 0));
    x.text(record, "recycle", sent_or(r.recycle, cont ? yes(rec("Recycle")) : yes(med("Recycle"))));

    std::string s0 = nvram_safe_get("Storage.S0.MountDir"), s1 = nvram_safe_get("Storage.S1.MountDir");
    std::string path = cont ? rec("RecordPath") : "";
    bool a9 = event && nvram_safe_get("Event.E%d.Actions.A9.Protocol", s.index) == "RECORD";
    bool a15 = event && nvram_safe_get("Event.E%d.Actions.A15.Protocol", s.index) == "NETWORKSHARE";
    long on_share = cont ? path_within(path, s1) && !path_within(path, s0) : event ? !a9 && a15 : 0;
    long on_sd = cont ? path_within(path, s0) : a9;
    XmlElement record_to = x.element(record, "recordTo");
    XmlElement to_samba = x.element(record_to, "toSamba");
    x.text(to_samba, "enable", sent_or(r.to_samba, on_share));
    add_share(x, to_samba, r);
    x.text(x.element(record_to, "toSD"), "enable", sent_or(r.to_sd, on_sd));

    XmlElement schedule = x.element(record, "schedule");
    x.text(schedule, "enable", sent_or(r.schedule, cont ? yes(rec("Schedule")) : 0));
    x.text(schedule, "profileName", "");
    std::vector<std::string> items;
    if (cont)
        items = stored_items(rec("Weekdays"), rec("Starttime"), rec("Stoptime").c_str(), nullptr);
    else if (event)
        items = rule_items(s.index);
    add_items(x, schedule, r.items, r.item_size, items);
    add_triggers(x, record, event ? s.index : -1, r.triggers, o.refused, false);
    x.send(conn);
}
}  // namespace

extern "C" int g_F_n_RecorderCGIIn(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    return kirop_parse(method, url, conn, content_length, kCgiName);
}

extern "C" void g_S_RecorderCGIOut(const char *, httpd_fd *conn)
{
    if (!kirop_output_start(kCgiName))
        return;
    Request r = read_request();
    Outcome o = perform(r);
    if (o.refused)
        drop_store_writes();
    reply(conn, r, o);
    kirop_end();
}
