// Login sessions of the second web flavour: a browser logs in once with an HMAC-MD5 proof of its
// password, then signs every API request (ts, sid) with the session's private key.
#pragma once
#include "camcgi/export.h"
#include "camcgi/httpd.h"

#include <cstdint>
#include <ctime>
#include <optional>

constexpr int kMaxUserSessions = 500;
constexpr int kSessionTimerMs = 10000;
constexpr time_t kSessionIdleSeconds = 181;  // idle this long, the next timer run deletes it
constexpr int kQueriedTextSize = 64;

// One logged-in browser; zero-filled on the heap, linked into the session list newest first.
struct UserSession {
    char challenge[21];
    char uid[11];
    char public_key[21];
    char private_key[33];     // HMAC-MD5 (key public_key + password) over challenge, upper-case hex
    char login_password[33];  // HMAC-MD5 (key private_key) over challenge
    char user_name[128];
    char password[128];
    char referer[512];  // "http://host[:port]" of the page that logged in, or empty
    time_t last_access;
    double last_ts;  // ts of the last accepted signed URL, 0 before the first
    uint8_t logged_in;
    uint32_t level;  // ACCESS_SUPER, ACCESS_ADMIN or ACCESS_VIEWER
    uint8_t ptz;
    void *timer;  // the host timer that expires it
    UserSession *next;
    UserSession *prev;
    uintptr_t handle;  // what the timer is given: the session is looked up by it, never dereferenced
};

extern "C" {
// Login CGI: out buffers hold at least 11, 21 and 21 bytes, or are null.
CAMCGI_EXPORT int g_F_n_DoLoginRequest(const char *user_name, char *uid_out, char *challenge_out, char *public_key_out);
CAMCGI_EXPORT int g_F_n_DoLogin(const char *user_name, const char *uid, const char *login_password);
CAMCGI_EXPORT void g_F_S_UpdateReferer(const char *uid, const char *referer);

// Authentication function of the Kirop rows: 1000, or 1002 (with the refusal written when send_reply).
CAMCGI_EXPORT int g_F_n_DoBraskAuth(const char *url, httpd_fd *conn, const char *authorization, int url_len,
                      MimeHandlerRow *row, int send_reply);
CAMCGI_EXPORT int g_F_n_DoSIDAuth(const char *uid, const char *sid, const char *path, const char *ts, uint32_t level);
// key_out holds 33 bytes.
CAMCGI_EXPORT char *g_F_s_GetPrivateKeyByCookie(const char *uid, char *key_out);
// Each out holds kQueriedTextSize bytes (the width of httpd_fd's user_name and password), or is
// null; longer texts are cut there.
CAMCGI_EXPORT void g_S_QueryUsernamePassword(const char *uid, char *user_name_out, char *password_out);
// password_out holds 128 bytes; any out may be null.
CAMCGI_EXPORT int g_F_n_GetPwdByUser(const char *user_name, char *password_out, uint32_t *level_out, uint8_t *ptz_out);
CAMCGI_EXPORT char *g_F_s_HMACMD5(const char *key, const char *data, char *out, int out_size);
CAMCGI_EXPORT char *g_F_s_GenerateRandomKey(int length, char *out);
CAMCGI_EXPORT int g_F_n_CheckUserNum(void);
CAMCGI_EXPORT int g_F_n_CheckCookie(const char *uid);
CAMCGI_EXPORT void g_S_DeleteUserList(UserSession *session);
CAMCGI_EXPORT void g_S_CheckAlive(void *event, void *session_handle);

// Housekeeping the host calls.
CAMCGI_EXPORT void g_S_DeleteUserViaUIDCookie(const char *uid);
CAMCGI_EXPORT void g_S_CleanReferer(const char *uid);
CAMCGI_EXPORT char *g_F_s_GetReferer(const char *uid, char *buf, int size);
}

namespace camcgi {
// The keys a parameter request (query, or a POST body read as a query of url's CGI) lists or
// sets need their schema levels: 1000 when the session of uid reaches them, else 1002.
int session_param_auth(const char *uid, const char *url, const char *body);
// The level of the session of uid (ACCESS_SUPER, ACCESS_ADMIN or ACCESS_VIEWER), or nullopt.
std::optional<uint32_t> session_level(const char *uid);
// Writes the refusal of a signed request: a 200 text/plain head and "resultcode=unauthorized".
void send_session_refusal(httpd_fd *conn);
// The context the session's timer was registered with, for tests that run the timer by hand;
// null when uid names no session.
void *session_timer_context(const char *uid);
// Deletes every session and its timer (library shut-down).
void delete_all_sessions();
// Deletes every session of the account user_name: its name, group, password or rights changed,
// or it was deleted. Run after the reply is built, since the caller's own key may go with it.
void end_account_sessions(const char *user_name);
}  // namespace camcgi
