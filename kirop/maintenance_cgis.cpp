#include "kirop/maintenance_cgis.h"

#include "core/dispatch_second.h"
#include "core/login_sessions.h"
#include "core/upload.h"
#include "kirop/cgi_pattern.h"
#include "kirop/workers.h"
#include "platform/firmware.h"
#include "platform/nvram.h"
#include "platform/syslog.h"
#include "platform/timed_io.h"
#include "settings/applier_text.h"
#include "settings/firmware_sequencer.h"
#include "settings/pipeline.h"

#include <cstring>
#include <string>
#include <string_view>

using namespace camcgi;

namespace {
constexpr std::string_view kUpgradeOk = "upgrade=ok\r\n";
constexpr std::string_view kUpgradeFail = "upgrade=fail\r\n";
constexpr std::string_view kTerminator = "\n\r\n";
constexpr int kInvalidPackage = 1011;

// The upgrade reply: its own head with the body's length, then the body, one timed write each.
void send_upgrade_reply(httpd_fd *conn, std::string_view body)
{
    g_S_SendFWUpgradeCGIHeader(conn, static_cast<int>(body.size()));
    write_with_timeout(conn->fd, body.data(), static_cast<int>(body.size()), kKiropReplyTimeoutMs);
}

// The common form of the reboot and resets: the reply, the key table cleared, then the worker.
void answer_then_start(const char *cgi_name, const char *field, const char *yes, const char *no,
                       int (*start)(), httpd_fd *conn)
{
    if (!kirop_output_start(cgi_name))
        return;
    bool go = !field || same_nocase(get_cgi(field), "go");
    KiropReply reply;
    reply.text(go ? yes : no);
    reply.send(conn);
    init_cgi(nullptr);
    if (go && start() != 0)
        sys_log(LOG_ERR, "%s : worker thread could not start", cgi_name);
}
}  // namespace

extern "C" {

int g_S_SendFWUpgradeCGIHeader(httpd_fd *conn, int content_length)
{
    if (!conn)
        return -1;
    std::string extra = "Content-Length: " + std::to_string(content_length);
    std::string cookie = uid_cookie_header(conn, conn->uid);
    if (!cookie.empty())
        extra += "\r\n" + cookie;
    return my_send_headers(conn->fd, 200, "Ok", extra.c_str(), "text/plain", 0);
}

int g_F_n_FirmwareUpgradeCGIIn(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    if (!getparam_result) {
        sys_log(LOG_ERR, "firmware_upgrade : param_cgi_response fail");
        return CGI_UPLOAD_SIZE;
    }
    int stopped = 0;
    g_S_HandleFirmwareUpgradeInStart(&stopped);
    int r = cgi_file_in(method, url, conn, content_length);
    if (r == CGI_DONE)
        return CGI_DONE;
    g_S_HanldeFirmwareUpgradeInFail(nullptr, nullptr, nullptr, stopped);
    // The length counts every byte sent, the terminator included.
    std::string body = std::string(kUpgradeFail) + std::string(kTerminator);
    send_upgrade_reply(conn, body);
    return r;
}

void g_S_FirmwareUpgradeCGIOut(const char *, httpd_fd *conn)
{
    if (!getparam_result) {
        sys_log(LOG_ERR, "firmwareupgrade.cgi : param_cgi_response fail");
        return;
    }
    int header_length = 0, writer_argument = 0;
    // Only a package this request uploaded is checked; nothing else stands for one.
    int r = conn->cgi_file_start && conn->cgi_file_size > 0
                ? valid_firmware_checksum(conn->cgi_file_start, conn->cgi_file_size, &header_length, &writer_argument)
                : kInvalidPackage;
    if (r == CGI_DONE) {
        send_upgrade_reply(conn, kUpgradeOk);
        conn->cgi_file_start += header_length;
        conn->cgi_file_size -= header_length;
        nvram_set("Factory.Default", "firmware_upgrade");
        nvram_force_commit();
        sys_log(LOG_ERR, "firmware_upgrade");
        r = firmware_upgrade(conn->cgi_file_start, conn->cgi_file_size, writer_argument);
    } else {
        send_upgrade_reply(conn, kUpgradeFail);
    }
    release_upload(conn);
    if (r != CGI_DONE) {
        g_S_HanldeFirmwareUpgradeOut(nullptr, nullptr, nullptr, r);
        return;
    }
    // The session's password is not wanted here, and so never copied into the record.
    g_S_QueryUsernamePassword(conn->uid, conn->user_name, nullptr);
    nvram_set_no_modify_flag("Brask.Firmware.SendUser", conn->user_name);
    nvram_set_no_modify_flag("Brask.Firmware.From", conn->peer_ip);
    nvram_force_commit();
    if (start_firmware_upgrade_finish_worker() != 0)
        sys_log(LOG_ERR, "firmwareupgrade.cgi : finish thread could not start");
}

int g_F_n_SysRebootCGIIn(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    return kirop_parse(method, url, conn, content_length, "system_reboot.cgi");
}

void g_S_SysRebootCGIOut(const char *, httpd_fd *conn)
{
    answer_then_start("system_reboot.cgi", "reboot", "reboot=yes\r\n", "reboot=fail\r\n", start_reboot_worker, conn);
}

int g_F_n_SysResetCGIIn(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    return kirop_parse(method, url, conn, content_length, "system_reset.cgi");
}

void g_S_SysResetCGIOut(const char *, httpd_fd *conn)
{
    answer_then_start("system_reset.cgi", "reset", "reset=yes\r\n", "reset=fail\r\n", start_hard_reset_worker, conn);
}

int g_F_n_SysResetWihtoutNetworkCGIIn(const char *method, const char *url, httpd_fd *conn, const char *,
                                      int content_length)
{
    return kirop_parse(method, url, conn, content_length, "factorydefaultd.cgi");
}

void g_S_SysResetWithoutNetworkCGIOut(const char *, httpd_fd *conn)
{
    answer_then_start("factorydefaultd.cgi", nullptr, "OK\r\n", "OK\r\n", start_reset_worker, conn);
}

}  // extern "C"
