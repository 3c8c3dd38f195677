// The second flavour's login sessions: the session list and its expiry timers, the login steps,
// the signed-URL check of the Kirop rows and the referer kept per session.
#include "core/login_sessions.h"

#include "camcgi/host_events.h"
#include "core/param_level.h"
#include "core/token_parsing.h"
#include "platform/clock.h"
#include "platform/crypto.h"
#include "platform/login_control.h"
#include "platform/nvram.h"
#include "platform/syslog.h"
#include "platform/timed_io.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <strings.h>
#include <utility>
#include <vector>

using namespace camcgi;

namespace {
constexpr size_t kPathMax = 127;
constexpr size_t kSidLength = 32;
constexpr size_t kTsLength = 13;
constexpr int kReplyTimeoutMs = 4000;
constexpr char kKeyAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr unsigned kAlphabetSize = sizeof kKeyAlphabet - 1;
const char kRefusal[] = "resultcode=unauthorized\r\n\n\r\n";

// Usable from library start, before the first login, for the life of the process.
std::mutex vg_tUserListMutex;
UserSession *vg_tUserList = nullptr;  // newest first
uintptr_t g_last_handle = 0;          // handles are never reused

template <size_t N>
void copy_text(char (&dst)[N], const char *src)
{
    snprintf(dst, N, "%s", src ? src : "");
}

UserSession *find_by_uid_locked(const char *uid)
{
    if (!uid || !*uid)
        return nullptr;
    for (UserSession *s = vg_tUserList; s; s = s->next)
        if (std::strcmp(s->uid, uid) == 0)
            return s;
    return nullptr;
}

UserSession *find_by_handle_locked(uintptr_t handle)
{
    for (UserSession *s = vg_tUserList; s; s = s->next)
        if (s->handle == handle)
            return s;
    return nullptr;
}

bool listed_locked(const UserSession *session)
{
    for (UserSession *s = vg_tUserList; s; s = s->next)
        if (s == session)
            return true;
    return false;
}

int count_locked()
{
    int n = 0;
    for (UserSession *s = vg_tUserList; s; s = s->next)
        ++n;
    return n;
}

// Unlinks and frees a listed session; returns its timer, which the caller removes after
// letting go of the lock (the timer's callback takes the lock too).
void *unlink_and_free_locked(UserSession *s)
{
    if (s->prev)
        s->prev->next = s->next;
    else
        vg_tUserList = s->next;
    if (s->next)
        s->next->prev = s->prev;
    void *timer = s->timer;
    std::memset(s, 0, sizeof *s);  // keys and password leave no copy in freed memory
    std::free(s);
    return timer;
}

void remove_timer(void *timer)
{
    if (timer)
        remove_event(timer);
}

// Characters drawn one by one from the system's random source, digits and letters only.
bool random_key(int length, char *out)
{
    out[0] = '\0';
    int n = 0;
    unsigned char pool[64];
    while (n < length) {
        if (!random_bytes(pool, sizeof pool))
            return false;
        for (unsigned char b : pool) {
            if (b >= 256 - 256 % kAlphabetSize)
                continue;  // keeps every character equally likely
            out[n++] = kKeyAlphabet[b % kAlphabetSize];
            if (n == length)
                break;
        }
    }
    out[n] = '\0';
    return true;
}

std::string hmac_text(const char *key, std::string_view data)
{
    char out[33];
    std::string k = key ? key : "";
    unsigned char md[16];
    g_S_lradHmacMd5(reinterpret_cast<const unsigned char *>(data.data()), static_cast<int>(data.size()),
                    reinterpret_cast<const unsigned char *>(k.data()), static_cast<int>(k.size()), md);
    for (int i = 0; i < 16; ++i)
        snprintf(out + 2 * i, 3, "%02X", md[i]);
    return std::string(out, 32);
}

bool all_digits(std::string_view v)
{
    if (v.empty())
        return false;
    for (char c : v)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The level test of a signed request against the session that made it.
bool level_reached(const UserSession &s, uint32_t level)
{
    switch (level) {
    case ACCESS_ANYONE:
        return true;
    case ACCESS_PTZ:
        return s.ptz == 1;
    case ACCESS_VIEWER:
        return s.level == ACCESS_VIEWER || s.level == ACCESS_ADMIN || s.level == ACCESS_SUPER;
    case ACCESS_ADMIN:
        return s.level == ACCESS_ADMIN || s.level == ACCESS_SUPER;
    case ACCESS_SUPER:
        return s.level == ACCESS_SUPER;
    default:
        return false;
    }
}

struct SignedFields {
    std::string sid;
    std::string ts;
};

// sid and ts come only from fields named exactly so, of the lengths a browser signs with.
SignedFields signed_fields(std::string_view url)
{
    SignedFields f;
    size_t q = url.find('?');
    if (q == std::string_view::npos || url.find("sid=") == std::string_view::npos ||
        url.find("ts=") == std::string_view::npos)
        return f;
    std::string_view query = url.substr(q + 1);
    while (!query.empty()) {
        size_t amp = query.find('&');
        std::string_view piece = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        size_t eq = piece.find('=');
        if (eq == std::string_view::npos)
            continue;
        std::string_view name = piece.substr(0, eq), value = piece.substr(eq + 1);
        if (name == "sid" && value.size() == kSidLength && f.sid.empty())
            f.sid = value;
        else if (name == "ts" && value.size() == kTsLength && f.ts.empty())
            f.ts = value;
    }
    return f;
}

bool is_param_row(const MimeHandlerRow *row)
{
    return row && row->pattern && std::strstr(row->pattern, "configd.cgi");
}
}  // namespace

extern "C" char *g_F_s_HMACMD5(const char *key, const char *data, char *out, int out_size)
{
    if (!out || out_size < 16)
        return nullptr;
    std::string hex = hmac_text(key, data ? data : "");
    snprintf(out, static_cast<size_t>(out_size), "%s", hex.c_str());
    return out;
}

extern "C" char *g_F_s_GenerateRandomKey(int length, char *out)
{
    if (!out)
        return nullptr;
    if (length < 1 || !random_key(length, out))
        out[0] = '\0';
    return out;
}

extern "C" int g_F_n_GetPwdByUser(const char *user_name, char *password_out, uint32_t *level_out, uint8_t *ptz_out)
{
    static const char *const kLists[] = {"user.username", "user.password", "user.group", "user.ptzcontrol"};
    std::string super = nvram_safe_get("user.superusername");
    if (super.empty())
        super = "admin";
    if (password_out)
        password_out[0] = '\0';
    if (level_out)
        *level_out = ACCESS_ANYONE;
    if (ptz_out)
        *ptz_out = 0;
    if (!user_name)
        return 0;
    Tokens lists[4];
    for (int k = 0; k < 4; ++k) {
        lists[k].reset(token_parsing(nvram_safe_get("%s", kLists[k]).c_str(), ","));
        if (!lists[k])
            return 0;
    }
    const TokenList &names = *lists[0];
    for (int i = 0; i < names.count; ++i) {
        if (!names.tokens[i] || std::strcmp(names.tokens[i], user_name) != 0)
            continue;
        for (const Tokens &t : lists)
            if (i >= t->count || !t->tokens[i])
                return 0;
        if (password_out)
            snprintf(password_out, sizeof UserSession::password, "%s", lists[1]->tokens[i]);
        if (level_out)
            *level_out = super == user_name                               ? ACCESS_SUPER
                         : std::strcmp(lists[2]->tokens[i], "administrator") == 0 ? ACCESS_ADMIN
                                                                                    : ACCESS_VIEWER;
        if (ptz_out)
            *ptz_out = std::strcmp(lists[3]->tokens[i], "ptz") == 0 ? 1 : 0;
        return 1;
    }
    return 0;
}

extern "C" int g_F_n_DoLoginRequest(const char *user_name, char *uid_out, char *challenge_out, char *public_key_out)
{
    int count;
    {
        std::lock_guard<std::mutex> lock(vg_tUserListMutex);
        count = count_locked();
    }
    if (count >= kMaxUserSessions) {
        sys_log(LOG_ERR, "[User-Request] Service user(%d) is more than %d", count, kMaxUserSessions);
        return 0;
    }
    char password[sizeof UserSession::password];
    uint32_t level = 0;
    uint8_t ptz = 0;
    if (!g_F_n_GetPwdByUser(user_name, password, &level, &ptz)) {
        sys_log(LOG_ERR, "[User-Request] \"%s\" is incorrect username.", user_name ? user_name : "");
        return 0;
    }
    auto *s = static_cast<UserSession *>(std::calloc(1, sizeof(UserSession)));
    if (!s) {
        sys_log(LOG_ERR, "[User-Request] calloc conn %d fail", static_cast<int>(sizeof(UserSession)));
        std::memset(password, 0, sizeof password);
        return 0;
    }
    bool keys = random_key(20, s->challenge) && random_key(20, s->public_key);
    copy_text(s->user_name, user_name);
    copy_text(s->password, password);
    std::memset(password, 0, sizeof password);
    std::string private_key = hmac_text((std::string(s->public_key) + s->password).c_str(), s->challenge);
    copy_text(s->private_key, private_key.c_str());
    copy_text(s->login_password, hmac_text(s->private_key, s->challenge).c_str());
    s->ptz = ptz;
    s->level = level;
    s->last_access = get_time(nullptr);

    std::unique_lock<std::mutex> lock(vg_tUserListMutex);
    do {
        keys = keys && random_key(10, s->uid);
    } while (keys && find_by_uid_locked(s->uid));
    count = count_locked();
    if (!keys || count >= kMaxUserSessions) {
        lock.unlock();
        if (keys)
            sys_log(LOG_ERR, "[User-Request] Service user(%d) is more than %d", count, kMaxUserSessions);
        else
            sys_log(LOG_ERR, "[User-Request] no random source for the session keys");
        std::memset(s, 0, sizeof *s);
        std::free(s);
        return 0;
    }
    s->handle = ++g_last_handle;
    s->next = vg_tUserList;
    if (vg_tUserList)
        vg_tUserList->prev = s;
    vg_tUserList = s;
    if (uid_out)
        std::memcpy(uid_out, s->uid, sizeof s->uid);
    if (challenge_out)
        std::memcpy(challenge_out, s->challenge, sizeof s->challenge);
    if (public_key_out)
        std::memcpy(public_key_out, s->public_key, sizeof s->public_key);
    uintptr_t handle = s->handle;
    lock.unlock();

    // Registered after the insertion: a run of the timer finds the session by its handle only.
    void *timer = add_timer_event(kSessionTimerMs, 0, g_S_CheckAlive, reinterpret_cast<void *>(handle));
    lock.lock();
    if (UserSession *still = find_by_handle_locked(handle)) {
        still->timer = timer;
        return 1;
    }
    lock.unlock();
    remove_timer(timer);  // deleted meanwhile
    return 1;
}

extern "C" int g_F_n_DoLogin(const char *user_name, const char *uid, const char *login_password)
{
    if (!g_F_n_GetPwdByUser(user_name, nullptr, nullptr, nullptr)) {
        sys_log(LOG_ERR, "[User-Login] \"%s\" is incorrect username.", user_name ? user_name : "");
        return 0;
    }
    std::lock_guard<std::mutex> lock(vg_tUserListMutex);
    UserSession *s = find_by_uid_locked(uid);
    if (!s || !login_password || !constant_time_equal(s->login_password, login_password))
        return 0;
    s->logged_in = 1;
    s->last_access = get_time(nullptr);
    return 1;
}

extern "C" void g_F_S_UpdateReferer(const char *uid, const char *referer)
{
    static const char kScheme[] = "http://";
    constexpr size_t kSchemeLength = sizeof kScheme - 1;
    if (!referer || strncasecmp(referer, kScheme, kSchemeLength) != 0)
        return;
    const char *slash = std::strchr(referer + kSchemeLength, '/');
    std::string origin = slash ? std::string(referer, slash) : std::string(referer);
    std::lock_guard<std::mutex> lock(vg_tUserListMutex);
    if (UserSession *s = find_by_uid_locked(uid))
        copy_text(s->referer, origin.c_str());
}

extern "C" int g_F_n_DoSIDAuth(const char *uid, const char *sid, const char *path, const char *ts, uint32_t level)
{
    if (level == ACCESS_ANYONE)
        return 1;
    std::string_view ts_text = ts ? ts : "";
    std::lock_guard<std::mutex> lock(vg_tUserListMutex);
    UserSession *s = find_by_uid_locked(uid);
    if (!s || !s->logged_in || level == ACCESS_NEVER)
        return 0;
    std::string expected = hmac_text(s->private_key, std::string(ts_text) + (path ? path : ""));
    if (!sid || !constant_time_equal(expected, sid))
        return 0;
    // Without a time stamp a signature could be replayed, as no later one would be newer.
    if (!all_digits(ts_text))
        return 0;
    double value = std::strtod(std::string(ts_text).c_str(), nullptr);
    if (s->last_ts != 0 && !(value > s->last_ts))
        return 0;
    if (!level_reached(*s, level))
        return 0;
    s->last_ts = value;
    s->last_access = get_time(nullptr);
    return 1;
}

namespace camcgi {
int session_param_auth(const char *uid, const char *url, const char *body)
{
    std::string fields = url ? url : "";
    if (body)
        fields = fields.substr(0, fields.find('?')) + "?" + body;
    std::optional<uint32_t> level = param_auth_level(fields.c_str());
    if (!level)
        return CGI_FAIL;
    if (*level == ACCESS_ANYONE)
        return CGI_DONE;
    std::lock_guard<std::mutex> lock(vg_tUserListMutex);
    UserSession *s = find_by_uid_locked(uid);
    return s && s->logged_in && level_reached(*s, *level) ? CGI_DONE : CGI_FAIL;
}

void send_session_refusal(httpd_fd *conn)
{
    if (!conn)
        return;
    my_send_headers(conn->fd, 200, "OK", nullptr, "text/plain", 0);
    write_with_timeout(conn->fd, kRefusal, static_cast<int>(sizeof kRefusal - 1), kReplyTimeoutMs);
}
}  // namespace camcgi

extern "C" int g_F_n_DoBraskAuth(const char *url, httpd_fd *conn, const char *authorization, int url_len,
                                 MimeHandlerRow *row, int send_reply)
{
    (void)authorization;
    (void)url_len;
    if (!conn || !row)
        return CGI_FAIL;
    std::string_view target = url ? url : "";
    std::string_view path = target.substr(0, target.find('?'));
    bool accepted = false;
    // A signature over a cut path would hold for every path that shares its beginning.
    if (path.size() <= kPathMax) {
        SignedFields f = signed_fields(target);
        accepted = g_F_n_DoSIDAuth(conn->uid, f.sid.c_str(), std::string(path).c_str(), f.ts.c_str(),
                                   row->access_level) == 1;
        if (accepted && is_param_row(row))
            accepted = camcgi::session_param_auth(conn->uid, std::string(target).c_str(), nullptr) == CGI_DONE;
    }
    g_S_FailLoginCtrl(accepted ? 1 : 0, conn->peer_ip);
    if (accepted)
        return CGI_DONE;
    if (send_reply)
        camcgi::send_session_refusal(conn);
    return CGI_FAIL;
}

extern "C" char *g_F_s_GetPrivateKeyByCookie(const char *uid, char *key_out)
{
    if (!key_out)
        return nullptr;
    std::lock_guard<std::mutex> lock(vg_tUserListMutex);
    UserSession *s = find_by_uid_locked(uid);
    if (!s)
        return nullptr;
    std::memcpy(key_out, s->private_key, sizeof s->private_key);
    return key_out;
}

extern "C" void g_S_QueryUsernamePassword(const char *uid, char *user_name_out, char *password_out)
{
    std::lock_guard<std::mutex> lock(vg_tUserListMutex);
    UserSession *s = find_by_uid_locked(uid);
    if (!s)
        return;
    // The outs are the connection record's fields, narrower than the session's.
    for (auto [out, text] : {std::pair<char *, const char *>{user_name_out, s->user_name}, {password_out, s->password}}) {
        if (!out)
            continue;
        size_t n = strnlen(text, kQueriedTextSize - 1);
        std::memcpy(out, text, n);
        out[n] = '\0';
    }
}

extern "C" int g_F_n_CheckUserNum(void)
{
    std::lock_guard<std::mutex> lock(vg_tUserListMutex);
    return count_locked();
}

extern "C" int g_F_n_CheckCookie(const char *uid)
{
    std::lock_guard<std::mutex> lock(vg_tUserListMutex);
    return find_by_uid_locked(uid) ? 1 : 0;
}

extern "C" void g_S_DeleteUserList(UserSession *session)
{
    void *timer = nullptr;
    {
        std::lock_guard<std::mutex> lock(vg_tUserListMutex);
        if (!session || !listed_locked(session))
            return;
        timer = unlink_and_free_locked(session);
    }
    remove_timer(timer);
}

extern "C" void g_S_CheckAlive(void * /*event*/, void *session_handle)
{
    void *timer = nullptr;
    {
        std::lock_guard<std::mutex> lock(vg_tUserListMutex);
        UserSession *s = find_by_handle_locked(reinterpret_cast<uintptr_t>(session_handle));
        if (!s || get_time(nullptr) - s->last_access < kSessionIdleSeconds)
            return;
        timer = unlink_and_free_locked(s);
    }
    remove_timer(timer);
}

extern "C" void g_S_DeleteUserViaUIDCookie(const char *uid)
{
    void *timer = nullptr;
    {
        std::lock_guard<std::mutex> lock(vg_tUserListMutex);
        UserSession *s = find_by_uid_locked(uid);
        if (!s)
            return;
        timer = unlink_and_free_locked(s);
    }
    remove_timer(timer);
}

extern "C" void g_S_CleanReferer(const char *uid)
{
    std::lock_guard<std::mutex> lock(vg_tUserListMutex);
    if (UserSession *s = find_by_uid_locked(uid))
        s->referer[0] = '\0';
}

extern "C" char *g_F_s_GetReferer(const char *uid, char *buf, int size)
{
    if (!buf || size <= 0)
        return nullptr;
    std::lock_guard<std::mutex> lock(vg_tUserListMutex);
    UserSession *s = find_by_uid_locked(uid);
    if (!s || !s->referer[0])
        return nullptr;
    snprintf(buf, static_cast<size_t>(size), "%s", s->referer);
    return buf;
}

namespace camcgi {
std::optional<uint32_t> session_level(const char *uid)
{
    std::lock_guard<std::mutex> lock(vg_tUserListMutex);
    UserSession *s = find_by_uid_locked(uid);
    if (!s)
        return std::nullopt;
    return s->level;
}

void *session_timer_context(const char *uid)
{
    std::lock_guard<std::mutex> lock(vg_tUserListMutex);
    UserSession *s = find_by_uid_locked(uid);
    return s ? reinterpret_cast<void *>(s->handle) : nullptr;
}

void delete_all_sessions()
{
    while (true) {
        void *timer = nullptr;
        {
            std::lock_guard<std::mutex> lock(vg_tUserListMutex);
            if (!vg_tUserList)
                return;
            timer = unlink_and_free_locked(vg_tUserList);
        }
        remove_timer(timer);
    }
}

void end_account_sessions(const char *user_name)
{
    if (!user_name || !*user_name)
        return;
    while (true) {
        void *timer = nullptr;
        {
            std::lock_guard<std::mutex> lock(vg_tUserListMutex);
            UserSession *s = vg_tUserList;
            while (s && std::strcmp(s->user_name, user_name) != 0)
                s = s->next;
            if (!s)
                return;
            timer = unlink_and_free_locked(s);
        }
        remove_timer(timer);
    }
}
}  // namespace camcgi
