// Digest credentials: header parsing, nonces made from the time and a keyed hash, and the
// response check.
#include "core/digest_auth.h"

#include "core/md5.h"
#include "platform/clock.h"
#include "platform/crypto.h"
#include "platform/syslog.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <strings.h>
#include <vector>

namespace camcgi {

namespace {
constexpr size_t kNonceTimeDigits = 8;
constexpr size_t kNonceSerialDigits = 8;  // every challenge its own nonce, so counts are per client
constexpr size_t kNonceMacDigits = 18;
constexpr size_t kNonceMadeDigits = kNonceTimeDigits + kNonceSerialDigits;
constexpr size_t kNonceDigits = kNonceMadeDigits + kNonceMacDigits;
constexpr size_t kSecretSize = 32;
constexpr size_t kTrackedNonces = 256;

struct Field {
    const char *name;  // with its "=", compared as a prefix ignoring case
    char *buf;
    int size;
};

// "\\\\" in a uri stands for one backslash.
void copy_uri(char *out, std::string_view value)
{
    size_t n = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        out[n++] = value[i];
        if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == '\\')
            ++i;
    }
    out[n] = '\0';
}

struct NonceSecret {
    unsigned char key[kSecretSize] = {};
    bool ok = false;
};

// Drawn once per process from the system's random source.
const NonceSecret &nonce_secret()
{
    static const NonceSecret secret = [] {
        NonceSecret s;
        s.ok = random_bytes(s.key, sizeof s.key);
        if (!s.ok)
            sys_log(LOG_ERR, "digest nonce secret: no random bytes, Digest logins are refused");
        return s;
    }();
    return secret;
}

std::string nonce_mac(std::string_view made_digits)
{
    const NonceSecret &s = nonce_secret();
    std::string mac = to_hex(hmac_md5(std::string_view(reinterpret_cast<const char *>(s.key), sizeof s.key),
                                      made_digits));
    return mac.substr(0, kNonceMacDigits);
}

std::atomic<uint32_t> g_nonce_serial{0};

// The highest nonce count seen on each nonce in use, so that a header is accepted once per count.
// Bounded: the nonce issued first leaves first, and every nonce issued up to it is then treated
// as used up (its client gets a fresh challenge).
struct NonceUse {
    std::string nonce;
    uint32_t made;     // seconds
    uint32_t serial;   // order of issue
    int64_t highest;   // the highest count accepted (0 for a header without qop)
    uint64_t request;  // the request that took it
};

struct NonceUses {
    std::mutex mutex;
    std::vector<NonceUse> uses;
    bool forgot = false;
    uint32_t forgotten_until = 0;  // a serial
};

NonceUses &nonce_uses()
{
    static NonceUses *uses = new NonceUses;  // never destroyed: a late request must not meet a dead mutex
    return *uses;
}

std::atomic<uint64_t> g_requests{0};
thread_local uint64_t t_request = 0;  // 0: no request, every check its own
thread_local uint64_t t_latest = 0;   // the request this thread began last

// A count accepted on a nonce: a higher one than any before, or the same again within the
// request that took it (a second check of the same header). False for a replay.
bool take_count(const char *nonce, uint32_t made, uint32_t serial, uint32_t now, int64_t count)
{
    NonceUses &t = nonce_uses();
    std::lock_guard<std::mutex> lock(t.mutex);
    const uint64_t request = t_request;
    // Nonces past their life are refused as stale before they get here.
    std::erase_if(t.uses, [&](const NonceUse &u) { return now - u.made > static_cast<uint32_t>(kNonceLifetimeSeconds); });
    for (NonceUse &u : t.uses) {
        if (u.nonce != nonce)
            continue;
        if (count > u.highest) {
            u.highest = count;
            u.request = request;
            return true;
        }
        return count == u.highest && request != 0 && u.request == request;
    }
    if (t.forgot && serial <= t.forgotten_until)
        return false;  // it may have been used before it left the table
    if (t.uses.size() >= kTrackedNonces) {
        auto first = std::min_element(t.uses.begin(), t.uses.end(),
                                      [](const NonceUse &a, const NonceUse &b) { return a.serial < b.serial; });
        t.forgotten_until = t.forgot ? std::max(t.forgotten_until, first->serial) : first->serial;
        t.forgot = true;
        t.uses.erase(first);
    }
    t.uses.push_back({nonce, made, serial, count, request});
    return true;
}

// The nonce count of a header: 8 hexadecimal digits with qop, none (0) without.
std::optional<int64_t> nonce_count(const DigestFields &f)
{
    if (!f.qop[0])
        return 0;
    std::string_view nc(f.nc);
    if (nc.empty() || nc.size() > 8 || nc.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
        return std::nullopt;
    return static_cast<int64_t>(std::stoul(std::string(nc), nullptr, 16));
}

uint32_t nonce_made(std::string_view nonce)
{
    return static_cast<uint32_t>(std::stoul(std::string(nonce.substr(0, kNonceTimeDigits)), nullptr, 16));
}

uint32_t nonce_serial(std::string_view nonce)
{
    return static_cast<uint32_t>(
        std::stoul(std::string(nonce.substr(kNonceTimeDigits, kNonceSerialDigits)), nullptr, 16));
}

bool is_lower_hex(std::string_view s)
{
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}
}

namespace {
// The decoder of both entry points; the algorithm's value is kept when a buffer is given.
int decode_header(const char *header, int header_len, char *realm, int realm_size, char *uri, int uri_size,
                  char *nonce, int nonce_size, char *opaque, int opaque_size, char *username, int username_size,
                  char *response, int response_size, char *nc, int nc_size, char *cnonce, int cnonce_size,
                  char *qop, int qop_size, char *algorithm, int algorithm_size)
{
    if (algorithm && algorithm_size > 0)
        algorithm[0] = '\0';
    Field fields[] = {
        {"realm=", realm, realm_size},          {"uri=", uri, uri_size},
        {"nonce=", nonce, nonce_size},          {"opaque=", opaque, opaque_size},
        {"cnonce=", cnonce, cnonce_size},       {"qop=", qop, qop_size},
        {"nc=", nc, nc_size},                   {"username=", username, username_size},
        {"response=", response, response_size},
    };
    for (Field &f : fields)
        if (f.buf && f.size > 0)
            f.buf[0] = '\0';
    if (!header || header_len < 0)
        return -1;
    std::string_view text(header, strnlen(header, static_cast<size_t>(header_len)));
    if (text.size() < 7)
        return -1;

    size_t pos = 7;
    while (pos < text.size()) {
        size_t eq = text.find('=', pos);
        if (eq == std::string_view::npos || eq + 1 == text.size())
            return -1;
        size_t start = eq + 1;
        size_t next;
        std::string_view value;
        if (text[start] == '"') {
            size_t close = text.find('"', start + 1);
            if (close == std::string_view::npos)
                return -1;
            value = text.substr(start + 1, close - start - 1);
            next = close + 1;
        } else {
            size_t end = text.find_first_of(", ", start);
            if (end == std::string_view::npos)
                end = text.size();
            value = text.substr(start, end - start);
            next = end;
        }

        std::string_view at = text.substr(pos);
        if (at.size() >= 10 && strncasecmp(at.data(), "algorithm=", 10) == 0) {
            if (value.size() < 3 || strncasecmp(value.data(), "md5", 3) != 0)
                return -1;  // only MD5 is spoken here
            if (algorithm && algorithm_size > 0) {
                if (value.size() >= static_cast<size_t>(algorithm_size))
                    return -1;
                std::memcpy(algorithm, value.data(), value.size());
                algorithm[value.size()] = '\0';
            }
        } else {
            for (Field &f : fields) {
                size_t n = std::strlen(f.name);
                if (at.size() < n || strncasecmp(at.data(), f.name, n) != 0)
                    continue;
                if (!f.buf || f.size <= 0 || value.size() >= static_cast<size_t>(f.size))
                    return -1;
                if (f.buf == uri) {
                    copy_uri(f.buf, value);
                } else {
                    std::memcpy(f.buf, value.data(), value.size());
                    f.buf[value.size()] = '\0';
                }
                break;
            }
        }
        pos = next;
        while (pos < text.size() && (text[pos] == ',' || text[pos] == ' ' || text[pos] == '"'))
            ++pos;
    }
    return 0;
}

}  // namespace

extern "C" int decode_digest_authentication(const char *header, int header_len, char *realm,
                                            int realm_size, char *uri, int uri_size, char *nonce,
                                            int nonce_size, char *opaque, int opaque_size,
                                            char *username, int username_size, char *response,
                                            int response_size, char *nc, int nc_size, char *cnonce,
                                            int cnonce_size, char *qop, int qop_size)
{
    return decode_header(header, header_len, realm, realm_size, uri, uri_size, nonce, nonce_size, opaque,
                         opaque_size, username, username_size, response, response_size, nc, nc_size, cnonce,
                         cnonce_size, qop, qop_size, nullptr, 0);
}

int decode_digest_fields(const char *header, DigestFields &f, size_t uri_size)
{
    if (uri_size > sizeof f.uri)
        uri_size = sizeof f.uri;
    int len = header ? static_cast<int>(strnlen(header, 1 << 20)) : 0;
    return decode_header(header, len, f.realm, sizeof f.realm, f.uri, static_cast<int>(uri_size), f.nonce,
                         sizeof f.nonce, f.opaque, sizeof f.opaque, f.username, sizeof f.username, f.response,
                         sizeof f.response, f.nc, sizeof f.nc, f.cnonce, sizeof f.cnonce, f.qop, sizeof f.qop,
                         f.algorithm, sizeof f.algorithm);
}

std::string digest_make_nonce()
{
    char made[kNonceMadeDigits + 1];
    snprintf(made, sizeof made, "%08x%08x", static_cast<uint32_t>(get_time(nullptr)), ++g_nonce_serial);
    return made + nonce_mac(made);
}

NonceAge digest_check_nonce(const char *nonce)
{
    if (!nonce || !nonce_secret().ok)
        return NonceAge::invalid;
    std::string_view n(nonce);
    if (n.size() != kNonceDigits || !is_lower_hex(n))
        return NonceAge::invalid;
    if (!constant_time_equal(nonce_mac(n.substr(0, kNonceMadeDigits)), n.substr(kNonceMadeDigits)))
        return NonceAge::invalid;
    uint32_t made = nonce_made(n);
    uint32_t now = static_cast<uint32_t>(get_time(nullptr));
    if (made > now)
        return NonceAge::invalid;  // not made by this clock
    return now - made > static_cast<uint32_t>(kNonceLifetimeSeconds) ? NonceAge::stale : NonceAge::fresh;
}

DigestRequest::DigestRequest(uint64_t resumed) : outer_(t_request)
{
    id_ = resumed != 0 && resumed == t_latest ? resumed : (t_latest = ++g_requests);
    t_request = id_;
}

DigestRequest::~DigestRequest()
{
    t_request = outer_;
}

const char *digest_opaque()
{
    return "5ccc069c403ebaf9f0171e9517f40e41";
}

DigestVerdict digest_verify(const DigestFields &f, const char *name, const char *password,
                            const char *method, const char *target)
{
    if (!name || !password || !target || std::strcmp(f.username, name) != 0)
        return DigestVerdict::mismatch;
    if (std::strcmp(f.uri, target) != 0)
        return DigestVerdict::mismatch;  // a header made for another request
    if (f.algorithm[0] && strcasecmp(f.algorithm, "md5") != 0)
        return DigestVerdict::mismatch;  // our challenges offer MD5 only; MD5-sess is not computed here
    std::optional<int64_t> count = nonce_count(f);
    if (!count)
        return DigestVerdict::mismatch;
    HASHHEX ha1;
    HASHHEX expected;
    const HASHHEX zero_entity = {};
    DigestCalcHA1("md5", name, f.realm, password, f.nonce, f.cnonce, ha1);
    DigestCalcResponse(ha1, f.nonce, f.nc, f.cnonce, f.qop, method ? method : "", f.uri, zero_entity,
                       expected);
    if (!constant_time_equal(std::string_view(expected, HASHHEXLEN), f.response))
        return DigestVerdict::mismatch;
    switch (digest_check_nonce(f.nonce)) {
    case NonceAge::fresh:
        // A count used before is a replay; the fresh challenge lets a real client go on.
        return take_count(f.nonce, nonce_made(f.nonce), nonce_serial(f.nonce), static_cast<uint32_t>(get_time(nullptr)),
                          *count)
                   ? DigestVerdict::match
                   : DigestVerdict::stale;
    case NonceAge::stale:
        return DigestVerdict::stale;
    case NonceAge::invalid:
        break;
    }
    return DigestVerdict::mismatch;
}

}  // namespace camcgi
