// A Kirop API client for tests, over loopback HTTP to the host: it logs in through
// common/authentication.cgi as a browser does (challenge, HMAC-MD5 proofs), then sends each
// request signed with the session's key, a ts newer than the last one and the uid cookie.
#pragma once
#include "tests/support/http_client.h"
#include "tests/support/session_signing.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A Kirop reply body: "<key>=<value>\r\n" lines and the terminator "\n\r\n".
struct KiropLines {
    std::vector<std::pair<std::string, std::string>> lines;  // in order
    bool terminated = false;  // the body ends with the terminator and holds nothing else
    std::optional<std::string> value(std::string_view key) const;  // the first line of key
    std::vector<std::string> keys() const;
};
KiropLines kirop_lines(std::string_view body);

// A query value as a browser escapes it ("a b&c" -> "a%20b%26c").
std::string query_escape(std::string_view value);

class KiropClient {
public:
    explicit KiropClient(uint16_t port, int timeout_ms = 5000);

    // The two login steps; false when either is refused (its reply stays in last_login()).
    bool login(const std::string &user, const std::string &password);
    const TestSession &session() const { return session_; }
    const std::optional<HttpResponse> &last_login() const { return last_login_; }

    // path_and_query ("/config/camera_info.cgi?name=x") signed with the next ts.
    std::string signed_path(const std::string &path_and_query);
    // A signed GET, or a POST of body to the signed path, with the uid cookie.
    std::optional<HttpResponse> get(const std::string &path_and_query);
    std::optional<HttpResponse> post(const std::string &path, const std::string &body);
    // A request of target exactly as given, with the uid cookie (for replays and forgeries).
    std::optional<HttpResponse> get_as_is(const std::string &target);

    // Passwords on the wire, under the session's key.
    std::string encipher(const std::string &plain) const;
    std::optional<std::string> decipher(const std::string &hex) const;

private:
    uint16_t port_;
    int timeout_ms_;
    TestSession session_;
    uint64_t ts_ = 1700000000000;
    std::optional<HttpResponse> last_login_;
};
