#include "events/eventsetup_records.h"

#include "core/field_cipher_abi.h"
#include "core/template_engine.h"
#include "core/token_parsing.h"
#include "events/event_model.h"
#include "events/event_params.h"
#include "kirop/cgi_pattern.h"
#include "platform/nvram.h"
#include "platform/validators.h"
#include "settings/dynamic_params.h"
#include "settings/param_queue.h"
#include "settings/pipeline.h"
#include "storage/media_paths.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

using namespace camcgi;

namespace {
constexpr size_t kFieldMax = 511;
constexpr int kCipherOutLimit = 256;
constexpr int kDayMinutes = 24 * 60;
enum Operation { kDelete = 0, kUpdate = 1 };

// Fields of a record: empty ones count.
using Fields = std::vector<std::string>;

std::optional<Fields> split_record(const char *text, size_t count)
{
    if (!text || !*text || !std::strchr(text, ':'))
        return std::nullopt;
    Tokens tokens(token_parsing(text, ":"));
    if (!tokens || static_cast<size_t>(tokens->count) != count)
        return std::nullopt;
    Fields f;
    for (int i = 0; i < tokens->count; ++i) {
        if (!tokens->tokens[i] || std::strlen(tokens->tokens[i]) > kFieldMax)
            return std::nullopt;  // a field the working buffers cannot hold is refused, never cut
        f.emplace_back(tokens->tokens[i]);
    }
    return f;
}

// Every field but the enciphered ones (numbered from 1) must be text that lists as one field.
bool plain_fields_ok(const Fields &f, std::initializer_list<size_t> enciphered = {})
{
    for (size_t i = 0; i < f.size(); ++i) {
        bool cipher = false;
        for (size_t e : enciphered)
            cipher = cipher || e == i + 1;
        if (!cipher && !setup_text_ok(f[i]))
            return false;
    }
    return true;
}

std::optional<int> record_id(const std::string &text, int lo, int hi)
{
    if (text.empty() || !g_F_n_IsNumStr(text.c_str()) || text.size() > 9)
        return std::nullopt;
    int id = std::atoi(text.c_str());
    if (id < lo || id > hi)
        return std::nullopt;
    return id;
}

std::string deciphered(const std::string &cipher, const char *key)
{
    char plain[2 * kCipherOutLimit] = {};
    std::string out;
    if (key && *key && g_F_s_AESDecrypt(key, cipher.c_str(), plain, kCipherOutLimit))
        out = plain;
    std::memset(plain, 0, sizeof plain);
    return out;
}

const char *yes_no(const std::string &v) { return v == "1" ? "yes" : "no"; }
int number(const std::string &v) { return std::atoi(v.c_str()); }

void put(const std::string &key, const std::string &value) { g_S_AddStrParam(key.c_str(), value.c_str()); }
void put(const std::string &key, int value) { g_S_AddIntParam(key.c_str(), value); }

void put_priority(const std::string &key, const std::string &field)
{
    static const char *const kPriorities[] = {"normal", "high", "highest"};
    for (int p = 0; p < 3; ++p)
        if (field == std::to_string(p))
            put(key, kPriorities[p]);
}

// A fresh request's queue and error lines.
void begin() { kirop_begin_set(); drop_store_writes(); }

void next_step() { empty_param_queue(); }

// Applies the queue (the plain keys, or group's instances); a value the schema refuses puts back
// every key of the queue and refuses the change.
bool apply(const char *group = nullptr)
{
    PendingWritesBefore undo = pending_writes_before();
    size_t before = store_errors_mark();
    if (group)
        g_S_UpdateDynamicParam(group);
    else
        g_S_UpdateParam();
    if (store_refusal_since(before)) {
        undo.restore();
        next_step();
        return false;
    }
    return true;
}

// Rules in use: every index from the start index whose name is not empty.
template <typename Fn> void each_named_rule(Fn fn)
{
    for (int i = rule_start_index(); i < max_event(); ++i)
        if (!nvram_safe_get("Event.E%d.Name", i).empty())
            fn("Event.E" + std::to_string(i) + ".Actions.A");
}

std::string slot_key(const std::string &actions, int slot, const char *field)
{
    return actions + std::to_string(slot) + "." + field;
}

int threshold()
{
    static const int value =
        strncasecmp(nvram_safe_get("Properties.Firmware.SoftwareVersion").c_str(), "6.S", 3) == 0 ? 5000 : 15000;
    return value;
}

// --- servers ---

int update_server(const char *text, const char *key)
{
    std::optional<Fields> r = split_record(text, 14);
    if (!r || !plain_fields_ok(*r, {4, 5, 8, 9}))
        return 0;
    const Fields &f = *r;
    begin();
    switch (number(f[1])) {
    case 0: {
        std::string to = deciphered(f[8], key);
        for (char &c : to)
            if (c == '|')
                c = ',';
        put("SMTP.Name", f[2]);
        put("SMTP.Authentication.A0.Enabled", "yes");
        put("SMTP.Authentication.A0.UserName", deciphered(f[3], key));
        put("SMTP.Authentication.A0.Password", deciphered(f[4], key));
        put("SMTP.MailServer1", f[5]);
        put("SMTP.Port", f[6]);
        put("SMTP.FromEmail", deciphered(f[7], key));
        put("SMTP.ToMail", to);
        put("SMTP.SSL", yes_no(f[13]));
        if (!apply())
            return 0;
        page_reload();
        return 1;
    }
    case 1: {
        std::optional<int> id = record_id(f[0], 3, 7);
        if (!id)
            return 0;
        std::string base = "EventServers.FTP.F" + std::to_string(*id - 3) + ".";
        put(base + "Name", f[2]);
        put(base + "Login", deciphered(f[3], key));
        put(base + "Password", deciphered(f[4], key));
        put(base + "Address", f[5]);
        put(base + "Port", f[6]);
        put(base + "UploadPath", f[9]);
        put(base + "Passive", yes_no(f[10]));
        put(base + "Protocol", "ftp");
        put(base + "Interval", "1");
        put(base + "IgnoreTime", "1");
        if (!apply("EventServers.FTP"))
            return 0;
        page_reload();
        return 1;
    }
    case 2:
        return 1;
    case 3: {
        UncParts unc = split_unc(f[5]);
        if (!unc.folder.empty() && !plain_subfolder(unc.folder))
            return 0;
        put("Storage.S1.Name", f[2]);
        put("Storage.S1.Login", deciphered(f[3], key));
        put("Storage.S1.Password", deciphered(f[4], key));
        put("Storage.S1.Address", unc.host);
        put("Storage.S1.Path", unc.path);
        put("Storage.S1.Folder", unc.folder);
        put("Storage.S1.Workgroup", f[11]);
        put("Storage.S1.WINSServer", f[12]);
        if (!apply())
            return 0;
        page_reload();
        return 1;
    }
    case 4:
        put("Storage.S0.Name", f[2]);
        if (!apply())
            return 0;
        page_reload();
        return 1;
    default:
        return 0;
    }
}

int delete_server(const char *text)
{
    std::optional<int> id = record_id(text ? text : "", 0, 7);
    if (!id)
        return 0;
    begin();
    bool reload = true;
    if (*id == 0 || *id == 1) {
        std::string s = "Storage.S" + std::to_string(*id) + ".";
        put(s + "Name", "");
        queue_recording_paths_cleared(nvram_safe_get("%sMountDir", s.c_str()));
        if (!apply())
            return 0;
        page_reload();
        next_step();
        queue_server_references_cleared(*id == 0 ? DeletedServer::sd : DeletedServer::share);
    } else if (*id == 2) {
        put("SMTP.Name", "");
        if (!apply())
            return 0;
        next_step();
        queue_server_references_cleared(DeletedServer::smtp);
        reload = false;
    } else {
        int k = *id - 3;
        if (remove_dynamic_param(("EventServers.FTP.F" + std::to_string(k)).c_str()) != 1000)
            return 0;
        queue_server_references_cleared(DeletedServer::ftp, k);
        reload = false;
    }
    if (!apply("Event"))
        return 0;
    if (reload)
        page_reload();
    else
        update_www("asp/var.js", 0);
    return 1;
}

// --- media ---
int update_media(const char *text)
{
    threshold();  // fixed at the first call, for the life of the process
    std::optional<Fields> r = split_record(text, 9);
    if (!r || !plain_fields_ok(*r))
        return 0;
    const Fields &f = *r;
    std::optional<int> id = record_id(f[0], 0, 4);
    static const char *const kTypes[] = {"snapshot", "avi", "log"};
    int type = f[1] == "0" ? 0 : f[1] == "1" ? 1 : f[1] == "2" ? 2 : -1;
    if (!id || type < 0)
        return 0;
    bool snapshot = type == 0, video = type == 1;
    if ((snapshot || video) && f[8].find('/') != std::string::npos)
        return 0;  // a prefix names a file, never a folder
    std::string base = "Recorder.R" + std::to_string(*id + 1) + ".";
    begin();
    put(base + "Enable", "yes");
    put(base + "Type", kTypes[type]);
    put(base + "Name", f[2]);
    std::string path = "/tmp";
    if (snapshot || video) {
        put(base + "ProfileNo", number(f[3]) + 1);
        put(base + "PreTriggerSize", f[4]);
        put(base + "PostTriggerSize", f[5]);
        put(base + "BestEffortDuration", number(f[4]) + number(f[5]));
        if (snapshot)
            put(base + "PrefixDateTime", yes_no(f[6]));
        else
            put(base + "MaxFileSize", f[7]);
        put(base + "Prefix", f[8]);
        if (video && number(f[7]) > threshold())
            path = nvram_safe_get("Storage.S0.MountDir");
    }
    if (!path.empty())
        put(base + "RecordPath", path);
    if (!apply())
        return 0;
    page_reload();
    return 1;
}

int delete_media(const char *text)
{
    std::optional<int> id = record_id(text ? text : "", 0, 5);
    if (!id)
        return 0;
    begin();
    put("Recorder.R" + std::to_string(*id + 1) + ".Enable", "no");
    if (!apply())
        return 0;
    page_reload();
    next_step();
    queue_medium_references_cleared(*id + 1);
    if (!apply("Event"))
        return 0;
    page_reload();
    return 1;
}

// --- rules ---
struct TriggerCode {
    const char *key;
    const char *on;
    int code;
};
// The trigger keys other than Type, SWInput and HWInputs, each "x" unless its code is sent.
constexpr TriggerCode kOtherTriggers[] = {
    {"SysReboot", "SR", 3},     {"NetworkDisconnect", "ND", 4}, {"FaceDetection", "FD", 7}, {"CrossLineDetection", "CD", 8},
    {"TamperingInput", "Tamp", 9}, {"ADInput", "0", 10},       {"ObjDetection", "OD", 11},
};
// Action slots of the actions and media fields, in their order, with the protocol each bit sets.
struct SlotBit {
    int slot;
    int bit;
    const char *protocol;
    const char *server;
};
constexpr SlotBit kSlotBits[] = {
    {9, 0x80, "RECORD", nullptr}, {15, 0x40, "NETWORKSHARE", nullptr}, {5, 0x20, "SMTP", nullptr},
    {4, 0x10, "FTP", "F0"},       {7, 0x08, "FTP", "F1"},              {10, 0x04, "FTP", "F2"},
    {12, 0x02, "FTP", "F3"},      {13, 0x01, "FTP", "F4"},
};

int update_rule(const char *text)
{
    std::optional<Fields> r = split_record(text, 14);
    if (!r || !plain_fields_ok(*r))
        return 0;
    const Fields &f = *r;
    int start = rule_start_index();
    std::optional<int> id = record_id(f[0], 0, max_event() - 1 - start);
    if (!id || (f[9].size() == 12 && !setup_span_ok(f[9])))
        return 0;
    std::string base = "Event.E" + std::to_string(*id + start) + ".", a = base + "Actions.A";
    begin();
    put(base + "Enabled", yes_no(f[1]));
    put_priority(base + "Priority", f[2]);
    put(base + "Delay", f[3]);
    put(base + "Type", f[4] == "1" ? "S" : "T");
    put(base + "SWInput", f[4] == "0" ? "M0" : "");
    put(base + "HWInputs", f[4] == "2" ? "1" : "x");
    for (const TriggerCode &t : kOtherTriggers)
        put(base + t.key, f[4] == std::to_string(t.code) ? t.on : "x");
    put(base + "PIRInputs", "x");
    put(base + "PIRTriggerMode", "");
    put(base + "SDRW", "x");
    put(base + "SDDetectionInterval", "10");
    put(base + "ScheduleInterval", f[5]);
    put(base + "Name", f[6]);
    put(base + "Weekdays", setup_weekdays(f[7]));
    put(base + "AllTime", f[8] == "0" ? "yes" : "no");
    put(base + "Schedule", "yes");
    if (std::optional<SetupWindow> w = setup_rule_window(f[9])) {
        put(base + "Starttime", w->start);
        put(base + "Duration", w->duration);
    }
    put(a + "3.Protocol", f[10] == "1" ? "HW" : "");
    put(a + "3.Duration", f[11].empty() ? "5" : f[11]);
    long actions = std::strtol(f[12].c_str(), nullptr, 16);
    for (const SlotBit &s : kSlotBits) {
        bool on = actions & s.bit;
        put(slot_key(a, s.slot, "Protocol"), on ? s.protocol : "");
        if (s.server)
            put(slot_key(a, s.slot, "Server"), on ? s.server : "");
    }
    for (const char *k : {"0.Protocol", "0.Preset", "1.Protocol", "1.Name", "2.Protocol", "6.Protocol", "6.Duration",
                          "6.Message", "8.Protocol", "8.Server", "8.Message", "8.CustomParams", "11.Protocol", "14.Protocol"})
        put(a + k, "");
    put(a + "2.Duration", "5");
    put(a + "11.Duration", "0");
    put(a + "11.Message", "night");
    for (size_t p = 0; p < std::size(kSlotBits); ++p) {
        char c = p < f[13].size() ? f[13][p] : 'f';
        put(slot_key(a, kSlotBits[p].slot, "RecorderNo"), setup_recorder_no(c));
        if (kSlotBits[p].slot == 5)
            put(slot_key(a, 5, "Attached"), c == 'f' ? "no" : "yes");
    }
    if (!apply("Event"))
        return 0;
    page_reload();
    return 1;
}

int delete_rule_record(const char *text)
{
    int start = rule_start_index();
    std::optional<int> id = record_id(text ? text : "", 0, max_event() - 1 - start);
    if (!id)
        return 0;
    begin();
    if (remove_dynamic_param(("Event.E" + std::to_string(*id + start)).c_str()) != 1000)
        return 0;
    update_www("asp/var.js", 0);
    return 1;
}

// --- recordings ---
std::string recording_path(const std::string &destination)
{
    std::string mac_folder = record_folder();
    if (destination == "1") {
        std::string folder = nvram_safe_get("Storage.S1.Folder"), dir = nvram_safe_get("Storage.S1.MountDir");
        if (folder.empty())
            return dir + "/" + mac_folder + "/";
        return dir + "/" + folder + (folder.back() == '/' ? "" : "/") + mac_folder + "/";
    }
    return nvram_safe_get("Storage.S0.MountDir") + "/" + mac_folder + "/";
}

int update_recording(const char *text)
{
    std::optional<Fields> r = split_record(text, 13);
    if (!r || !plain_fields_ok(*r))
        return 0;
    const Fields &f = *r;
    std::optional<int> id = record_id(f[0], 0, 1);
    if (!id || f[11].find('/') != std::string::npos || (f[7].size() == 12 && !setup_span_ok(f[7])))
        return 0;
    std::string base = "ContinuousRecording.C" + std::to_string(*id + 1) + ".";
    begin();
    put(base + "Enabled", yes_no(f[1]));
    put_priority(base + "Priority", f[2]);
    put(base + "ProfileNo", number(f[3]) + 1);
    put(base + "Name", f[4]);
    put(base + "Weekdays", setup_weekdays(f[5]));
    put(base + "AllTime", f[6] == "0" ? "yes" : "no");
    put(base + "Schedule", "yes");
    if (std::optional<SetupStartStop> w = setup_recording_window(f[7])) {
        put(base + "Starttime", w->start);
        put(base + "Stoptime", w->stop);
    }
    if (f[8] == "0") {
        put(base + "RecordPath", "");
        put(base + "RecordSourcePath", "");
    } else if (f[8] == "1" || f[8] == "2") {
        std::string path = recording_path(f[8]);
        put(base + "RecordPath", path);
        put(base + "RecordSourcePath", path);
    }
    put(base + "MaxCyclingSpace", f[9]);
    bool by_length = f[12] == "1";
    put(base + "MaxFileSize", by_length ? "-1" : f[10]);
    put(base + "Duration", by_length ? f[10] : "86400");
    put(base + "FileNamePrefix", f[11]);
    if (!apply())
        return 0;
    page_reload();
    return 1;
}

int delete_recording_record(const char *text)
{
    std::optional<int> id = record_id(text ? text : "", 0, 1);
    if (!id)
        return 0;
    begin();
    std::string base = "ContinuousRecording.C" + std::to_string(*id + 1) + ".";
    put(base + "Enabled", "no");
    put(base + "Name", "");
    if (!apply())
        return 0;
    page_reload();
    return 1;
}
}  // namespace

namespace camcgi {

std::string setup_weekdays(std::string_view hex)
{
    long mask = std::strtol(std::string(hex).c_str(), nullptr, 16);
    std::string days(7, '0');
    for (int d = 0; d < 7; ++d)
        if (mask & (1L << d))
            days[d] = '1';
    return days;
}

bool setup_span_ok(std::string_view span)
{
    if (span.size() != 12 || span.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    for (size_t at : {0u, 6u}) {
        int hours = (span[at] - '0') * 10 + (span[at + 1] - '0');
        int minutes = (span[at + 2] - '0') * 10 + (span[at + 3] - '0');
        int seconds = (span[at + 4] - '0') * 10 + (span[at + 5] - '0');
        if (hours > 24 || minutes > 59 || seconds > 59 || (hours == 24 && (minutes || seconds)))
            return false;
    }
    return true;
}

std::optional<SetupWindow> setup_rule_window(std::string_view span)
{
    if (!setup_span_ok(span))
        return std::nullopt;
    auto two = [&](size_t at) { return std::atoi(std::string(span.substr(at, 2)).c_str()); };
    int start = two(0) * 60 + two(2), end = two(6) * 60 + two(8);
    int duration = end - start;
    if (duration <= 0)
        duration += kDayMinutes;  // the same start and end is the whole day, as the list writes it
    return SetupWindow{std::to_string(start / 60) + ":" + std::to_string(start % 60),
                       std::to_string(duration / 60) + ":" + std::to_string(duration % 60)};
}

std::optional<SetupStartStop> setup_recording_window(std::string_view span)
{
    if (!setup_span_ok(span))
        return std::nullopt;
    std::string s(span);
    return SetupStartStop{s.substr(0, 2) + ":" + s.substr(2, 2), s.substr(6, 2) + ":" + s.substr(8, 2)};
}

int setup_recorder_no(char c)
{
    if (c == 'f')
        return 0;
    if (c >= '0' && c <= '9')
        return c - '0' + 1;
    if (c >= 'a' && c <= 'e')
        return c - 'a' + 11;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 11;
    return 1;  // not a hexadecimal digit: counts as 0
}

UncParts split_unc(std::string_view unc)
{
    UncParts p;
    if (unc.size() <= 2)
        return p;
    std::string s(unc.substr(2));
    for (char &c : s)
        if (c == '\\')
            c = '/';
    size_t a = s.find('/');
    p.host = s.substr(0, a).substr(0, 63);
    if (a == std::string::npos)
        return p;
    size_t b = s.find('/', a + 1);
    p.path = s.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1).substr(0, 63);
    if (b != std::string::npos)
        p.folder = s.substr(b + 1).substr(0, 255);
    return p;
}

bool setup_text_ok(std::string_view field)
{
    for (unsigned char c : field)
        if (c == ';' || c == ',' || c < 0x20 || c == 0x7f)
            return false;
    return true;
}

}  // namespace camcgi

extern "C" int g_F_n_OpeEventServer(int operation, const char *text, const char *key)
{
    return operation == kUpdate ? update_server(text, key) : operation == kDelete ? delete_server(text) : 0;
}

extern "C" int g_F_n_OpeEventMedia(int operation, const char *text)
{
    return operation == kUpdate ? update_media(text) : operation == kDelete ? delete_media(text) : 0;
}

extern "C" int g_F_n_OpeEvent(int operation, const char *text)
{
    return operation == kUpdate ? update_rule(text) : operation == kDelete ? delete_rule_record(text) : 0;
}

extern "C" int g_F_n_OpeRecordingMedia(int operation, const char *text)
{
    return operation == kUpdate ? update_recording(text) : operation == kDelete ? delete_recording_record(text) : 0;
}
