// Building the page tree /tmp/www from the read-only web root /www: folders linked, pages
// rendered by the template engine.
#include "core/page_tree.h"

#include "core/template_engine.h"
#include "platform/command_runner.h"
#include "platform/files.h"
#include "platform/nvram.h"
#include "platform/path_root.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <thread>
#include <unistd.h>

namespace camcgi {

namespace {

// Page rows that stand for many pages; none of them names a page to render.
const char *const kWildcardPages[] = {"**.asp**", "root/*.asp", "admin/*.asp", "viewer/*.asp"};

// Pages of the second flavour's tree.
const char *const kBraskPages[] = {"index.asp", "index-2.asp", "asp/var.js"};

bool brand_is(const char *brand)
{
    return strcasecmp(nvram_safe_get("Brand.Brand").c_str(), brand) == 0;
}

// Replaces /tmp/www/<name> by a symbolic link to /www/<name>.
void link_into_tree(const char *name)
{
    std::string link = std::string("/tmp/www/") + name;
    remove_tree(link);
    if (::symlink(root_path(std::string("/www/") + name).c_str(), root_path(link).c_str()) != 0)
        fprintf(stderr, "create_www: cannot link %s: %s\n", link.c_str(), strerror(errno));
}

bool is_wildcard_page(const char *pattern)
{
    for (const char *w : kWildcardPages)
        if (std::strcmp(pattern, w) == 0)
            return true;
    return false;
}

void render_page_rows()
{
    for (const MimeHandlerRow *row = mime_web_handlers; row->pattern && row->pattern[0]; ++row) {
        if (!std::strstr(row->pattern, ".asp") || is_wildcard_page(row->pattern))
            continue;
        update_www(row->pattern, row->www_mode);
        printf("update %s\n", row->pattern);
        // A short breath between pages; it is no wait anything depends on.
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

}  // namespace

extern "C" CAMCGI_EXPORT int create_www(void)
{
    make_dirs("/tmp/www", 0777);
    const bool brask = brand_is("Brask");
    const bool zelm = brand_is("Zelm");
    if (brask)
        link_into_tree("newui");
    link_into_tree("js");
    link_into_tree("classes");

    bool unpacked = false;
    if (zelm) {
        for (const char *name : {"control", "live", "setup"})
            link_into_tree(name);
        unpacked = file_exists("/mnt/mtd/www.tgz");
        if (unpacked) {
            run_command("tar zxvf " + shell_quote(root_path("/mnt/mtd/www.tgz")) + " -C " +
                        shell_quote(root_path("/tmp/www/")) + " &");
        } else {
            link_into_tree("lang");
            link_into_tree("licenses");
        }
    }
    if (!unpacked) {
        link_into_tree("images");
        link_into_tree("css");
    }

    if (brask) {
        for (const char *page : kBraskPages)
            update_www(page, 0);
    } else {
        render_page_rows();
    }
    // Paths are resolved against the tree itself; the working directory follows for callers
    // that open pages by relative name.
    return ::chdir(root_path("/tmp/www").c_str());
}

}  // namespace camcgi
