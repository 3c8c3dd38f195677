// A Digest client's side of RFC 2617, computed with OpenSSL's MD5 so that the server's own
// code is checked against an independent one.
#pragma once
#include <openssl/evp.h>

#include <string>

inline std::string client_md5(const std::string &data)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(data.data(), data.size(), out, &len, EVP_md5(), nullptr);
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < len; ++i) {
        hex += kDigits[out[i] >> 4];
        hex += kDigits[out[i] & 0xf];
    }
    return hex;
}

struct DigestClient {
    std::string user, password, realm, nonce, opaque;
    std::string qop = "auth";  // "" for the RFC 2069 form
    std::string nc = "00000001", cnonce = "0a4f113b";
    std::string algorithm = "MD5";  // or "MD5-sess" (RFC 7616: HA1 of the session, hexadecimal)

    std::string response(const std::string &method, const std::string &uri) const
    {
        std::string ha1 = client_md5(user + ":" + realm + ":" + password);
        if (algorithm == "MD5-sess")
            ha1 = client_md5(ha1 + ":" + nonce + ":" + cnonce);
        std::string ha2 = client_md5(method + ":" + uri);
        if (qop.empty())
            return client_md5(ha1 + ":" + nonce + ":" + ha2);
        return client_md5(ha1 + ":" + nonce + ":" + nc + ":" + cnonce + ":" + qop + ":" + ha2);
    }

    // The Authorization header value; response_text replaces the computed response when given.
    std::string header(const std::string &method, const std::string &uri,
                       const std::string &response_text = "") const
    {
        std::string h = "Digest username=\"" + user + "\", realm=\"" + realm + "\", nonce=\"" + nonce +
                        "\", uri=\"" + uri + "\", algorithm=" + algorithm + ", response=\"" +
                        (response_text.empty() ? response(method, uri) : response_text) + "\"";
        if (!opaque.empty())
            h += ", opaque=\"" + opaque + "\"";
        if (!qop.empty())
            h += ", qop=" + qop + ", nc=" + nc + ", cnonce=\"" + cnonce + "\"";
        return h;
    }
};

// A client for the parameters of a Digest challenge (the text after "WWW-Authenticate: ").
inline DigestClient answer_challenge(const std::string &challenge, const std::string &user, const std::string &password)
{
    DigestClient c;
    c.user = user;
    c.password = password;
    for (size_t at = challenge.find("=\""); at != std::string::npos; at = challenge.find("=\"", at + 1)) {
        size_t begin = challenge.rfind(' ', at) + 1;
        size_t close = challenge.find('"', at + 2);
        if (close == std::string::npos)
            break;
        std::string name = challenge.substr(begin, at - begin), value = challenge.substr(at + 2, close - at - 2);
        if (name == "realm")
            c.realm = value;
        else if (name == "nonce")
            c.nonce = value;
        else if (name == "opaque")
            c.opaque = value;
    }
    return c;
}
