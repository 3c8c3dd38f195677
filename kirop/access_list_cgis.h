// The inbound IP filter's allow and deny lists through the Kirop API: config/acces_list.cgi
// answers both lists and their capacity, config/acces.cgi adds a range to one or deletes one by
// position and then restarts the packet filter.
#pragma once
#include "camcgi/httpd.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace camcgi {
// An API range "<first>~<last>" as it is stored, "<low>-<high>" whichever way it came;
// nullopt for anything but two IPv4 or two IPv6 addresses.
std::optional<std::string> stored_range(const char *api_range);
// A delete position: "0", or a text whose leading decimal digits give 1 or more.
std::optional<size_t> list_index(std::string_view text);
}  // namespace camcgi

extern "C" {
int g_F_n_AccesListCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                         int content_length);
void g_S_AccesListCGIOut(const char *path, httpd_fd *conn);
int g_F_n_AccesCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                     int content_length);
void g_S_AccesCGIOut(const char *path, httpd_fd *conn);
}
