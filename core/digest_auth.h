// HTTP Digest credentials: the Authorization header's fields, the server's nonces and the check
// of a client's response.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace camcgi {
constexpr size_t kDigestFieldSize = 128;
constexpr size_t kDigestUriSize = 4096;       // the account check
constexpr size_t kDigestQueryUriSize = 2048;  // query_password_username
constexpr int kNonceLifetimeSeconds = 300;

struct DigestFields {
    char realm[kDigestFieldSize];
    char uri[kDigestUriSize];
    char nonce[kDigestFieldSize];
    char opaque[kDigestFieldSize];
    char username[kDigestFieldSize];
    char response[kDigestFieldSize];
    char nc[kDigestFieldSize];
    char cnonce[kDigestFieldSize];
    char qop[kDigestFieldSize];
    char algorithm[kDigestFieldSize];  // empty when the header names none (MD5)
};
}  // namespace camcgi

// Parses the header after its first seven characters ("Digest "). Every buffer is cleared
// first; 0, or -1 when the header is null or malformed or a value does not fit its buffer
// (the fields parsed before the fault stay filled).
extern "C" int decode_digest_authentication(const char *header, int header_len, char *realm,
                                            int realm_size, char *uri, int uri_size, char *nonce,
                                            int nonce_size, char *opaque, int opaque_size,
                                            char *username, int username_size, char *response,
                                            int response_size, char *nc, int nc_size, char *cnonce,
                                            int cnonce_size, char *qop, int qop_size);
namespace camcgi {
// The same into one record; uri_size at most kDigestUriSize.
int decode_digest_fields(const char *header, DigestFields &f, size_t uri_size = kDigestUriSize);

// A nonce for a challenge: the current time, the challenge's serial number and a keyed hash of
// both, 34 hexadecimal digits.
std::string digest_make_nonce();
enum class NonceAge { fresh, stale, invalid };
// invalid: not one of ours; stale: ours but older than kNonceLifetimeSeconds.
NonceAge digest_check_nonce(const char *nonce);
const char *digest_opaque();

// The request a dispatcher call on this thread answers: a header checked again within it keeps
// its count. A check outside any request is a request of its own.
class DigestRequest {
public:
    // resumed: the id of the request this thread began last, which this call goes on with (the
    // host's second look at it); any other value begins a new request.
    explicit DigestRequest(uint64_t resumed = 0);
    ~DigestRequest();
    DigestRequest(const DigestRequest &) = delete;
    DigestRequest &operator=(const DigestRequest &) = delete;
    uint64_t id() const { return id_; }

private:
    uint64_t id_;
    uint64_t outer_;
};

enum class DigestVerdict { match, stale, mismatch };
// Checks a client's Digest credentials against one account for a request: the username, the
// uri (must be the request's own target), the algorithm (MD5 only), the response (entity
// digest of zero bytes for auth-int), the age of the nonce and its count, accepted once per
// nonce. stale: a right response on an old nonce of ours, or on a count used before.
DigestVerdict digest_verify(const DigestFields &f, const char *name, const char *password,
                            const char *method, const char *target);
}  // namespace camcgi
