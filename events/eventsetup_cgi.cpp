#include "events/eventsetup_cgi.h"

#include "core/field_cipher_abi.h"
#include "core/login_sessions.h"
#include "events/event_model.h"
#include "events/eventsetup_records.h"
#include "kirop/cgi_pattern.h"
#include "kirop/schedule_time.h"
#include "platform/nvram.h"
#include "platform/nvram_format.h"
#include "storage/media_paths.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <strings.h>
#include <vector>

using namespace camcgi;

namespace {
constexpr char kCgiName[] = "eventsetup.cgi";
constexpr int kCipherSize = 512;
constexpr int kSessionKeySize = 64;

// A record's fields joined by ";"; stored texts never carry a line break into the reply.
std::string record(std::initializer_list<std::string> fields)
{
    std::string r;
    bool first = true;
    for (const std::string &f : fields) {
        r.append(first ? "" : ";").append(listed_text(f));
        first = false;
    }
    return r;
}

std::string joined(const std::vector<std::string> &records)
{
    std::string line;
    for (const std::string &r : records)
        line.append(line.empty() ? "" : ",").append(r);
    return line;
}

std::string enciphered(const char *key, const std::string &plain)
{
    char out[kCipherSize] = {};
    std::string text;
    if (key && *key && plain.size() < kCipherSize && g_F_s_AESEncrypt(key, plain.c_str(), out, sizeof out))
        text = out;
    return text;
}

std::string get(const std::string &key) { return nvram_safe_get("%s", key.c_str()); }
std::string flag(bool on) { return on ? "1" : "0"; }
std::string hex2(int v)
{
    char b[8];
    std::snprintf(b, sizeof b, "%02x", v & 0xff);
    return b;
}
int number(const std::string &v) { return std::atoi(v.c_str()); }

std::string profile_field(const std::string &profile_no)
{
    int p = number(profile_no);
    return p < 1 ? "" : std::to_string(p - 1);
}

std::string priority_field(const std::string &p)
{
    return p == "high" ? "1" : p == "highest" ? "2" : "0";
}

// "h:m" as minutes of the day; anything else counts as 0.
int minutes_of(const std::string &hm)
{
    int h = 0, m = 0;
    char tail = 0;
    if (std::sscanf(hm.c_str(), "%d:%d%c", &h, &m, &tail) != 2)
        return 0;
    return h * 60 + m;
}

std::string hhmm00(int minutes)
{
    char b[16];
    std::snprintf(b, sizeof b, "%02d%02d00", minutes / 60, minutes % 60);
    return b;
}

std::string weekdays_field(const std::string &weekdays) { return hex2(g_F_n_ToWeekdays(weekdays.c_str())); }

struct SlotBit {
    int slot;
    int bit;
    const char *protocol;
};
constexpr SlotBit kSlotBits[] = {
    {9, 0x80, "RECORD"}, {15, 0x40, "NETWORKSHARE"}, {5, 0x20, "SMTP"}, {4, 0x10, "FTP"},
    {7, 0x08, "FTP"},    {10, 0x04, "FTP"},          {12, 0x02, "FTP"}, {13, 0x01, "FTP"},
};
// The listed trigger code: the first of these that holds, else 0.
struct TriggerCode {
    const char *key;
    const char *on;
    int code;
};
constexpr TriggerCode kListedTriggers[] = {
    {"Type", "S", 1},           {"SWInput", "M0", 0},           {"HWInputs", "1", 2},
    {"SysReboot", "SR", 3},     {"NetworkDisconnect", "ND", 4}, {"FaceDetection", "FD", 7},
    {"CrossLineDetection", "CD", 8}, {"TamperingInput", "Tamp", 9}, {"ADInput", "0", 10},
    {"ObjDetection", "OD", 11},
};

std::string event_record(int i, int start)
{
    std::string e = "Event.E" + std::to_string(i) + ".", a = e + "Actions.A";
    int trigger = 0;
    for (const TriggerCode &t : kListedTriggers)
        if (get(e + t.key) == t.on) {
            trigger = t.code;
            break;
        }
    int from = minutes_of(get(e + "Starttime"));
    int to = (from + minutes_of(get(e + "Duration"))) % (24 * 60);
    int actions = 0;
    std::string media;
    for (const SlotBit &s : kSlotBits) {
        std::string slot = a + std::to_string(s.slot) + ".";
        if (get(slot + "Protocol") == s.protocol)
            actions += s.bit;
        int no = number(get(slot + "RecorderNo"));
        media += no != 0 ? std::to_string(no - 1) : "f";
    }
    return record({std::to_string(i - start), flag(get(e + "Enabled") == "yes"), priority_field(get(e + "Priority")),
                   get(e + "Delay"), std::to_string(trigger), get(e + "ScheduleInterval"), get(e + "Name"),
                   weekdays_field(get(e + "Weekdays")), flag(get(e + "AllTime") != "yes"),
                   hhmm00(from % (24 * 60)) + hhmm00(to), flag(get(a + "3.Protocol") == "HW"),
                   std::to_string(number(get(a + "3.Duration"))), hex2(actions), media});
}

std::string unc_of_share()
{
    std::string folder = get("Storage.S1.Folder");
    for (char &c : folder)
        if (c == '/')
            c = '\\';
    std::string unc = "\\\\" + get("Storage.S1.Address") + "\\" + get("Storage.S1.Path");
    return folder.empty() ? unc : unc + "\\" + folder;
}

bool is_word(const char *v, const char *word) { return v && strcasecmp(v, word) == 0; }
bool holds(const char *v, const char *word) { return v && strcasestr(v, word); }
}  // namespace

namespace camcgi {

std::string setup_server_list(const char *key)
{
    std::vector<std::string> r;
    std::string name = get("Storage.S0.Name");
    r.push_back(name.empty() ? "null" : record({"0", "4", name, "", "", "", "", "", "", "", "", "", "", ""}));
    name = get("Storage.S1.Name");
    r.push_back(name.empty() ? "null"
                             : record({"1", "3", name, enciphered(key, get("Storage.S1.Login")),
                                       enciphered(key, get("Storage.S1.Password")), unc_of_share(), "", "", "", "", "",
                                       get("Storage.S1.Workgroup"), get("Storage.S1.WINSServer"), ""}));
    name = get("SMTP.Name");
    std::string to = get("SMTP.ToMail");
    for (char &c : to)
        if (c == ',')
            c = '|';
    r.push_back(name.empty() ? "null"
                             : record({"2", "0", name, enciphered(key, get("SMTP.Authentication.A0.UserName")),
                                       enciphered(key, get("SMTP.Authentication.A0.Password")), get("SMTP.MailServer1"),
                                       get("SMTP.Port"), enciphered(key, get("SMTP.FromEmail")), enciphered(key, to), "",
                                       "", "", "", flag(get("SMTP.SSL") == "yes")}));
    int ftp = std::atoi(nvram_safe_get("Properties.DynamicParam.MaxEventServerFTP").c_str());
    for (int k = 0; k < ftp; ++k) {
        std::string f = "EventServers.FTP.F" + std::to_string(k) + ".";
        name = get(f + "Name");
        r.push_back(name.empty() ? "null"
                                 : record({std::to_string(k + 3), "1", name, enciphered(key, get(f + "Login")),
                                           enciphered(key, get(f + "Password")), get(f + "Address"), get(f + "Port"), "",
                                           "", get(f + "UploadPath"), flag(get(f + "Passive") == "yes"), "", "", ""}));
    }
    return joined(r);
}

std::string setup_media_list()
{
    std::vector<std::string> r;
    for (int n = 1; n <= max_recorder(); ++n) {
        std::string m = "Recorder.R" + std::to_string(n) + ".";
        if (get(m + "Enable") != "yes") {
            r.push_back("null");
            continue;
        }
        std::string type = get(m + "Type"), id = std::to_string(n - 1);
        if (strcasecmp(type.c_str(), "snapshot") == 0)
            r.push_back(record({id, "0", get(m + "Name"), profile_field(get(m + "ProfileNo")), get(m + "PreTriggerSize"),
                                get(m + "PostTriggerSize"), flag(get(m + "PrefixDateTime") == "yes"), "",
                                get(m + "Prefix")}));
        else if (strcasecmp(type.c_str(), "avi") == 0 || strcasecmp(type.c_str(), "mp4") == 0)
            r.push_back(record({id, "1", get(m + "Name"), profile_field(get(m + "ProfileNo")), get(m + "PreTriggerSize"),
                                get(m + "PostTriggerSize"), "", get(m + "MaxFileSize"), get(m + "Prefix")}));
        else if (strcasecmp(type.c_str(), "log") == 0)
            r.push_back(record({id, "2", get(m + "Name"), "", "", "", "", "", ""}));
    }
    return joined(r);
}

std::string setup_event_list()
{
    std::vector<std::string> r;
    int start = rule_start_index();
    for (int i = start; i < max_event(); ++i)
        r.push_back(nvram_safe_get("Event.E%d.Name", i).empty() ? "null" : event_record(i, start));
    return joined(r);
}

std::string setup_recording_list()
{
    std::vector<std::string> r;
    std::string s0 = get("Storage.S0.MountDir"), s1 = get("Storage.S1.MountDir");
    for (int n = 1; n <= max_continuous_recording(); ++n) {
        std::string c = "ContinuousRecording.C" + std::to_string(n) + ".";
        if (get(c + "Name").empty()) {
            r.push_back("null");
            continue;
        }
        std::string path = get(c + "RecordPath"), max_size = get(c + "MaxFileSize");
        bool by_length = max_size == "-1";
        std::string destination = path_within(path, s1) ? "1" : path_within(path, s0) ? "2" : "0";
        r.push_back(record({std::to_string(n - 1), flag(get(c + "Enabled") == "yes"), priority_field(get(c + "Priority")),
                            profile_field(get(c + "ProfileNo")), get(c + "Name"), weekdays_field(get(c + "Weekdays")),
                            flag(get(c + "AllTime") != "yes"),
                            hhmm00(minutes_of(get(c + "Starttime"))) + hhmm00(minutes_of(get(c + "Stoptime"))),
                            destination, get(c + "MaxCyclingSpace"),
                            std::to_string(number(by_length ? get(c + "Duration") : max_size)), get(c + "FileNamePrefix"),
                            flag(by_length)}));
    }
    return joined(r);
}

}  // namespace camcgi

extern "C" int g_F_n_EventSetupCGIIn(const char *method, const char *url, httpd_fd *conn, const char *,
                                     int content_length)
{
    return kirop_parse(method, url, conn, content_length, kCgiName);
}

extern "C" void g_S_EventSetupCGIOut(const char *, httpd_fd *conn)
{
    if (!kirop_output_start(kCgiName))
        return;
    const char *action = get_cgi("action"), *type = get_cgi("type"), *data = get_cgi("data"), *id = get_cgi("id");
    char key[kSessionKeySize] = {};
    if (conn)
        g_F_s_GetPrivateKeyByCookie(conn->uid, key);

    if (is_word(action, "get")) {
        bool all = is_word(type, "all");
        const char *chosen = nullptr;
        for (const char *word : {"server", "media", "event", "recording"})
            if (!chosen && holds(type, word))
                chosen = word;
        KiropReply reply;
        auto wanted = [&](const char *word) { return all || (chosen && std::strcmp(chosen, word) == 0); };
        if (wanted("server"))
            reply.text("ServerList=" + setup_server_list(key) + "\r\n");
        if (wanted("media"))
            reply.text("MediaList=" + setup_media_list() + "\r\n");
        if (wanted("event"))
            reply.text("EventList=" + setup_event_list() + "\r\n");
        if (wanted("recording"))
            reply.text("RecordingList=" + setup_recording_list() + "\r\n");
        std::memset(key, 0, sizeof key);
        reply.send(conn);
        init_cgi(nullptr);
        return;
    }

    int stored = 0;
    bool update = is_word(action, "update");
    if (update || is_word(action, "delete")) {
        int op = update ? 1 : 0;
        const char *text = update ? data : id;
        if (is_word(type, "server"))
            stored = g_F_n_OpeEventServer(op, text, key);
        else if (is_word(type, "media"))
            stored = g_F_n_OpeEventMedia(op, text);
        else if (is_word(type, "event"))
            stored = g_F_n_OpeEvent(op, text);
        else if (is_word(type, "recording"))
            stored = g_F_n_OpeRecordingMedia(op, text);
    }
    std::memset(key, 0, sizeof key);
    KiropReply reply;
    reply.text(std::string("result=") + (stored == 1 ? "OK" : "ERROR") + "\r\n");
    reply.send(conn);
    kirop_end();
}
