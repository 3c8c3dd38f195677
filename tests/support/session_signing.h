// A browser's side of the second flavour's login sessions, for tests: the HMAC-MD5 proofs,
// signed request targets and the password-field decipherment, computed here rather than by
// the library.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

// 32 upper-case hexadecimal digits of HMAC-MD5 (RFC 2104) of data under key.
std::string test_hmac_md5_hex(const std::string &key, const std::string &data);

struct TestSession {
    std::string uid;
    std::string private_key;
};

// Opens a session in this process with g_F_n_DoLoginRequest and g_F_n_DoLogin, proving the
// password as a browser would; nullopt when either step refuses.
std::optional<TestSession> test_login(const std::string &user, const std::string &password);

// path_and_query ("/config/configd.cgi?action=list") with "&ts=<ts>&sid=<signature>" added,
// the signature made over ts and the path before "?".
std::string signed_target(const std::string &path_and_query, const TestSession &session, const std::string &ts);

// The "Cookie: uid=..." line of the session, ending in CR LF.
std::string uid_cookie_line(const TestSession &session);

// The password-field cipher undone with the session key: the text of a 128-digit value up to
// its first zero byte; nullopt when the value is not 128 hexadecimal digits.
std::optional<std::string> test_decipher(const std::string &private_key, const std::string &hex);
// The cipher done with the session key: 128 lower-case digits of the zero-padded text; nullopt
// for a text over 64 bytes or a key that is not hexadecimal.
std::optional<std::string> test_encipher(const std::string &private_key, const std::string &plain);
