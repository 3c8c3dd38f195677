#include "events/server_changes.h"

#include "core/field_cipher_abi.h"
#include "events/event_checks.h"
#include "events/event_params.h"
#include "events/json_reply.h"
#include "kirop/cgi_pattern.h"
#include "platform/nvram.h"
#include "settings/param_queue.h"
#include "settings/set_buffers.h"
#include "storage/media_paths.h"

#include <cstring>
#include <optional>
#include <span>
#include <strings.h>

namespace camcgi {
namespace {
constexpr int kPasswordBufferSize = 256;
constexpr char kMsgNameFilled[] = "Server Name should be filled.";
constexpr char kMsgNameUsed[] = "Server Name has been used before.";
constexpr char kMsgServerId[] = "Sever ID Error.";

using Refusal = std::optional<std::string>;

enum class Server { sd, share, smtp, ftp };
enum class Check { none, name, text, port, location };
enum class Store { nothing, as_sent, yes_no, recipients, password, megabytes, location };

// One field of a server's change, in the order the kind checks them.
struct FieldRule {
    const char *field;
    const char *missing;  // the refusal when absent; null: an absent field is skipped
    Check check;
    const char *label;  // of the character and length checks (the host's, for a location)
    const JsonCharSet *set;
    int min, max;
    Store store;
    const char *key;  // below the server's base key
    const char *folder_label = nullptr;  // a location's folder
};

struct Target {
    Server server;
    int ftp = -1;  // F<ftp> when server is ftp
    std::string base;  // "SMTP.", "Storage.S1.", "EventServers.FTP.F2."
    const char *session_key;
};

long request_number(const char *v)
{
    return json_stored_number(v ? v : "");
}

int max_ftp()
{
    return static_cast<int>(json_stored_number(nvram_safe_get("Properties.DynamicParam.MaxEventServerFTP")));
}

std::string ftp_base(int k)
{
    return "EventServers.FTP.F" + std::to_string(k) + ".";
}

bool name_used(const char *name, const Target &t)
{
    auto clash = [name](const std::string &other) { return !other.empty() && strcasecmp(other.c_str(), name) == 0; };
    if ((t.server != Server::smtp && clash(nvram_safe_get("SMTP.Name"))) ||
        (t.server != Server::share && clash(nvram_safe_get("Storage.S1.Name"))) ||
        (t.server != Server::sd && clash(nvram_safe_get("Storage.S0.Name"))))
        return true;
    for (int k = 0; k < max_ftp(); ++k)
        if (!(t.server == Server::ftp && t.ftp == k) && clash(nvram_safe_get("EventServers.FTP.F%d.Name", k)))
            return true;
    return false;
}

Refusal text_check(const char *v, const char *label, const JsonCharSet &set, int min, int max)
{
    if (!json_charset_ok(v, set))
        return charset_message(label, set);
    if (!g_F_n_IsValidStrLen(v, min, max))
        return length_message(label, min, max);
    return std::nullopt;
}

std::string deciphered(const char *session_key, const char *cipher)
{
    char plain[kPasswordBufferSize] = {};
    if (!session_key || !*session_key || !g_F_s_AESDecrypt(session_key, cipher, plain, sizeof plain))
        plain[0] = '\0';
    std::string out = plain;
    std::memset(plain, 0, sizeof plain);
    return out;
}

// A value the queue cannot hold is refused as the settings refuse one, so no part of the change is lost.
Refusal queue_value(const Target &t, const char *key, const std::string &value)
{
    std::string full = t.base + key;
    if (g_S_AddStrParam(full.c_str(), value.c_str()))
        return std::nullopt;
    return "Error setting '" + full + "' to '" + shown_value(full.c_str(), value.c_str()) + "'.";
}

std::string recipients(std::string v)
{
    for (char &c : v)
        if (c == ';')
            c = ',';
    return v.substr(0, 127);
}

// Checks and queues each present field in order; the first refusal ends the walk.
Refusal run_fields(std::span<const FieldRule> rules, const Target &t)
{
    for (const FieldRule &r : rules) {
        const char *sent = get_cgi(r.field);
        if (!sent || (r.check == Check::name && !*sent)) {
            if (r.missing)
                return std::string(r.missing);
            continue;
        }
        std::string value = r.store == Store::password ? deciphered(t.session_key, sent) : sent;
        Refusal refusal;
        ShareLocation location;
        switch (r.check) {
        case Check::none:
            break;
        case Check::name:
            if (!json_charset_ok(sent, kJsonNameSet))
                refusal = kMsgNameCharset;
            else if (name_used(sent, t))
                refusal = kMsgNameUsed;
            break;
        case Check::text:
            refusal = text_check(value.c_str(), r.label, *r.set, r.min, r.max);
            break;
        case Check::port:
            if (long port = request_number(sent); port < 1 || port > 65535)
                refusal = kMsgPortRange;
            break;
        case Check::location:
            location = split_share_location(sent);
            refusal = text_check(location.host.c_str(), r.label, kJsonAddressSet, 1, 60);
            if (!refusal)
                refusal = text_check(location.folder.c_str(), r.folder_label, kJsonFolderSet, 1, 30);
            if (!refusal && !plain_subfolder(location.folder))
                refusal = charset_message(r.folder_label, kJsonFolderSet);
            break;
        }
        if (refusal) {
            std::memset(value.data(), 0, value.size());
            return refusal;
        }
        switch (r.store) {
        case Store::nothing:
            break;
        case Store::as_sent:
        case Store::password:
            refusal = queue_value(t, r.key, value);
            break;
        case Store::yes_no:
            refusal = queue_value(t, r.key, request_number(sent) == 1 ? "yes" : "no");
            break;
        case Store::recipients:
            refusal = queue_value(t, r.key, recipients(value));
            break;
        case Store::megabytes:
            refusal = queue_value(t, "RecordMaxFreeSpace", value);
            queue_value(t, "KeepSpaceSize", "MB");
            break;
        case Store::location:
            queue_value(t, "Address", location.host);
            queue_value(t, "Path", location.share);
            queue_value(t, "Folder", location.folder);
            break;
        }
        std::memset(value.data(), 0, value.size());
        if (refusal)
            return refusal;
    }
    return std::nullopt;
}

int refused(const std::string &message)
{
    g_S_InitParamQueue();  // nothing of a refused change is applied
    put_server_reply(json_failure(message));
    return 0;
}

// Applies the queue; a value the schema refuses is a refused change, and what was applied of
// it is put back.
int stored(const char *dynamic_group = nullptr, bool lf_first_line = false, PendingWritesBefore undo = {})
{
    PendingWritesBefore queued = pending_writes_before();
    undo.keys.insert(undo.keys.end(), queued.keys.begin(), queued.keys.end());
    size_t errors_before = store_errors_mark();
    kirop_apply_set(dynamic_group);
    if (std::optional<std::string> refusal = store_refusal_since(errors_before)) {
        // Newest first, so a key written twice gets its first value back.
        for (auto it = undo.keys.rbegin(); it != undo.keys.rend(); ++it)
            if (nvram_get("%s", it->first.c_str()) != it->second)
                nvram_set(it->first.c_str(), it->second ? it->second->c_str() : nullptr);
        return refused(*refusal);
    }
    put_server_reply(json_success(lf_first_line));
    return 1;
}

int change(std::span<const FieldRule> rules, const Target &t, const char *dynamic_group = nullptr,
           bool lf_first_line = false)
{
    kirop_begin_set();
    if (Refusal r = run_fields(rules, t))
        return refused(*r);
    return stored(dynamic_group, lf_first_line);
}

// The modify's server_id must be the server's own number.
bool own_server_id(int id)
{
    const char *sent = get_cgi("server_id");
    return sent && request_number(sent) == id;
}

const FieldRule kSmtpAdd[] = {
    {"name", kMsgNameFilled, Check::name, nullptr, nullptr, 0, 0, Store::as_sent, "Name"},
    {"smtp_server", "Smtp_server missing.", Check::text, "Smtp_server", &kJsonAddressSet, 1, 60, Store::as_sent, "MailServer1"},
    {"smtp_user", "Smtp_user missing.", Check::text, "Smtp_user", &kJsonPrintableSet, 1, 30, Store::as_sent, "Authentication.A0.UserName"},
    {"smtp_password", "Smtp_password missing.", Check::text, "Smtp_password", &kJsonPrintableSet, 1, 30, Store::password, "Authentication.A0.Password"},
    {"smtp_port", "Smtp_port missing.", Check::port, nullptr, nullptr, 0, 0, Store::as_sent, "Port"},
    {"smtp_enable_tls", "Smtp_enable_tls missing.", Check::none, nullptr, nullptr, 0, 0, Store::yes_no, "SSL"},
    {"smtp_sender", "Server sender should be filled.", Check::text, "Server sender", &kJsonPrintableSet, 1, 60, Store::as_sent, "FromEmail"},
    {"smtp_recipients", "Server recipient should be filled.", Check::text, "Server recipient", &kJsonPrintableSet, 1, 60, Store::recipients, "ToMail"},
};

const FieldRule kSmtpModify[] = {
    {"name", nullptr, Check::name, nullptr, nullptr, 0, 0, Store::as_sent, "Name"},
    {"smtp_server", nullptr, Check::text, "Smtp_server", &kJsonAddressSet, 1, 60, Store::as_sent, "MailServer1"},
    {"smtp_user", nullptr, Check::text, "Smtp_user", &kJsonPrintableSet, 1, 30, Store::as_sent, "Authentication.A0.UserName"},
    {"smtp_password", nullptr, Check::text, "Smtp_password", &kJsonPrintableSet, 1, 30, Store::password, "Authentication.A0.Password"},
    {"smtp_port", nullptr, Check::port, nullptr, nullptr, 0, 0, Store::as_sent, "Port"},
    {"smtp_enable_tls", nullptr, Check::none, nullptr, nullptr, 0, 0, Store::yes_no, "SSL"},
    {"smtp_sender", nullptr, Check::text, "Smtp sender", &kJsonPrintableSet, 1, 60, Store::as_sent, "FromEmail"},
    {"smtp_recipients", nullptr, Check::text, "Smtp recipient", &kJsonPrintableSet, 1, 60, Store::recipients, "ToMail"},
};

// After ftp_user and its login-type checks, which the functions make themselves.
const FieldRule kFtpAdd[] = {
    {"ftp_password", nullptr, Check::text, "Ftp_password", &kJsonPrintableSet, 1, 30, Store::password, "Password"},
    {"name", kMsgNameFilled, Check::name, nullptr, nullptr, 0, 0, Store::as_sent, "Name"},
    {"ftp_server", "Ftp_server missing.", Check::text, "Ftp_server", &kJsonAddressSet, 1, 60, Store::as_sent, "Address"},
    {"ftp_port", "Ftp_port missing.", Check::port, nullptr, nullptr, 0, 0, Store::as_sent, "Port"},
    {"ftp_folder", "Ftp_folder missing.", Check::text, "Ftp_folder", &kJsonFolderSet, 1, 30, Store::as_sent, "UploadPath"},
    {"ftp_passive_mode", "Ftp_passive_mode missing.", Check::none, nullptr, nullptr, 0, 0, Store::yes_no, "Passive"},
    {"ftp_login_type", "Ftp_login_type missing.", Check::none, nullptr, nullptr, 0, 0, Store::nothing, nullptr},
};

const FieldRule kFtpModify[] = {
    {"ftp_password", nullptr, Check::text, "ftp_password", &kJsonPrintableSet, 1, 30, Store::password, "Password"},
    {"name", nullptr, Check::name, nullptr, nullptr, 0, 0, Store::as_sent, "Name"},
    {"ftp_server", nullptr, Check::text, "ftp_server", &kJsonAddressSet, 1, 60, Store::as_sent, "Address"},
    {"ftp_port", nullptr, Check::port, nullptr, nullptr, 0, 0, Store::as_sent, "Port"},
    {"ftp_folder", nullptr, Check::text, "ftp_folder", &kJsonFolderSet, 1, 30, Store::as_sent, "UploadPath"},
    {"ftp_passive_mode", nullptr, Check::none, nullptr, nullptr, 0, 0, Store::yes_no, "Passive"},
};

const FieldRule kShareAdd[] = {
    {"name", kMsgNameFilled, Check::name, nullptr, nullptr, 0, 0, Store::as_sent, "Name"},
    {"keep_space", "Keep_space missing.", Check::none, nullptr, nullptr, 0, 0, Store::megabytes, nullptr},
    {"cyclic", "Cyclic missing.", Check::none, nullptr, nullptr, 0, 0, Store::yes_no, "RecordRecycle"},
    {"networkstorage_location", "Networkstorage_location missing.", Check::location, "Networkstorage_location", nullptr, 0, 0, Store::location, nullptr, "Networkstorage_folder"},
    {"networkstorage_user", "Networkstorage_user missing.", Check::text, "Networkstorage_user", &kJsonPrintableSet, 1, 30, Store::as_sent, "Login"},
    {"networkstorage_password", "Networkstorage_password missing.", Check::text, "Networkstorage_password", &kJsonPrintableSet, 1, 30, Store::password, "Password"},
};

const FieldRule kShareModify[] = {
    {"name", nullptr, Check::name, nullptr, nullptr, 0, 0, Store::as_sent, "Name"},
    {"keep_space", nullptr, Check::none, nullptr, nullptr, 0, 0, Store::megabytes, nullptr},
    {"cyclic", nullptr, Check::none, nullptr, nullptr, 0, 0, Store::yes_no, "RecordRecycle"},
    {"networkstorage_location", nullptr, Check::location, "networkstorage_location", nullptr, 0, 0, Store::location, nullptr, "networkstorage_folder"},
    {"networkstorage_user", nullptr, Check::text, "networkstorage_user", &kJsonPrintableSet, 1, 30, Store::as_sent, "Login"},
    {"networkstorage_password", nullptr, Check::text, "networkstorage_password", &kJsonPrintableSet, 1, 30, Store::password, "Password"},
};

const FieldRule kSdAdd[] = {
    {"name", kMsgNameFilled, Check::name, nullptr, nullptr, 0, 0, Store::as_sent, "Name"},
    {"keep_space", "Keep_space missing.", Check::none, nullptr, nullptr, 0, 0, Store::megabytes, nullptr},
    {"cyclic", "Cyclic missing.", Check::none, nullptr, nullptr, 0, 0, Store::yes_no, "RecordRecycle"},
};

const FieldRule kSdModify[] = {
    {"name", nullptr, Check::name, nullptr, nullptr, 0, 0, Store::as_sent, "Name"},
    {"keep_space", nullptr, Check::none, nullptr, nullptr, 0, 0, Store::megabytes, nullptr},
    {"cyclic", nullptr, Check::none, nullptr, nullptr, 0, 0, Store::yes_no, "RecordRecycle"},
};

bool exists(const char *name_key)
{
    return !nvram_safe_get("%s", name_key).empty();
}

// Login type 0 names the anonymous account, 1 empties the password: written once every check passed.
PendingWritesBefore write_login_type(const std::string &base)
{
    PendingWritesBefore before;
    for (const char *field : {"Login", "Password"})
        before.keys.emplace_back(base + field, nvram_get("%s%s", base.c_str(), field));
    const char *sent = get_cgi("ftp_login_type");
    if (!sent)
        return before;
    long type = request_number(sent);
    if (type == 0)
        nvram_set((base + "Login").c_str(), "Anonymous");
    else if (type == 1)
        nvram_set((base + "Password").c_str(), "");
    return before;
}

// ftp_user and the login type's demands on it and on ftp_password, with each form's texts.
struct FtpUserTexts {
    const char *label, *password_missing, *user_missing;
};
Refusal ftp_user_check(const Target &t, const FtpUserTexts &texts)
{
    const char *user = get_cgi("ftp_user");
    long type = get_cgi("ftp_login_type") ? request_number(get_cgi("ftp_login_type")) : -1;
    if (user) {
        if (Refusal r = text_check(user, texts.label, kJsonPrintableSet, 1, 30))
            return r;
        queue_value(t, "Login", user);
        if (!get_cgi("ftp_password") && type == 2)
            return std::string(texts.password_missing);
    } else if (type == 1 || type == 2) {
        return std::string(texts.user_missing);
    }
    return std::nullopt;
}
}  // namespace

void put_server_reply(std::string_view reply)
{
    if (!getparam_result)
        return;
    size_t n = std::min(reply.size(), static_cast<size_t>(GETPARAM_RESULT_SIZE - 1));
    std::memset(getparam_result, 0, GETPARAM_RESULT_SIZE);
    std::memcpy(getparam_result, reply.data(), n);
}

ShareLocation split_share_location(std::string_view location)
{
    std::string text(location.substr(0, 511));
    for (char &c : text)
        if (c == '\\')
            c = '/';
    ShareLocation out;
    if (text.size() <= 2)
        return out;
    size_t slash = text.find('/', 2);
    out.host = text.substr(2, slash == std::string::npos ? std::string::npos : slash - 2).substr(0, 63);
    if (slash == std::string::npos)
        return out;
    size_t from = slash + 1;
    slash = text.find('/', from);
    out.share = text.substr(from, slash == std::string::npos ? std::string::npos : slash - from).substr(0, 63);
    if (slash == std::string::npos)
        return out;
    out.folder = text.substr(slash + 1).substr(0, 255);
    return out;
}

int g_S_ServerAddSmtp(const char *key)
{
    if (exists("SMTP.Name"))
        return refused("Only one smtp server can set.");
    return change(kSmtpAdd, {Server::smtp, -1, "SMTP.", key});
}

int g_S_ServerModifySmtp(const char *key)
{
    if (!exists("SMTP.Name"))
        return refused(kMsgServerNotExisted);
    if (!own_server_id(3))
        return refused(kMsgServerId);
    return change(kSmtpModify, {Server::smtp, -1, "SMTP.", key}, nullptr, true);
}

int g_S_ServerAddFTP(const char *key)
{
    int k = 0;
    for (; k < max_ftp() && exists(ftp_base(k).append("Name").c_str()); ++k) {
    }
    if (k >= max_ftp() || k >= 5)
        return refused("Only 5 ftp server can set.");
    Target t{Server::ftp, k, ftp_base(k), key};
    kirop_begin_set();
    if (Refusal r = ftp_user_check(t, {"Ftp_user", "Ftp_password missing.", "Ftp_user missing."}))
        return refused(*r);
    if (Refusal r = run_fields(kFtpAdd, t))
        return refused(*r);
    PendingWritesBefore login = write_login_type(t.base);
    queue_value(t, "Protocol", "ftp");
    queue_value(t, "Interval", "1");
    queue_value(t, "IgnoreTime", "1");
    return stored("EventServers.FTP", false, login);
}

int g_S_ServerModifyFtp(const char *key)
{
    const char *sent = get_cgi("server_id");
    long id = sent ? request_number(sent) : 0;
    if (id <= 3)
        return refused(kMsgServerId);
    int k = static_cast<int>(id - 4);
    if (k >= max_ftp() || k >= 5 || !exists(ftp_base(k).append("Name").c_str()))
        return refused(kMsgServerNotExisted);
    Target t{Server::ftp, k, ftp_base(k), key};
    kirop_begin_set();
    if (Refusal r = ftp_user_check(t, {"ftp_user", "Miss ftp_password.", "Miss ftp_user."}))
        return refused(*r);
    if (Refusal r = run_fields(kFtpModify, t))
        return refused(*r);
    PendingWritesBefore login = write_login_type(t.base);
    return stored("EventServers.FTP", false, login);
}

int g_S_ServerAddNetworkStorage(const char *key)
{
    if (exists("Storage.S1.Name"))
        return refused("Only one networkstorage server can set.");
    return change(kShareAdd, {Server::share, -1, "Storage.S1.", key});
}

int g_S_ServerModifyNetworkStorage(const char *key)
{
    if (!exists("Storage.S1.Name"))
        return refused(kMsgServerNotExisted);
    if (!own_server_id(2))
        return refused(kMsgServerId);
    return change(kShareModify, {Server::share, -1, "Storage.S1.", key});
}

int g_S_ServerAddSd()
{
    if (exists("Storage.S0.Name"))
        return refused("Only one SD card server can set.");
    return change(kSdAdd, {Server::sd, -1, "Storage.S0.", nullptr});
}

int g_S_ServerModifySd()
{
    if (!exists("Storage.S0.Name"))
        return refused(kMsgServerNotExisted);
    if (!own_server_id(1))
        return refused(kMsgServerId);
    return change(kSdModify, {Server::sd, -1, "Storage.S0.", nullptr});
}

}  // namespace camcgi
