#include "platform/brand_record.h"
#include "platform/path_root.h"
#include "settings/handlers_reboot.h"
#include "tests/settings/handler_fixture.h"

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using Lines = std::vector<std::string>;

// Bytes a kept file must still hold after a default: NULs and line ends included.
const std::string kKeptBytes("kept\0\r\n\xff bytes", 15);

// Files the defaults remove, and files beside them that they must leave byte for byte.
const char *const kRemovedByBoth[] = {"/mnt/mtd/log/messages", "/mnt/mtd/log/old/1", "/mnt/mtd/overlay0",
                                      "/mnt/mtd/wchar_text", "/mnt/mtd/pictl_record_postion_ready",
                                      "/mnt/mtd/4motor.cfg"};
const char *const kKeptByBoth[] = {"/mnt/mtd/logs/keep", "/mnt/mtd/log.txt", "/mnt/mtd/overlay0.bak",
                                   "/mnt/mtd/net.cfg", "/etc/certs/sub/inner.pem", "/etc/certs/.hidden"};

class FactoryDefaults : public ChangeHandlers {
protected:
    // Defaults of the camera, then the changes a user made since.
    void start_changed(std::map<std::string, std::string> defaults)
    {
        defaults.emplace("Network.8021X.RootFolder", "/mnt/mtd/8021x");
        start(defaults);
        set({{"user.username", "admin,viewer"}, {"user.password", "s3cret,vpass"}, {"user.group", "administrator,viewer"},
             {"user.ptzcontrol", "ptz,noptz"}, {"user.superusername", "root"}, {"System.BoaProtViewer", "anonymous"},
             {"System.ConnectMode", "auth"}, {"Network.UPnP.FriendlyName", "lobby"}, {"HTTPS.Port", "8443"},
             {"Login.Reset", "no"}, {"Recover.Status", "restoring"}, {"WPS.WPSStatus", "run"},
             {"Network.8021X.TLSCA", "ca.pem"}, {"Network.8021X.TLSClientKey", "key.pem"}});
        for (const char *path : kRemovedByBoth)
            put_file(path, "x");
        for (const char *path : kKeptByBoth)
            put_file(path, kKeptBytes);
        put_file("/mnt/mtd/tobrenzflag", "x");
        put_file("/etc/certs/server.pem", "cert");
        put_file("/etc/certs/ca.crt", "ca");
        put_file("/mnt/mtd/8021x/client.pem", "c");
        put_file("/mnt/mtd/Zelm/a.dat", "d");
        put_file("/mnt/mtd/Zelm/a.cfg", kKeptBytes);
    }

    void expect_common_removals_and_kept_bytes()
    {
        for (const char *path : kRemovedByBoth)
            EXPECT_FALSE(file_exists(path)) << path;
        EXPECT_FALSE(file_exists("/mnt/mtd/log"));
        for (const char *path : kKeptByBoth)
            EXPECT_EQ(read_file(path).value_or("(gone)"), kKeptBytes) << path;
        EXPECT_EQ(read_file("/mnt/mtd/Zelm/a.cfg").value_or("(gone)"), kKeptBytes);
    }

    static void expect_accounts_kept(bool kept)
    {
        EXPECT_EQ(get("user.username"), kept ? "admin,viewer" : "admin");
        EXPECT_EQ(get("user.password"), kept ? "s3cret,vpass" : "admin");
        EXPECT_EQ(get("user.group"), kept ? "administrator,viewer" : "administrator");
        EXPECT_EQ(get("user.ptzcontrol"), kept ? "ptz,noptz" : "ptz");
        EXPECT_EQ(get("user.superusername"), kept ? "root" : "");
        EXPECT_EQ(get("System.BoaProtViewer"), kept ? "anonymous" : "password");
        EXPECT_EQ(get("System.ConnectMode"), kept ? "auth" : "both_auth");
    }
};

const std::map<std::string, std::string> kCertCamera = {{"Properties.HTTPS.HTTPS", "yes"},
                                                        {"Properties.HTTPS.SupportCreateCertificate", "yes"},
                                                        {"Properties.Network.8021X", "yes"}};

TEST_F(ChangeHandlers, SystemRestartReboots)
{
    start();
    run_tags({"[SYSTEM_RESTART]"});
    EXPECT_EQ(reboot_recorded(), Lines{"reboot"});
    EXPECT_EQ(sim_recorded_commands(), Lines{"reboot"});
    EXPECT_EQ(read_file("/.sim/reboots.log").value_or(""), "reboot\n");
}

TEST_F(FactoryDefaults, HardDefaultRestoresEverythingRemovesItsFilesAndReboots)
{
    auto defaults = kCertCamera;
    defaults["Brand.Brand"] = "Acme";
    start_changed(defaults);
    EXPECT_EQ(handle_hardfactorydefault(nullptr), 0);

    EXPECT_EQ(sim_recorded_commands(), (Lines{"network upnp_nat_stop&", "reboot"}));
    EXPECT_EQ(reboot_recorded(), Lines{"reboot"});
    expect_accounts_kept(false);
    EXPECT_EQ(get("Network.UPnP.FriendlyName"), "");
    EXPECT_EQ(get("HTTPS.Port"), "443");
    EXPECT_EQ(get("Login.Reset"), "yes");
    EXPECT_EQ(get("Recover.Status"), "");
    EXPECT_EQ(get("WPS.WPSStatus"), "stop");
    EXPECT_EQ(get("Network.8021X.TLSCA"), "");
    EXPECT_EQ(get("Network.8021X.TLSClientKey"), "");

    expect_common_removals_and_kept_bytes();
    EXPECT_FALSE(file_exists("/mnt/mtd/tobrenzflag"));
    EXPECT_FALSE(file_exists("/etc/certs/server.pem"));
    EXPECT_FALSE(file_exists("/etc/certs/ca.crt"));
    EXPECT_FALSE(file_exists("/mnt/mtd/8021x"));
    EXPECT_TRUE(file_exists("/mnt/mtd/Zelm/a.dat"));  // not a Zelm camera
}

TEST_F(FactoryDefaults, HardDefaultKeepsCertificatesTheCameraCannotMakeAgain)
{
    start_changed({{"Properties.HTTPS.HTTPS", "yes"}});
    handle_hardfactorydefault(nullptr);
    EXPECT_EQ(read_file("/etc/certs/server.pem").value_or(""), "cert");
    EXPECT_EQ(read_file("/mnt/mtd/8021x/client.pem").value_or(""), "c");
    EXPECT_EQ(get("Network.8021X.TLSCA"), "");  // restored to its default all the same
    EXPECT_EQ(reboot_recorded(), Lines{"reboot"});
}

TEST_F(FactoryDefaults, HardDefaultOfZelmCameraRemovesItsDataFiles)
{
    start_changed({{"Brand.Brand", "Zelm"}});
    handle_hardfactorydefault(nullptr);
    EXPECT_FALSE(file_exists("/mnt/mtd/Zelm/a.dat"));
    expect_common_removals_and_kept_bytes();
}

TEST_F(FactoryDefaults, HardDefaultNeverRemovesARootOr8021xFolderThatClimbsOut)
{
    for (const char *folder : {"/", "//", "/mnt/mtd/../../etc", "relative"}) {
        SCOPED_TRACE(folder);
        auto defaults = kCertCamera;
        defaults["Network.8021X.RootFolder"] = folder;
        next_case(defaults);
        put_file("/etc/passwd", kKeptBytes);
        put_file("/mnt/mtd/net.cfg", kKeptBytes);
        handle_hardfactorydefault(nullptr);
        EXPECT_EQ(read_file("/etc/passwd").value_or("(gone)"), kKeptBytes);
        EXPECT_EQ(read_file("/mnt/mtd/net.cfg").value_or("(gone)"), kKeptBytes);
        EXPECT_EQ(reboot_recorded(), Lines{"reboot"});
    }
}

TEST_F(FactoryDefaults, SixSPlatformRestartsTheAnalyticsProcessorFirst)
{
    start_changed({{"Properties.Firmware.SoftwareVersion", "6.s.2.1"}});
    int64_t before = monotonic_ms();
    handle_factorydefault(nullptr);
    EXPECT_EQ(sim_recorded_commands(), (Lines{"sh /script/check_platform_param.sh reboot &", "reboot"}));
    EXPECT_EQ(monotonic_ms() - before, 2000);

    next_case({{"Properties.Firmware.SoftwareVersion", "6.T.2.1"}});
    handle_hardfactorydefault(nullptr);
    EXPECT_EQ(sim_recorded_commands(), (Lines{"network upnp_nat_stop&", "reboot"}));
}

TEST_F(FactoryDefaults, SoftDefaultKeepsAccountsExceptOnBraskAndZelm)
{
    struct Case {
        const char *brand;
        bool accounts_kept, certs_removed;
    } cases[] = {{"Acme", true, false}, {"Brask", false, true}, {"Zelm", false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.brand);
        auto defaults = kCertCamera;
        defaults["Brand.Brand"] = c.brand;
        empty_root();
        start_changed(defaults);
        EXPECT_EQ(handle_factorydefault(nullptr), 0);

        EXPECT_EQ(sim_recorded_commands(), Lines{"reboot"});
        EXPECT_EQ(reboot_recorded(), Lines{"reboot"});
        expect_accounts_kept(c.accounts_kept);
        EXPECT_EQ(get("Network.UPnP.FriendlyName"), "");
        EXPECT_EQ(get("HTTPS.Port"), "443");
        EXPECT_EQ(get("Network.8021X.TLSCA"), "");
        EXPECT_EQ(get("Recover.Status"), "");
        expect_common_removals_and_kept_bytes();
        EXPECT_TRUE(file_exists("/mnt/mtd/tobrenzflag"));
        EXPECT_TRUE(file_exists("/mnt/mtd/8021x/client.pem"));
        EXPECT_TRUE(file_exists("/mnt/mtd/Zelm/a.dat"));
        EXPECT_EQ(file_exists("/etc/certs/server.pem"), !c.certs_removed);
    }
}

TEST_F(FactoryDefaults, BrandChangeWritesTheRecordThenRestoresTheNewBrandsHardDefaults)
{
    start_changed({{"Brand.Brand", "Acme"}, {"Brand.ProdNbr", "A-1"}, {"Properties.System.HardwareID", "HW-9"},
                   {"Network.Interface.I0.Active.MACAddress", "00:0E:8E:00:00:01"}});
    set({{"Brand.Brand", "Zelm"}, {"Brand.ProdNbr", "Z-2"}, {"ImageSource.I0.IrisControl.Type", "dc"}});
    run_tags({"[BRAND_RESTART]"});

    char brand[BRAND_FIELD_SIZE], product[BRAND_FIELD_SIZE], hwid[BRAND_FIELD_SIZE], mac[BRAND_FIELD_SIZE];
    ASSERT_EQ(read_brand_from_flash(brand, product, hwid, mac), 0);
    EXPECT_STREQ(brand, "Zelm");
    EXPECT_STREQ(product, "Z-2");
    EXPECT_STREQ(hwid, "HW-9");
    EXPECT_STREQ(mac, "00:0E:8E:00:00:01");
    EXPECT_EQ(get("Brand.Brand"), "Zelm");
    EXPECT_EQ(get("ImageSource.I0.IrisControl.Type"), "");
    EXPECT_FALSE(file_exists("/mnt/mtd/Zelm/a.dat"));  // the new brand's hard default
    expect_accounts_kept(false);
    EXPECT_EQ(sim_recorded_commands(), (Lines{"network upnp_nat_stop&", "reboot"}));
    EXPECT_EQ(reboot_recorded(), Lines{"reboot"});
}

TEST(BrandRecord, FieldsAreCutToTheFlashSizeAndAMissingRecordReadsEmpty)
{
    TempRoot root;
    set_path_root(root.dir());
    char f[4][BRAND_FIELD_SIZE];
    EXPECT_EQ(read_brand_from_flash(f[0], f[1], f[2], f[3]), -1);
    EXPECT_STREQ(f[0], "");
    std::string long_text(40, 'b');
    ASSERT_EQ(write_brand_to_flash(long_text.c_str(), "p", "h", "m"), 0);
    EXPECT_EQ(read_file(kBrandRecordPath).value_or("").size(), 4 * BRAND_FIELD_SIZE);
    ASSERT_EQ(read_brand_from_flash(f[0], f[1], nullptr, f[3]), 0);
    EXPECT_EQ(std::string(f[0]), long_text.substr(0, 31));
    EXPECT_STREQ(f[1], "p");
    EXPECT_STREQ(f[3], "m");
    set_path_root("");
}

class RebootThreads : public ChangeHandlers {};

TEST_F(RebootThreads, DelayedRebootWaitsFiveSecondsOnThePlatformClock)
{
    start();
    int64_t before = monotonic_ms();
    std::thread worker([] { do_reboot(nullptr); });
    worker.join();
    EXPECT_EQ(monotonic_ms() - before, 5000);
    EXPECT_EQ(reboot_recorded(), Lines{"reboot"});
    EXPECT_EQ(sim_recorded_commands(), Lines{"reboot"});
}

TEST(Sleep, WaitsOnThePlatformClockNeverShorterThanAsked)
{
    clock_use_fake(true);
    int64_t before = monotonic_ms();
    SLEEP(1, 500);
    EXPECT_EQ(monotonic_ms() - before, 1001);
    SLEEP(0, 250000);
    EXPECT_EQ(monotonic_ms() - before, 1251);
    clock_use_fake(false);
}

}  // namespace

namespace {

// With the real runner, REBOOT reboots only a camera (root "/"), never the machine of a
// sandboxed root. A stand-in "reboot" first on PATH shows whether it ran.
TEST(RealReboot, RunsOnlyUnderTheCamerasOwnRoot)
{
    reboot_clear_recorded();
    TempRoot bin;
    const std::string marker = bin.path("/rebooted");
    {
        std::ofstream script(bin.path("/reboot"));
        script << "#!/bin/sh\necho x > '" << marker << "'\n";
    }
    ASSERT_EQ(::chmod(bin.path("/reboot").c_str(), 0755), 0);
    const char *old_path = std::getenv("PATH");
    std::string saved = old_path ? old_path : "";
    ::setenv("PATH", bin.dir().c_str(), 1);
    set_command_backend(CommandBackend::real);

    TempRoot sandbox;
    set_path_root(sandbox.dir());
    REBOOT(nullptr);
    bool ran_in_sandbox = ::access(marker.c_str(), F_OK) == 0;
    set_path_root("");
    REBOOT(nullptr);
    bool ran_on_camera = ::access(marker.c_str(), F_OK) == 0;

    set_command_backend(CommandBackend::simulated);
    ::setenv("PATH", saved.c_str(), 1);
    EXPECT_FALSE(ran_in_sandbox);
    EXPECT_TRUE(ran_on_camera);
    EXPECT_EQ(reboot_recorded().size(), 2u);
    reboot_clear_recorded();
}

}  // namespace
