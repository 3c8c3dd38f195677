#include "events/event_checks.h"
#include "events/event_model.h"
#include "events/event_params.h"

#include "camcgi/httpd.h"
#include "kirop/whole_numbers.h"
#include "platform/nvram.h"
#include "settings/param_queue.h"
#include "storage/media_paths.h"

#include <cstring>
#include <strings.h>
#include <utility>
#include <vector>

namespace camcgi {
namespace {
std::vector<std::pair<std::string, std::string>> g_deferred;

bool given(const char *v) { return v != nullptr; }

// Absent values pass; a given one must pass check.
template <typename Check>
bool absent_or(const char *v, Check check)
{
    return !v || check(v);
}

const char *yes_no(const char *sw) { return is_on(sw) ? "yes" : "no"; }

struct ServerField {
    const char *name;
    const char *value;  // null: absent
    const char *fallback;  // written to a fresh server whose stored value is empty
    bool switch_field;
    bool direct;
};

// The shared FTP and HTTP write: each field given, or its default on a fresh server.
void write_server(const std::string &base, const char *own_name, std::initializer_list<ServerField> fields)
{
    bool fresh = strcasecmp(nvram_safe_get("%sName", base.c_str()).c_str(), own_name) != 0;
    if (fresh)
        queue(base + "Name", own_name);
    for (const ServerField &f : fields) {
        std::string key = base + f.name, value;
        if (f.value)
            value = f.switch_field ? yes_no(f.value) : f.value;
        else if (fresh && nvram_safe_get("%s", key.c_str()).empty())
            value = f.fallback;
        else
            continue;
        if (f.direct)
            defer_store_write(key, value);
        else
            queue(key, value);
    }
}
}  // namespace

void defer_store_write(const std::string &key, const std::string &value)
{
    g_deferred.emplace_back(key, value);
}

void commit_store_writes()
{
    for (const auto &[key, value] : g_deferred)
        nvram_set(key.c_str(), value.c_str());
    g_deferred.clear();
}

void drop_store_writes()
{
    g_deferred.clear();
}

PendingWritesBefore pending_writes_before()
{
    PendingWritesBefore before;
    for (const SetParamQueueNode *node = vg_tSetParamQueue; node; node = node->next)
        before.keys.emplace_back(node->key, nvram_get("%s", node->key));
    for (const auto &[key, value] : g_deferred)
        before.keys.emplace_back(key, nvram_get("%s", key.c_str()));
    return before;
}

size_t store_errors_mark()
{
    return setparam_result ? std::strlen(setparam_result) : 0;
}

std::optional<std::string> store_refusal_since(size_t mark)
{
    if (!setparam_result || std::strlen(setparam_result) <= mark)
        return std::nullopt;
    std::string_view added(setparam_result + mark);
    size_t at = added.find("# Error: ");
    if (at == std::string_view::npos)
        return std::nullopt;
    added.remove_prefix(at + std::strlen("# Error: "));
    added = added.substr(0, added.find('\n'));
    if (!added.empty() && added.back() == '!')
        added.remove_suffix(1);
    return std::string(added) + ".";
}

void PendingWritesBefore::restore() const
{
    for (const auto &[key, value] : keys)
        if (nvram_get("%s", key.c_str()) != value)
            nvram_set(key.c_str(), value ? value->c_str() : nullptr);
}

bool is_switch(const char *v)
{
    return v && (std::strcmp(v, "0") == 0 || std::strcmp(v, "1") == 0);
}

bool is_on(const char *v)
{
    return v && std::strcmp(v, "1") == 0;
}

bool number_in(const char *v, long lo, long hi)
{
    return whole_number_in(v, lo, hi).has_value();
}

bool text_in_set(const char *v, int max, const char *set)
{
    return g_F_n_IsValidStrLen(v, 0, max) && g_F_n_IsValidStr(v, set);
}

bool prefix_ok(const char *v)
{
    return text_in_set(v, 30, kPrintableSet) && !std::strchr(v, '/');
}

void queue(const std::string &key, const std::string &value)
{
    g_S_AddStrParam(key.c_str(), value.c_str());
}

}  // namespace camcgi

using namespace camcgi;

extern "C" int g_F_n_HandleSMTPParam(const char *enable, const char *server, const char *port, const char *user,
                                     const char *password, const char *receiver, const char *sender,
                                     const char *interval, const char *ignore_time, const char *encryption)
{
    const char *fields[] = {server, port, user, password, receiver, sender, interval, ignore_time, encryption};
    bool any = false;
    for (const char *f : fields)
        any = any || f;
    if (!any)
        return 0;
    auto printable = [](int max) { return [max](const char *v) { return text_in_set(v, max, kPrintableSet); }; };
    auto range = [](long lo, long hi) { return [lo, hi](const char *v) { return number_in(v, lo, hi); }; };
    bool ok = absent_or(server, [](const char *v) { return text_in_set(v, 60, kAddressSet); }) &&
              absent_or(port, range(1, 65535)) && absent_or(enable, is_switch) && absent_or(user, printable(30)) &&
              absent_or(password, printable(30)) && absent_or(receiver, printable(60)) &&
              absent_or(sender, printable(60)) && absent_or(interval, range(1, 86400)) &&
              absent_or(ignore_time, range(1, 86400)) &&
              absent_or(encryption, [](const char *v) { return number_in(v, 0, 2) && std::strlen(v) == 1; });
    if (!ok)
        return -1;
    queue("SMTP.Name", vg_sServerSMTPName);
    defer_store_write("SMTP.Enabled", is_on(enable) ? "yes" : "no");
    if (given(server))
        queue("SMTP.MailServer1", server);
    if (given(port))
        queue("SMTP.Port", port);
    if (given(user) || given(password))
        queue("SMTP.Authentication.A0.Enabled", "yes");
    if (given(user))
        queue("SMTP.Authentication.A0.UserName", user);
    if (given(password))
        queue("SMTP.Authentication.A0.Password", password);
    if (given(receiver))
        queue("SMTP.ToMail", receiver);
    if (given(sender))
        queue("SMTP.FromEmail", sender);
    if (given(interval))
        queue("SMTP.Interval", interval);
    if (given(ignore_time))
        queue("SMTP.IgnoreTime", ignore_time);
    if (given(encryption)) {
        queue("SMTP.SSL", std::strcmp(encryption, "0") == 0 ? "no" : "yes");
        if (strcasecmp(nvram_safe_get("SMTP.Brask.Encrpty").c_str(), encryption) != 0)
            defer_store_write("SMTP.Brask.Encrpty", encryption);
    }
    return 1;
}

extern "C" int g_F_n_HandleFTPParam(const char *enable, const char *server, const char *port, const char *user,
                                    const char *password, const char *upload_path, const char *interval,
                                    const char *ignore_time, const char *passive, const char *file_prefix)
{
    const char *fields[] = {server, port, user, password, upload_path, interval, ignore_time, passive, file_prefix};
    bool any = false;
    for (const char *f : fields)
        any = any || f;
    if (!any)
        return 0;
    auto printable30 = [](const char *v) { return text_in_set(v, 30, kPrintableSet); };
    auto seconds = [](const char *v) { return number_in(v, 1, 86400); };
    bool ok = absent_or(server, [](const char *v) { return text_in_set(v, 60, kAddressSet); }) &&
              absent_or(enable, is_switch) && absent_or(port, [](const char *v) { return number_in(v, 1, 65535); }) &&
              absent_or(user, printable30) && absent_or(password, printable30) && absent_or(interval, seconds) &&
              absent_or(ignore_time, seconds) && absent_or(passive, is_switch) && absent_or(file_prefix, prefix_ok) &&
              absent_or(upload_path, [](const char *v) { return !has_control_byte(v); });
    if (!ok)
        return -1;
    write_server("EventServers.FTP.F0.", vg_sServerFTPName,
                 {{"Address", server, " ", false, false},
                  {"Enabled", enable, "no", true, true},
                  {"Port", port, "21", false, false},
                  {"Login", user, "", false, false},
                  {"Password", password, "", false, false},
                  {"UploadPath", upload_path, "", false, false},
                  {"Interval", interval, "1", false, false},
                  {"IgnoreTime", ignore_time, "1", false, false},
                  {"Passive", passive, "no", true, false},
                  {"FileNamePrefix", file_prefix, "", false, false}});
    return 1;
}

extern "C" int g_F_n_HandleHTTPParam(const char *enable, const char *server, const char *user, const char *password,
                                     const char *interval, const char *ignore_time, const char *file_prefix)
{
    if (!enable && !server && !user && !password && !interval && !ignore_time && !file_prefix)
        return 0;
    auto printable30 = [](const char *v) { return text_in_set(v, 30, kPrintableSet); };
    auto seconds = [](const char *v) { return number_in(v, 1, 86400); };
    bool ok = absent_or(enable, is_switch) && absent_or(user, printable30) && absent_or(password, printable30) &&
              absent_or(interval, seconds) && absent_or(ignore_time, seconds) && absent_or(file_prefix, prefix_ok) &&
              absent_or(server, [](const char *v) { return !has_control_byte(v); });
    if (!ok)
        return -1;
    write_server("EventServers.HTTP.H0.", vg_sServerHTTPName,
                 {{"Address", server, " ", false, false},
                  {"Enabled", enable, "no", true, true},
                  {"Login", user, "", false, false},
                  {"Password", password, "", false, false},
                  {"Interval", interval, "1", false, false},
                  {"IgnoreTime", ignore_time, "1", false, false},
                  {"FileNamePrefix", file_prefix, "", false, false}});
    return 1;
}

extern "C" int g_F_n_HandleSambaParam(int recording, const char *enable, const char *anonymous, const char *user,
                                      const char *password, const char *server, const char *folder)
{
    if (recording < 1 && !enable && !anonymous && !user && !password && !server && !folder)
        return 0;
    auto printable30 = [](const char *v) { return text_in_set(v, 30, kPrintableSet); };
    bool ok = absent_or(enable, is_switch) && absent_or(anonymous, is_switch) && absent_or(user, printable30) &&
              absent_or(password, printable30) &&
              absent_or(server, [](const char *v) { return text_in_set(v, 30, kShareServerSet); }) &&
              absent_or(folder, [](const char *v) { return text_in_set(v, 30, kShareFolderSet); });
    if (!ok)
        return -1;
    bool converted_share = recording >= 1 &&
                           path_within(nvram_safe_get("ContinuousRecording.C%d.RecordPath", recording),
                                       nvram_safe_get("Storage.S1.MountDir"));
    if (is_on(enable) || converted_share)
        queue("Storage.S1.Name", vg_sServerSambaName);
    if (anonymous)
        queue("Storage.S1.Anonymous", is_on(anonymous) ? "yes" : "no");
    if (user)
        queue("Storage.S1.Login", user);
    if (password)
        queue("Storage.S1.Password", password);
    if (server) {
        std::string_view s(server);
        while (!s.empty() && (s.front() == '/' || s.front() == '\\'))
            s.remove_prefix(1);
        size_t cut = s.find_first_of("/\\");
        std::string host(s.substr(0, cut)), path;
        if (cut != std::string_view::npos)
            path = s.substr(cut + 1);
        for (char &c : path)
            if (c == '\\')
                c = '/';
        queue("Storage.S1.Address", host.substr(0, 63));
        queue("Storage.S1.Path", path);
    }
    if (folder) {
        std::string f(folder);
        for (char &c : f)
            if (c == '\\')
                c = '/';
        queue("Storage.S1.Folder", f);
    }
    return 1;
}
