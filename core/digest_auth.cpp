// Digest credentials: header parsing, nonces made from the time and a keyed hash, and the
// response check.
#include "core/digest_auth.h"

#include "core/md5.h"
#include "platform/clock.h"
#include "platform/crypto.h"
#include "platform/syslog.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <strings.h>

namespace camcgi {

namespace {
constexpr size_t kNonceTimeDigits = 8;
constexpr size_t kNonceMacDigits = 26;
constexpr size_t kNonceDigits = kNonceTimeDigits + kNonceMacDigits;
constexpr size_t kSecretSize = 32;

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

std::string nonce_mac(std::string_view time_digits)
{
    const NonceSecret &s = nonce_secret();
    std::string mac = to_hex(hmac_md5(std::string_view(reinterpret_cast<const char *>(s.key), sizeof s.key),
                                      time_digits));
    return mac.substr(0, kNonceMacDigits);
}

bool is_lower_hex(std::string_view s)
{
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}
}

extern "C" int decode_digest_authentication(const char *header, int header_len, char *realm,
                                            int realm_size, char *uri, int uri_size, char *nonce,
                                            int nonce_size, char *opaque, int opaque_size,
                                            char *username, int username_size, char *response,
                                            int response_size, char *nc, int nc_size, char *cnonce,
                                            int cnonce_size, char *qop, int qop_size)
{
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

int decode_digest_fields(const char *header, DigestFields &f, size_t uri_size)
{
    if (uri_size > sizeof f.uri)
        uri_size = sizeof f.uri;
    int len = header ? static_cast<int>(strnlen(header, 1 << 20)) : 0;
    return decode_digest_authentication(
        header, len, f.realm, sizeof f.realm, f.uri, static_cast<int>(uri_size), f.nonce,
        sizeof f.nonce, f.opaque, sizeof f.opaque, f.username, sizeof f.username, f.response,
        sizeof f.response, f.nc, sizeof f.nc, f.cnonce, sizeof f.cnonce, f.qop, sizeof f.qop);
}

std::string digest_make_nonce()
{
    char digits[kNonceTimeDigits + 1];
    snprintf(digits, sizeof digits, "%08x", static_cast<uint32_t>(get_time(nullptr)));
    return std::string(digits) + nonce_mac(digits);
}

NonceAge digest_check_nonce(const char *nonce)
{
    if (!nonce || !nonce_secret().ok)
        return NonceAge::invalid;
    std::string_view n(nonce);
    if (n.size() != kNonceDigits || !is_lower_hex(n))
        return NonceAge::invalid;
    std::string_view time_digits = n.substr(0, kNonceTimeDigits);
    if (!constant_time_equal(nonce_mac(time_digits), n.substr(kNonceTimeDigits)))
        return NonceAge::invalid;
    uint32_t made = static_cast<uint32_t>(std::stoul(std::string(time_digits), nullptr, 16));
    uint32_t now = static_cast<uint32_t>(get_time(nullptr));
    if (made > now)
        return NonceAge::invalid;  // not made by this clock
    return now - made > static_cast<uint32_t>(kNonceLifetimeSeconds) ? NonceAge::stale : NonceAge::fresh;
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
        return DigestVerdict::match;
    case NonceAge::stale:
        return DigestVerdict::stale;
    case NonceAge::invalid:
        break;
    }
    return DigestVerdict::mismatch;
}

}  // namespace camcgi
