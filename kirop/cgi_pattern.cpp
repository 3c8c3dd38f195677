#include "kirop/cgi_pattern.h"

#include "core/field_cipher_abi.h"
#include "core/login_sessions.h"
#include "platform/nvram_format.h"
#include "platform/syslog.h"
#include "platform/timed_io.h"
#include "settings/param_queue.h"
#include "settings/pipeline.h"
#include "settings/set_buffers.h"

#include <cstring>

namespace camcgi {
namespace {
constexpr std::string_view kTerminator = "\n\r\n";
constexpr int kPrivateKeySize = 33;
constexpr int kPasswordBufferSize = 256;

// The session key into key (33 bytes); false without a session.
bool session_key(const httpd_fd *conn, char (&key)[kPrivateKeySize])
{
    key[0] = '\0';
    return conn && g_F_s_GetPrivateKeyByCookie(conn->uid, key) && key[0];
}
}  // namespace

int kirop_parse(const char *method, const char *url, httpd_fd *conn, int content_length, const char *cgi_name)
{
    cgi_in(method, url, conn, content_length, cgi_name);
    return CGI_DONE;
}

bool kirop_output_start(const char *cgi_name)
{
    if (!getparam_result) {
        sys_log(LOG_ERR, "%s : getparam_result fail", cgi_name ? cgi_name : "");
        init_cgi(nullptr);
        return false;
    }
    if (param_cgi_response)
        std::memset(param_cgi_response, 0, PARAM_CGI_RESPONSE_SIZE);
    return true;
}

void kirop_begin_set()
{
    clear_set_buffers();
    g_S_InitParamQueue();
}

void kirop_apply_set(const char *dynamic_group)
{
    g_S_UpdateParam();
    if (dynamic_group)
        g_S_UpdateDynamicParam(dynamic_group);
    page_reload();
}

KiropReply::KiropReply()
{
    if (getparam_result)
        std::memset(getparam_result, 0, GETPARAM_RESULT_SIZE);
}

bool KiropReply::text(std::string_view raw)
{
    // Room is kept for the terminator and the ending NUL.
    if (!getparam_result || raw.size() > GETPARAM_RESULT_SIZE - 1 - kTerminator.size() - used_)
        return false;
    std::memcpy(getparam_result + used_, raw.data(), raw.size());
    used_ += raw.size();
    getparam_result[used_] = '\0';
    return true;
}

bool KiropReply::line(std::string_view key, std::string_view value)
{
    std::string l;
    l.reserve(key.size() + value.size() + 3);
    l.append(listed_text(key)).append("=").append(listed_text(value)).append("\r\n");
    return text(l);
}

std::string_view KiropReply::body() const
{
    return getparam_result ? std::string_view(getparam_result, used_) : std::string_view();
}

void KiropReply::send(httpd_fd *conn)
{
    if (!getparam_result)
        return;
    std::memcpy(getparam_result + used_, kTerminator.data(), kTerminator.size());
    used_ += kTerminator.size();
    getparam_result[used_] = '\0';
    if (conn)
        write_with_timeout(conn->fd, getparam_result, static_cast<int>(used_), kKiropReplyTimeoutMs);
}

void kirop_end()
{
    parameter_change_handler(nullptr);
    init_cgi(nullptr);
}

ReceivedPassword kirop_received_password(const httpd_fd *conn, const char *cipher_hex)
{
    ReceivedPassword r;
    char key[kPrivateKeySize];
    if (!cipher_hex || !session_key(conn, key))
        return r;
    char plain[kPasswordBufferSize] = {};
    if (g_F_s_AESDecrypt(key, cipher_hex, plain, sizeof plain)) {
        r.state = PasswordField::ok;
        r.text = plain;
    } else {
        r.state = PasswordField::invalid;
    }
    std::memset(plain, 0, sizeof plain);
    std::memset(key, 0, sizeof key);
    return r;
}

std::string kirop_sent_password(const httpd_fd *conn, std::string_view plain)
{
    char key[kPrivateKeySize];
    std::string out;
    if (session_key(conn, key)) {
        std::string text(plain);
        char cipher[kPasswordBufferSize] = {};
        if (g_F_s_AESEncrypt(key, text.c_str(), cipher, sizeof cipher))
            out = cipher;
        std::memset(text.data(), 0, text.size());
    }
    std::memset(key, 0, sizeof key);
    return out;
}

}  // namespace camcgi
