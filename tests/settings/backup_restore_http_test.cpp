// Backup, restore and factory defaults through camcgi-host: a downloaded backup uploaded again
// restores the settings and reboots, refused files change nothing, the second flavour's backup
// is the openssl tool's enciphered file form, and the pass phrase is never shown.
#include "tests/settings/admin_host.h"
#include "tests/support/kirop_client.h"

#include "camcgi/httpd.h"
#include "platform/clock.h"
#include "platform/command_runner.h"
#include "platform/reboot.h"
#include "settings/backup_restore.h"
#include "tests/settings/applier_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using testing::HasSubstr;
using testing::Not;

std::string restore_answer(const std::string &result)
{
    return "restore=" + result + "\r\n\n\r\n";
}

class BackupRestore : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(cam.started()) << cam.error(); }

    std::string backup()
    {
        std::optional<HttpResponse> r = cam.get("/backup.cgi");
        return r && r->status == 200 ? r->body : std::string();
    }

    AdminHost cam{{"--fast-waits", "--product", "MD8563"}};
};

TEST_F(BackupRestore, ABackupUploadedAgainRestoresItsSettingsAnswersFirstAndReboots)
{
    std::optional<HttpResponse> download = cam.get("/backup.cgi");
    ASSERT_TRUE(download);
    EXPECT_EQ(download->header("Content-Disposition"), "attachment; filename=backup.bin");
    EXPECT_EQ(download->header("Content-Type"), "application/octet-stream");
    std::string saved = download->body;
    ASSERT_EQ(saved.substr(0, 4), "CS1\n");

    ASSERT_EQ(cam.body("/param.cgi?action=update&Telnetd.Port=2424"), "OK\r\n");
    ASSERT_EQ(cam.setting("Telnetd.Port"), "2424");
    std::optional<HttpResponse> r = cam.upload("/restorefile.cgi", saved, "backup.bin");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, restore_answer("OK"));
    EXPECT_TRUE(wait_until([&] { return cam.logged("reboots.log", "reboot"); }));
    EXPECT_EQ(cam.setting("Telnetd.Port"), "23");
    EXPECT_TRUE(cam.logged("commands.log", "network upnp_nat_stop&"));
}

TEST_F(BackupRestore, FilesOfAnotherProductAlteredOrOfTheWrongSizeAreRefusedWithoutAReboot)
{
    std::string saved = backup();
    ASSERT_FALSE(saved.empty());
    std::string other = saved, altered = saved;
    other.replace(other.find("MD8563"), 6, "XY1234");
    altered.replace(altered.find("Telnetd.Port=23"), 15, "Telnetd.Port=24");
    struct Case {
        const char *what;
        std::string file;
        std::string answer;
    } cases[] = {
        {"another product", other, "MODEL_NAME_ERR"},
        {"a changed value", altered, "CHECKSUM_ERR"},
        {"an empty file", "", "FILE_LENGTH_ERR"},
        {"one byte over the limit", std::string(196609, 'x'), "FILE_LENGTH_ERR"},
        {"the largest file is read on", std::string(196608, 'x'), "MODEL_NAME_ERR"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<HttpResponse> r = cam.upload("/restorefile.cgi", c.file);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(r->body, restore_answer(c.answer));
    }
    EXPECT_TRUE(cam.log("reboots.log").empty());
    EXPECT_EQ(cam.setting("Telnetd.Port"), "23");
}

TEST_F(BackupRestore, ABackupOfTheSameProductInOtherLettersIsAccepted)
{
    AdminHost lower({"--product", "MD8563", "--set", "Brand.ProdNbr=md8563", "--set", "Telnetd.Port=2525"});
    ASSERT_TRUE(lower.started()) << lower.error();
    std::string theirs = lower.body("/backup.cgi");
    ASSERT_NE(theirs.find("md8563"), std::string::npos);
    EXPECT_EQ(cam.upload("/restorefile.cgi", theirs)->body, restore_answer("OK"));
    EXPECT_EQ(cam.setting("Telnetd.Port"), "2525");
}

TEST_F(BackupRestore, RestoreCgiAnswersWithPagesOrNothingAndRebootsOnlyAfterARestore)
{
    std::string saved = backup();
    std::string altered = saved;
    altered.replace(altered.find("Telnetd.Port=23"), 15, "Telnetd.Port=24");

    std::optional<HttpResponse> refused = cam.upload("/restore.cgi?redirect=none", altered);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->body, "") << "redirect=none: no page, even for a refused body";
    std::optional<HttpResponse> page = cam.upload("/restore.cgi", altered);
    EXPECT_THAT(page->body, HasSubstr("Firmware checksum error"));
    std::optional<HttpResponse> size = cam.upload("/restore.cgi?lng=English", std::string(196609, 'x'));
    EXPECT_EQ(size->status, 200) << "the page comes with a head of its own";
    EXPECT_THAT(size->body, HasSubstr("File length error"));
    EXPECT_TRUE(cam.log("reboots.log").empty());

    std::optional<HttpResponse> restored = cam.upload("/restore.cgi?redirect=none", saved);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->body, "");
    EXPECT_TRUE(wait_until([&] { return cam.logged("reboots.log", "reboot stream"); }));
}

TEST_F(BackupRestore, FactoryDefaultsAnswerByTheirRedirectAndResetTheCamera)
{
    struct Case {
        const char *target;
        const char *body;
    } cases[] = {
        {"/factorydefault.cgi", "OK\r\n"},
        {"/factorydefault.cgi?redirect=none", ""},
        {"/factorydefault.cgi?redirect=setup", ""},
        {"/hardfactorydefault.cgi?redirect=NONE", ""},
    };
    size_t reboots = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        ASSERT_EQ(cam.body("/param.cgi?action=update&Telnetd.Port=2424"), "OK\r\n");
        std::optional<HttpResponse> r = cam.get(c.target);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->body, c.body);
        EXPECT_EQ(cam.log("reboots.log").size(), ++reboots);
        EXPECT_EQ(cam.setting("Telnetd.Port"), "23");
    }
    EXPECT_THAT(cam.body("/factorydefault.cgi?redirect=/asp/system.asp"), HasSubstr("<"))
        << "a page name gets the restart page";
}

// The second flavour's backup: the form "openssl enc -aes-256-cbc -a -pbkdf2" reads, under the
// pass phrase the installation sets, and only ever sent, never left in /tmp.
class EncipheredBackup : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cam.started()) << cam.error();
        ASSERT_TRUE(kirop.login("admin", "admin"));
    }
    std::optional<HttpResponse> upload(const std::string &path, const std::string &content)
    {
        return http_exchange(cam.port(),
                             http_post(kirop.signed_path(path), multipart_type(), multipart_body(content, "backup.bin"),
                                       uid_cookie_line(kirop.session())),
                             20000);
    }

    static constexpr char kPassphrase[] = "installationpass123456";
    AdminHost cam{{"--fast-waits", "--product", "BK3110", "--set", std::string("System.BackupPassphrase=") + kPassphrase}};
    KiropClient kirop{cam.port()};
};

TEST_F(EncipheredBackup, TheOpensslToolReadsItAndARestoreOfItRestores)
{
    std::optional<HttpResponse> r = kirop.get("/backupd.cgi");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->header("Content-Disposition"), "attachment; filename=backup.bin");
    std::string enciphered = r->body;
    ASSERT_EQ(enciphered.substr(0, 10), "U2FsdGVkX1") << "base64 of \"Salted__\"";
    EXPECT_TRUE(wait_until([&] { return cam.names("/tmp", "encbackup").empty(); })) << "the sender deletes it";

    if (access("/usr/bin/openssl", X_OK) == 0) {
        std::string file = cam.path("/backup.enc");
        cam.put("/backup.enc", enciphered);
        std::string command = "/usr/bin/openssl enc -d -aes-256-cbc -a -pbkdf2 -pass pass:" + std::string(kPassphrase) +
                              " -in " + file;
        FILE *p = popen(command.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string plain;
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
            plain.append(buf, n);
        EXPECT_EQ(pclose(p), 0);
        EXPECT_EQ(plain.substr(0, 4), "CS1\n");
        EXPECT_THAT(plain, HasSubstr("Brand.ProdNbr=BK3110"));
    }

    std::optional<HttpResponse> plain_upload = upload("/restorefiled.cgi", "CS1\nBrand.ProdNbr=BK3110\n");
    ASSERT_TRUE(plain_upload);
    EXPECT_EQ(plain_upload->body, restore_answer("FILE_LENGTH_ERR")) << "a plain file is not a backup here";
    EXPECT_TRUE(plain_upload->header("Set-Cookie").has_value()) << "the Brask answer keeps the session cookie";
    EXPECT_TRUE(cam.log("reboots.log").empty());

    std::optional<HttpResponse> restored = upload("/restorefiled.cgi", enciphered);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->body, restore_answer("OK"));
    EXPECT_TRUE(wait_until([&] { return cam.logged("reboots.log", "reboot"); }));
}

TEST_F(EncipheredBackup, ThePassPhraseIsNeverListedNorRead)
{
    EXPECT_THAT(cam.body("/param.cgi?action=list"), Not(HasSubstr("BackupPassphrase")));
    EXPECT_THAT(cam.body("/param.cgi?action=list&group=System"), Not(HasSubstr(kPassphrase)));
    EXPECT_THAT(kirop.get("/config/configd.cgi?action=list")->body, Not(HasSubstr(kPassphrase)));
    EXPECT_THAT(cam.body("/getparam.cgi?System.BackupPassphrase"), Not(HasSubstr(kPassphrase)));
}

// The restore worker waits two seconds of the platform's clock, then reboots.
class RestoreWorker : public SimulatedCamera {};

TEST_F(RestoreWorker, WaitsTwoSecondsThenStopsTheNatAndReboots)
{
    start();
    reboot_clear_recorded();
    clock_use_fake(true);
    int64_t before = monotonic_ms();
    g_S_DoRestore();
    EXPECT_EQ(monotonic_ms() - before, 2000);
    clock_use_fake(false);
    EXPECT_EQ(sim_recorded_commands(), (std::vector<std::string>{"network upnp_nat_stop&", "reboot"}));
    EXPECT_EQ(reboot_recorded(), std::vector<std::string>{"reboot"});
}

}  // namespace
