// The per-key steps of every set request: the schema walk, validation, the single store point
// and its appliers.
#include "camcgi/httpd.h"
#include "core/login_sessions.h"
#include "core/table_fill.h"
#include "platform/field_cipher.h"
#include "platform/nvram.h"
#include "platform/profile_library.h"
#include "platform/syslog.h"
#include "settings/applier_table.h"
#include "settings/dynamic_params.h"
#include "settings/onvif_profiles.h"
#include "settings/param_validators.h"
#include "settings/pipeline.h"
#include "settings/regex_cache.h"
#include "settings/set_buffers.h"
#include "settings/stand_ins.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace camcgi {

namespace {
constexpr size_t kValueMax = 1023;       // values fit the 1,024-byte buffer of a set request
constexpr size_t kPrivateKeySize = 65;   // the session key as hexadecimal text, with its NUL
constexpr size_t kDecipheredMax = 256;

const char *const kCipheredKeys[] = {
    "Network.PPPoE.Password",      "Network.DNSUpdate.Password",  "Network.SNMP.RWUser.AuthPwd",
    "Network.SNMP.RWUser.EncryPwd", "Network.SNMP.ROUser.AuthPwd", "Network.SNMP.ROUser.EncryPwd",
    "Network.8021X.Password",      "Storage.S1.Password",
};
const char *const kVideoPrefixes[] = {"Image.I0.RateControl", "Image.I0.Stream", "Image.I0.Appearance",
                                      "Network.RTP.R", "Image.I0.MPEG"};

bool begins_nocase(const std::string &s, const char *prefix)
{
    return strncasecmp(s.c_str(), prefix, std::strlen(prefix)) == 0;
}

bool is_ciphered_key(const std::string &key)
{
    for (const char *k : kCipheredKeys)
        if (key == k)
            return true;
    return false;
}

bool row_matches(const NvramSetHandlerRow &row, const char *key)
{
    if (row.prefix_list && check_validate_page(key, row.prefix_list, 0))
        return true;
    if (row.exact_list && check_validate_page(key, row.exact_list, 1))
        return true;
    return row.key_regex && cached_regex_match(row.key_regex, key);
}

// The clear text of a password the browser sent enciphered with its session key.
bool decipher(const char *private_key, std::string &value)
{
    if (!private_key || !*private_key)
        return false;
    std::optional<std::string> plain = field_cipher_decrypt_hex(private_key, value);
    if (!plain)
        return false;
    std::string text(plain->c_str());  // zero-padded block: the text ends at its first zero
    if (text.size() > kDecipheredMax)
        text.resize(kDecipheredMax);
    value = std::move(text);
    return true;
}

}

extern "C" int param_nvram_set(const char *key, const char *value)
{
    if (!key)
        return -1;
    bool ran = false;
    for (const NvramSetHandlerRow *row = nvram_set_handlers; row->set; ++row) {
        if (camcgi::not_built(row->set) || !row_matches(*row, key))
            continue;  // an applier not built yet does nothing
        if (row->check && row->check(key, value) < 0)
            continue;
        row->set(key, value);
        printf("[param_nvram_set] : %s=%s %s\n", key, shown_value(key, value), row->name ? row->name : "");
        ran = true;
    }
    if (!ran && check_change(key, value) == -1)
        return -1;
    check_page_reload(key);
    return nvram_set(key, value);
}

int set_schema_value(void *validator_context, const ParamSchemaRow *row, const char *key, const char *value,
                     char *errbuf)
{
    if (!key || !value)
        return -1;
    if (check_change(key, value) == -1)
        return -1;
    if (!schema_accepts(row, key, value, validator_context)) {
        append_set_error(errbuf, key, value);
        return errbuf ? static_cast<int>(strnlen(errbuf, SETPARAM_RESULT_SIZE)) : 0;
    }
    return param_nvram_set(key, value);
}

void HttpsSwitchRule::before(const std::string &key, const std::string &value)
{
    if (key == "HTTPS.Enabled") {
        std::string stored = nvram_safe_get("HTTPS.Enabled");
        switching_on_ = strcasecmp(value.c_str(), stored.c_str()) != 0 && strcasecmp(value.c_str(), "yes") == 0;
    } else if (key == "HTTPS.Port") {
        requested_port_ = std::atoi(value.c_str());
        old_port_ = std::atoi(nvram_safe_get("HTTPS.Port").c_str());
    }
}

void HttpsSwitchRule::after(const std::string &key)
{
    if (key == "HTTPS.Port" && requested_port_ != old_port_ &&
        std::atoi(nvram_safe_get("HTTPS.Port").c_str()) == requested_port_)
        port_changed_ = true;
    if (key == "HTTPS.Enabled" && switching_on_)
        switching_on_ = strcasecmp(nvram_safe_get("HTTPS.Enabled").c_str(), "yes") == 0;
}

void HttpsSwitchRule::finish()
{
    if (switching_on_ && !port_changed_ && IsValidatePort(nvram_safe_get("HTTPS.Port").c_str(), 1) == CGI_INVALID)
        nvram_set("HTTPS.Enabled", "no");
}

extern "C" int parameter_set(httpd_fd *conn, const ParamSchemaRow *row, const char *key, const char *value,
                             char *errbuf)
{
    camcgi::set_schema_value(conn ? conn->stream : nullptr, row, key, value, errbuf);
    return 0;
}

bool schema_accepts(const ParamSchemaRow *row, const char *key, const char *value, void *ctx)
{
    if (!key || !value || std::strlen(value) > kValueMax)
        return false;
    bool empty_allowed = value[0] == '\0' && row && row->empty_rule == CGI_VALID;
    return !row || !row->validator || empty_allowed || row->validator(ctx, value, row, key) == CGI_VALID;
}

const ParamSchemaRow *schema_row_of(const char *key)
{
    for (const ParamSchemaRow *row = variables; key && row && row->group; ++row) {
        size_t group = std::strlen(row->group);
        if (row->name && std::strncmp(key, row->group, group) == 0 && key[group] == '.' &&
            std::strcmp(key + group + 1, row->name) == 0)
            return row;
    }
    return nullptr;
}

extern "C" void update_param(httpd_fd *conn)
{
    bool signed_request = conn && std::strstr(conn->url, "/config/configd.cgi?");
    char private_key[kPrivateKeySize] = {};
    if (signed_request)
        g_F_s_GetPrivateKeyByCookie(conn->uid, private_key);
    camcgi::HttpsSwitchRule https;
    bool video_change = false;
    bool push_hold_again = false;

    for (const ParamSchemaRow *row = variables; row && row->group; ++row) {
        if (!row->name)
            continue;
        std::string key = std::string(row->group) + "." + row->name;
        const char *field = get_cgi(key.c_str());
        if (!field)
            continue;
        std::string value = field;

        https.before(key, value);
        if (signed_request) {
            if (is_ciphered_key(key) && !decipher(private_key, value)) {
                append_set_error(setparam_result, key.c_str(), value.c_str());
                continue;  // a ciphertext must never be stored as the password itself
            }
            for (const char *prefix : kVideoPrefixes)
                video_change = video_change || begins_nocase(key, prefix);
            if (begins_nocase(key, "ImageSource.I0.Sensor.WhiteBalance") &&
                strcasecmp(nvram_safe_get("ImageSource.I0.Sensor.WhiteBalance").c_str(), value.c_str()) == 0 &&
                strcasecmp(value.c_str(), "push-hold") == 0)
                push_hold_again = true;
        }

        parameter_set(conn, row, key.c_str(), value.c_str(), setparam_result);

        if (key == "SMTP.MailServer1" && value.empty()) {
            sync_event_action();
        }
        https.after(key);
    }

    https.finish();
    if (signed_request && video_change) {
        int profiles = get_max_profile();
        for (int profile = 1; profile <= profiles; ++profile)
            g_S_UpdateONVIFParam(profile);
    }
    if (signed_request && push_hold_again)
        add_param_cgi_response("[AWB_CHANGE]");
}

}  // namespace camcgi
