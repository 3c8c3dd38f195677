#include "settings/vpn_8021x.h"

#include "core/file_sender.h"
#include "core/message_pages.h"
#include "core/page_tree.h"
#include "core/template_engine.h"
#include "core/upload.h"
#include "platform/certificates.h"
#include "platform/files.h"
#include "platform/nvram.h"
#include "platform/openvpn_config.h"
#include "platform/private_files.h"
#include "platform/reboot.h"
#include "platform/timed_io.h"
#include "settings/admin_replies.h"
#include "settings/applier_text.h"
#include "settings/pipe_commands.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <strings.h>
#include <system_error>
#include <thread>

namespace camcgi {

namespace {
constexpr size_t kTypeMax = 31;
constexpr size_t kActionMax = 15;
constexpr int kStopChecks = 50;

struct UrlRequest {
    std::string language, type, action;  // type and action lower-case, empty when absent or unknown
};

using Words = std::span<const char *const>;

// type and action as the url names them, when they are among the known words (any case).
UrlRequest read_request(const char *url, Words types, Words actions)
{
    UrlRequest r;
    r.language = language_from_url(url);
    std::string type = url_value(url, "type", kTypeMax), action = url_value(url, "action", kActionMax);
    for (const char *t : types)
        if (strcasecmp(t, type.c_str()) == 0)
            r.type = t;
    for (const char *a : actions)
        if (strcasecmp(a, action.c_str()) == 0)
            r.action = a;
    return r;
}

// A folder a setting names for key files: absolute and never climbing out.
bool usable_folder(const std::string &folder)
{
    return folder.size() > 1 && folder.front() == '/' && folder.find("/..") == std::string::npos &&
           folder.find("../") == std::string::npos;
}

// The head of a refusal page: OpenVPN's pages have none of their own, 802.1X's carry the cookie line.
enum class RefusalHead { page, cookie };

int refuse(httpd_fd *conn, const char *identifier, const std::string &language, RefusalHead head)
{
    if (head == RefusalHead::cookie)
        send_page_head(conn);
    else
        send_cgi_page_head(conn);
    send_cgi_error(conn, identifier, language.c_str(), nullptr, nullptr, 0);
    release_upload(conn);
    return CGI_ERROR_PAGE_SENT;
}

int receive_file(const char *method, const char *url, httpd_fd *conn, int content_length, const std::string &language,
                 RefusalHead head)
{
    int result = cgi_file_in(method, url, conn, content_length);
    if (conn->cgi_file_size > 0)
        return result;
    return refuse(conn, "[MSG_FILELENGTHERR]", language, head);
}

void set_disposition(httpd_fd *conn, const char *file)
{
    std::snprintf(conn->extra_header, sizeof conn->extra_header, "Content-Disposition: attachment; filename=%s", file);
}

// ---- OpenVPN ----

const char *const kOpenVpnTypes[] = {"config", "sysconfig", "cacert", "clientcert", "clientkey", "tlskey", "statickey", "pkc12key"};
const char *const kOpenVpnActions[] = {"upload", "download", "restart"};

std::atomic<bool> g_openvpn_restarting{false};

// Stops the client, waits until it says it has stopped (at most 50 checks a second apart),
// writes its configuration anew and starts it again.
void restart_openvpn()
{
    nvram_set_no_modify_flag("OpenVPN.Enabled", "no");
    run_network_script(NetworkScriptVerb::openvpn_stop);
    for (int check = 1; !nvram_safe_get("OpenVPN.Status").empty() && check < kStopChecks; ++check)
        SLEEP(1, 0);
    SLEEP(1, 0);
    g_S_GenerateOpenVPNConfig();
    nvram_set_no_modify_flag("OpenVPN.Enabled", "yes");
    nvram_set_no_modify_flag("OpenVPN.Status", "Try to connect");
    run_network_script(NetworkScriptVerb::openvpn_restart);
    g_openvpn_restarting.store(false, std::memory_order_release);
}

// The restart takes up to a minute: it runs on its own thread, one at a time, and the request is
// answered at once.
void start_openvpn_restart()
{
    bool idle = false;
    if (!g_openvpn_restarting.compare_exchange_strong(idle, true, std::memory_order_acq_rel))
        return;  // the one running brings the client up with the newest files
    try {
        std::thread(restart_openvpn).detach();
    } catch (const std::system_error &) {
        g_openvpn_restarting.store(false, std::memory_order_release);
    }
}

void openvpn_upload(httpd_fd *conn, const OpenVpnFile &file, const std::string &folder)
{
    std::string path = folder + "/" + file.file;
    if (file.key && usable_folder(folder) && make_private_dir(folder) && write_private_file(path + ".bak", uploaded_file(conn))) {
        nvram_set(file.key, path.c_str());
        update_www("asp/openvpn.asp", 0);
    }
    release_upload(conn);
    do_file_with_thread("asp/openvpn.asp", conn);
}

void openvpn_download(httpd_fd *conn, const OpenVpnFile &file, const std::string &folder)
{
    if (file.secret || !usable_folder(folder))
        return;  // a private key never leaves the camera
    std::string path = folder + "/" + file.file + ".bak";  // an upload's staged file
    if (std::strcmp(file.type, kOpenVpnGeneratedType) == 0) {
        path = folder + "/" + file.file;
        if (get_file_len(path.c_str()) <= 0)
            g_S_GenerateOpenVPNConfig();
        else
            path = folder + "_bak/" + file.file + ".bak";
    }
    do_file_with_thread_library(path.c_str(), conn);
}

// ---- 802.1X ----

const char *const k8021xTypes[] = {"cacert", "clientcert", "clientkey"};
const char *const k8021xActions[] = {"upload", "download", "remove"};

struct Ieee8021xFile {
    const char *type;
    const char *file;
    const char *key;
};
const Ieee8021xFile k8021xFiles[] = {
    {"cacert", "ca.crt", "Network.8021X.TLSCA"},
    {"clientcert", "client.crt", "Network.8021X.TLSClientCert"},
    {"clientkey", "client.key", "Network.8021X.TLSClientKey"},
};

const Ieee8021xFile &ieee8021x_file(const std::string &type)
{
    for (const Ieee8021xFile &f : k8021xFiles)
        if (type == f.type)
            return f;
    return k8021xFiles[0];
}

// The extension an uploaded name ends in: the first ".crt" (or else ".pem", or ".key") must be
// its end. Nothing else of the name is used.
bool ends_in_first(const std::string &name, const char *extension)
{
    size_t at = name.find(extension);
    return at != std::string::npos && at + std::strlen(extension) == name.size();
}

// Installs the uploaded certificate or key; true when the installed file now holds it.
bool ieee8021x_install(httpd_fd *conn, const Ieee8021xFile &file, const std::string &folder, bool pem)
{
    std::string_view upload = uploaded_file(conn);
    std::string path = folder + "/" + file.file;
    std::optional<std::string> data;
    if (pem)
        data = certificate_pem_to_der(upload);  // what does not parse installs nothing
    else
        data = std::string(upload);
    if (!data || data->empty() || !make_private_dir(folder) || !write_private_file(path, *data))
        return false;
    nvram_set(file.key, path.c_str());
    return true;
}

void answer_8021x(httpd_fd *conn, bool ok)
{
    if (brand_is("Brask"))
        write_answer(conn, ok ? "OK\r\n" : "Fail\r\n");
    else
        do_file_with_thread("asp/8021x.asp", conn);
}
}  // namespace

extern "C" {

int openvpnconfig_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    if (!conn)
        return CGI_FAIL;
    UrlRequest r = read_request(url, kOpenVpnTypes, kOpenVpnActions);
    if (!stored_is("Properties.Network.OpenVPN", "yes") || r.action.empty() ||
        (r.action == "upload" && r.type == kOpenVpnGeneratedType) || (r.action != "restart" && r.type.empty()))
        return refuse(conn, "[MSG_OPENVPNNOTSUPPORT]", r.language, RefusalHead::page);
    if (r.action == "upload")
        return receive_file(method, url, conn, content_length, r.language, RefusalHead::page);
    const OpenVpnFile *file = openvpn_file(r.type);
    set_disposition(conn, file ? file->file : "");
    return CGI_DONE;
}

void openvpnconfig_cgi_out(const char *path, httpd_fd *conn)
{
    if (!conn)
        return;
    UrlRequest r = read_request(path, kOpenVpnTypes, kOpenVpnActions);
    std::string folder = nvram_safe_get("OpenVPN.ConfigFolder");
    const OpenVpnFile *file = openvpn_file(r.type);
    if (r.action == "upload" && file)
        openvpn_upload(conn, *file, folder);
    else if (r.action == "download" && file)
        openvpn_download(conn, *file, folder);
    else if (r.action == "restart")
        start_openvpn_restart();
    release_upload(conn);
}

int IEEE8021Xconfig_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    if (!conn)
        return CGI_FAIL;
    UrlRequest r = read_request(url, k8021xTypes, k8021xActions);
    if (!stored_is("Properties.Network.8021X", "yes") || r.type.empty() || r.action.empty())
        return refuse(conn, "[MSG_8021XNOTSUPPORT]", r.language, RefusalHead::cookie);
    if (r.action == "upload")
        return receive_file(method, url, conn, content_length, r.language, RefusalHead::cookie);
    if (r.action == "download")
        set_disposition(conn, ieee8021x_file(r.type).file);
    return CGI_DONE;
}

void IEEE8021Xconfig_cgi_out(const char *path, httpd_fd *conn)
{
    if (!conn)
        return;
    UrlRequest r = read_request(path, k8021xTypes, k8021xActions);
    std::string folder = nvram_safe_get("Network.8021X.RootFolder");
    const Ieee8021xFile &file = ieee8021x_file(r.type);
    std::string installed = folder + "/" + file.file;
    if (r.type.empty() || !usable_folder(folder)) {
        // nothing to act on
    } else if (r.action == "download") {
        if (r.type != "clientkey")  // a private key never leaves the camera
            do_file_with_thread_library(installed.c_str(), conn);
    } else if (r.action == "remove") {
        nvram_set(file.key, "");
        remove_file(installed);
        if (brand_is("Brask"))
            write_answer(conn, "OK\r\n");
        else
            do_file_with_thread("asp/8021x.asp", conn);
    } else if (r.action == "upload") {
        std::string name = conn->cgi_file_name;
        bool key = r.type == "clientkey";
        bool crt = !key && ends_in_first(name, ".crt");
        bool pem = !key && !crt && ends_in_first(name, ".pem");
        if (key ? !ends_in_first(name, ".key") : !crt && !pem) {
            if (brand_is("Brask"))
                write_answer(conn, "Fail\r\n");
        } else {
            answer_8021x(conn, ieee8021x_install(conn, file, folder, pem));
        }
    }
    release_upload(conn);
}

}  // extern "C"

}  // namespace camcgi
