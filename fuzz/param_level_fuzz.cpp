// The access level a parameter CGI request needs, from its URL; and the invariant behind it:
// whatever the query, every setting the CGI's own handler would set or list is within the
// level the check demands.
#include "camcgi/httpd.h"
#include "core/param_level.h"
#include "fuzz/fuzz_input.h"
#include "platform/nvram.h"
#include "platform/nvram_format.h"
#include "platform/path_root.h"
#include "settings/param_cgis.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <strings.h>
#include <unistd.h>

namespace {
char g_root[] = "/tmp/camcgi-fuzz-XXXXXX";
void remove_root()
{
    rmdir(g_root);
}

const char *const kCgis[] = {"getparam.cgi", "setparam.cgi", "param.cgi", "config.cgi"};

std::string schema_key(const ParamSchemaRow &r)
{
    return r.name ? std::string(r.group) + "." + r.name : std::string(r.group);
}

uint32_t get_level_of(const ParamSchemaRow &r)
{
    return static_cast<int32_t>(r.get_level) >= 0 ? r.get_level : ACCESS_ADMIN;
}

// The highest get level among the schema keys a listing of these groups shows.
uint32_t listed_level(const std::string &groups)
{
    uint32_t need = 0;
    for (const ParamSchemaRow *r = variables; r && r->group; ++r)
        if (r->get_level != ACCESS_NEVER && key_in_groups(schema_key(*r), groups))
            need = std::max(need, get_level_of(*r));  // a key no one may read is never listed
    return need;
}

// What the handler of cgi does with url, as its own input function reads it: the level that
// would need.
uint32_t handler_need(const char *cgi, const std::string &url, httpd_fd &conn)
{
    if (std::string(cgi) == "getparam.cgi") {
        size_t q = url.find('?');
        return q == std::string::npos ? 0 : listed_level(url.substr(q + 1));  // listed undecoded
    }
    int (*input)(const char *, const char *, httpd_fd *, const char *, int) =
        std::string(cgi) == "setparam.cgi" ? setparam_cgi_in : param_cgi_in;
    if (input("GET", url.c_str(), &conn, nullptr, 0) != CGI_DONE)
        return 0;  // nothing is done
    const char *action = get_cgi("action");
    const char *group = get_cgi("group");
    uint32_t need = ACCESS_ADMIN;  // any change, and any other action
    if (std::string(cgi) == "setparam.cgi" || (action && strcasecmp(action, "update") == 0)) {
        for (const ParamSchemaRow *r = variables; r && r->group; ++r)
            if (r->name && get_cgi(schema_key(*r).c_str()))
                need = std::max(need, r->set_level);
    } else if (action && strcasecmp(action, "list") == 0) {
        need = listed_level(group ? group : "");
    }
    init_cgi(nullptr);
    return need;
}
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Nothing the handlers read or write may reach the real system paths.
    if (!mkdtemp(g_root))
        std::abort();
    std::atexit(remove_root);
    set_path_root(g_root);
    cgi_lib_init();
    return 0;
}

using namespace camcgi;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<char> url = fuzz_c_text(data, size);
    (void)param_auth_level(url.data());

    if (size < 1)
        return 0;
    const char *cgi = kCgis[data[0] % 4];
    std::vector<char> rest = fuzz_c_text(data + 1, size - 1);
    std::string request = std::string("/") + cgi + "?" + rest.data();
    std::optional<uint32_t> level = param_auth_level(request.c_str());
    if (!level)
        return 0;  // refused outright

    FILE *sink = std::fopen("/dev/null", "w");
    httpd_fd conn{};
    conn.fd = -1;  // a request without a client: nothing is sent
    conn.stream = sink;
    std::snprintf(conn.url, sizeof conn.url, "%s", request.c_str());
    std::snprintf(conn.method, sizeof conn.method, "GET");
    uint32_t need = handler_need(cgi, request, conn);
    init_cgi(nullptr);
    std::fclose(sink);
    if (*level < need)
        __builtin_trap();  // the handler acts on a setting its check did not see
    return 0;
}
