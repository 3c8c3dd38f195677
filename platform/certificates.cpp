#include "platform/certificates.h"

#include "platform/crypto.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

namespace {
// Names as the openssl tool prints them: "C = TW, ST = Taipei", UTF-8 left as it is.
constexpr unsigned long kNameForm = (XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB) | ASN1_STRFLGS_UTF8_CONVERT;

struct Free {
    void operator()(BIO *b) const { BIO_free(b); }
    void operator()(X509 *x) const { X509_free(x); }
    void operator()(X509_REQ *r) const { X509_REQ_free(r); }
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
template <typename T>
using Owned = std::unique_ptr<T, Free>;

Owned<BIO> read_bio(std::string_view text)
{
    if (text.size() > INT_MAX)
        return nullptr;
    return Owned<BIO>(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
}

Owned<X509> read_certificate(std::string_view pem)
{
    Owned<BIO> in = read_bio(pem);
    return Owned<X509>(in ? PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr) : nullptr);
}

Owned<X509_REQ> read_request(std::string_view pem)
{
    Owned<BIO> in = read_bio(pem);
    return Owned<X509_REQ>(in ? PEM_read_bio_X509_REQ(in.get(), nullptr, nullptr, nullptr) : nullptr);
}

// What a memory BIO holds, or nullopt when writing into it failed.
std::optional<std::string> bio_text(BIO *out, bool written)
{
    if (!written)
        return std::nullopt;
    char *data = nullptr;
    long n = BIO_get_mem_data(out, &data);
    return n >= 0 ? std::string(data, static_cast<size_t>(n)) : std::string();
}

template <typename Write>
std::optional<std::string> write_text(Write write)
{
    Owned<BIO> out(BIO_new(BIO_s_mem()));
    if (!out)
        return std::nullopt;
    return bio_text(out.get(), write(out.get()));
}

bool set_subject(X509_NAME *name, const CertificateSubject &s)
{
    const std::pair<const char *, const std::string *> fields[] = {
        {"C", &s.country},       {"ST", &s.state}, {"L", &s.locality},
        {"O", &s.organisation}, {"OU", &s.unit},  {"CN", &s.common_name},
    };
    for (const auto &[field, value] : fields) {
        if (value->empty())
            continue;
        if (value->size() > INT_MAX ||
            X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(value->data()),
                                       static_cast<int>(value->size()), -1, 0) != 1)
            return false;
    }
    return true;
}

std::optional<std::string> private_key_pem(EVP_PKEY *key)
{
    return write_text([&](BIO *out) {
        return PEM_write_bio_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    });
}
}  // namespace

std::optional<std::string> certificate_pem_to_der(std::string_view pem)
{
    Owned<X509> cert = read_certificate(pem);
    if (!cert)
        return std::nullopt;
    unsigned char *der = nullptr;
    int n = i2d_X509(cert.get(), &der);
    if (n <= 0)
        return std::nullopt;
    std::string out(reinterpret_cast<const char *>(der), static_cast<size_t>(n));
    OPENSSL_free(der);
    return out;
}

bool certificate_matches_request(std::string_view certificate_pem, std::string_view request_pem)
{
    Owned<X509> cert = read_certificate(certificate_pem);
    Owned<X509_REQ> req = read_request(request_pem);
    if (!cert || !req)
        return false;
    EVP_PKEY *cert_key = X509_get0_pubkey(cert.get());
    EVP_PKEY *req_key = X509_REQ_get0_pubkey(req.get());
    return cert_key && req_key && EVP_PKEY_eq(cert_key, req_key) == 1;
}

std::optional<std::string> request_text(std::string_view request_pem)
{
    Owned<X509_REQ> req = read_request(request_pem);
    if (!req)
        return std::nullopt;
    EVP_PKEY *key = X509_REQ_get0_pubkey(req.get());
    if (!key || X509_REQ_verify(req.get(), key) != 1)
        return std::nullopt;
    return write_text([&](BIO *out) { return X509_REQ_print_ex(out, req.get(), kNameForm, 0) == 1; });
}

std::optional<std::string> certificate_text(std::string_view certificate_pem)
{
    Owned<X509> cert = read_certificate(certificate_pem);
    if (!cert)
        return std::nullopt;
    return write_text([&](BIO *out) { return X509_print_ex(out, cert.get(), kNameForm, 0) == 1; });
}

std::optional<KeyAndPem> make_self_signed_certificate(const CertificateSubject &subject)
{
    Owned<EVP_PKEY> key(EVP_RSA_gen(2048));
    Owned<X509> cert(X509_new());
    if (!key || !cert)
        return std::nullopt;
    uint64_t serial = 0;
    if (!random_bytes(&serial, sizeof serial))
        return std::nullopt;
    serial = (serial >> 1) | 1;  // positive and never zero
    bool ok = X509_set_version(cert.get(), 2) == 1 &&
              ASN1_INTEGER_set_uint64(X509_get_serialNumber(cert.get()), serial) == 1 &&
              X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0) &&
              X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400L * subject.validity_days) &&
              X509_set_pubkey(cert.get(), key.get()) == 1 && set_subject(X509_get_subject_name(cert.get()), subject) &&
              X509_set_issuer_name(cert.get(), X509_get_subject_name(cert.get())) == 1 &&
              X509_sign(cert.get(), key.get(), EVP_sha256()) > 0;
    if (!ok)
        return std::nullopt;
    std::optional<std::string> key_pem = private_key_pem(key.get());
    std::optional<std::string> pem = write_text([&](BIO *out) { return PEM_write_bio_X509(out, cert.get()) == 1; });
    if (!key_pem || !pem)
        return std::nullopt;
    return KeyAndPem{*key_pem, *pem};
}

std::optional<KeyAndPem> make_certificate_request(const CertificateSubject &subject)
{
    Owned<EVP_PKEY> key(EVP_RSA_gen(2048));
    Owned<X509_REQ> req(X509_REQ_new());
    if (!key || !req)
        return std::nullopt;
    bool ok = X509_REQ_set_version(req.get(), 0) == 1 && X509_REQ_set_pubkey(req.get(), key.get()) == 1 &&
              set_subject(X509_REQ_get_subject_name(req.get()), subject) &&
              X509_REQ_sign(req.get(), key.get(), EVP_sha256()) > 0;
    if (!ok)
        return std::nullopt;
    std::optional<std::string> key_pem = private_key_pem(key.get());
    std::optional<std::string> pem = write_text([&](BIO *out) { return PEM_write_bio_X509_REQ(out, req.get()) == 1; });
    if (!key_pem || !pem)
        return std::nullopt;
    return KeyAndPem{*key_pem, *pem};
}
