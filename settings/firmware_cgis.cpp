// The first flavour's firmware upgrade CGIs: an uploaded package (firmwareupgrade.cgi), a
// package fetched from a URL (autoupdate.cgi), and the hand-over to the upgrade agent
// (reqfwupgrade.cgi).
#include "core/firmware_receive.h"
#include "core/message_pages.h"
#include "core/page_tree.h"
#include "core/template_engine.h"
#include "core/upload.h"
#include "platform/clock.h"
#include "platform/command_runner.h"
#include "platform/files.h"
#include "platform/firmware.h"
#include "platform/message.h"
#include "platform/nvram.h"
#include "platform/syslog.h"
#include "settings/applier_text.h"
#include "settings/firmware_cgis.h"
#include "settings/firmware_sequencer.h"
#include "settings/handler_common.h"
#include "settings/pipe_commands.h"
#include "settings/pipeline.h"

#include <cstring>
#include <string>
#include <string_view>

namespace camcgi {

namespace {

constexpr char kUpgradeAgent[] = "/pnp/bin/upgradeAgent";

std::string firmware_version()
{
    return nvram_safe_get("Properties.Firmware.SoftwareVersion");
}

void notify(int code)
{
    g_F_n_SendKvdNotify(1, code);
}

enum class Request { upload, download };

// The text after the url's first "lng=", wherever it stands, up to the next "&" and at most
// kLanguageMax characters; "English" only when the url holds no "lng=".
std::string upgrade_language(const char *url)
{
    const char *at = url ? std::strstr(url, "lng=") : nullptr;
    if (!at)
        return "English";
    std::string_view value(at + 4);
    return std::string(value.substr(0, value.find('&')).substr(0, kLanguageMax));
}

// A package that never arrived: the sequencer's receive-failure step, then the error page.
// Everything written here comes before the dispatcher's head, so the page head goes first: the
// wait page of a reboot, the error page, or no page at all.
int receive_failed(httpd_fd *conn, const char *url, const std::string &language, int stopped, int result, Request request)
{
    const bool suppressed = request == Request::upload && has_text(url, "redirect=none");
    send_cgi_page_head(conn);
    g_S_HanldeFirmwareUpgradeInFail(conn, url, language.c_str(), stopped);
    if (!platform_is(firmware_version(), "6.K")) {
        if (!suppressed)
            send_cgi_error(conn, "[FWUPGRADEFAIL]", language.c_str(), nullptr, nullptr, 0);
        create_www();
    }
    // The client has its answer: 500 from the dispatcher would be a second one.
    return result == CGI_FAIL ? CGI_ERROR_PAGE_SENT : result;
}

// The package passed its test: the header is stepped over, the camera told, and the writer run.
int write_package(httpd_fd *conn, const char *url, const std::string &language, int header_length, int writer_argument,
                  bool redirect_page, Request request)
{
    if (conn->cgi_file_start) {
        conn->cgi_file_start += header_length;
        conn->cgi_file_size -= header_length;
    }
    param_cgi_response[0] = '\0';
    add_param_cgi_response("[FIRMWARE_UPGRADE]");
    send_cgi_message(conn, "[MSG_WAIT_FIRMWAREUPGRADE]", language.c_str());
    if (redirect_page)
        do_redirect(conn->stream, param_cgi_response);
    if (firmware_major() == 5)
        send_stream_command(StreamPipeCommand::pause);
    nvram_set("Factory.Default", has_text(url, "type=default") ? "harddefault" : "firmware_upgrade");
    nvram_force_commit();
    if (request == Request::download)
        notify(33);
    sys_log(LOG_ERR, "firmware_upgrade");
    return firmware_upgrade(conn->cgi_file_start, conn->cgi_file_size, writer_argument);
}

}  // namespace

extern "C" {

int firmwareupgrade_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    std::string language = upgrade_language(url);
    int stopped = 0;
    g_S_HandleFirmwareUpgradeInStart(&stopped);
    int r;
    if (firmware_version().find("6.T") != std::string::npos) {
        r = g_F_n_FirmwareUpgradeToNand(method, url, conn, content_length);
        if (r != CGI_DONE) {
            remove_file(kFwImage);
            remove_file(kRootfsImage);
        }
    } else {
        r = cgi_file_in(method, url, conn, content_length);
    }
    if (r == CGI_DONE)
        return CGI_DONE;
    return receive_failed(conn, url, language, stopped, r, Request::upload);
}

void firmwareupgrade_cgi_out(const char *url, httpd_fd *conn)
{
    if (!param_cgi_response) {
        sys_log(LOG_ERR, "firmwareupgrade_cgi_out : param_cgi_response fail");
        return;
    }
    std::string language = upgrade_language(url);
    send_cgi_message(conn, "[MSG_WAIT_VERIFYFIRMWARE]", language.c_str());
    int header_length = 0, writer_argument = 0;
    int r = valid_firmware_checksum(conn->cgi_file_start, conn->cgi_file_size, &header_length, &writer_argument);
    if (r == CGI_DONE)
        r = write_package(conn, url, language, header_length, writer_argument, !has_text(url, "redirect=none"),
                          Request::upload);
    release_upload(conn);
    g_S_HanldeFirmwareUpgradeOut(conn, url, language.c_str(), r);
    sys_log(LOG_ERR, "Factory.Default : %s", nvram_safe_get("Factory.Default").c_str());
}

int autoupdate_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    cgi_in(method, url, conn, content_length, "autoupdate.cgi");
    const char *field = get_cgi("fw_url");
    if (!field || !std::strstr(field, "http://")) {
        notify(6);
        init_cgi(nullptr);
        return CGI_FAIL;
    }
    std::string fw_url = field;
    sys_log(LOG_ERR, "autoupdate_cgi_in pm_sFwUrl %s", firmware_url_for_log(fw_url.c_str()).c_str());
    notify(1);
    int stopped = 0;
    g_S_HandleFirmwareUpgradeInStart(&stopped);
    int r = g_F_n_GetFWIn(method, fw_url.c_str(), conn, content_length);
    if (r == CGI_DONE) {
        notify(2);
        init_cgi(nullptr);
        return CGI_DONE;
    }
    notify(r == -CGI_SOCKET_ERROR ? 7 : r == -CGI_NO_DATA ? 8 : r == -CGI_NOT_FOUND ? 6 : 5);
    r = receive_failed(conn, url, "English", stopped, r, Request::download);
    sys_log(LOG_ERR, "g_F_n_GetFWIn fail %d", r);
    init_cgi(nullptr);
    return r;
}

void autoupdate_cgi_out(const char *url, httpd_fd *conn)
{
    if (!param_cgi_response) {
        sys_log(LOG_ERR, "firmwareupgrade_cgi_out : param_cgi_response fail");
        return;
    }
    const std::string language = "English";
    send_cgi_message(conn, "[MSG_WAIT_VERIFYFIRMWARE]", language.c_str());
    int header_length = 0, writer_argument = 0;
    int r = valid_firmware_checksum(conn->cgi_file_start, conn->cgi_file_size, &header_length, &writer_argument);
    if (r == CGI_DONE) {
        notify(18);
        bool from_page = has_text(url, ".html") || has_text(url, ".asp");
        r = write_package(conn, url, language, header_length, writer_argument,
                          from_page && !has_text(url, "redirect=none"), Request::download);
        if (r == CGI_FAIL) {
            notify(33);
        } else {
            notify(34);
            notify(49);
        }
    } else {
        notify(22);
        sys_log(LOG_ERR, "firmware checksum error");
    }
    release_upload(conn);
    send_gpio_command(GpioPipeCommand::WDT_START);
    sleep_ms(1000);
    g_S_HanldeFirmwareUpgradeOut(conn, url, language.c_str(), r);
}

int pnp_firmwareupgrade_cgi_in(const char *, const char *url, httpd_fd *, const char *, int)
{
    const char *query = url ? std::strchr(url, '?') : nullptr;
    // The agent gets the query as one word; no shell reads it.
    run_argv_background({kUpgradeAgent, query ? query : ""});
    return CGI_DONE;
}

}  // extern "C"

}  // namespace camcgi
