// Listings of settings for the parameter CGIs.
#include "camcgi/httpd.h"
#include "core/login_sessions.h"
#include "platform/files.h"
#include "platform/nvram.h"
#include "platform/syslog.h"
#include "platform/timed_io.h"
#include "settings/listing_rights.h"
#include "settings/pipeline.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace camcgi {

namespace {
constexpr int kListingMax = GETPARAM_RESULT_SIZE - 3;  // room for the closing "\n\r\n"
constexpr int kListTimeoutMs = 4000;
constexpr size_t kPrivateKeySize = 65;
const char kListEnd[] = "\n\r\n";
}

extern "C" int list_param(httpd_fd *conn)
{
    bool super = take_listing_caller_is_super();
    if (!getparam_result) {
        sys_log(LOG_ERR, "list_param : getparam_result fail");
        return -1;
    }
    std::memset(getparam_result, 0, GETPARAM_RESULT_SIZE);
    const char *field = get_cgi("group");
    std::string group = field ? field : "";
    int n;
    if (conn && std::strstr(conn->url, "/config/configd.cgi?")) {
        // Without the session's key, password values are left out rather than shown in the clear.
        char key[kPrivateKeySize] = {};
        g_F_s_GetPrivateKeyByCookie(conn->uid, key);
        n = list_nvram_param_withAES(key, group.c_str(), getparam_result, kListingMax);
        super = session_level(conn->uid) == std::optional<uint32_t>(ACCESS_SUPER);
    } else {
        n = list_nvram_param(group.c_str(), getparam_result, kListingMax);
    }
    // Secrets are the super user's to read: below that level they are left out.
    if (!super)
        n = drop_password_lines(getparam_result, n < 0 ? 0 : n);
    if (n < 0)
        n = 0;
    std::memcpy(getparam_result + n, kListEnd, sizeof kListEnd);
    if (conn)
        write_with_timeout(conn->fd, getparam_result, n + 3, kListTimeoutMs);
    return CGI_DONE;
}

extern "C" CAMCGI_EXPORT void param_file_output(const char * /*url*/, httpd_fd *conn)
{
    std::optional<std::string> text = read_file("/mnt/all_list.txt");
    if (text && conn && conn->stream) {
        std::fwrite(text->data(), 1, text->size(), conn->stream);
        std::fflush(conn->stream);
    }
    init_cgi(nullptr);
}

}  // namespace camcgi
