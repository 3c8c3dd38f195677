// config/eventsetup.cgi: the event model as four lines of ";"-separated records, and single
// record changes and deletes through the event-setup record operations.
#pragma once
#include "camcgi/httpd.h"

#include <string>

extern "C" {
int g_F_n_EventSetupCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                          int content_length);
void g_S_EventSetupCGIOut(const char *url, httpd_fd *conn);
}

namespace camcgi {
// The records of each list, "null" for an empty slot; key enciphers the user names, passwords,
// sender and receivers (empty without a key).
std::string setup_server_list(const char *key);
std::string setup_media_list();
std::string setup_event_list();
std::string setup_recording_list();
}  // namespace camcgi
