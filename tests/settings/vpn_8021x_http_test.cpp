// The OpenVPN and 802.1X file CGIs through camcgi-host: staged uploads and the names they
// record, downloads that never carry a private key, the client restart answered at once, PEM
// certificates installed as DER and names that give their extension only.
#include "tests/settings/admin_host.h"
#include "tests/support/kirop_client.h"

#include "platform/certificates.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <openssl/x509.h>
#include <string>

namespace {

using testing::HasSubstr;
using testing::Not;

const char kFolder[] = "/mnt/mtd/openvpn";

class OpenVpnFiles : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(cam.started()) << cam.error(); }

    AdminHost cam{{"--fast-waits", "--product", "MD8563", "--set", "Properties.Network.OpenVPN=yes"}};
};

TEST_F(OpenVpnFiles, UploadsStageTheFileAndRecordItsNameDownloadsSendTheStagedFileButNoKey)
{
    std::optional<HttpResponse> up = cam.upload("/openvpnconfig.cgi?action=upload&type=tlskey", "tls secret", "ta.key");
    ASSERT_TRUE(up);
    EXPECT_THAT(up->body, HasSubstr("TLS key: <span id=\"tlskey\">/mnt/mtd/openvpn/ta.key</span>")) << "the page anew";
    EXPECT_EQ(cam.setting("OpenVPN.TLSKeyFileName"), "/mnt/mtd/openvpn/ta.key");
    EXPECT_EQ(cam.file("/mnt/mtd/openvpn/ta.key.bak"), "tls secret");
    EXPECT_EQ(cam.mode("/mnt/mtd/openvpn/ta.key.bak"), 0600);
    EXPECT_EQ(cam.mode(kFolder), 0700);

    for (const char *type : {"tlskey", "clientkey", "statickey", "pkc12key"}) {
        SCOPED_TRACE(type);
        ASSERT_TRUE(cam.upload(std::string("/openvpnconfig.cgi?action=upload&type=") + type, "key bytes"));
        std::optional<HttpResponse> down = cam.get(std::string("/openvpnconfig.cgi?action=download&type=") + type);
        ASSERT_TRUE(down);
        EXPECT_EQ(down->status, 200);
        EXPECT_EQ(down->body, "") << "a private key never leaves the camera";
    }

    ASSERT_TRUE(cam.upload("/openvpnconfig.cgi?action=upload&type=CACERT", "ca bytes", "ca.crt"));
    std::optional<HttpResponse> ca = cam.get("/openvpnconfig.cgi?action=download&type=cacert");
    ASSERT_TRUE(ca);
    EXPECT_EQ(ca->header("Content-Disposition"), "attachment; filename=ca.crt");
    EXPECT_EQ(ca->body, "ca bytes");
}

TEST_F(OpenVpnFiles, TheGeneratedConfigurationIsMadeWhenEmptyAndCannotBeUploaded)
{
    ASSERT_TRUE(cam.upload("/openvpnconfig.cgi?action=upload&type=cacert", "ca bytes", "ca.crt"));
    std::optional<HttpResponse> sys = cam.get("/openvpnconfig.cgi?action=download&type=sysconfig");
    ASSERT_TRUE(sys);
    EXPECT_EQ(sys->header("Content-Disposition"), "attachment; filename=sysclient.ovpn");
    EXPECT_EQ(sys->body.substr(0, 7), "client\n");
    EXPECT_THAT(sys->body, HasSubstr("ca \"/mnt/mtd/openvpn/ca.crt\"\n"));
    EXPECT_EQ(cam.file("/mnt/mtd/openvpn/ca.crt"), "ca bytes") << "the staged file under its own name";

    struct Case {
        const char *target;
    } refused[] = {{"/openvpnconfig.cgi?action=upload&type=sysconfig"},
                   {"/openvpnconfig.cgi?action=download"},
                   {"/openvpnconfig.cgi?type=cacert"},
                   {"/openvpnconfig.cgi?action=download&type=server"}};
    for (const Case &c : refused) {
        SCOPED_TRACE(c.target);
        std::optional<HttpResponse> r = cam.upload(c.target, "x");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200) << "the page brings its own head";
        EXPECT_THAT(r->body, HasSubstr("<html>"));
    }
    EXPECT_EQ(cam.upload("/openvpnconfig.cgi?action=upload&type=config", "")->status, 200);
    EXPECT_THAT(cam.upload("/openvpnconfig.cgi?action=upload&type=config", "")->body, HasSubstr("File length error"));
}

TEST(OpenVpnWithoutCapability, EveryRequestGetsTheNotSupportedPage)
{
    AdminHost cam({"--product", "MD8563"});
    ASSERT_TRUE(cam.started()) << cam.error();
    std::optional<HttpResponse> r = cam.get("/openvpnconfig.cgi?action=restart");
    ASSERT_TRUE(r);
    EXPECT_THAT(r->body, HasSubstr("<html>"));
    EXPECT_FALSE(cam.logged("commands.log", "network openvpn_stop"));
}

// On the camera's own clock: the client's stop, the wait and the start take more than a second,
// and the request is answered before any of it is done.
TEST(OpenVpnRestart, IsAnsweredAtOnceAndStopsThenStartsTheClient)
{
    AdminHost cam({"--product", "MD8563", "--set", "Properties.Network.OpenVPN=yes", "--set", "OpenVPN.Status=Connected"});
    ASSERT_TRUE(cam.started()) << cam.error();
    std::optional<HttpResponse> r = cam.get("/openvpnconfig.cgi?action=restart");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "");
    EXPECT_FALSE(cam.logged("commands.log", "network openvpn_restart")) << "answered before the client starts";
    ASSERT_TRUE(wait_until([&] { return cam.logged("commands.log", "network openvpn_restart"); }));
    EXPECT_EQ(cam.log("commands.log"), (std::vector<std::string>{"network openvpn_stop", "network openvpn_restart"}));
    EXPECT_EQ(cam.setting("OpenVPN.Status"), "Try to connect");
    EXPECT_EQ(cam.setting("OpenVPN.Enabled"), "yes");
    EXPECT_TRUE(cam.file("/mnt/mtd/openvpn/sysclient.ovpn")) << "the configuration written anew";
}

// The DER form of a certificate, as a reader of DER files (the 802.1X service) takes it.
std::string der_subject(const std::string &der)
{
    const auto *p = reinterpret_cast<const unsigned char *>(der.data());
    X509 *cert = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
    if (!cert || p != reinterpret_cast<const unsigned char *>(der.data()) + der.size()) {
        X509_free(cert);
        return "(not DER)";
    }
    char name[256];
    X509_NAME_oneline(X509_get_subject_name(cert), name, sizeof name);
    X509_free(cert);
    return name;
}

class Ieee8021xFiles : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cam.started()) << cam.error();
        CertificateSubject subject;
        subject.common_name = "radius-ca";
        std::optional<KeyAndPem> made = make_self_signed_certificate(subject);
        ASSERT_TRUE(made);
        pem = made->pem;
    }

    AdminHost cam{{"--product", "MD8563"}};
    std::string pem;
};

TEST_F(Ieee8021xFiles, APemCertificateIsInstalledAsDerUnderItsOwnNameWhateverTheUploadIsCalled)
{
    ASSERT_TRUE(cam.upload("/8021xconfig.cgi?action=upload&type=cacert", pem, "../../etc/certs/ca.pem"));
    EXPECT_EQ(der_subject(cam.file("/mnt/mtd/8021x/ca.crt").value_or("")), "/CN=radius-ca");
    EXPECT_EQ(cam.setting("Network.8021X.TLSCA"), "/mnt/mtd/8021x/ca.crt");
    EXPECT_EQ(cam.mode("/mnt/mtd/8021x/ca.crt"), 0600);
    EXPECT_EQ(cam.mode("/mnt/mtd/8021x"), 0700);
    EXPECT_FALSE(cam.file("/etc/certs/ca.pem")) << "the uploaded name gives its extension only";

    struct Case {
        const char *name;
        std::string content;
    } refused[] = {{"ca.crt.txt", pem}, {"ca.pem.bak", pem}, {"broken.pem", "not a certificate"}};
    for (const Case &c : refused) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(cam.upload("/8021xconfig.cgi?action=upload&type=clientcert", c.content, c.name));
        EXPECT_EQ(cam.setting("Network.8021X.TLSClientCert"), "");
        EXPECT_FALSE(cam.file("/mnt/mtd/8021x/client.crt"));
    }
    ASSERT_TRUE(cam.upload("/8021xconfig.cgi?action=upload&type=clientcert", "der bytes", "client.crt"));
    EXPECT_EQ(cam.file("/mnt/mtd/8021x/client.crt"), "der bytes") << "a .crt file is taken as it is";

    std::optional<HttpResponse> down = cam.get("/8021xconfig.cgi?action=download&type=cacert");
    ASSERT_TRUE(down);
    EXPECT_EQ(down->header("Content-Disposition"), "attachment; filename=ca.crt");
    EXPECT_EQ(down->body, cam.file("/mnt/mtd/8021x/ca.crt"));
}

TEST_F(Ieee8021xFiles, TheClientKeyIsKeptPrivateAndRemoved)
{
    ASSERT_TRUE(cam.upload("/8021xconfig.cgi?action=upload&type=clientkey", "-----BEGIN PRIVATE KEY-----", "mine.pem"));
    EXPECT_FALSE(cam.file("/mnt/mtd/8021x/client.key")) << "a key must be named .key";
    ASSERT_TRUE(cam.upload("/8021xconfig.cgi?action=upload&type=clientkey", "-----BEGIN PRIVATE KEY-----", "mine.key"));
    EXPECT_EQ(cam.file("/mnt/mtd/8021x/client.key"), "-----BEGIN PRIVATE KEY-----");
    EXPECT_EQ(cam.mode("/mnt/mtd/8021x/client.key"), 0600);
    EXPECT_EQ(cam.setting("Network.8021X.TLSClientKey"), "/mnt/mtd/8021x/client.key");
    EXPECT_EQ(cam.get("/8021xconfig.cgi?action=download&type=clientkey")->body, "");

    ASSERT_TRUE(cam.get("/8021xconfig.cgi?action=remove&type=clientkey"));
    EXPECT_EQ(cam.setting("Network.8021X.TLSClientKey"), "");
    EXPECT_FALSE(cam.file("/mnt/mtd/8021x/client.key"));

    std::optional<HttpResponse> r = cam.get("/8021xconfig.cgi?action=remove");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_THAT(r->body, HasSubstr("<html>")) << "no type: the not-supported page";
}

TEST(Ieee8021xBrask, TheSecondFlavourAnswersOkOrFail)
{
    AdminHost cam({"--product", "BK3110", "--set", "Properties.Network.8021X=yes"});
    ASSERT_TRUE(cam.started()) << cam.error();
    KiropClient kirop(cam.port());
    ASSERT_TRUE(kirop.login("admin", "admin"));
    std::optional<KeyAndPem> made = make_self_signed_certificate({});
    ASSERT_TRUE(made);
    auto upload = [&](const std::string &query, const std::string &content, const std::string &name) {
        return http_exchange(cam.port(), http_post(kirop.signed_path("/8021xconfigd.cgi?" + query), multipart_type(),
                                                   multipart_body(content, name), uid_cookie_line(kirop.session())))
            .value_or(HttpResponse{})
            .body;
    };
    EXPECT_EQ(upload("action=upload&type=cacert", made->pem, "ca.pem"), "OK\r\n");
    EXPECT_EQ(upload("action=upload&type=cacert", made->pem, "ca.txt"), "Fail\r\n");
    EXPECT_EQ(upload("action=upload&type=clientcert", "garbage", "c.pem"), "Fail\r\n");
    EXPECT_EQ(kirop.get("/8021xconfigd.cgi?action=remove&type=cacert")->body, "OK\r\n");
    EXPECT_FALSE(cam.file("/mnt/mtd/8021x/ca.crt"));
}

}  // namespace
