#include "events/xml_event_blocks.h"

#include "events/event_model.h"
#include "kirop/cgi_pattern.h"
#include "kirop/schedule_time.h"
#include "platform/nvram.h"
#include "settings/param_queue.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace camcgi {

const char *const kTriggerFields[kTriggerTotal] = {"byMotion", "bySound", "byPeriodic", "bySystemBoot",
                                                   "byNetworkLost", "byIn1", "byFaceDetection", "byTampering",
                                                   "byCrossLine"};

namespace {
const char *const kSmtpFields[10] = {"smtpEnable1", "smtpServer1", "smtpPort1", "smtpUser1", "smtpPass1",
                                     "receiver1", "sender1", "smtpInterval", "smtpIgnoreTime", "smtpEncrypt"};
const char *const kFtpFields[10] = {"ftpEnable1", "ftpServer1", "ftpPort1", "ftpUser1", "ftpPass1",
                                    "folder1", "ftpInterval", "ftpIgnoreTime", "passive1", "fixFile1"};
const char *const kHttpFields[7] = {"httpEnable1", "httpUrl1", "httpUser1", "httpPass1",
                                    "httpInterval", "httpIgnoreTime", "fixHttpFile1"};

long num(const std::string &v) { return std::atol(v.c_str()); }

// A stored count shown as at least minimum.
std::string at_least(const std::string &stored, long minimum)
{
    long n = num(stored);
    return std::to_string(n < 1 ? minimum : n);
}
}  // namespace

bool trigger_supported(Trigger t)
{
    if (t == kFace)
        return stored_yes("Properties.FaceDetection.Detection");
    if (t == kCross)
        return stored_yes("Properties.CrossLine.CrossLine");
    return true;
}

void read_triggers(const char *const fields[kTriggerTotal], const char *sent[kTriggerTotal])
{
    for (int t = 0; t < kTriggerTotal; ++t)
        sent[t] = fields[t] && trigger_supported(static_cast<Trigger>(t)) ? get_cgi(fields[t]) : nullptr;
}

void add_triggers(XmlReply &x, XmlElement parent, int rule, const char *const sent[kTriggerTotal], bool refused,
                  bool with_lost)
{
    auto r = [rule](const char *field) { return rule >= 0 ? nvram_safe_get("Event.E%d.%s", rule, field) : std::string(); };
    std::string hw = r("HWInputs"), ad = r("ADInput");
    const bool stored[kTriggerTotal] = {
        r("SWInput") == "M0",      ad == "0" || ad == "1",      r("Type") == "S",
        r("SysReboot") == "SR",    r("NetworkDisconnect") == "ND", hw == "0" || hw == "1" || hw == "2" || hw == "3",
        r("FaceDetection") == "FD", r("TamperingInput") == "Tamp", r("CrossLineDetection") == "CD",
    };
    XmlElement by = x.element(parent, "triggerBy");
    for (int t = 0; t < kTriggerTotal; ++t) {
        if ((t == kLost && !with_lost) || !trigger_supported(static_cast<Trigger>(t)))
            continue;
        x.text(by, kTriggerFields[t], refused && sent[t] ? std::string(sent[t]) : std::to_string(stored[t]));
    }
}

std::vector<std::string> stored_items(const std::string &weekdays, const std::string &start, const char *end,
                                      const char *duration)
{
    std::vector<std::string> items;
    for (int d = 0; d < 7 && d < static_cast<int>(weekdays.size()); ++d) {
        if (weekdays[d] != '1')
            continue;
        char a[kScheduleHalfSize] = {}, b[kScheduleHalfSize] = {};
        int day = g_F_n_GetScheduleItemTime(start.c_str(), end, duration, a, b);
        if (day == 0)
            continue;
        items.push_back(std::to_string(d) + "," + a + "," + std::to_string(day == 2 ? (d + 1) % 7 : d) + "," + b);
    }
    return items;
}

std::vector<std::string> rule_items(int rule)
{
    if (rule < 0)
        return {};
    return stored_items(nvram_safe_get("Event.E%d.Weekdays", rule), nvram_safe_get("Event.E%d.Starttime", rule),
                        nullptr, nvram_safe_get("Event.E%d.Duration", rule).c_str());
}

void read_items(const char *sent[kItemCount])
{
    for (int k = 0; k < kItemCount; ++k)
        sent[k] = get_cgi(("item0" + std::to_string(k + 1)).c_str());
}

void add_items(XmlReply &x, XmlElement schedule, const char *const sent[kItemCount], const char *sent_size,
               const std::vector<std::string> &stored)
{
    for (int k = 0; k < kItemCount; ++k) {
        std::string name = "item0" + std::to_string(k + 1);
        x.text(schedule, name.c_str(), sent[k] ? sent[k] : k < static_cast<int>(stored.size()) ? stored[k] : "");
    }
    x.text(schedule, "itemSize", sent_or(sent_size, static_cast<long>(stored.size())));
}

std::optional<std::string> video_format(const char *sent, std::string current)
{
    if (sent && std::strcmp(sent, "0") == 0)
        current = "avi";
    else if (sent && std::strcmp(sent, "1") == 0)
        current = "mp4";
    else if (sent)
        return std::nullopt;
    return current == "avi" || current == "mp4" ? current : "avi";
}

std::string sent_or(const char *sent, long stored)
{
    return sent ? std::string(sent) : std::to_string(stored);
}

bool stored_yes(const char *key)
{
    return nvram_safe_get("%s", key) == "yes";
}

ServerFields read_server_fields()
{
    ServerFields s{};
    for (size_t i = 0; i < std::size(kSmtpFields); ++i)
        s.smtp[i] = get_cgi(kSmtpFields[i]);
    for (size_t i = 0; i < std::size(kFtpFields); ++i)
        s.ftp[i] = get_cgi(kFtpFields[i]);
    for (size_t i = 0; i < std::size(kHttpFields); ++i)
        s.http[i] = get_cgi(kHttpFields[i]);
    return s;
}

bool any_server_field(const ServerFields &s)
{
    auto any = [](const auto &fields) { return std::any_of(std::begin(fields), std::end(fields), [](const char *f) { return f; }); };
    return any(s.smtp) || any(s.ftp) || any(s.http);
}

int handle_servers(const ServerFields &s, bool name_smtp)
{
    const char *const *m = s.smtp, *const *f = s.ftp, *const *h = s.http;
    int smtp = g_F_n_HandleSMTPParam(m[0] ? m[0] : "0", m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9]);
    if (smtp < 0)
        return -1;
    if (smtp == 0 && name_smtp && strcasecmp(nvram_safe_get("SMTP.Name").c_str(), vg_sServerSMTPName) != 0)
        queue("SMTP.Name", vg_sServerSMTPName);
    int ftp = g_F_n_HandleFTPParam(f[0] ? f[0] : "0", f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9]);
    if (ftp < 0)
        return -1;
    int http = g_F_n_HandleHTTPParam(h[0], h[1], h[2], h[3], h[4], h[5], h[6]);
    if (http < 0)
        return -1;
    return smtp > 0 || ftp > 0 || http > 0;
}

void add_server_blocks(XmlReply &x, XmlElement parent, const ServerFields &sent, bool refused)
{
    auto echoed = [refused](const char *v, std::string stored) { return refused && v ? std::string(v) : stored; };
    auto or_stored = [](const char *v, std::string stored) { return v ? std::string(v) : stored; };

    const char *const *m = sent.smtp;
    std::string encryption = nvram_safe_get("SMTP.Brask.Encrpty");
    XmlElement mail = x.element(parent, "mail");
    x.text(mail, "smtpEnable1", echoed(m[0], std::to_string(stored_yes("SMTP.Enabled"))));
    x.text(mail, "smtpServer1", or_stored(m[1], nvram_safe_get("SMTP.MailServer1")));
    x.text(mail, "smtpPort1", or_stored(m[2], at_least(nvram_safe_get("SMTP.Port"), 25)));
    x.text(mail, "smtpUser1", or_stored(m[3], nvram_safe_get("SMTP.Authentication.A0.UserName")));
    x.text(mail, "smtpPass1", "");
    x.text(mail, "receiver1", or_stored(m[5], nvram_safe_get("SMTP.ToMail")));
    x.text(mail, "sender1", or_stored(m[6], nvram_safe_get("SMTP.FromEmail")));
    x.text(mail, "smtpInterval", or_stored(m[7], at_least(nvram_safe_get("SMTP.Interval"), 1)));
    x.text(mail, "smtpIgnoreTime", or_stored(m[8], at_least(nvram_safe_get("SMTP.IgnoreTime"), 1)));
    x.text(mail, "smtpEncrypt",
           or_stored(m[9], std::to_string(encryption.empty() ? stored_yes("SMTP.SSL") : num(encryption))));

    // A server without a name has nothing stored: its values read as 0 or empty.
    auto server = [](const char *base) {
        bool named = !nvram_safe_get("%sName", base).empty();
        return [named, base](const char *field) {
            return named ? nvram_safe_get("%s%s", base, field) : std::string();
        };
    };
    auto f0 = server("EventServers.FTP.F0.");
    const char *const *f = sent.ftp;
    XmlElement ftp = x.element(parent, "ftp");
    x.text(ftp, "ftpEnable1", echoed(f[0], std::to_string(f0("Enabled") == "yes")));
    x.text(ftp, "ftpServer1", or_stored(f[1], f0("Address")));
    x.text(ftp, "ftpPort1", or_stored(f[2], at_least(f0("Port"), 21)));
    x.text(ftp, "ftpUser1", or_stored(f[3], f0("Login")));
    x.text(ftp, "ftpPass1", "");
    x.text(ftp, "folder1", or_stored(f[5], f0("UploadPath")));
    x.text(ftp, "ftpInterval", or_stored(f[6], at_least(f0("Interval"), 1)));
    x.text(ftp, "ftpIgnoreTime", or_stored(f[7], at_least(f0("IgnoreTime"), 1)));
    x.text(ftp, "passive1", or_stored(f[8], std::to_string(f0("Passive") == "yes")));
    x.text(ftp, "fixFile1", echoed(f[9], f0("FileNamePrefix")));

    auto h0 = server("EventServers.HTTP.H0.");
    XmlElement http = x.element(parent, "http");
    x.text(http, "httpEnable1", echoed(sent.http[0], std::to_string(h0("Enabled") == "yes")));
    x.text(http, "httpUrl1", h0("Address"));
    x.text(http, "httpUser1", h0("Login"));
    x.text(http, "httpPass1", "");
    x.text(http, "httpInterval", at_least(h0("Interval"), 1));
    x.text(http, "httpIgnoreTime", at_least(h0("IgnoreTime"), 1));
    x.text(http, "fixHttpFile1", h0("FileNamePrefix"));
}

bool apply_checked(std::initializer_list<const char *> groups, bool static_keys)
{
    PendingWritesBefore undo = pending_writes_before();
    commit_store_writes();
    size_t before = store_errors_mark();
    if (static_keys)
        g_S_UpdateParam();
    for (const char *group : groups)
        g_S_UpdateDynamicParam(group);
    if (!store_refusal_since(before))
        return true;
    undo.restore();
    g_S_InitParamQueue();
    return false;
}

}  // namespace camcgi
