#include "events/event_checks.h"
#include "events/event_model.h"
#include "events/event_params.h"

#include "kirop/whole_numbers.h"
#include "platform/nvram.h"
#include "platform/profile_library.h"
#include "storage/media_paths.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

using namespace camcgi;

namespace {
// A window's part as sent or derived; a new entry's default when there is none.
void queue_or_default(const std::string &key, const std::string &value, bool fresh, const char *fallback)
{
    if (!value.empty())
        queue(key, value);
    else if (fresh)
        queue(key, fallback);
}
constexpr int kMinutesPerDay = 1440;

std::string hm(int minutes)
{
    return std::to_string(minutes / 60) + ":" + std::to_string(minutes % 60);
}

// "h:m" in minutes, or -1 without a colon.
int minutes_of(const std::string &t)
{
    size_t colon = t.find(':');
    if (colon == std::string::npos)
        return -1;
    return std::atoi(t.c_str()) * 60 + std::atoi(t.c_str() + colon + 1);
}

std::string window_length(int sd, int start, int ed, int end)
{
    // Midnight of the next day, Saturday to Sunday included, is a whole day.
    if (ed == (sd + 1) % 7 && end == 0)
        return "24:0";
    return hm(end >= start ? end - start : end + kMinutesPerDay - start);
}

bool items_ok(const char *const items[kItemCount], int count)
{
    for (int k = 0; k < kItemCount; ++k)
        if (items[k] && (std::strlen(items[k]) > 63 || !g_F_n_CheckScheduleItemStr(items[k])))
            return false;
    if (count < 0 || count > kItemCount)
        return false;
    for (int k = 0; k < count; ++k)
        if (!items[k] || !*items[k])
            return false;
    return true;
}

struct Window {
    std::string weekdays;  // empty when no item parsed
    std::string start, length, stop;
};

Window window_from_items(const char *const items[kItemCount], int count)
{
    Window w;
    std::string days = "0000000";
    bool first = true;
    for (int k = 0; k < count && k < kItemCount; ++k) {
        int sd, sh, sm, ed, eh, em;
        if (!items[k] || !g_F_n_ParseScheduleItem(items[k], &sd, &sh, &sm, &ed, &eh, &em) || sd < 0 || sd > 6)
            continue;
        days[sd] = '1';
        if (first) {
            first = false;
            w.start = std::to_string(sh) + ":" + std::to_string(sm);
            w.stop = std::to_string(eh) + ":" + std::to_string(em);
            w.length = window_length(sd, sh * 60 + sm, ed, eh * 60 + em);
        }
    }
    if (!first)
        w.weekdays = days;
    return w;
}

std::string key(const char *fmt, int index, const char *field)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, index);
    return std::string(buf) + field;
}

bool any_given(std::initializer_list<const char *> v)
{
    for (const char *p : v)
        if (p)
            return true;
    return false;
}
}  // namespace

extern "C" int g_F_n_HandleMediaParam(int recording, const char *name, const char *type, int profile,
                                      const char *prefix, const char *pre_trigger, const char *post_trigger,
                                      const char *format_switch, const char *max_file_size, const char *profile_text,
                                      int recycle, int free_space, const char *duration)
{
    bool converting = recording >= 1;
    if (!converting && !any_given({prefix, pre_trigger, post_trigger, format_switch, max_file_size, duration, profile_text}))
        return 0;
    bool snapshot = type && strcasecmp(type, "snapshot") == 0;
    if (!type || (!snapshot && strcasecmp(type, "avi") != 0 && strcasecmp(type, "mp4") != 0))
        return 0;
    int pre_max = snapshot ? 4 : 15, post_max = snapshot ? 7 : 15;
    int pre_default = snapshot ? 1 : 5, post_default = snapshot ? 1 : 15;
    if (!name || !text_in_set(name, 40, kPrintableSet) || profile < 0 || profile > get_max_profile() ||
        (prefix && !prefix_ok(prefix)) || (pre_trigger && !number_in(pre_trigger, 0, pre_max)) ||
        (post_trigger && !number_in(post_trigger, 0, post_max)) ||
        (max_file_size && !number_in(max_file_size, 100, 50000)) || (duration && !number_in(duration, 1, 60)))
        return -1;

    FoundEntry slot = find_or_create_medium(name);
    int n = slot.index;
    auto k = [n](const char *field) { return key("Recorder.R%d.", n, field); };
    auto stored = [&](const char *field) { return nvram_safe_get("%s", k(field).c_str()); };
    auto from_recording = [recording](const char *field) {
        return nvram_safe_get("ContinuousRecording.C%d.%s", recording, field);
    };
    queue(k("Enable"), "yes");
    queue(k("Name"), name);
    queue(k("Type"), type);
    queue(k("ProfileNo"), std::to_string(profile));
    if (prefix)
        queue(k("Prefix"), prefix);
    else if (converting)
        queue(k("Prefix"), from_recording("FileNamePrefix"));

    auto seconds = [&](const char *given, const char *kept, const char *field, int max, int fallback) {
        if (given)
            return std::atoi(given);
        if (converting)
            return std::atoi(from_recording(kept).c_str());
        if (slot.created)
            return fallback;
        std::optional<long> v = whole_number_in(stored(field).c_str(), 0, max);
        return v ? static_cast<int>(*v) : fallback;
    };
    int pre = seconds(pre_trigger, "TmpPreTriggerSize", "PreTriggerSize", pre_max, pre_default);
    int post = seconds(post_trigger, "TmpPostTriggerSize", "PostTriggerSize", post_max, post_default);
    queue(k("PreTriggerSize"), std::to_string(pre));
    queue(k("PostTriggerSize"), std::to_string(post));
    queue(k("BestEffortDuration"), std::to_string(pre + post));

    long size = max_file_size ? std::atol(max_file_size) : slot.created ? 2000 : std::atol(stored("MaxFileSize").c_str());
    if (max_file_size || slot.created)
        queue(k("MaxFileSize"), std::to_string(size));
    if (size <= 5000)
        queue(k("RecordPath"), "/tmp");
    if (converting) {
        queue(k("Recycle"), from_recording("Recycle"));
        queue(k("MaxFreeSpace"), from_recording("MaxFreeSpace"));
    } else {
        queue(k("Recycle"), recycle == 1 ? "yes" : "no");
        queue(k("MaxFreeSpace"), std::to_string(free_space));
    }
    if (duration)
        queue(k("TmpDuration"), duration);
    else if (slot.created)
        queue(k("TmpDuration"), converting ? from_recording("Duration") : "300");
    return n;
}

int camcgi::handle_event_fields(const RuleFields &f, bool *changed)
{
    *changed = false;
    bool converting = f.recording >= 1;
    bool any = converting || f.enable || f.recorder_prefix || f.to_ftp || f.to_smtp || f.to_http || f.to_sd || f.to_share;
    for (const char *item : f.items)
        any = any || item;
    for (const char *t : f.triggers)
        any = any || t;
    if (!any)
        return 0;
    if (!f.name || (f.enable && !is_switch(f.enable)) || (!converting && !f.schedule) ||
        (f.schedule && !is_switch(f.schedule)) || !items_ok(f.items, f.item_count))
        return -1;
    for (const char *t : f.triggers)
        if (t && !is_switch(t))
            return -1;
    if ((f.recorder_prefix && !prefix_ok(f.recorder_prefix)) || f.recorder_no < 0 || f.recorder_no > max_recorder())
        return -1;
    for (const char *a : {f.to_output, f.to_ftp, f.to_smtp, f.to_http, f.to_sd, f.to_share})
        if (a && !is_switch(a))
            return -1;

    FoundEntry rule = f.rule >= 0 ? FoundEntry{f.rule, false} : find_or_create_rule(f.name);
    int i = rule.index;
    bool fresh = rule.created;
    auto k = [i](const char *field) { return key("Event.E%d.", i, field); };
    auto stored = [&](const char *field) { return nvram_safe_get("%s", k(field).c_str()); };
    auto from_recording = [&](const char *field) {
        return converting ? nvram_safe_get("ContinuousRecording.C%d.%s", f.recording, field) : std::string();
    };
    // Stored flags only for a rule that stays; a new one starts from nothing.
    auto flag = [&](int t, const char *field, const char *token) {
        if (f.triggers[t])
            return is_on(f.triggers[t]);
        return !fresh && stored(field) == token;
    };
    int motion = -1;
    if (f.triggers[0])
        motion = is_on(f.triggers[0]) ? 0 : -1;
    else if (!fresh) {
        std::string sw = stored("SWInput");
        if (sw.size() == 2 && sw[0] == 'M' && sw[1] >= '0' && sw[1] <= '9')
            motion = sw[1] - '0';
    }
    bool sound = flag(1, "ADInput", "0"), periodic = flag(2, "Type", "S"), boot = flag(3, "SysReboot", "SR"),
         lost = flag(4, "NetworkDisconnect", "ND"), in1 = flag(5, "HWInputs", "1"), face = flag(6, "FaceDetection", "FD"),
         tamper = flag(7, "TamperingInput", "Tamp"), cross = flag(8, "CrossLineDetection", "CD");

    queue(k("Name"), f.name);
    queue(k("Type"), periodic ? "S" : "T");
    if (f.enable)
        queue(k("Enabled"), is_on(f.enable) ? "yes" : "no");
    else if (fresh)
        queue(k("Enabled"), converting ? from_recording("Enabled") : "no");
    if (fresh) {
        std::string priority = from_recording("Priority");
        queue(k("Active"), "no");
        queue(k("Priority"), priority.empty() ? "normal" : priority);
        queue(k("Delay"), "10");
        queue(k("PIRInputs"), "x");
    }
    queue(k("HWInputs"), in1 ? "1" : "x");
    queue(k("SWInput"), motion >= 0 ? "M" + std::to_string(motion) : "x");
    queue(k("TamperingInput"), tamper ? "Tamp" : "x");
    queue(k("FaceDetection"), face ? "FD" : "x");
    queue(k("ADInput"), sound ? "0" : "x");
    queue(k("CrossLineDetection"), cross ? "CD" : "x");
    queue(k("ObjDetection"), "x");
    queue(k("NetworkDisconnect"), lost ? "ND" : "x");
    if (f.schedule) {
        queue(k("Schedule"), is_on(f.schedule) ? "yes" : "no");
        queue(k("AllTime"), is_on(f.schedule) ? "yes" : "no");
    } else if (fresh) {
        std::string s = from_recording("Schedule");
        queue(k("Schedule"), s.empty() ? "no" : s);
        queue(k("AllTime"), s.empty() ? "no" : s);
    }

    Window w = window_from_items(f.items, f.item_count);
    if (converting && w.weekdays.empty())
        w.weekdays = from_recording("Weekdays");
    if (converting && w.start.empty())
        w.start = from_recording("Starttime");
    if (converting && w.length.empty()) {
        int start = minutes_of(from_recording("Starttime")), stop = minutes_of(from_recording("Stoptime"));
        if (start >= 0 && stop >= 0)
            w.length = stop == 0 && start == 0 ? "24:0" : hm(stop >= start ? stop - start : stop + kMinutesPerDay - start);
    }
    queue_or_default(k("Weekdays"), w.weekdays, fresh, "1111111");
    queue_or_default(k("Starttime"), w.start, fresh, "0:0");
    queue_or_default(k("Duration"), w.length, fresh, "24:0");
    if (fresh)
        queue(k("ScheduleInterval"), "60");

    if (f.recorder_prefix)
        queue(k("RecorderPrefix"), f.recorder_prefix);
    else if (fresh)
        queue(k("RecorderPrefix"), from_recording("FileNamePrefix"));
    std::string recorder = std::to_string(f.recorder_no);
    queue(k("RecorderNo"), recorder);
    if (fresh) {
        queue(k("PIRTriggerMode"), "");
        queue(k("SDRW"), "x");
        queue(k("SDDetectionInterval"), "10");
    }
    queue(k("SysReboot"), boot ? "SR" : "x");

    auto slot = [&](int j, std::initializer_list<std::pair<const char *, std::string>> fields) {
        for (const auto &[field, value] : fields)
            queue(key("Event.E%d.Actions.", i, ("A" + std::to_string(j) + "." + field).c_str()), value);
    };
    auto word = [](const char *sw, const char *on) { return std::string(is_on(sw) ? on : ""); };
    std::string subject = std::string(f.name).substr(0, 55) + " Trigger";
    if (f.to_output)
        slot(3, {{"Protocol", word(f.to_output, "HW")}, {"Duration", "5"}});
    if (f.to_ftp)
        slot(4, {{"Protocol", word(f.to_ftp, "FTP")}, {"Server", "F0"}, {"RecorderNo", recorder}});
    if (f.to_smtp)
        slot(5, {{"Protocol", word(f.to_smtp, "SMTP")}, {"EmailTo", ""}, {"Subject", subject}, {"Message", subject},
                 {"Attached", "yes"}, {"RecorderNo", recorder}});
    if (f.to_http) {
        slot(8, {{"Protocol", word(f.to_http, "HTTP")}, {"Server", "H0"}, {"RecorderNo", recorder}});
        if (fresh)
            slot(8, {{"Message", ""}, {"CustomParams", ""}});
    }
    if (f.to_sd)
        slot(9, {{"Protocol", word(f.to_sd, "RECORD")}, {"DiskID", "SD_DISK"}, {"RecorderNo", recorder}});
    if (f.to_share)
        slot(15, {{"Protocol", word(f.to_share, "NETWORKSHARE")}, {"RecorderNo", recorder}});
    if (fresh) {
        std::string path = from_recording("RecordPath");
        slot(0, {{"Protocol", ""}, {"Preset", ""}});
        slot(1, {{"Protocol", ""}, {"Name", ""}});
        slot(2, {{"Protocol", ""}, {"Duration", "5"}});
        if (!f.to_output)
            slot(3, {{"Protocol", ""}, {"Duration", "5"}});
        if (!f.to_ftp)
            slot(4, {{"Protocol", ""}, {"Server", ""}, {"RecorderNo", "0"}});
        if (!f.to_smtp)
            slot(5, {{"Protocol", ""}, {"EmailTo", ""}, {"Subject", ""}, {"Message", ""}, {"Attached", "yes"}, {"RecorderNo", "0"}});
        slot(6, {{"Protocol", ""}, {"Duration", "0"}, {"Message", "night"}});
        slot(7, {{"Protocol", ""}, {"Server", ""}});
        if (!f.to_http)
            slot(8, {{"Protocol", ""}, {"Server", ""}, {"Message", ""}, {"CustomParams", ""}, {"RecorderNo", "0"}});
        if (!f.to_sd) {
            bool on_sd = path_within(path, nvram_safe_get("Storage.S0.MountDir"));
            slot(9, {{"Protocol", on_sd ? "RECORD" : ""}, {"DiskID", on_sd ? "SD_DISK" : ""}, {"RecorderNo", on_sd ? recorder : "0"}});
        }
        slot(10, {{"Protocol", ""}, {"Server", ""}});
        slot(11, {{"Protocol", ""}, {"Duration", "0"}, {"Message", "night"}});
        slot(12, {{"Protocol", ""}, {"Duration", "0"}});
        slot(13, {{"Protocol", ""}});
        slot(14, {{"Protocol", ""}});
        if (!f.to_share) {
            bool on_share = path_within(path, nvram_safe_get("Storage.S1.MountDir"));
            slot(15, {{"Protocol", on_share ? "NETWORKSHARE" : ""}, {"RecorderNo", on_share ? recorder : "0"}});
        }
    }
    *changed = true;
    return i;
}

extern "C" int g_F_n_HandleEventParam(int recording, const char *name, int rule, const char *enable,
                                      const char *schedule, const char *item01, const char *item02,
                                      const char *item03, const char *item04, const char *item05,
                                      const char *item06, const char *item07, int item_count, const char *by_motion,
                                      const char *by_sound, const char *by_periodic, const char *by_system_boot,
                                      const char *by_network_lost, const char *by_in1, const char *by_face_detection,
                                      const char *by_tampering, const char *by_cross_line,
                                      const char *recorder_prefix, int recorder_no, const char *to_output,
                                      const char *to_ftp, const char *to_smtp, const char *to_http,
                                      const char *to_sd, const char *to_share)
{
    RuleFields f{recording, name, rule, enable, schedule, {item01, item02, item03, item04, item05, item06, item07},
                 item_count,
                 {by_motion, by_sound, by_periodic, by_system_boot, by_network_lost, by_in1, by_face_detection,
                  by_tampering, by_cross_line},
                 recorder_prefix, recorder_no, to_output, to_ftp, to_smtp, to_http, to_sd, to_share};
    bool changed = false;
    return handle_event_fields(f, &changed);
}

int camcgi::handle_recording_fields(const RecordingFields &f)
{
    bool replacing = f.rule >= 0;
    bool any = replacing || f.enable || f.to_sd || f.to_share || f.schedule || f.profile || f.file_length ||
               f.pre_trigger || f.post_trigger || f.format_switch;
    for (const char *item : f.items)
        any = any || item;
    if (!any)
        return 0;
    long profiles = get_max_profile();
    if (!f.name || (f.enable && !is_switch(f.enable)) || (f.to_sd && !is_switch(f.to_sd)) ||
        (f.to_share && !is_switch(f.to_share)) || (f.to_sd && f.to_share && is_on(f.to_sd) == is_on(f.to_share)) ||
        (f.schedule && !is_switch(f.schedule)) || !f.folder || (f.file_length && !number_in(f.file_length, 1, 60)) ||
        (f.profile && !number_in(f.profile, 1, profiles)) || !f.prefix ||
        (f.pre_trigger && !number_in(f.pre_trigger, 0, 15)) || (f.post_trigger && !number_in(f.post_trigger, 0, 15)) ||
        !items_ok(f.items, f.item_count))
        return -1;

    FoundEntry rec = f.recording >= 0 ? FoundEntry{f.recording, false} : find_or_create_recording(f.name);
    int n = rec.index, max = max_continuous_recording();
    bool fresh = rec.created;
    auto k = [n](const char *field) { return key("ContinuousRecording.C%d.", n, field); };
    auto from_rule = [&](const char *field) {
        return replacing ? nvram_safe_get("Event.E%d.%s", f.rule, field) : std::string();
    };
    int rule_medium = replacing ? std::atoi(from_rule("RecorderNo").c_str()) : 0;
    auto from_medium = [&](const char *field) {
        return rule_medium > 0 ? nvram_safe_get("Recorder.R%d.%s", rule_medium, field) : std::string();
    };
    auto used_by_other = [&](int p) {
        for (int m = 1; m <= max; ++m)
            if (m != n && nvram_safe_get("ContinuousRecording.C%d.Enabled", m) == "yes" &&
                std::atoi(nvram_safe_get("ContinuousRecording.C%d.ProfileNo", m).c_str()) == p)
                return true;
        return false;
    };
    queue(k("Name"), f.name);
    if (f.profile && used_by_other(std::atoi(f.profile)))
        return -1;

    if (f.enable)
        queue(k("Enabled"), is_on(f.enable) ? "yes" : "no");
    else if (fresh)
        queue(k("Enabled"), replacing && !from_rule("Enabled").empty() ? from_rule("Enabled") : "no");

    auto under = [&](const char *mount_key) {
        std::string m = nvram_safe_get("%s", mount_key);
        return m + (!m.empty() && m.back() == '/' ? "" : "/") + f.folder;
    };
    std::string path;
    bool write_path = true;
    if (is_on(f.to_sd))
        path = under("Storage.S0.MountDir");
    else if (is_on(f.to_share))
        path = under("Storage.S1.MountDir");
    else
        write_path = fresh;
    if (write_path) {
        queue(k("RecordPath"), path);
        queue(k("RecordSourcePath"), path);
    }

    if (f.file_length)
        queue(k("Duration"), std::to_string(std::atoi(f.file_length) * 60));
    else if (fresh)
        queue(k("Duration"), replacing ? from_medium("TmpDuration") : "300");
    if (f.format_switch)
        queue(k("Format"), f.format ? f.format : "avi");
    else if (fresh) {
        std::string t = from_medium("Type");
        queue(k("Format"), t == "avi" || t == "mp4" ? t : "avi");
    }
    queue(k("MaxFileSize"), "-1");
    queue(k("FileNamePrefix"), f.prefix);
    std::string priority = from_rule("Priority");
    queue(k("Priority"), priority.empty() ? "normal" : priority);
    if (f.schedule) {
        queue(k("Schedule"), is_on(f.schedule) ? "yes" : "no");
        queue(k("AllTime"), is_on(f.schedule) ? "yes" : "no");
    } else if (fresh) {
        std::string s = replacing ? from_rule("Schedule") : "";
        queue(k("Schedule"), s.empty() ? "no" : s);
        queue(k("AllTime"), s.empty() ? "no" : s);
    }

    Window w = window_from_items(f.items, f.item_count);
    if (w.weekdays.empty() && replacing) {
        w.weekdays = from_rule("Weekdays");
        w.start = from_rule("Starttime");
        int start = minutes_of(w.start), length = minutes_of(from_rule("Duration"));
        if (start >= 0 && length >= 0) {
            int stop = start + length;
            w.stop = hm(stop > kMinutesPerDay ? stop - kMinutesPerDay : stop);
        }
    }
    queue_or_default(k("Weekdays"), w.weekdays, fresh, "1111111");
    queue_or_default(k("Starttime"), w.start, fresh, "0:0");
    queue_or_default(k("Stoptime"), w.stop, fresh, "24:00");

    if (f.free_space > 0)
        queue(k("MaxFreeSpace"), std::to_string(f.free_space));
    if (f.recycle == 0 || f.recycle == 1)
        queue(k("Recycle"), f.recycle == 1 ? "yes" : "no");

    if (f.profile) {
        queue(k("ProfileNo"), f.profile);
    } else if (fresh) {
        int p = rule_medium > 0 ? std::atoi(from_medium("ProfileNo").c_str()) : 0;
        if (p <= 0)
            p = std::atoi(nvram_safe_get("%s", k("ProfileNo").c_str()).c_str());
        if (p <= 0 || used_by_other(p)) {
            p = profiles < 1 ? 0 : max < 1 ? 1 : 0;
            for (int q = 1; q <= profiles && max >= 1 && p == 0; ++q)
                if (!used_by_other(q))
                    p = q;
        }
        queue(k("ProfileNo"), std::to_string(p));
    }
    auto kept = [&](const char *given, const char *field, const char *fallback) {
        if (given)
            return std::string(given);
        std::string v = from_medium(field);
        return v.empty() ? std::string(fallback) : v;
    };
    if (f.pre_trigger || fresh)
        queue(k("TmpPreTriggerSize"), kept(f.pre_trigger, "PreTriggerSize", "5"));
    if (f.post_trigger || fresh)
        queue(k("TmpPostTriggerSize"), kept(f.post_trigger, "PostTriggerSize", "15"));
    return n;
}

extern "C" int g_F_n_HandleRecordingParam(int rule, const char *name, const char *format, int recording, int recycle,
                                          int free_space, const char *prefix, const char *enable, const char *profile,
                                          const char *to_sd, const char *to_share, const char *schedule,
                                          const char *item01, const char *item02, const char *item03,
                                          const char *item04, const char *item05, const char *item06,
                                          const char *item07, int item_count, const char *folder,
                                          const char *file_length, const char *pre_trigger, const char *post_trigger,
                                          const char *format_switch)
{
    RecordingFields f{rule, name, format, recording, recycle, free_space, prefix, enable, profile, to_sd, to_share,
                      schedule, {item01, item02, item03, item04, item05, item06, item07}, item_count, folder,
                      file_length, pre_trigger, post_trigger, format_switch};
    return handle_recording_fields(f);
}
