#include "host/library_dispatch.h"

#include "platform/nvram.h"

#include <cstdio>
#include <dlfcn.h>
#include <strings.h>

namespace {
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
                return second(conn, path, url, authorization, content_length, method, nullptr, 1);
            };
        }
        fprintf(stderr, "camcgi-host: warning: the library has no second-flavour dispatcher; "
                        "serving the first flavour\n");
    }
    // Own names first, older names only when nothing answers to the own name: otherwise the
    // older name "**param.cgi**" of the config.cgi row would take setparam.cgi. A first-flavour
    // 404 means no row matched, so nothing of the request has been read or answered yet.
    return [](httpd_fd *conn, const char *path, const char *url, const char *authorization, int content_length,
              const char *method) {
        int status = cgi_mime_handler(conn, path, url, authorization, content_length, method, 0);
        if (status != 404)
            return status;
        return cgi_mime_handler(conn, path, url, authorization, content_length, method, 1);
    };
}
