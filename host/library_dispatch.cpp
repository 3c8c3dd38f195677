#include "host/library_dispatch.h"

#include "platform/nvram.h"
#include "platform/timed_io.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <strings.h>

namespace {
// True when a row of the table the path meets answers to it by its own name: then the first
// flavour's 404 is that row's answer (a missing file, a row not built yet), not a missing row.
bool own_name_row(const char *path)
{
    while (*path == '?')
        ++path;
    const std::string name(path, std::strcspn(path, "?"));
    const size_t asp = name.find(".asp");
    const bool page = (asp != std::string::npos && asp + 4 == name.size()) ||
                      name.find("edevicedesc.xml") != std::string::npos;
    for (const MimeHandlerRow *row = page ? mime_web_handlers : mime_handlers; row->pattern && row->pattern[0]; ++row)
        if (match(row->pattern, name.c_str()))
            return true;
    return false;
}

// The second flavour's tables have no row for the root: a browser is sent to the page of its
// own tree that logs in.
int send_to_login_page(httpd_fd *conn)
{
    static const char kHead[] = "HTTP/1.1 302 Found\r\nLocation: /index-2.asp\r\nContent-Length: 0\r\n"
                                "Connection: close\r\n\r\n";
    write_with_timeout(conn->fd, kHead, static_cast<int>(sizeof kHead - 1), 1000);
    return 302;
}

using second_dispatcher_fn = int (*)(httpd_fd *conn, const char *path, const char *url,
                                     const char *authorization, int content_length, const char *method,
                                     void *reserved, int try_alternative);
}

Flavour brand_flavour()
{
    return strcasecmp(nvram_safe_get("Brand.Brand").c_str(), "Brask") == 0 ? Flavour::second : Flavour::first;
}

DispatchFn library_dispatch(Flavour flavour)
{
    if (flavour == Flavour::second) {
        void *sym = dlsym(RTLD_DEFAULT, "g_F_nBRASKCgiMimeHandler");
        if (sym) {
            auto second = reinterpret_cast<second_dispatcher_fn>(sym);
            return [second](httpd_fd *conn, const char *path, const char *url, const char *authorization,
                            int content_length, const char *method) {
                if (path && std::strcmp(path, "/") == 0)
                    return send_to_login_page(conn);
                return second(conn, path, url, authorization, content_length, method, nullptr, 1);
            };
        }
        fprintf(stderr, "camcgi-host: warning: the library has no second-flavour dispatcher; "
                        "serving the first flavour\n");
    }
    // Own names first, older names only when no row answers to the path's own name: otherwise
    // the older name "**param.cgi**" of the config.cgi row would take setparam.cgi, and a row
    // that answered 404 after reading the request would meet it a second time.
    return [](httpd_fd *conn, const char *path, const char *url, const char *authorization, int content_length,
              const char *method) {
        int status = cgi_mime_handler(conn, path, url, authorization, content_length, method, 0);
        if (status != 404 || !path || own_name_row(path))
            return status;
        return cgi_mime_handler(conn, path, url, authorization, content_length, method, 1);
    };
}
