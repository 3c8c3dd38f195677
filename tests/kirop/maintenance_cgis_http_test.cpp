// config/firmwareupgrade.cgi, config/system_reboot.cgi, config/system_reset.cgi and
// factorydefaultd.cgi through camcgi-host on a BK3110 with signed sessions: the reply before the
// flash write or the reboot, the simulated flash and settings, and the recorded reboots.
#include "tests/kirop/kirop_camera.h"
#include "tests/support/firmware_packages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

const PackageImages kImages{binary_bytes(3000, 21), binary_bytes(40000, 22), binary_bytes(90000, 23)};

std::optional<std::string> file_of(const KiropCamera &cam, const std::string &system_path)
{
    std::ifstream in(cam.host().root().path(system_path), std::ios::binary);
    if (!in)
        return std::nullopt;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The settings file's value of key, or nullopt.
std::optional<std::string> saved(const KiropCamera &cam, const std::string &key)
{
    for (const std::string &l : lines_of(file_of(cam, "/mnt/mtd/settings.conf").value_or("")))
        if (l.compare(0, key.size() + 1, key + "=") == 0)
            return l.substr(key.size() + 1);
    return std::nullopt;
}

std::optional<HttpResponse> upload(KiropCamera &cam, const std::string &body)
{
    return http_exchange(cam.host().port(),
                         http_post(cam.admin().signed_path("/config/firmwareupgrade.cgi"), multipart_type(), body,
                                   uid_cookie_line(cam.admin().session())),
                         30000);
}

class KiropUpgrade : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(cam.ready()) << cam.error(); }
    KiropCamera cam{{"--fast-waits"}};
};

TEST_F(KiropUpgrade, ASignedPackageIsAnsweredFirstThenWrittenCommittedAndRebooted)
{
    std::optional<HttpResponse> r = upload(cam, multipart_body(signed_package(kImages)));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->header("Content-Length"), "12");
    EXPECT_EQ(r->header("Content-Type"), "text/plain");
    EXPECT_EQ(r->header("Set-Cookie"), "uid=" + cam.admin().session().uid + "; path=/; HttpOnly");
    EXPECT_EQ(r->body, "upgrade=ok\r\n");
    ASSERT_TRUE(wait_until([&] { return cam.count("reboots.log", "reboot") == 1; }));
    EXPECT_EQ(file_of(cam, "/.sim/flash.bin"), kImages.images());
    EXPECT_EQ(saved(cam, "Factory.Default"), "firmware_upgrade");
    EXPECT_EQ(saved(cam, "Brask.Firmware.SendUser"), "admin");
    EXPECT_EQ(saved(cam, "Brask.Firmware.From"), "127.0.0.1");
    // The uploader's password never enters what the upgrade keeps.
    EXPECT_THAT(file_of(cam, "/mnt/mtd/settings.conf").value_or(""), testing::Not(HasSubstr("Brask.Firmware.Pass")));
}

TEST_F(KiropUpgrade, ABrokenOrForeignPackageIsRefusedAndChangesNothing)
{
    std::string foreign = signed_package(kImages, foreign_ed25519_key().get());
    std::string unsigned_package = package_body(kImages);
    std::string cut = signed_package(kImages).substr(0, 50000);
    for (const std::string *package : {&foreign, &unsigned_package, &cut}) {
        std::optional<HttpResponse> r = upload(cam, multipart_body(*package));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->header("Content-Length"), "14");
        EXPECT_EQ(r->body, "upgrade=fail\r\n");
    }
    // A body without its multipart framing fails in the input step; the length counts the terminator.
    std::optional<HttpResponse> r = upload(cam, "not a multipart body");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->header("Content-Length"), "17");
    EXPECT_EQ(r->body, "upgrade=fail\r\n\n\r\n");
    EXPECT_FALSE(file_of(cam, "/.sim/flash.bin"));
    EXPECT_EQ(saved(cam, "Factory.Default"), std::nullopt);
    EXPECT_EQ(saved(cam, "Brask.Firmware.SendUser"), std::nullopt);
    EXPECT_EQ(cam.count("reboots.log", "reboot"), 0u);
    EXPECT_FALSE(file_of(cam, "/tmp/firmware_upgrade")) << "the camera is brought back";
    // The viewer may not upload.
    std::optional<HttpResponse> v =
        http_exchange(cam.host().port(),
                      http_post(cam.viewer().signed_path("/config/firmwareupgrade.cgi"), multipart_type(),
                                multipart_body(signed_package(kImages)), uid_cookie_line(cam.viewer().session())),
                      30000);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->body, "resultcode=unauthorized\r\n\n\r\n");
    EXPECT_FALSE(file_of(cam, "/.sim/flash.bin"));
}

TEST(KiropRebootAndResets, AnswerFirstThenActAfterTheirWait)
{
    KiropCamera cam;
    ASSERT_TRUE(cam.ready()) << cam.error();
    for (const char *query : {"", "reboot=no", "reboot=goo"})
        EXPECT_EQ(cam.body(std::string("/config/system_reboot.cgi?") + query), "reboot=fail\r\n\n\r\n") << query;
    EXPECT_EQ(cam.body("/config/system_reboot.cgi?reboot=GO"), "reboot=yes\r\n\n\r\n");
    EXPECT_EQ(cam.count("reboots.log", "reboot"), 0u) << "the reply comes before the reboot";
    ASSERT_TRUE(cam.logged("reboots.log", "reboot"));
    EXPECT_EQ(cam.count("reboots.log", "reboot"), 1u) << "the refusals did nothing";

    size_t commands = cam.mark("commands.log");
    EXPECT_EQ(cam.body("/config/system_reset.cgi?reset=no"), "reset=fail\r\n\n\r\n");
    EXPECT_EQ(cam.body("/config/system_reset.cgi?reset=go"), "reset=yes\r\n\n\r\n");
    ASSERT_TRUE(cam.logged("reboots.log", "reboot", 0, 2));
    std::vector<std::string> run = cam.log("commands.log", commands);
    EXPECT_TRUE(std::any_of(run.begin(), run.end(), [](const std::string &l) { return l.find("upnp") != std::string::npos; }))
        << "the full factory reset stops the port mapping first";
}

TEST(KiropRebootAndResets, FactoryDefaultWithoutNetworkNeedsTheSuperUser)
{
    KiropCamera cam({"--set", "user.username=admin,viewer,root", "--set", "user.password=adminpw,viewerpw,rootpw",
                     "--set", "user.group=administrator,viewer,administrator", "--set", "user.ptzcontrol=ptz,,",
                     "--set", "user.superusername=root"});
    ASSERT_TRUE(cam.ready()) << cam.error();
    EXPECT_EQ(cam.body("/factorydefaultd.cgi"), "resultcode=unauthorized\r\n\n\r\n");
    EXPECT_EQ(cam.count("reboots.log", "reboot"), 0u);
    KiropClient root(cam.host().port());
    ASSERT_TRUE(root.login("root", "rootpw"));
    std::optional<HttpResponse> r = root.get("/factorydefaultd.cgi");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "OK\r\n\n\r\n");
    ASSERT_TRUE(cam.logged("reboots.log", "reboot"));
}

}  // namespace
