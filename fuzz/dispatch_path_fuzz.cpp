// Request paths through the first flavour's dispatcher, over its own tables' patterns: the row
// whose level is checked is the row of the name the output function acts on, and every
// spelling of a name ("//", "/./") meets that same row.
#include "camcgi/httpd.h"
#include "core/dispatch.h"
#include "core/page_path.h"
#include "fuzz/fuzz_input.h"
#include "platform/path_root.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

using namespace camcgi;

namespace {
char g_root[] = "/tmp/camcgi-fuzz-XXXXXX";
void remove_root()
{
    rmdir(g_root);
}

std::vector<MimeHandlerRow> g_web, g_cgi;
const MimeHandlerRow *g_checked = nullptr;  // the row whose level was checked
std::string g_acted_on;                     // the path the output function was given

int record_check(const char *, httpd_fd *, const char *, int, MimeHandlerRow *row, int)
{
    g_checked = row;
    return CGI_DONE;
}

void record_output(const char *path, httpd_fd *)
{
    g_acted_on = path;
}

// The table's patterns, every row checked and answered by the recorders.
std::vector<MimeHandlerRow> recording(const MimeHandlerRow *table)
{
    std::vector<MimeHandlerRow> rows;
    for (const MimeHandlerRow *r = table; r->pattern && r->pattern[0]; ++r) {
        MimeHandlerRow copy = *r;
        copy.input = nullptr;
        copy.output = record_output;
        copy.auth = record_check;
        rows.push_back(copy);
    }
    rows.push_back({"", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0});
    return rows;
}

struct Met {
    const MimeHandlerRow *row = nullptr;
    std::string acted_on;
};

Met dispatch(const std::string &path)
{
    g_checked = nullptr;
    g_acted_on.clear();
    httpd_fd conn{};
    conn.fd = -1;  // no client: the head goes nowhere
    std::string url = "/" + path;
    int status = dispatch_first_flavour(g_web.data(), g_cgi.data(), &conn, path.c_str(), url.c_str(), nullptr, 0,
                                        "GET", 1);
    if (status != 200)
        return {};
    if (!g_checked)
        __builtin_trap();  // answered without the row's check
    return {g_checked, g_acted_on};
}

// The name part of a path as the dispatcher reads it.
std::string name_part(const std::string &path)
{
    size_t start = path.find_first_not_of('?');
    if (start == std::string::npos)
        return {};
    return path.substr(start, path.find('?', start) - start);
}

// Another spelling of the same name: a leading "./", and at each "/" of it a doubled "/" or a
// "/./", as the bits say.
std::string alias(const std::string &path, uint8_t bits)
{
    size_t start = path.find_first_not_of('?');
    if (start == std::string::npos)
        return path;
    size_t end = std::min(path.find('?', start), path.size());
    std::string out = path.substr(0, start);
    if (bits & 1)
        out += "./";
    int bit = 0;
    for (size_t i = start; i < end; ++i) {
        out += path[i];
        if (path[i] == '/') {
            bit = bit % 7 + 1;
            if (bits & (1 << bit))
                out += (bit % 2) ? "/" : "./";
        }
    }
    return out + path.substr(end);
}
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    if (!mkdtemp(g_root))
        std::abort();
    std::atexit(remove_root);
    set_path_root(g_root);
    g_web = recording(mime_web_handlers);
    g_cgi = recording(mime_handlers);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    std::vector<char> text = fuzz_c_text(data + 1, size - 1);
    std::string path = text.data();
    Met met = dispatch(path);
    if (!met.row)
        return 0;
    // The output acts on one spelling of the name, and that name meets the row that was checked.
    std::string name = name_part(met.acted_on);
    if (normalised_request_path(name) != name)
        __builtin_trap();
    if (dispatch(met.acted_on).row != met.row)
        __builtin_trap();
    // Any other spelling of the name meets the same row.
    std::string other = alias(path, data[0]);
    if (name_part(other).size() < 200 && name_part(path).size() < 200 && dispatch(other).row != met.row)
        __builtin_trap();
    return 0;
}
