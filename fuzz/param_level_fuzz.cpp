// The access level a parameter CGI request needs, from its URL, as the row of the CGI checks it;
// and the invariant behind it: whatever the query, everything the row's own handler would set,
// list or do is within the level the row's check demands. The level function is the one the
// dispatch row names (do_param_auth reads a listing, do_param_fields_auth does not), and each
// handler is modelled by what it does with the fields its own input function parsed.
#include "camcgi/httpd.h"
#include "core/http_auth.h"
#include "core/param_level.h"
#include "fuzz/fuzz_input.h"
#include "platform/nvram.h"
#include "platform/nvram_format.h"
#include "platform/path_root.h"
#include "settings/onvif_profiles.h"
#include "settings/param_cgis.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// Every CGI whose row checks its level from its parameters.
const char *const kCgis[] = {"getparam.cgi",   "setparam.cgi", "param.cgi",          "config.cgi",
                             "innerconfig.cgi", "onvif.cgi",   "innerconfigptz.cgi", "userdeftext.cgi"};
constexpr size_t kCgiCount = sizeof kCgis / sizeof kCgis[0];

// The dispatch row of a CGI, as the library's table holds it.
const MimeHandlerRow *row_of(const char *cgi)
{
    const std::string pattern = std::string("**") + cgi + "**";
    for (const MimeHandlerRow *r = mime_handlers; r->pattern && *r->pattern; ++r)
        if (pattern == r->pattern || (r->alt_pattern && pattern == r->alt_pattern))
            return r;
    return nullptr;
}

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
        if (r->get_level != ACCESS_NEVER && !is_password_key(schema_key(*r)) && key_in_groups(schema_key(*r), groups))
            need = std::max(need, get_level_of(*r));  // a key no one may read, or a secret, is never listed below it
    return need;
}

// The highest set level of the schema keys the parsed fields name, and at least the administrator's.
uint32_t set_need()
{
    uint32_t need = ACCESS_ADMIN;  // any change, and any other action
    for (const ParamSchemaRow *r = variables; r && r->group; ++r)
        if (r->name && get_cgi(schema_key(*r).c_str()))
            need = std::max(need, r->set_level);
    return need;
}

// What the handler of cgi does with url, as its own input function reads it: the level that
// would need.
uint32_t handler_need(const char *cgi, const std::string &url, httpd_fd &conn)
{
    const std::string name = cgi;
    if (name == "getparam.cgi") {
        size_t q = url.find('?');
        return q == std::string::npos ? 0 : listed_level(url.substr(q + 1));  // listed undecoded
    }
    if (name == "userdeftext.cgi")
        return ACCESS_ADMIN;  // its file part rewrites the on-screen text, whatever the fields
    int (*input)(const char *, const char *, httpd_fd *, const char *, int) =
        name == "setparam.cgi"                                        ? setparam_cgi_in
        : name == "onvif.cgi"                                         ? onvif_cgi_in
        : name == "innerconfig.cgi" || name == "innerconfigptz.cgi" ? innerparam_cgi_in
                                                                      : param_cgi_in;
    if (input("GET", url.c_str(), &conn, nullptr, 0) != CGI_DONE)
        return 0;  // nothing is done
    const char *action = get_cgi("action");
    const char *group = get_cgi("group");
    uint32_t need;
    if (name == "onvif.cgi") {
        need = set_need();  // it updates profiles and answers with its page whatever the action says
    } else if (name == "innerconfigptz.cgi") {
        need = ACCESS_ADMIN;  // it moves the camera and edits presets whatever the action says
    } else if (name == "setparam.cgi" || (action && strcasecmp(action, "update") == 0)) {
        need = set_need();
    } else if (action && strcasecmp(action, "list") == 0) {
        need = listed_level(group ? group : "");
    } else {
        need = ACCESS_ADMIN;
    }
    init_cgi(nullptr);
    return need;
}

// The level the CGI's own row demands for url, through the level function the row names.
std::optional<uint32_t> row_level(const char *cgi, const std::string &url)
{
    const MimeHandlerRow *row = row_of(cgi);
    if (!row)
        __builtin_trap();  // a parameter CGI without its row
    if (row->auth == do_param_auth)
        return camcgi::param_auth_level(url.c_str());
    if (row->auth == do_param_fields_auth)
        return camcgi::param_fields_level(url.c_str(), row->access_level);
    __builtin_trap();  // a parameter row checked some other way: model it here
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
    const char *cgi = kCgis[data[0] % kCgiCount];
    std::vector<char> rest = fuzz_c_text(data + 1, size - 1);
    std::string request = std::string("/") + cgi + "?" + rest.data();
    std::optional<uint32_t> level = row_level(cgi, request);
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
