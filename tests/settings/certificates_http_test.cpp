// HTTPS certificates through camcgi-host: the create rules, the simulated certificate tool's
// files, exports without the key, the signed certificate installed for the camera's request and
// a foreign one refused; WAIT while the tool works, on a camera whose tool never finishes.
#include "tests/settings/admin_host.h"
#include "tests/support/inproc_host.h"
#include "tests/support/kirop_client.h"

#include "host/library_dispatch.h"
#include "platform/certificates.h"
#include "platform/nvram.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <string>

namespace {

using testing::HasSubstr;
using testing::Not;

// A certification authority of the test's own that signs a request's key into a certificate.
std::string sign_request(const std::string &request_pem)
{
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> ca_key(EVP_RSA_gen(2048), EVP_PKEY_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> in(BIO_new_mem_buf(request_pem.data(), static_cast<int>(request_pem.size())),
                                                  BIO_free);
    std::unique_ptr<X509_REQ, decltype(&X509_REQ_free)> req(PEM_read_bio_X509_REQ(in.get(), nullptr, nullptr, nullptr),
                                                            X509_REQ_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
    if (!ca_key || !req || !cert)
        return {};
    X509_NAME *issuer = X509_NAME_new();
    X509_NAME_add_entry_by_txt(issuer, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("Test CA"), -1, -1, 0);
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 7);
    X509_set_issuer_name(cert.get(), issuer);
    X509_set_subject_name(cert.get(), X509_REQ_get_subject_name(req.get()));
    X509_set_pubkey(cert.get(), X509_REQ_get0_pubkey(req.get()));
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
    X509_sign(cert.get(), ca_key.get(), EVP_sha256());
    X509_NAME_free(issuer);
    std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), BIO_free);
    PEM_write_bio_X509(out.get(), cert.get());
    char *data = nullptr;
    long n = BIO_get_mem_data(out.get(), &data);
    return std::string(data, static_cast<size_t>(n));
}

const char kManual[] = "/sslcertificate.cgi?action=create&type=manual&country=TW&state=Taipei&local=Neihu&org=Camera"
                       "&unit=Web&common=cam.example";

class Certificates : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(cam.started()) << cam.error(); }
    // Polls action check until the tool has finished.
    bool tool_done()
    {
        return wait_until([&] { return cam.body("/sslcertificate.cgi?action=check") == "OK\r\n"; });
    }

    AdminHost cam{{"--fast-waits", "--product", "MD8563"}};
};

TEST_F(Certificates, CreateRequestsAreHeldToTheirFieldRules)
{
    const std::string request = "/sslcertificate.cgi?action=create&type=request&country=TW&state=S&local=L&org=O&common=C";
    struct Case {
        std::string target;
        const char *answer;
    } cases[] = {
        {std::string(kManual) + "&validity=65535", "OK\r\n"},
        {std::string(kManual) + "&validity=0", "Fail\r\n"},
        {std::string(kManual) + "&validity=65536", "Fail\r\n"},
        {std::string(kManual) + "&validity=ten", "Fail\r\n"},
        {std::string(kManual) + "&validity=%2B65535", "OK\r\n"},  // a leading "+" is read
        {std::string(kManual) + "&validity=%2B0", "Fail\r\n"},
        {std::string(kManual) + "&validity=-30", "Fail\r\n"},
        {std::string(kManual) + "&validity=0000000030", "OK\r\n"},
        {std::string(kManual) + "&validity=", "Fail\r\n"},  // given, but empty
        {std::string(kManual), "Fail\r\n"},  // a manual one needs its validity
        {std::string(kManual).replace(std::string(kManual).find("TW"), 2, "TWN") + "&validity=30", "Fail\r\n"},
        {std::string(kManual).replace(std::string(kManual).find("Taipei"), 6, std::string(64, 's')) + "&validity=30", "Fail\r\n"},
        {std::string(kManual).replace(std::string(kManual).find("Taipei"), 6, std::string(63, 's')) + "&validity=30", "OK\r\n"},
        {request + "&unit=" + std::string(100, 'u'), "OK\r\n"},  // the unit is not checked for a request
        {request, "Fail\r\n"},                                   // but it must be given
        {"/sslcertificate.cgi?action=create&type=other", "Fail\r\n"},
        {"/sslcertificate.cgi?action=create", "Fail\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(cam.body(c.target), c.answer);
        ASSERT_TRUE(tool_done());
    }
    EXPECT_EQ(cam.setting("HTTPS.CertificateValidity"), "30");
    EXPECT_EQ(cam.body("/sslcertificate.cgi?action=other"), "");
    EXPECT_EQ(cam.body("/sslcertificate.cgi"), "");

    ASSERT_EQ(cam.body("/param.cgi?action=update&HTTPS.Enabled=yes"), "OK\r\n");
    EXPECT_EQ(cam.body("/sslcertificate.cgi?action=create&type=auto"), "Fail\r\n") << "not while HTTPS is on";
    EXPECT_EQ(cam.body("/sslcertificate.cgi?action=remove"), "Fail\r\n");
}

TEST_F(Certificates, ASelfSignedCertificateIsMadeAndExportedWithoutItsKey)
{
    EXPECT_EQ(cam.body(std::string(kManual) + "&validity=90"), "OK\r\n");
    ASSERT_TRUE(tool_done());
    EXPECT_EQ(cam.setting("HTTPS.CertificateStatus"), "crtstatus");
    EXPECT_EQ(cam.mode("/etc/certs"), 0700);
    EXPECT_EQ(cam.mode("/etc/certs/server.key"), 0600);
    EXPECT_EQ(cam.mode("/etc/certs/server-cert.pem"), 0600);

    std::string exported = cam.body("/exportcert.cgi");
    EXPECT_THAT(exported, HasSubstr("Subject: C = TW, ST = Taipei, L = Neihu, O = Camera, OU = Web, CN = cam.example"));
    EXPECT_THAT(exported, HasSubstr(*cam.file("/etc/certs/server-cert.pem")));
    EXPECT_THAT(exported, Not(HasSubstr("PRIVATE KEY")));
    EXPECT_EQ(cam.body("/exportcsr.cgi"), "") << "no request was made";
    EXPECT_TRUE(wait_until([&] { return cam.names("/tmp", "certinfo_tmp").empty(); })) << "the export is deleted";

    EXPECT_EQ(cam.body("/sslcertificate.cgi?action=remove"), "OK\r\n");
    EXPECT_EQ(cam.setting("HTTPS.CertificateStatus"), "emptystatus");
    EXPECT_TRUE(cam.names("/etc/certs", "").empty());
    EXPECT_EQ(cam.body("/exportcert.cgi"), "");
}

TEST_F(Certificates, TheCertificateSignedForTheRequestIsInstalledAndAForeignOneRefused)
{
    EXPECT_EQ(cam.body("/sslcertificate.cgi?action=create&type=request&country=TW&state=S&local=L&org=O&unit=U&common=cam"),
              "OK\r\n");
    ASSERT_TRUE(tool_done());
    EXPECT_EQ(cam.setting("HTTPS.CertificateStatus"), "reqstatus");
    std::string request = cam.file("/etc/certs/server.csr").value_or("");
    std::string exported = cam.body("/exportcsr.cgi");
    EXPECT_THAT(exported, HasSubstr("Certificate Request:"));
    EXPECT_THAT(exported, HasSubstr(request));
    EXPECT_THAT(exported, Not(HasSubstr("PRIVATE KEY")));
    EXPECT_EQ(cam.body("/exportcert.cgi"), "") << "no certificate while a request waits";

    std::optional<KeyAndPem> self_signed = make_self_signed_certificate({});
    std::optional<KeyAndPem> other_request = make_certificate_request({});
    ASSERT_TRUE(self_signed && other_request);
    for (const std::string &refused : {self_signed->pem, std::string("not a certificate"), sign_request(other_request->pem)}) {
        SCOPED_TRACE(refused.substr(0, 20));
        std::optional<HttpResponse> r = cam.upload("/sslcert.cgi", refused, "server.pem");
        ASSERT_TRUE(r);
        EXPECT_THAT(r->body, HasSubstr("Failed to install certificate!"));
        EXPECT_EQ(cam.setting("HTTPS.CertificateStatus"), "reqstatus");
        EXPECT_FALSE(cam.file("/etc/certs/server-cert.pem"));
    }

    std::string signed_pem = sign_request(request);
    ASSERT_FALSE(signed_pem.empty());
    std::optional<HttpResponse> installed = cam.upload("/sslcert.cgi", signed_pem, "server.pem");
    ASSERT_TRUE(installed);
    EXPECT_THAT(installed->body, Not(HasSubstr("Failed to install")));
    EXPECT_EQ(cam.setting("HTTPS.CertificateStatus"), "crtstatus");
    EXPECT_EQ(cam.file("/etc/certs/server-cert.pem"), signed_pem);
    EXPECT_EQ(cam.mode("/etc/certs/server-cert.pem"), 0600);
    EXPECT_THAT(cam.body("/exportcert.cgi"), HasSubstr("Issuer: CN = Test CA"));

    std::optional<HttpResponse> again = cam.upload("/sslcert.cgi", signed_pem, "server.pem");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 200);
    EXPECT_THAT(again->body, Not(HasSubstr("Failed to install"))) << "refused with the mode page, no request waits";
    EXPECT_THAT(again->body, HasSubstr("<html>"));
}

TEST(CertificatesBrask, TheSecondFlavourAnswersShortlyAndWithoutTheCapabilityRefuses)
{
    AdminHost plain({"--fast-waits", "--product", "BK3110"});
    ASSERT_TRUE(plain.started()) << plain.error();
    KiropClient without(plain.port());
    ASSERT_TRUE(without.login("admin", "admin"));
    EXPECT_EQ(without.get("/sslcertificated.cgi?action=create&type=auto")->body, "Fail\r\n");

    AdminHost cam({"--fast-waits", "--product", "BK3110", "--set", "Properties.HTTPS.SupportCreateCertificate=yes"});
    ASSERT_TRUE(cam.started()) << cam.error();
    KiropClient kirop(cam.port());
    ASSERT_TRUE(kirop.login("admin", "admin"));
    EXPECT_EQ(kirop.get("/sslcertificated.cgi?action=create&type=request&country=DE&state=S&local=L&org=O&unit=U&common=c")->body,
              "OK\r\n");
    EXPECT_TRUE(wait_until([&] { return kirop.get("/sslcertificated.cgi?action=check")->body == "OK\r\n"; }));
    std::string request = cam.file("/etc/certs/server.csr").value_or("");
    EXPECT_THAT(kirop.get("/exportcsrd.cgi")->body, HasSubstr(request));
    std::string signed_pem = sign_request(request);
    std::optional<HttpResponse> r = http_exchange(
        cam.port(), http_post(kirop.signed_path("/sslcertd.cgi"), multipart_type(), multipart_body(signed_pem, "c.pem"),
                              uid_cookie_line(kirop.session())));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "OK\r\n");
    EXPECT_EQ(cam.file("/etc/certs/server-cert.pem"), signed_pem);
}

// A camera whose certificate tool never reports back: action check keeps answering WAIT.
TEST(CertificateTool, CheckAnswersWaitUntilTheToolHasStopped)
{
    InprocOptions options;
    options.product = "MD8563";
    InprocHost host(library_dispatch(Flavour::first), options);
    auto body = [&](const std::string &target) {
        return http_exchange(host.port(), http_get(target, kAdminAuth)).value_or(HttpResponse{}).body;
    };
    EXPECT_EQ(body("/sslcertificate.cgi?action=check"), "OK\r\n");
    EXPECT_EQ(body("/sslcertificate.cgi?action=create&type=auto"), "OK\r\n");
    EXPECT_EQ(body("/sslcertificate.cgi?action=check"), "WAIT\r\n");
    EXPECT_EQ(body("/sslcertificate.cgi?action=check"), "WAIT\r\n");
    nvram_set_no_modify_flag("Openssl.CreateStatus", "Stop");  // as the tool does when it ends
    EXPECT_EQ(body("/sslcertificate.cgi?action=check"), "OK\r\n");
}

}  // namespace
