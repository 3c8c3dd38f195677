#include "tests/support/kirop_client.h"

#include <cstdio>

namespace {
constexpr std::string_view kTerminator = "\n\r\n";
}

std::optional<std::string> KiropLines::value(std::string_view key) const
{
    for (const auto &[k, v] : lines)
        if (k == key)
            return v;
    return std::nullopt;
}

std::vector<std::string> KiropLines::keys() const
{
    std::vector<std::string> out;
    for (const auto &line : lines)
        out.push_back(line.first);
    return out;
}

KiropLines kirop_lines(std::string_view body)
{
    KiropLines r;
    std::string_view rest = body;
    while (!rest.empty() && rest != kTerminator) {
        size_t end = rest.find("\r\n");
        if (end == std::string_view::npos)
            return r;  // a line without its CR LF: not terminated
        std::string_view line = rest.substr(0, end);
        size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            return r;
        r.lines.emplace_back(std::string(line.substr(0, eq)), std::string(line.substr(eq + 1)));
        rest.remove_prefix(end + 2);
    }
    r.terminated = rest == kTerminator;
    return r;
}

std::string query_escape(std::string_view value)
{
    std::string out;
    for (unsigned char c : value) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '_' || c == '.' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

KiropClient::KiropClient(uint16_t port, int timeout_ms) : port_(port), timeout_ms_(timeout_ms) {}

bool KiropClient::login(const std::string &user, const std::string &password)
{
    session_ = {};
    last_login_ = http_exchange(
        port_, http_get("/common/authentication.cgi?act=request&username=" + query_escape(user)), timeout_ms_);
    if (!last_login_)
        return false;
    KiropLines challenge = kirop_lines(last_login_->body);
    std::optional<std::string> uid = challenge.value("Cookie"), nonce = challenge.value("Challenge"),
                               public_key = challenge.value("PublicKey");
    if (challenge.value("LoginResult") != "OK" || !uid || !nonce || !public_key)
        return false;
    std::string private_key = test_hmac_md5_hex(*public_key + password, *nonce);
    std::string proof = test_hmac_md5_hex(private_key, *nonce);
    TestSession pending{*uid, private_key};
    last_login_ = http_exchange(port_,
                                http_get("/common/authentication.cgi?act=login&username=" + query_escape(user) +
                                             "&loginpassword=" + proof,
                                         uid_cookie_line(pending)),
                                timeout_ms_);
    if (!last_login_ || last_login_->body != "LoginResult=success\r\n\n\r\n")
        return false;
    session_ = pending;
    return true;
}

std::string KiropClient::signed_path(const std::string &path_and_query)
{
    return signed_target(path_and_query, session_, std::to_string(++ts_));
}

std::optional<HttpResponse> KiropClient::get(const std::string &path_and_query)
{
    return get_as_is(signed_path(path_and_query));
}

std::optional<HttpResponse> KiropClient::get_as_is(const std::string &target)
{
    return http_exchange(port_, http_get(target, uid_cookie_line(session_)), timeout_ms_);
}

std::optional<HttpResponse> KiropClient::post(const std::string &path, const std::string &body)
{
    std::string request = "POST " + signed_path(path) + " HTTP/1.1\r\nHost: camera\r\n" + uid_cookie_line(session_) +
                          "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\n\r\n" + body;
    return http_exchange(port_, request, timeout_ms_);
}

std::string KiropClient::encipher(const std::string &plain) const
{
    return test_encipher(session_.private_key, plain).value_or("");
}

std::optional<std::string> KiropClient::decipher(const std::string &hex) const
{
    return test_decipher(session_.private_key, hex);
}
