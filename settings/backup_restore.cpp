#include "settings/backup_restore.h"

#include "core/file_sender.h"
#include "platform/backup_cipher.h"
#include "platform/nvram.h"
#include "platform/private_files.h"
#include "platform/reboot.h"
#include "platform/syslog.h"
#include "settings/admin_replies.h"
#include "settings/handlers_reboot.h"
#include "settings/pipe_commands.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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
