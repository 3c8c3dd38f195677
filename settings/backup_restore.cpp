#include "settings/backup_restore.h"

#include "core/file_sender.h"
#include "core/message_pages.h"
#include "core/template_engine.h"
#include "core/upload.h"
#include "platform/backup_cipher.h"
#include "platform/nvram.h"
#include "platform/private_files.h"
#include "platform/reboot.h"
#include "platform/syslog.h"
#include "settings/admin_replies.h"
#include "settings/handlers_reboot.h"
#include "settings/pipe_commands.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <system_error>
#include <thread>

namespace camcgi {

namespace {
constexpr char kDisposition[] = "Content-Disposition: attachment; filename=backup.bin";
constexpr char kEncBackupPrefix[] = "/tmp/encbackup.bin";

// The settings as a backup body, in memory: the plain body never lies in a file.
std::optional<std::string> backup_body()
{
    char *data = nullptr;
    size_t size = 0;
    FILE *mem = open_memstream(&data, &size);
    if (!mem)
        return std::nullopt;
    bool ok = copy_param_to_fd(mem) == 0;
    ok = std::fclose(mem) == 0 && ok;
    std::optional<std::string> body;
    if (ok && data)
        body.emplace(data, size);
    std::free(data);
    return body;
}

constexpr int kRestoreMax = 196608;
constexpr int kRestoreAnswerMs = 4000;
constexpr size_t kProductSize = 64;

enum class UploadCheck { ok, bad_size, other_product };

// The upload is a backup of this product: 1 to 196,608 bytes, the same product number (any case).
UploadCheck check_backup(const httpd_fd *conn, std::string &theirs)
{
    if (conn->cgi_file_size < 1 || conn->cgi_file_size > kRestoreMax)
        return UploadCheck::bad_size;
    char product[kProductSize] = {};
    if (conn->cgi_file_size > 4)
        restore_file_safe_get(conn->cgi_file_start + 4, "Brand.ProdNbr", product, sizeof product);
    theirs = product;
    return strcasecmp(product, nvram_safe_get("Brand.ProdNbr").c_str()) == 0 ? UploadCheck::ok
                                                                               : UploadCheck::other_product;
}

// The upload's body replaces the stored settings; the upload is gone afterwards either way.
bool restore_upload(httpd_fd *conn)
{
    std::string_view body = uploaded_file(conn);
    bool restored = !body.empty() && restore_param_from_client(body.data(), static_cast<int>(body.size())) == CGI_DONE;
    release_upload(conn);
    return restored;
}

// restorefile.cgi's whole answer, the head included when the dispatcher sends none.
void answer_restore(httpd_fd *conn, const char *result, bool with_head)
{
    std::string reply;
    if (with_head) {
        std::string cookie = brask_cookie_line(conn);
        reply = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n" + (cookie.empty() ? "" : cookie + "\r\n") + "\r\n";
    }
    reply += std::string("restore=") + result + "\r\n\n\r\n";
    write_answer(conn, reply, kRestoreAnswerMs);
}

int refuse_restore(httpd_fd *conn, const char *result, int code)
{
    release_upload(conn);
    answer_restore(conn, result, true);
    return code;
}

void factory_default_out(httpd_fd *conn, const char *tag, int (*reset)(void *))
{
    const char *redirect = get_cgi("redirect");
    queue_only_tag(tag);
    answer_pending_restart(conn, redirect);
    init_cgi(nullptr);
    reset(conn ? conn->stream : nullptr);
}
}  // namespace

extern "C" {

int backup_cgi_in(const char *, const char *, httpd_fd *conn, const char *, int)
{
    if (conn)
        std::snprintf(conn->extra_header, sizeof conn->extra_header, "%s", kDisposition);
    return CGI_DONE;
}

void backup_cgi_out(const char *path, httpd_fd *conn)
{
    if (!conn || !conn->stream)
        return;
    if (!path || !std::strstr(path, "backupd.cgi")) {
        copy_param_to_fd(conn->stream);
        return;
    }
    std::optional<std::string> body = backup_body();
    std::optional<std::string> text;
    if (body)
        text = backup_encipher(*body, nvram_safe_get("%s", kBackupPassphraseKey));
    std::optional<std::string> file = text ? write_temp_file(kEncBackupPrefix, *text) : std::nullopt;
    if (!file) {
        sys_log(LOG_ERR, "backupd.cgi: no enciphered backup could be made");
        return;  // the head goes out without a body
    }
    do_file_with_thread_delete_after(file->c_str(), conn);
}

int restore_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    int result = cgi_file_in(method, url, conn, content_length);
    if (!conn)
        return result;
    std::string language = language_from_url(url);
    if (result != CGI_DONE) {
        // A body that could not be read (malformed, chunked, short, too long) still gets its
        // page after a head, never an empty reply.
        send_cgi_page_head(conn);
        send_cgi_error(conn, result == CGI_UPLOAD_SIZE ? "[MSG_FILELENGTHERR]" : "[MSG_FWCHECKSUMERR]",
                       language.c_str(), nullptr, nullptr, 0);
        release_upload(conn);
        return CGI_ERROR_PAGE_SENT;
    }
    std::string theirs;
    UploadCheck check = check_backup(conn, theirs);
    if (check == UploadCheck::ok)
        return CGI_DONE;
    send_cgi_page_head(conn);  // the page is answered before the dispatcher's head
    if (check == UploadCheck::bad_size)
        send_cgi_error(conn, "[MSG_FILELENGTHERR]", language.c_str(), nullptr, nullptr, 0);
    else
        send_cgi_error(conn, "[MSG_MODELNAMEERR]", language.c_str(), nvram_safe_get("Brand.ProdNbr").c_str(),
                       theirs.c_str(), 0);
    release_upload(conn);
    return CGI_ERROR_PAGE_SENT;
}

void restore_cgi_out(const char *path, httpd_fd *conn)
{
    if (!conn)
        return;
    const bool quiet = path && std::strstr(path, "redirect=none");
    if (!restore_upload(conn)) {
        if (!quiet)
            send_cgi_error(conn, "[MSG_FWCHECKSUMERR]", language_from_url(path).c_str(), nullptr, nullptr, 0);
        return;
    }
    queue_only_tag("[RESTORE_PARAM]");
    if (!quiet && conn->stream)
        do_redirect(conn->stream, param_cgi_response ? param_cgi_response : "");
    run_network_script(NetworkScriptVerb::upnp_nat_stop);
    REBOOT(conn->stream);
}

int restorefile_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    int result = cgi_file_in(method, url, conn, content_length);
    if (!conn)
        return result;
    if (result != CGI_DONE)
        return refuse_restore(conn, "GET_FILE_ERR", result);
    if (url && std::strstr(url, "restorefiled.cgi") && !g_F_n_HandleEncBackup(conn))
        return refuse_restore(conn, "FILE_LENGTH_ERR", CGI_ERROR_PAGE_SENT);
    std::string theirs;
    switch (check_backup(conn, theirs)) {
    case UploadCheck::bad_size:
        return refuse_restore(conn, "FILE_LENGTH_ERR", CGI_ERROR_PAGE_SENT);
    case UploadCheck::other_product:
        return refuse_restore(conn, "MODEL_NAME_ERR", CGI_ERROR_PAGE_SENT);
    case UploadCheck::ok:
        break;
    }
    return CGI_DONE;
}

void restorefile_cgi_out(const char *, httpd_fd *conn)
{
    if (!conn)
        return;
    if (!restore_upload(conn)) {
        answer_restore(conn, "CHECKSUM_ERR", false);
        return;
    }
    // The worker only waits and reboots: the queued tag is written here, on the request thread.
    queue_only_tag("[RESTORE_PARAM]");
    bool started = true;
    try {
        std::thread(g_S_DoRestore).detach();
    } catch (const std::system_error &) {
        started = false;
    }
    answer_restore(conn, "OK", false);
    if (!started)
        g_S_DoRestore();  // no thread to spare: the reboot still follows the answer
}

int g_F_n_HandleEncBackup(httpd_fd *conn)
{
    std::string_view text = uploaded_file(conn);
    if (text.empty())
        return 0;
    std::optional<std::string> plain = backup_decipher(text, nvram_safe_get("%s", kBackupPassphraseKey));
    if (!plain || plain->empty() || plain->size() > static_cast<size_t>(INT32_MAX) - 1)
        return 0;
    char *buf = static_cast<char *>(alloc_upload_buffer(plain->size() + 1));  // a NUL ends the body's text
    if (!buf)
        return 0;
    std::memcpy(buf, plain->data(), plain->size());
    release_upload(conn);
    conn->upload_buffer = buf;
    conn->cgi_file_start = buf;
    conn->cgi_file_size = static_cast<int>(plain->size());
    return 1;
}

void g_S_DoRestore(void)
{
    SLEEP(2, 0);
    run_network_script(NetworkScriptVerb::upnp_nat_stop);
    REBOOT(nullptr);
}

int factorydefault_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    return cgi_in(method, url, conn, content_length, "factorydefault.cgi");
}

void factorydefault_cgi_out(const char *, httpd_fd *conn)
{
    if (!param_cgi_response) {
        sys_log(LOG_ERR, "factorydefault_cgi_out : param_cgi_response fail");
        init_cgi(nullptr);
        return;
    }
    factory_default_out(conn, "[FACTORY_DEFAULT]", handle_factorydefault);
}

int hardfactorydefault_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *, int content_length)
{
    return cgi_in(method, url, conn, content_length, "hardfactorydefault.cgi");
}

void hardfactorydefault_cgi_out(const char *, httpd_fd *conn)
{
    factory_default_out(conn, "[HARD_FACTORY_DEFAULT]", handle_hardfactorydefault);
}

}  // extern "C"

}  // namespace camcgi
