// The event model and its handlers on a fresh simulated store: find-or-create orders, defaults,
// limits and refusals as tables, the referential deletions, and what the event daemon hears.
#include "events/event_model.h"
#include "events/event_params.h"
#include "settings/param_queue.h"
#include "tests/settings/handler_fixture.h"

#include <map>
#include <string>
#include <vector>

namespace {
using namespace camcgi;
using Settings = std::map<std::string, std::string>;

const Settings kCaps = {
    {"Brand.Brand", "Brask"},
    {"Brand.ProdNbr", "BK3110"},
    {"Properties.DynamicParam.MaxEvent", "4"},
    {"Properties.DynamicParam.MaxEventAction", "16"},
    {"Properties.DynamicParam.MaxRecorder", "5"},
    {"Properties.DynamicParam.MaxContinuousRecording", "2"},
    {"Properties.DynamicParam.MaxEventServerFTP", "1"},
    {"Properties.DynamicParam.MaxEventServerHTTP", "1"},
    {"Properties.DynamicParam.MaxProfile", "2"},
    {"Storage.S0.MountDir", "/mnt/sd"},
    {"Storage.S1.MountDir", "/mnt/smb"},
};

class EventStore : public ChangeHandlers {
protected:
    // A fresh camera with the caps, then the stored entries of one case written as a CGI left them.
    void fresh(const Settings &stored = {}, const Settings &caps = {})
    {
        Settings all = kCaps;
        for (const auto &[k, v] : caps)
            all[k] = v;
        next_case(all);
        set(stored);
        g_S_InitParamQueue();
        drop_store_writes();
    }
    // The queue applied as the XML CGIs apply it, the deferred direct writes first.
    static void apply()
    {
        commit_store_writes();
        g_S_UpdateParam();
        g_S_UpdateDynamicParam("Event");
        g_S_UpdateDynamicParam("EventServers.FTP");
        g_S_UpdateDynamicParam("EventServers.HTTP");
    }
    static std::string stored(const std::string &key) { return nvram_get("%s", key.c_str()).value_or("(none)"); }
    void expect_stored(const Settings &want)
    {
        for (const auto &[k, v] : want)
            EXPECT_EQ(stored(k), v) << k;
    }
};

TEST_F(EventStore, FindOrCreateOrders)
{
    struct Case {
        const char *name;
        Settings stored;
        Settings caps;
        int (*find)();  // the index found, created or not
        int index;
        bool created;
    };
    static bool created;
    auto rule = [] { FoundEntry e = find_or_create_rule("event_record"); created = e.created; return e.index; };
    auto medium = [] { FoundEntry e = find_or_create_medium("record_media"); created = e.created; return e.index; };
    auto recording = [] {
        FoundEntry e = find_or_create_recording("normal_recording");
        created = e.created;
        return e.index;
    };
    const Case cases[] = {
        {"rule: an empty start index starts at 0", {}, {}, +rule, 0, true},
        {"rule: the start index is the first", {}, {{"Properties.Event.StartIndx", "1"}}, +rule, 1, true},
        {"rule: found by name in any case", {{"Event.E2.Name", "Event_Record"}}, {}, +rule, 2, false},
        {"rule: an empty name key is taken", {{"Event.E0.Name", ""}}, {}, +rule, 1, true},
        {"rule: all taken overwrites the start index",
         {{"Event.E1.Name", "a"}, {"Event.E2.Name", "b"}, {"Event.E3.Name", "c"}},
         {{"Properties.Event.StartIndx", "1"}}, +rule, 1, true},
        {"rule: below the start index is not searched", {{"Event.E0.Name", "Event_Record"}},
         {{"Properties.Event.StartIndx", "1"}}, +rule, 1, true},
        {"medium: found by name", {{"Recorder.R3.Name", "Record_Media"}}, {}, +medium, 3, false},
        {"medium: the first not enabled", {{"Recorder.R1.Enable", "yes"}}, {}, +medium, 2, true},
        {"medium: all enabled overwrites slot 1",
         {{"Recorder.R1.Enable", "yes"}, {"Recorder.R2.Enable", "yes"}, {"Recorder.R3.Enable", "yes"},
          {"Recorder.R4.Enable", "yes"}, {"Recorder.R5.Enable", "yes"}},
         {}, +medium, 1, true},
        {"recording: an enabled one by name", {{"ContinuousRecording.C1.Enabled", "yes"},
                                               {"ContinuousRecording.C1.Name", "Normal_Recording"}},
         {}, +recording, 1, false},
        {"recording: a switched-off one with the name is new",
         {{"ContinuousRecording.C1.Enabled", "no"}, {"ContinuousRecording.C1.Name", "Normal_Recording"}}, {},
         +recording, 1, true},
        {"recording: the last slot is never searched",
         {{"ContinuousRecording.C1.Enabled", "yes"}, {"ContinuousRecording.C1.Name", "other"},
          {"ContinuousRecording.C2.Enabled", "yes"}, {"ContinuousRecording.C2.Name", "Normal_Recording"}},
         {}, +recording, 1, true},
        {"recording: the first switched off before another name",
         {{"ContinuousRecording.C1.Enabled", "yes"}, {"ContinuousRecording.C1.Name", "other"},
          {"ContinuousRecording.C2.Enabled", "no"}},
         {{"Properties.DynamicParam.MaxContinuousRecording", "3"}}, +recording, 2, true},
        {"recording: no slot to search gives C1", {}, {{"Properties.DynamicParam.MaxContinuousRecording", "1"}},
         +recording, 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fresh(c.stored, c.caps);
        EXPECT_EQ(c.find(), c.index);
        EXPECT_EQ(created, c.created);
    }
}

TEST_F(EventStore, ServerHandlersDefaultsAndRefusals)
{
    fresh();
    EXPECT_EQ(g_F_n_HandleSMTPParam("1", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0)
        << "the enable switch alone is nothing";
    EXPECT_EQ(vg_tSetParamQueue, nullptr);
    EXPECT_EQ(g_F_n_HandleSMTPParam(nullptr, "mail.example", "25", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "2"), 1);
    apply();
    expect_stored({{"SMTP.Name", "Event_Smtp"}, {"SMTP.Enabled", "no"}, {"SMTP.MailServer1", "mail.example"},
                   {"SMTP.SSL", "yes"}, {"SMTP.Brask.Encrpty", "2"}, {"SMTP.Authentication.A0.Enabled", "no"}});

    fresh();
    ASSERT_EQ(g_F_n_HandleFTPParam(nullptr, "ftp.example", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr), 1);
    ASSERT_EQ(g_F_n_HandleHTTPParam("1", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 1) << "here enable counts";
    apply();
    expect_stored({{"EventServers.FTP.F0.Name", "Event_Ftp"}, {"EventServers.FTP.F0.Address", "ftp.example"},
                   {"EventServers.FTP.F0.Port", "21"}, {"EventServers.FTP.F0.Interval", "1"},
                   {"EventServers.FTP.F0.IgnoreTime", "1"}, {"EventServers.FTP.F0.Passive", "no"},
                   {"EventServers.FTP.F0.Enabled", "no"}, {"EventServers.HTTP.H0.Name", "Event_Http"},
                   {"EventServers.HTTP.H0.Address", " "}, {"EventServers.HTTP.H0.Enabled", "yes"}});

    struct Refused {
        const char *name;
        int (*call)();
    } refused[] = {
        {"smtp port above the range", [] { return g_F_n_HandleSMTPParam(nullptr, nullptr, "65536", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); }},
        {"smtp port that overflows", [] { return g_F_n_HandleSMTPParam(nullptr, nullptr, "99999999999999999999", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); }},
        {"smtp encryption 3", [] { return g_F_n_HandleSMTPParam(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "3"); }},
        {"smtp server outside the address set", [] { return g_F_n_HandleSMTPParam(nullptr, "a b", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); }},
        {"smtp interval 0", [] { return g_F_n_HandleSMTPParam(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "0", nullptr, nullptr); }},
        {"ftp prefix with a path", [] { return g_F_n_HandleFTPParam(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "a/b"); }},
        {"ftp upload path with a line break", [] { return g_F_n_HandleFTPParam(nullptr, nullptr, nullptr, nullptr, nullptr, "up\nload", nullptr, nullptr, nullptr, nullptr); }},
        {"ftp passive 2", [] { return g_F_n_HandleFTPParam(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "2", nullptr); }},
        {"http user of 31", [] { return g_F_n_HandleHTTPParam(nullptr, nullptr, std::string(31, 'u').c_str(), nullptr, nullptr, nullptr, nullptr); }},
        {"http server with a control byte", [] { return g_F_n_HandleHTTPParam(nullptr, "http://a\x01", nullptr, nullptr, nullptr, nullptr, nullptr); }},
        {"share server with a blank", [] { return g_F_n_HandleSambaParam(-1, nullptr, nullptr, nullptr, nullptr, "\\\\nas\\a b", nullptr); }},
        {"share folder with a dot", [] { return g_F_n_HandleSambaParam(-1, nullptr, nullptr, nullptr, nullptr, nullptr, "a.b"); }},
    };
    for (const Refused &r : refused) {
        SCOPED_TRACE(r.name);
        fresh();
        EXPECT_EQ(r.call(), -1);
        apply();
        EXPECT_EQ(stored("SMTP.Enabled"), "no");
        EXPECT_EQ(stored("EventServers.FTP.F0.Name"), "(none)");
    }
}

TEST_F(EventStore, ShareServerTextSplitsIntoHostAndPath)
{
    struct Case {
        const char *server, *folder, *address, *path, *stored_folder;
    } cases[] = {
        {"\\\\nas\\video\\cam", nullptr, "nas", "video/cam", ""},
        {"nas", nullptr, "nas", "", ""},
        {"\\nas\\video", "rec\\", "nas", "video", "rec/"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.server);
        fresh();
        ASSERT_EQ(g_F_n_HandleSambaParam(-1, "0", nullptr, nullptr, nullptr, c.server, c.folder), 1);
        apply();
        expect_stored({{"Storage.S1.Address", c.address}, {"Storage.S1.Path", c.path}, {"Storage.S1.Folder", c.stored_folder}});
        EXPECT_EQ(nvram_safe_get("Storage.S1.Name"), "") << "a switch of 0 leaves the name";
    }
    fresh({{"ContinuousRecording.C1.RecordPath", "/mnt/smb/x"}});
    ASSERT_EQ(g_F_n_HandleSambaParam(1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
    apply();
    EXPECT_EQ(stored("Storage.S1.Name"), "Event_Samba") << "a recording on the share being converted names it";
}

TEST_F(EventStore, MediaLimitsByTypeAndDefaults)
{
    struct Case {
        const char *name;
        Settings stored;
        const char *type, *pre, *post, *size;
        int profile;
        int result;
        Settings want;  // Recorder.R1.* after applying
        const char *profile_text = "1";  // a request field that counts as given
    } cases[] = {
        {"no type is nothing", {}, nullptr, "1", nullptr, nullptr, 0, 0, {}},
        {"a log type is nothing", {}, "log", "1", nullptr, nullptr, 0, 0, {}},
        {"only the type is nothing", {}, "avi", nullptr, nullptr, nullptr, 0, 0, {}, nullptr},
        {"snapshot post-trigger 8", {}, "snapshot", nullptr, "8", nullptr, 0, -1, {}},
        {"snapshot pre-trigger 5", {}, "snapshot", "5", nullptr, nullptr, 0, -1, {}},
        {"video pre-trigger 16", {}, "avi", "16", nullptr, nullptr, 0, -1, {}},
        {"file size 99", {}, "avi", nullptr, nullptr, "99", 0, -1, {}},
        {"file size 50001", {}, "avi", nullptr, nullptr, "50001", 0, -1, {}},
        {"profile beyond the streams", {}, "avi", "1", nullptr, nullptr, 3, -1, {}},
        {"snapshot at its limits", {}, "snapshot", "4", "7", nullptr, 0, 1,
         {{"Recorder.R1.PreTriggerSize", "4"}, {"Recorder.R1.PostTriggerSize", "7"},
          {"Recorder.R1.BestEffortDuration", "11"}, {"Recorder.R1.ProfileNo", "0"}}},
        {"new snapshot defaults", {}, "SNAPSHOT", nullptr, nullptr, "100", 1, 1,
         {{"Recorder.R1.Enable", "yes"}, {"Recorder.R1.Type", "SNAPSHOT"}, {"Recorder.R1.PreTriggerSize", "1"},
          {"Recorder.R1.PostTriggerSize", "1"}, {"Recorder.R1.BestEffortDuration", "2"},
          {"Recorder.R1.TmpDuration", "300"}, {"Recorder.R1.RecordPath", "/tmp"}}},
        {"new video defaults", {}, "mp4", nullptr, nullptr, "5000", 2, 1,
         {{"Recorder.R1.PreTriggerSize", "5"}, {"Recorder.R1.PostTriggerSize", "15"},
          {"Recorder.R1.BestEffortDuration", "20"}, {"Recorder.R1.MaxFileSize", "5000"},
          {"Recorder.R1.RecordPath", "/tmp"}}},
        {"above 5000 the path stays",
         {{"Recorder.R1.Name", "Record_Media"}, {"Recorder.R1.RecordPath", "/mnt/sd/ev"}}, "avi", nullptr, nullptr,
         "5001", 0, 1, {{"Recorder.R1.RecordPath", "/mnt/sd/ev"}, {"Recorder.R1.MaxFileSize", "5001"}}},
        {"a stored size out of range takes the default",
         {{"Recorder.R1.Name", "Record_Media"}, {"Recorder.R1.PreTriggerSize", "20"},
          {"Recorder.R1.PostTriggerSize", "9"}, {"Recorder.R1.MaxFileSize", "40000"}},
         "avi", nullptr, nullptr, nullptr, 0, 1,
         {{"Recorder.R1.PreTriggerSize", "5"}, {"Recorder.R1.PostTriggerSize", "9"},
          {"Recorder.R1.BestEffortDuration", "14"}, {"Recorder.R1.MaxFileSize", "40000"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fresh(c.stored);
        // A given profile text stands for a request that sent fields; the writes use the number.
        EXPECT_EQ(g_F_n_HandleMediaParam(-1, "Record_Media", c.type, c.profile, nullptr, c.pre, c.post, nullptr, c.size,
                                         c.profile_text, 0, 1000, nullptr),
                  c.result);
        apply();
        expect_stored(c.want);
        if (c.result <= 0) {
            EXPECT_EQ(stored("Recorder.R1.Enable"), "no");
        }
    }
    fresh({{"ContinuousRecording.C1.FileNamePrefix", "cont"}, {"ContinuousRecording.C1.TmpPreTriggerSize", "3"},
           {"ContinuousRecording.C1.TmpPostTriggerSize", "9"}, {"ContinuousRecording.C1.Recycle", "yes"},
           {"ContinuousRecording.C1.MaxFreeSpace", "64"}, {"ContinuousRecording.C1.Duration", "600"}});
    ASSERT_EQ(g_F_n_HandleMediaParam(1, "Record_Media", "avi", 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                                     0, nullptr), 1);
    apply();
    expect_stored({{"Recorder.R1.Prefix", "cont"}, {"Recorder.R1.PreTriggerSize", "3"},
                   {"Recorder.R1.PostTriggerSize", "9"}, {"Recorder.R1.Recycle", "yes"},
                   {"Recorder.R1.MaxFreeSpace", "64"}, {"Recorder.R1.TmpDuration", "600"}});
}

RuleFields rule_fields(std::initializer_list<const char *> items = {})
{
    RuleFields f;
    f.name = "Event_Record";
    f.schedule = "1";
    int k = 0;
    for (const char *item : items)
        f.items[k++] = item;
    f.item_count = k;
    return f;
}

TEST_F(EventStore, NewRuleGetsEveryDefaultAndAllSixteenSlots)
{
    fresh();
    RuleFields f = rule_fields();
    f.triggers[0] = "1";
    f.to_smtp = "1";
    f.recorder_no = 2;
    bool changed = false;
    ASSERT_EQ(handle_event_fields(f, &changed), 0);
    EXPECT_TRUE(changed) << "index 0 is a rule";
    apply();
    expect_stored({{"Event.E0.Name", "Event_Record"}, {"Event.E0.Type", "T"}, {"Event.E0.Enabled", "no"},
                   {"Event.E0.Active", "no"}, {"Event.E0.Priority", "normal"}, {"Event.E0.Delay", "10"},
                   {"Event.E0.SWInput", "M0"}, {"Event.E0.HWInputs", "x"}, {"Event.E0.ObjDetection", "x"},
                   {"Event.E0.Schedule", "yes"}, {"Event.E0.AllTime", "yes"}, {"Event.E0.Weekdays", "1111111"},
                   {"Event.E0.Starttime", "0:0"}, {"Event.E0.Duration", "24:0"}, {"Event.E0.ScheduleInterval", "60"},
                   {"Event.E0.RecorderNo", "2"}, {"Event.E0.SDDetectionInterval", "10"}, {"Event.E0.SysReboot", "x"},
                   {"Event.E0.Actions.A5.Protocol", "SMTP"}, {"Event.E0.Actions.A5.Subject", "Event_Record Trigger"},
                   {"Event.E0.Actions.A5.RecorderNo", "2"}, {"Event.E0.Actions.A6.Message", "night"},
                   {"Event.E0.Actions.A9.RecorderNo", "0"}, {"Event.E0.Actions.A12.Duration", "0"}});
    for (int j = 0; j < 16; ++j)
        if (j != 5) {
            EXPECT_EQ(stored("Event.E0.Actions.A" + std::to_string(j) + ".Protocol"), "") << "slot " << j;
        }

    // An update writes no creation defaults and keeps unsent triggers from the store.
    set({{"Event.E0.Delay", "30"}, {"Event.E0.ADInput", "0"}});
    g_S_InitParamQueue();
    RuleFields update = rule_fields();
    update.rule = 0;
    update.enable = "1";
    ASSERT_EQ(handle_event_fields(update, &changed), 0);
    apply();
    expect_stored({{"Event.E0.Delay", "30"}, {"Event.E0.Enabled", "yes"}, {"Event.E0.ADInput", "0"},
                   {"Event.E0.SWInput", "M0"}});
}

TEST_F(EventStore, RuleRefusalsAndWindowsFromItems)
{
    struct Refused {
        const char *name;
        RuleFields f;
    };
    std::vector<Refused> refused;
    auto add = [&refused](const char *name, auto change) {
        RuleFields f = rule_fields();
        f.enable = "1";
        change(f);
        refused.push_back({name, f});
    };
    add("no schedule switch without a conversion", [](RuleFields &f) { f.schedule = nullptr; });
    add("no name", [](RuleFields &f) { f.name = nullptr; });
    add("a trigger of 2", [](RuleFields &f) { f.triggers[4] = "2"; });
    add("an item count of 3 with item02 absent", [](RuleFields &f) {
        f.items[0] = f.items[2] = "1,8,0,1,18,0";
        f.item_count = 3;
    });
    add("an item count of 8", [](RuleFields &f) { f.item_count = 8; });
    add("an invalid item beyond the count", [](RuleFields &f) {
        f.items[0] = "1,8,0,1,18,0";
        f.items[1] = "1,18,0,1,8,0";
        f.item_count = 1;
    });
    add("an item of 64 characters", [](RuleFields &f) { f.items[0] = "1,8,0,1,18,00000000000000000000000000000000000000000000000000001"; });
    add("a recorder beyond the media", [](RuleFields &f) { f.recorder_no = 6; });
    add("a prefix with a path", [](RuleFields &f) { f.recorder_prefix = "a/b"; });
    add("an action switch of yes", [](RuleFields &f) { f.to_share = "yes"; });
    for (const Refused &r : refused) {
        SCOPED_TRACE(r.name);
        fresh();
        bool changed = true;
        EXPECT_EQ(handle_event_fields(r.f, &changed), -1);
        EXPECT_FALSE(changed);
    }
    fresh();
    RuleFields nothing = rule_fields();
    nothing.recorder_no = 1;
    nothing.to_output = "1";
    bool changed = true;
    EXPECT_EQ(handle_event_fields(nothing, &changed), 0) << "name, schedule, recorder and output do not count";
    EXPECT_FALSE(changed);

    struct Window {
        std::vector<const char *> items;
        const char *weekdays, *start, *duration;
    } windows[] = {
        {{"1,8,0,1,18,0", "3,8,0,3,18,0"}, "0101000", "8:0", "10:0"},
        {{"2,22,0,3,0,0"}, "0010000", "22:0", "24:0"},
        {{"6,22,0,0,2,0"}, "0000001", "22:0", "4:0"},
        {{"6,0,0,0,0,0"}, "0000001", "0:0", "24:0"},
        {{"0,23,30,0,23,59", "0,1,0,0,2,0"}, "1000000", "23:30", "0:29"},
    };
    for (const Window &w : windows) {
        SCOPED_TRACE(w.items.front());
        fresh();
        RuleFields f = rule_fields();
        for (size_t k = 0; k < w.items.size(); ++k)
            f.items[k] = w.items[k];
        f.item_count = static_cast<int>(w.items.size());
        ASSERT_EQ(handle_event_fields(f, &changed), 0);
        apply();
        expect_stored({{"Event.E0.Weekdays", w.weekdays}, {"Event.E0.Starttime", w.start}, {"Event.E0.Duration", w.duration}});
    }
}

RecordingFields recording_fields()
{
    RecordingFields f;
    f.name = "Normal_Recording";
    f.prefix = "Normal_Recording";
    f.folder = "BK3110-3C4D5E";
    f.enable = "1";
    return f;
}

TEST_F(EventStore, RecordingProfilesDestinationsAndDefaults)
{
    struct Case {
        const char *name;
        Settings stored;
        void (*change)(RecordingFields &);
        int result;
        Settings want;
    } cases[] = {
        {"a profile another enabled recording uses",
         {{"ContinuousRecording.C2.Enabled", "yes"}, {"ContinuousRecording.C2.ProfileNo", "1"}},
         [](RecordingFields &f) { f.profile = "1"; }, -1, {{"ContinuousRecording.C1.Enabled", "no"}}},
        {"the same profile on a disabled recording",
         {{"ContinuousRecording.C2.Enabled", "no"}, {"ContinuousRecording.C2.ProfileNo", "1"}},
         [](RecordingFields &f) { f.profile = "1"; }, 1, {{"ContinuousRecording.C1.ProfileNo", "1"}}},
        {"without a profile the lowest free one",
         {{"ContinuousRecording.C2.Enabled", "yes"}, {"ContinuousRecording.C2.ProfileNo", "1"}},
         [](RecordingFields &) {}, 1, {{"ContinuousRecording.C1.ProfileNo", "2"}}},
        {"profile 0", {}, [](RecordingFields &f) { f.profile = "0"; }, -1, {}},
        {"both destinations", {}, [](RecordingFields &f) { f.to_sd = f.to_share = "1"; }, -1, {}},
        {"neither destination", {}, [](RecordingFields &f) { f.to_sd = f.to_share = "0"; }, -1, {}},
        {"no folder", {}, [](RecordingFields &f) { f.folder = nullptr; }, -1, {}},
        {"no prefix", {}, [](RecordingFields &f) { f.prefix = nullptr; }, -1, {}},
        {"a file of 61 minutes", {}, [](RecordingFields &f) { f.file_length = "61"; }, -1, {}},
        {"a post-trigger of 16", {}, [](RecordingFields &f) { f.post_trigger = "16"; }, -1, {}},
        {"new defaults on the card", {{"Storage.S0.MountDir", "/mnt/sd/"}},
         [](RecordingFields &f) { f.to_sd = "1"; }, 1,
         {{"ContinuousRecording.C1.Name", "Normal_Recording"}, {"ContinuousRecording.C1.Enabled", "yes"},
          {"ContinuousRecording.C1.RecordPath", "/mnt/sd/BK3110-3C4D5E"},
          {"ContinuousRecording.C1.RecordSourcePath", "/mnt/sd/BK3110-3C4D5E"},
          {"ContinuousRecording.C1.Duration", "300"}, {"ContinuousRecording.C1.Format", "avi"},
          {"ContinuousRecording.C1.MaxFileSize", "-1"}, {"ContinuousRecording.C1.Stoptime", "24:00"},
          {"ContinuousRecording.C1.Weekdays", "1111111"}, {"ContinuousRecording.C1.Schedule", "no"},
          {"ContinuousRecording.C1.TmpPreTriggerSize", "5"}, {"ContinuousRecording.C1.TmpPostTriggerSize", "15"}}},
        {"items give start and stop", {},
         [](RecordingFields &f) {
             f.items[0] = "1,8,0,1,18,30";
             f.items[1] = "5,9,0,5,10,0";
             f.item_count = 2;
             f.file_length = "10";
         },
         1,
         {{"ContinuousRecording.C1.Weekdays", "0100010"}, {"ContinuousRecording.C1.Starttime", "8:0"},
          {"ContinuousRecording.C1.Stoptime", "18:30"}, {"ContinuousRecording.C1.Duration", "600"},
          {"ContinuousRecording.C1.RecordPath", ""}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fresh(c.stored);
        RecordingFields f = recording_fields();
        c.change(f);
        EXPECT_EQ(handle_recording_fields(f), c.result);
        if (c.result > 0)
            apply();
        expect_stored(c.want);
    }

    // From a rule: its window, priority and medium settle what the request leaves out.
    fresh({{"Event.E0.Name", "Event_Record"}, {"Event.E0.Enabled", "yes"}, {"Event.E0.Priority", "high"},
           {"Event.E0.Weekdays", "0000011"}, {"Event.E0.Starttime", "22:0"}, {"Event.E0.Duration", "4:0"},
           {"Event.E0.RecorderNo", "3"}, {"Recorder.R3.TmpDuration", "900"}, {"Recorder.R3.Type", "mp4"},
           {"Recorder.R3.ProfileNo", "2"}, {"Recorder.R3.PreTriggerSize", "2"}});
    RecordingFields f = recording_fields();
    f.rule = 0;
    f.enable = nullptr;
    ASSERT_EQ(handle_recording_fields(f), 1);
    apply();
    expect_stored({{"ContinuousRecording.C1.Enabled", "yes"}, {"ContinuousRecording.C1.Priority", "high"},
                   {"ContinuousRecording.C1.Weekdays", "0000011"}, {"ContinuousRecording.C1.Stoptime", "2:0"},
                   {"ContinuousRecording.C1.Duration", "900"}, {"ContinuousRecording.C1.Format", "mp4"},
                   {"ContinuousRecording.C1.ProfileNo", "2"}, {"ContinuousRecording.C1.TmpPreTriggerSize", "2"},
                   {"ContinuousRecording.C1.TmpPostTriggerSize", "5"}});
}

// Two rules pointing at every server and at media 2 and 3, and a rule index that holds no rule.
const Settings kLinkedModel = {
    {"Event.E0.Name", "a"}, {"Event.E1.Name", "b"},
    {"Event.E0.Actions.A4.Protocol", "FTP"}, {"Event.E0.Actions.A4.Server", "F0"}, {"Event.E0.Actions.A4.RecorderNo", "2"},
    {"Event.E0.Actions.A5.Protocol", "SMTP"}, {"Event.E0.Actions.A5.EmailTo", "x@y"}, {"Event.E0.Actions.A5.Attached", "no"},
    {"Event.E0.Actions.A5.RecorderNo", "2"}, {"SMTP.MailServer1", "mail.example"},
    {"Event.E1.Actions.A9.Protocol", "RECORD"}, {"Event.E1.Actions.A9.DiskID", "SD_DISK"}, {"Event.E1.Actions.A9.RecorderNo", "3"},
    {"Event.E1.Actions.A15.Protocol", "NETWORKSHARE"}, {"Event.E1.Actions.A15.RecorderNo", "2"},
    {"Event.E1.Actions.A8.Protocol", ""}, {"Event.E1.Actions.A8.RecorderNo", "2"},
    {"Recorder.R2.Enable", "yes"}, {"Recorder.R3.Enable", "yes"},
    {"Storage.S0.Name", "Event_SD"}, {"Storage.S1.Name", "Event_Samba"}, {"SMTP.Name", "Event_Smtp"},
    {"EventServers.FTP.F0.Name", "Event_Ftp"}, {"EventServers.FTP.F0.Address", "ftp.example"},
    {"ContinuousRecording.C1.RecordPath", "/mnt/sd/BK3110-3C4D5E"},
    {"ContinuousRecording.C2.RecordPath", "/mnt/sdcard/BK3110-3C4D5E"},
};

TEST_F(EventStore, DeletionsQueueWhatLeavesNoRulePointingAtTheEntry)
{
    struct Case {
        const char *name;
        void (*queue)();
        Settings want;
    } cases[] = {
        {"medium 2", [] { queue_medium_references_cleared(2); },
         {{"Event.E0.Actions.A4.Protocol", "FTP"}, {"Event.E0.Actions.A4.RecorderNo", "0"},
          {"Event.E0.Actions.A5.RecorderNo", "0"}, {"Event.E1.Actions.A15.RecorderNo", "0"},
          {"Event.E1.Actions.A8.RecorderNo", "2"}, {"Event.E1.Actions.A9.RecorderNo", "3"}}},
        {"the SD card",
         [] {
             queue_recording_paths_cleared("/mnt/sd");
             queue_server_references_cleared(DeletedServer::sd);
         },
         {{"Event.E1.Actions.A9.Protocol", ""}, {"Event.E1.Actions.A9.DiskID", ""},
          {"Event.E1.Actions.A9.RecorderNo", "0"}, {"ContinuousRecording.C1.RecordPath", ""},
          {"ContinuousRecording.C2.RecordPath", "/mnt/sdcard/BK3110-3C4D5E"}, {"Event.E3.Actions.A9.Protocol", "(none)"}}},
        {"the share", [] { queue_server_references_cleared(DeletedServer::share); },
         {{"Event.E1.Actions.A15.Protocol", ""}, {"Event.E1.Actions.A15.RecorderNo", "0"},
          {"Event.E1.Actions.A9.Protocol", "RECORD"}, {"ContinuousRecording.C1.RecordPath", "/mnt/sd/BK3110-3C4D5E"}}},
        {"the mail server", [] { queue_server_references_cleared(DeletedServer::smtp); },
         {{"Event.E0.Actions.A5.Protocol", ""}, {"Event.E0.Actions.A5.EmailTo", ""},
          {"Event.E0.Actions.A5.Attached", "yes"}, {"Event.E0.Actions.A5.RecorderNo", "0"},
          {"Event.E0.Actions.A4.Protocol", "FTP"}}},
        {"FTP F0", [] { queue_server_references_cleared(DeletedServer::ftp, 0); },
         {{"Event.E0.Actions.A4.Protocol", ""}, {"Event.E0.Actions.A4.Server", ""},
          {"Event.E0.Actions.A4.RecorderNo", "0"}, {"Event.E0.Actions.A5.Protocol", "SMTP"}}},
        {"an FTP server beyond the five", [] { queue_server_references_cleared(DeletedServer::ftp, 5); },
         {{"Event.E0.Actions.A4.Protocol", "FTP"}, {"Event.E0.Actions.A4.Server", "F0"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fresh(kLinkedModel);
        c.queue();
        apply();
        expect_stored(c.want);
    }
    fresh(kLinkedModel);
    delete_recording(1);
    expect_stored({{"ContinuousRecording.C1.Enabled", "no"}, {"ContinuousRecording.C1.Name", ""}});
}

// A rule written through the queue tells the event daemon to reload its rules; recordReset is
// the Zelm recorder's own message.
TEST_F(EventStore, AnEventChangeTellsTheEventDaemon)
{
    struct Case {
        const char *brand, *lines;
    } cases[] = {{"Brask", "eventReset\n"}, {"Zelm", "eventReset\nrecordReset\n"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.brand);
        fresh({}, {{"Brand.Brand", c.brand}});
        open_pipe("/tmp/event");
        RuleFields f = rule_fields();
        f.triggers[0] = "1";
        bool changed = false;
        ASSERT_EQ(handle_event_fields(f, &changed), 0);
        apply();
        parameter_change_handler(nullptr);
        EXPECT_EQ(pipe_text("/tmp/event"), c.lines);
    }
}

}  // namespace
