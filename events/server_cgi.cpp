#include "events/server_cgi.h"

#include "core/field_cipher_abi.h"
#include "core/login_sessions.h"
#include "events/event_model.h"
#include "events/json_reply.h"
#include "events/server_changes.h"
#include "kirop/cgi_pattern.h"
#include "platform/nvram.h"
#include "settings/dynamic_params.h"
#include "settings/param_queue.h"
#include "settings/pipeline.h"
#include "storage/media_paths.h"

#include <cstring>
#include <strings.h>

using namespace camcgi;

namespace {
constexpr char kCgiName[] = "server.cgi";
constexpr int kSessionKeySize = 64;
constexpr int kPasswordBufferSize = 256;

long number_of(const std::string &text) { return json_stored_number(text); }

int max_ftp() { return static_cast<int>(number_of(nvram_safe_get("Properties.DynamicParam.MaxEventServerFTP"))); }

// One list entry: members " "name":value" on lines of their own.
class Entry {
public:
    Entry &number(const char *name, long value) { return member(name, std::to_string(value)); }
    Entry &text(const char *name, const std::string &value) { return member(name, json_string(value)); }
    std::string str() const { return "{\r\n" + members_ + "\r\n}"; }

private:
    Entry &member(const char *name, const std::string &value)
    {
        if (!members_.empty())
            members_ += ",\r\n";
        members_ += std::string(" ") + json_string(name) + ":" + value;
        return *this;
    }
    std::string members_;
};

// The stored password under the session key: 128 digits, or "" without a key.
std::string enciphered(const char *session_key, const std::string &stored)
{
    if (!*session_key)
        return {};
    char plain[kPasswordBufferSize] = {}, cipher[kPasswordBufferSize] = {};
    std::strncpy(plain, stored.c_str(), sizeof plain - 1);
    std::string out = g_F_s_AESEncrypt(session_key, plain, cipher, sizeof cipher) ? cipher : "";
    std::memset(plain, 0, sizeof plain);
    return out;
}

bool is_yes(const std::string &v) { return v == "yes"; }

long keep_space(const char *base)
{
    long space = number_of(nvram_safe_get("%sRecordMaxFreeSpace", base));
    return strcasecmp(nvram_safe_get("%sKeepSpaceSize", base).c_str(), "GB") == 0 ? space * 1024 : space;
}

std::string server_list(const char *session_key)
{
    std::vector<std::string> entries;
    if (std::string name = nvram_safe_get("Storage.S0.Name"); !name.empty())
        entries.push_back(Entry()
                              .number("server_id", 1)
                              .text("name", name)
                              .number("type", 3)
                              .number("cyclic", is_yes(nvram_safe_get("Storage.S0.RecordRecycle")))
                              .number("keep_space", keep_space("Storage.S0."))
                              .str());
    if (std::string name = nvram_safe_get("Storage.S1.Name"); !name.empty())
        entries.push_back(Entry()
                              .number("server_id", 2)
                              .text("name", name)
                              .number("type", 2)
                              .number("cyclic", is_yes(nvram_safe_get("Storage.S1.RecordRecycle")))
                              .number("keep_space", keep_space("Storage.S1."))
                              .text("networkstorage_location", nvram_safe_get("Storage.S1.Address"))
                              .text("networkstorage_user", nvram_safe_get("Storage.S1.Login"))
                              .text("networkstorage_password", enciphered(session_key, nvram_safe_get("Storage.S1.Password")))
                              .str());
    if (std::string name = nvram_safe_get("SMTP.Name"); !name.empty())
        entries.push_back(Entry()
                              .number("server_id", 3)
                              .text("name", name)
                              .number("type", 0)
                              .text("smtp_server", nvram_safe_get("SMTP.MailServer1"))
                              .number("smtp_port", number_of(nvram_safe_get("SMTP.Port")))
                              .text("smtp_user", nvram_safe_get("SMTP.Authentication.A0.UserName"))
                              .text("smtp_password", enciphered(session_key, nvram_safe_get("SMTP.Authentication.A0.Password")))
                              .number("smtp_enable_tls", is_yes(nvram_safe_get("SMTP.SSL")))
                              .text("smtp_sender", nvram_safe_get("SMTP.FromEmail"))
                              .text("smtp_recipients", nvram_safe_get("SMTP.ToMail"))
                              .str());
    for (int k = 0; k < max_ftp() && k < static_cast<int>(std::size(kFtpActionSlots)); ++k) {
        auto ftp = [k](const char *field) { return nvram_safe_get("EventServers.FTP.F%d.%s", k, field); };
        std::string name = ftp("Name");
        if (name.empty())
            continue;
        std::string login = ftp("Login"), password = ftp("Password");
        long login_type = strcasecmp(login.c_str(), "Anonymous") == 0 ? 0 : password.empty() ? 1 : 2;
        entries.push_back(Entry()
                              .number("server_id", k + 4)
                              .text("name", name)
                              .number("type", 1)
                              .text("ftp_server", ftp("Address"))
                              .number("ftp_port", number_of(ftp("Port")))
                              .number("ftp_login_type", login_type)
                              .text("ftp_user", login)
                              .text("ftp_password", enciphered(session_key, password))
                              .text("ftp_folder", ftp("UploadPath"))
                              .number("ftp_passive_mode", is_yes(ftp("Passive")))
                              .str());
    }
    return json_list(entries);
}

void queue_key(const std::string &key, const char *value)
{
    g_S_AddStrParam(key.c_str(), value);
}

// The rules' slots that sent to the server cleared, applied to the group Event; the first step's
// tags stay queued with these: no new queue is started in between.
void clear_rule_slots(DeletedServer server, int ftp_index = 0)
{
    queue_server_references_cleared(server, ftp_index);
    kirop_apply_set("Event");
}

// The storage's name emptied and the recordings that point into its mount directory cut loose.
void clear_storage(const char *storage)
{
    std::string base = std::string("Storage.") + storage + ".";
    queue_key(base + "Name", "");
    queue_recording_paths_cleared(nvram_safe_get("%sMountDir", base.c_str()));
    kirop_apply_set();
}

bool removed(long id)
{
    kirop_begin_set();
    if (id == 1 && !nvram_safe_get("Storage.S0.Name").empty()) {
        clear_storage("S0");
        clear_rule_slots(DeletedServer::sd);
        return true;
    }
    if (id == 2 && !nvram_safe_get("Storage.S1.Name").empty()) {
        clear_storage("S1");
        clear_rule_slots(DeletedServer::share);
        return true;
    }
    if (id == 3 && !nvram_safe_get("SMTP.Name").empty()) {
        queue_key("SMTP.Name", "");
        kirop_apply_set();
        clear_rule_slots(DeletedServer::smtp);
        return true;
    }
    long k = id - 4;
    if (id >= 4 && id <= 8 && k < max_ftp() && !nvram_safe_get("EventServers.FTP.F%ld.Name", k).empty()) {
        if (remove_dynamic_param(("EventServers.FTP.F" + std::to_string(k)).c_str()) != CGI_DONE)
            return false;
        clear_rule_slots(DeletedServer::ftp, static_cast<int>(k));
        return true;
    }
    return false;
}

// The add or modify function of the request's type, or null for another type.
using ChangeFn = int (*)(const char *session_key);
int add_sd(const char *) { return g_S_ServerAddSd(); }
int modify_sd(const char *) { return g_S_ServerModifySd(); }
struct TypeRow {
    ChangeFn add, modify;
};
const TypeRow kTypes[] = {
    {g_S_ServerAddSmtp, g_S_ServerModifySmtp},
    {g_S_ServerAddFTP, g_S_ServerModifyFtp},
    {g_S_ServerAddNetworkStorage, g_S_ServerModifyNetworkStorage},
    {add_sd, modify_sd},
};

const TypeRow *type_row()
{
    const char *type = get_cgi("type");
    long t = type ? json_stored_number(type) : -1;
    return t >= 0 && t < static_cast<long>(std::size(kTypes)) ? &kTypes[t] : nullptr;
}

// The reply text for act, and whether a change was stored.
int perform(const char *act, const char *session_key, std::string &reply)
{
    if (!act) {
        reply = json_failure(kMsgCommandNotFound);
        return 0;
    }
    if (strcasecmp(act, "list") == 0) {
        reply = server_list(session_key);
        return 0;
    }
    int changed = 0;
    bool add = strcasecmp(act, "add") == 0, modify = strcasecmp(act, "modify") == 0;
    if (add || modify) {
        const TypeRow *row = type_row();
        if (!row) {
            reply = json_failure("The type has not existed.");
            return 0;
        }
        changed = add ? row->add(session_key) : row->modify(session_key);
    } else if (strcasecmp(act, "delete") == 0) {
        changed = g_S_ServerDelete();
    } else {
        reply = json_failure(act_error_message(act));
        return 0;
    }
    reply = getparam_result;
    return changed;
}
}  // namespace

namespace camcgi {
int g_S_ServerDelete()
{
    const char *sent = get_cgi("server_id");
    if (sent && removed(json_stored_number(sent))) {
        put_server_reply(json_success());
        return 1;
    }
    g_S_InitParamQueue();
    put_server_reply(json_failure(kMsgServerNotExisted));
    return 0;
}
}  // namespace camcgi

extern "C" int g_F_n_ServerCGIIn(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    return kirop_parse(method, url, conn, content_length, kCgiName);
}

extern "C" void g_S_ServerCGIOut(const char *, httpd_fd *conn)
{
    if (!kirop_output_start(kCgiName))
        return;
    char session_key[kSessionKeySize] = {};
    if (!conn || !g_F_s_GetPrivateKeyByCookie(conn->uid, session_key))
        session_key[0] = '\0';
    std::string reply;
    int changed = perform(get_cgi("act"), session_key, reply);
    std::memset(session_key, 0, sizeof session_key);
    json_send(conn, reply);
    if (changed)
        parameter_change_handler(nullptr);
    init_cgi(nullptr);
}
