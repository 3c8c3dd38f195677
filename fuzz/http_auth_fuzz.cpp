// Basic and Digest Authorization headers through the account check, without a socket.
#include "core/http_auth.h"
#include "fuzz/fuzz_input.h"
#include "platform/nvram.h"
#include "platform/path_root.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

using namespace camcgi;

namespace {
char g_root[] = "/tmp/camcgi-fuzz-XXXXXX";
void remove_root()
{
    rmdir(g_root);
}
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Nothing the check reads or writes may reach the real system paths.
    if (!mkdtemp(g_root))
        std::abort();
    std::atexit(remove_root);
    set_path_root(g_root);
    nvram_set("user.username", "admin,oper,view");
    nvram_set("user.password", "adminpw,operpw,viewpw");
    nvram_set("user.group", "administrator,operator,viewer");
    nvram_set("user.ptzcontrol", ",,");
    nvram_set("user.superusername", "admin");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    uint32_t level = data[0] % 6;
    std::vector<char> authorization = fuzz_c_text(data + 1, size - 1);

    httpd_fd conn{};
    conn.fd = -1;  // no socket: a 401 is built but not sent
    std::snprintf(conn.url, sizeof conn.url, "/cgi-bin/admin/param.cgi");
    std::snprintf(conn.method, sizeof conn.method, "GET");
    std::snprintf(conn.peer_ip, sizeof conn.peer_ip, "192.0.2.1");
    std::snprintf(conn.user_agent, sizeof conn.user_agent, "%s", (data[0] & 0x80) ? "Chrome" : "curl");
    (void)handle_auth(&conn, authorization.data(), level, 1);

    char user_name[64];
    char password[64];
    std::memset(user_name, 'U', sizeof user_name);
    std::memset(password, 'P', sizeof password);
    query_password_username(authorization.data(), user_name, password);
    return 0;
}
