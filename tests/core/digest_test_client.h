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

    std::string response(const std::string &method, const std::string &uri) const
    {
        std::string ha1 = client_md5(user + ":" + realm + ":" + password);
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
                        "\", uri=\"" + uri + "\", algorithm=MD5, response=\"" +
                        (response_text.empty() ? response(method, uri) : response_text) + "\"";
        if (!opaque.empty())
            h += ", opaque=\"" + opaque + "\"";
        if (!qop.empty())
            h += ", qop=" + qop + ", nc=" + nc + ", cnonce=\"" + cnonce + "\"";
        return h;
    }
};
