// HTTP authentication of the first flavour's rows: Basic and Digest credentials against the
// camera's account lists and the level a row demands, the MAC-derived account of the "Brask"
// edition, and the 401 reply.
#pragma once
#include "camcgi/export.h"
#include "camcgi/httpd.h"
#include "core/digest_auth.h"

#include <cstdint>
#include <string>

namespace camcgi {
enum AuthScheme { AUTH_NONE = 0, AUTH_BASIC = 1, AUTH_DIGEST = 2 };

// The credentials one request carries.
struct Credentials {
    AuthScheme scheme = AUTH_NONE;
    std::string basic_user;
    std::string basic_password;
    DigestFields digest{};
    std::string target;  // the request target a Digest uri must equal
    bool stale = false;  // set by compare_account: a right Digest response on an old nonce
};
}  // namespace camcgi

extern "C" {
CAMCGI_EXPORT int do_auth(const char *url, httpd_fd *conn, const char *authorization, int url_len,
                          MimeHandlerRow *row, int send_401);
// The level of a parameter row whose handler lists, gets or sets: from what the fields ask.
int do_param_auth(const char *url, httpd_fd *conn, const char *authorization, int url_len,
                  MimeHandlerRow *row, int send_401);
// The level of a parameter row whose handler never reads "action" as a listing: the row's own
// level and the set levels of the keys named, whatever "action" says.
int do_param_fields_auth(const char *url, httpd_fd *conn, const char *authorization, int url_len,
                         MimeHandlerRow *row, int send_401);
// The fields of a POST body arrive after authentication: checks the levels they need, with
// the same credentials, the Digest uri against url. 1000, or 1002 with the 401 written.
int do_param_body_auth(const char *url, const char *body, httpd_fd *conn, const char *authorization);
// The account check against the lists; the Digest uri must equal conn->url.
int handle_auth(httpd_fd *conn, const char *authorization, uint32_t level, int send_401);
// Only the MAC-derived account passes; writes no reply.
int handle_auth_onlyMAC(httpd_fd *conn, const char *authorization, uint32_t level);
void send_unauthorized(int fd, const char *challenge);
// Fills user_name (64 bytes) with the name the header gives and password (64 bytes) only when
// this request's authentication proved that very header; otherwise password stays untouched.
void query_password_username(const char *authorization, char *user_name, char *password);
}

namespace camcgi {
int compare_account(Credentials &credentials, const char *name, const char *password,
                    const char *method);
// 0 when the request's user name (Basic user or Digest username) equals name, else -1.
int compare_username(int scheme, const char *basic_user, const char *digest_username, const char *name);
}  // namespace camcgi
