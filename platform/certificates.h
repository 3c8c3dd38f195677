// The camera's certificate files through OpenSSL's library: the forms and dumps the openssl tool
// would give, read and written without running it.
#pragma once
#include <optional>
#include <string>
#include <string_view>

// DER bytes of a PEM certificate ("openssl x509 -outform der"); nullopt when it does not parse.
std::optional<std::string> certificate_pem_to_der(std::string_view pem);
// Whether a PEM certificate carries the public key of a PEM signing request; false when either
// does not parse.
bool certificate_matches_request(std::string_view certificate_pem, std::string_view request_pem);
// The readable dump of a signing request whose self-signature holds ("openssl req -text -noout
// -verify"), or of a certificate ("openssl x509 -text -noout"); nullopt when it does not parse
// (or the request's signature fails).
std::optional<std::string> request_text(std::string_view request_pem);
std::optional<std::string> certificate_text(std::string_view certificate_pem);

// The subject a certificate or a request is made for; empty fields are left out.
struct CertificateSubject {
    std::string country, state, locality, organisation, unit, common_name;
    int validity_days = 365;
};
struct KeyAndPem {
    std::string key_pem;  // the new RSA private key (PKCS#8 PEM)
    std::string pem;      // the certificate or the request
};
// A new 2048-bit RSA key with a self-signed certificate, or with a signing request.
std::optional<KeyAndPem> make_self_signed_certificate(const CertificateSubject &subject);
std::optional<KeyAndPem> make_certificate_request(const CertificateSubject &subject);
