// The CGIs that lead into the talk-back: uploads from clients (transmit.cgi, toserver.cgi,
// toserverd.cgi) and from programs on the camera (ctrlserveraudioout.cgi), and WAV playback.
#pragma once
#include "camcgi/httpd.h"

#include <optional>
#include <string>

extern "C" {
int transmit_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                    int content_length);
int ctrlserveraudioout_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                              int content_length);
int playwav_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                   int content_length);
void playwav_cgi_out(const char *path, httpd_fd *conn);
}

namespace camcgi {
// The clip a playwav.cgi filepath may name, normalised: a regular file in /etc/wav/ or the
// uploaded clip; nullopt for anything else.
std::optional<std::string> playable_clip(const std::string &filepath);
}  // namespace camcgi
