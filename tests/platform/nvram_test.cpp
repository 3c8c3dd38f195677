#include "platform/field_cipher.h"
#include "platform/nvram.h"
#include "tests/platform/nvram_fixture.h"
#include "test_paths.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

std::string listed(const char *group, int size = 8192)
{
    std::string buf(static_cast<size_t>(size), 'X');
    int n = list_nvram_param(group, buf.data(), size);
    EXPECT_GE(n, 0);
    return std::string(buf.c_str());
}

std::string backup()
{
    char *data = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&data, &len);
    EXPECT_EQ(copy_param_to_fd(f), 0);
    std::fclose(f);
    std::string body(data, len);
    std::free(data);
    return body;
}

ino_t inode_of(const std::string &host_path)
{
    struct stat st {};
    return ::stat(host_path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Waits until pred holds, at most timeout.
template <typename Pred>
bool eventually(Pred pred, std::chrono::milliseconds timeout = 5000ms)
{
    auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (pred())
            return true;
        std::this_thread::sleep_for(5ms);
    }
    return pred();
}

using NvramStore = StoreRootTest;

TEST_F(NvramStore, ReadsValuesDefaultsAndAbsentKeys)
{
    StoreOptions o = options();
    o.properties = {{"Brand.Brand", "Morik"}, {"Properties.Firmware.SoftwareVersion", "6.T.2.4.17"}};
    ASSERT_TRUE(nvram_open(o));

    EXPECT_EQ(nvram_safe_get("System.BoaPort"), "80");  // schema default
    EXPECT_EQ(nvram_safe_get("Brand.Brand"), "Morik");   // profile overrides the schema's ""
    EXPECT_EQ(nvram_safe_get("Properties.Firmware.SoftwareVersion"), "6.T.2.4.17");
    EXPECT_EQ(nvram_get("user.superusername"), std::optional<std::string>(""));  // exists, empty
    EXPECT_EQ(nvram_safe_get("No.Such.Key"), "");
    EXPECT_EQ(nvram_get("No.Such.Key"), std::nullopt);

    EXPECT_EQ(nvram_set("Event.E3.Name", "door"), 0);
    EXPECT_EQ(nvram_safe_get("Event.E%d.%s", 3, "Name"), "door");
    EXPECT_EQ(nvram_set("System.BoaPort", "8081"), 0);
    EXPECT_EQ(nvram_safe_get("System.BoaPort"), "8081");

    std::string before = nvram_safe_get("Event.E3.Name");
    nvram_set("Event.E3.Name", "window");
    EXPECT_EQ(before, "door");  // a copy, not a view into the store

    EXPECT_EQ(nvram_set("Event.E3.Name", nullptr), 0);  // null unsets
    EXPECT_EQ(nvram_get("Event.E3.Name"), std::nullopt);
    EXPECT_EQ(nvram_set(nullptr, "x"), -1);
    EXPECT_EQ(nvram_set("", "x"), -1);
}

TEST_F(NvramStore, DelgroupRemovesWholeComponentsOnly)
{
    ASSERT_TRUE(nvram_open(options()));
    for (const char *k : {"P1", "P1.a", "P1.b.c", "P10", "P10.a", "P1x", "Q.z"})
        nvram_set(k, "v");

    char out[64];
    std::memset(out, 'X', sizeof out);
    EXPECT_EQ(nvram_delgroup("P1,,R", out, sizeof out), 3);
    EXPECT_STREQ(out, "P1\n");  // R held nothing; the empty item names nothing
    for (const char *gone : {"P1", "P1.a", "P1.b.c"})
        EXPECT_EQ(nvram_get("%s", gone), std::nullopt) << gone;
    for (const char *kept : {"P10", "P10.a", "P1x", "Q.z"})
        EXPECT_EQ(nvram_safe_get("%s", kept), "v") << kept;

    EXPECT_EQ(nvram_delgroup("P10,Q", out, 5), 3);
    EXPECT_STREQ(out, "P10\n");  // whole lines only: "Q\n" did not fit
    EXPECT_EQ(nvram_delgroup("P10,Q", out, 5), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(nvram_delgroup(nullptr, out, sizeof out), -1);
}

TEST_F(NvramStore, DeletedKeysWithDefaultsStayDeletedAcrossRestart)
{
    ASSERT_TRUE(nvram_open(options()));
    nvram_set("HTTPS.Enabled", "yes");
    char out[128];
    EXPECT_EQ(nvram_delgroup("HTTPS.Enabled,HTTPS.Port", out, sizeof out), 2);
    EXPECT_EQ(nvram_get("HTTPS.Port"), std::nullopt);
    nvram_close();

    ASSERT_TRUE(nvram_open(options()));
    EXPECT_EQ(nvram_get("HTTPS.Port"), std::nullopt);
    EXPECT_EQ(nvram_get("HTTPS.Enabled"), std::nullopt);
    nvram_set("HTTPS.Port", "8443");
    EXPECT_EQ(nvram_safe_get("HTTPS.Port"), "8443");
}

TEST_F(NvramStore, ListsGroupsInKeyOrderAndCutsAtWholeLines)
{
    StoreOptions o = options();
    o.properties = {{"Properties.HTTPS.HTTPS", "yes"}};
    ASSERT_TRUE(nvram_open(o));
    nvram_set("HTTPS.Port", "8443");
    nvram_set("HTTPSX.Other", "no");

    EXPECT_EQ(listed("HTTPS"), "HTTPS.CertificateCommon=\r\nHTTPS.CertificateCountry=\r\nHTTPS.CertificateLocality=\r\n"
                               "HTTPS.CertificateOrg=\r\nHTTPS.CertificateState=\r\nHTTPS.CertificateUnit=\r\n"
                               "HTTPS.CertificateValidity=\r\nHTTPS.Enabled=no\r\nHTTPS.Port=8443\r\n");
    EXPECT_EQ(listed("HTTPS.Port,Properties.HTTPS"), "HTTPS.Port=8443\r\nProperties.HTTPS.HTTPS=yes\r\n");
    EXPECT_EQ(listed("HTTP"), "");

    std::string all = listed("", 65536);
    EXPECT_NE(all.find("HTTPSX.Other=no\r\n"), std::string::npos);
    EXPECT_NE(all.find("Properties.HTTPS.HTTPS=yes\r\n"), std::string::npos);
    EXPECT_NE(all.find("System.BoaPort=80\r\n"), std::string::npos);
    EXPECT_LT(all.find("HTTPS.Port="), all.find("System.BoaPort="));

    // A buffer one byte short of the listing loses its last line, never writes past size.
    std::string full = "HTTPS.Enabled=no\r\nHTTPS.Port=8443\r\n";
    std::vector<char> buf(full.size() + 8, 'X');
    int size = static_cast<int>(full.size());  // room for full.size() - 1 bytes and the NUL
    EXPECT_EQ(list_nvram_param("HTTPS.Enabled,HTTPS.Port", buf.data(), size), 18);
    EXPECT_STREQ(buf.data(), "HTTPS.Enabled=no\r\n");
    for (size_t i = static_cast<size_t>(size); i < buf.size(); ++i)
        EXPECT_EQ(buf[i], 'X');
    EXPECT_EQ(list_nvram_param("HTTPS", buf.data(), 1), 0);
    EXPECT_EQ(buf[0], '\0');
    EXPECT_EQ(list_nvram_param("HTTPS", nullptr, 10), -1);
}

TEST_F(NvramStore, ListingWithKeyEnciphersPasswordsOnly)
{
    ASSERT_TRUE(nvram_open(options()));
    const char *key = "00112233445566778899aabbccddeeff";
    nvram_set("Network.PPPoE.Password", std::string(65, 'p').c_str());  // too long to encipher

    std::string buf(4096, '\0');
    ASSERT_GT(list_nvram_param_withAES(key, "user,Network.PPPoE", buf.data(), 4096), 0);
    std::string text(buf.c_str());
    EXPECT_NE(text.find("user.username=admin\r\n"), std::string::npos);
    EXPECT_NE(text.find("user.password=" + *field_cipher_encrypt_hex(key, "admin") + "\r\n"), std::string::npos);
    EXPECT_NE(text.find("Network.PPPoE.Password=\r\n"), std::string::npos);
    EXPECT_EQ(text.find("user.password=admin"), std::string::npos);

    auto clear = field_cipher_decrypt_hex(key, *field_cipher_encrypt_hex(key, "admin"));
    EXPECT_EQ(std::string(clear->c_str()), "admin");
}

TEST_F(NvramStore, SettingsSurviveCloseAndOpen)
{
    ASSERT_TRUE(nvram_open(options()));
    nvram_set("A.eq", "x=y=z");
    nvram_set("A.lines", "one\ntwo\r\nthree\\n");
    nvram_set("A.key=odd", "1");
    nvram_set("!A.bang", "2");
    nvram_set("System.BoaPort", "80");  // set, though equal to the default
    nvram_close();

    std::string file = settings_file();
    EXPECT_EQ(file.find("HTTPS.Port"), std::string::npos);  // untouched defaults are not written
    ASSERT_TRUE(nvram_open(options()));
    EXPECT_EQ(nvram_safe_get("A.eq"), "x=y=z");
    EXPECT_EQ(nvram_safe_get("A.lines"), "one\ntwo\r\nthree\\n");
    EXPECT_EQ(nvram_safe_get("A.key=odd"), "1");
    EXPECT_EQ(nvram_safe_get("!A.bang"), "2");
    EXPECT_EQ(nvram_safe_get("System.BoaPort"), "80");
}

TEST_F(NvramStore, SettingsFileIsOwnerOnlyWhateverTheUmask)
{
    mode_t old = umask(0);
    ASSERT_TRUE(nvram_open(options()));
    nvram_set("A.b", "c");
    EXPECT_EQ(nvram_commit(), 0);
    umask(old);
    struct stat st {};
    ASSERT_EQ(::stat(host_path("/mnt/mtd/settings.conf").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(NvramStore, FailedRenameKeepsOldFileAndStaysModified)
{
    ASSERT_TRUE(nvram_open(options()));
    nvram_set("A.v", "1");
    ASSERT_EQ(nvram_commit(), 0);
    ASSERT_NE(settings_file().find("A.v=1\n"), std::string::npos);

    nvram_set("A.v", "2");
    files_fail_next_rename(true);
    EXPECT_EQ(nvram_commit(), -1);
    EXPECT_NE(settings_file().find("A.v=1\n"), std::string::npos);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(host_path("/mnt/mtd")),
                            std::filesystem::directory_iterator()),
              1);  // no temporary file left behind

    EXPECT_EQ(nvram_commit(), 0);  // still modified: the next commit writes
    EXPECT_NE(settings_file().find("A.v=2\n"), std::string::npos);
}

TEST_F(NvramStore, OpeningRemovesTheTemporariesOfAnInterruptedCommitOnly)
{
    ASSERT_TRUE(nvram_open(options()));
    nvram_set("A.v", "1");
    ASSERT_EQ(nvram_commit(), 0);
    nvram_close();
    namespace fs = std::filesystem;
    const fs::path dir = host_path("/mnt/mtd");
    auto plant = [&](const std::string &name) { std::ofstream(dir / name) << "A.v=half"; };
    const std::string left[] = {"settings.conf.tmp0123456789abcdef", "settings.conf.tmpfedcba9876543210"};
    const std::string kept[] = {"settings.conf.tmp0123456789ABCDEF", "settings.conf.tmp0123456789abcde",
                                "settings.conf.tmp0123456789abcdef0", "other.conf.tmp0123456789abcdef",
                                "settings.conf.bak"};
    for (const std::string &name : left)
        plant(name);
    for (const std::string &name : kept)
        plant(name);
    fs::create_directory(dir / "settings.conf.tmp00000000000000aa");  // no file a write leaves

    ASSERT_TRUE(nvram_open(options()));
    EXPECT_EQ(nvram_safe_get("A.v"), "1");
    for (const std::string &name : left)
        EXPECT_FALSE(fs::exists(dir / name)) << name;
    for (const std::string &name : kept)
        EXPECT_TRUE(fs::exists(dir / name)) << name;
    EXPECT_TRUE(fs::exists(dir / "settings.conf.tmp00000000000000aa"));
}

TEST_F(NvramStore, CommitWritesOnlyWhenModifiedForceCommitAlways)
{
    ASSERT_TRUE(nvram_open(options()));
    nvram_set("A.v", "1");
    ASSERT_EQ(nvram_commit(), 0);
    std::string path = host_path("/mnt/mtd/settings.conf");
    ino_t first = inode_of(path);
    EXPECT_EQ(nvram_commit(), 0);
    EXPECT_EQ(inode_of(path), first);  // nothing pending: no write
    EXPECT_EQ(nvram_force_commit(), 0);
    EXPECT_NE(inode_of(path), first);
}

TEST_F(NvramStore, FlusherWritesSeveralChangesOnceAfterTheDelay)
{
    ASSERT_TRUE(nvram_open(options(300)));
    std::string path = host_path("/mnt/mtd/settings.conf");
    auto start = std::chrono::steady_clock::now();
    nvram_set("A.one", "1");
    nvram_set("A.two", "2");
    nvram_set("A.three", "3");
    EXPECT_EQ(inode_of(path), 0u);  // not one write per key

    ASSERT_TRUE(eventually([&] { return inode_of(path) != 0; }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 250ms);
    std::string file = settings_file();
    for (const char *line : {"A.one=1\n", "A.two=2\n", "A.three=3\n"})
        EXPECT_NE(file.find(line), std::string::npos) << line;

    ino_t written = inode_of(path);
    std::this_thread::sleep_for(700ms);
    EXPECT_EQ(inode_of(path), written);  // nothing changed, nothing written

    nvram_set("A.four", "4");
    ASSERT_TRUE(eventually([&] { return settings_file().find("A.four=4\n") != std::string::npos; }));
}

TEST_F(NvramStore, NoModifyValuesCauseNoWriteButGoWithTheNext)
{
    ASSERT_TRUE(nvram_open(options(50)));
    nvram_set_no_modify_flag("Httpd.Restart", "1");
    EXPECT_EQ(nvram_safe_get("Httpd.Restart"), "1");
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(nvram_commit(), 0);
    nvram_close();
    EXPECT_EQ(settings_file(), "<missing>");

    ASSERT_TRUE(nvram_open(options()));
    EXPECT_EQ(nvram_get("Httpd.Restart"), std::nullopt);  // run-time status of the last run is gone
    nvram_set_no_modify_flag("Login.Reset", "no");
    nvram_set("user.password", "secret");
    EXPECT_EQ(nvram_commit(), 0);
    nvram_close();
    ASSERT_TRUE(nvram_open(options()));
    EXPECT_EQ(nvram_safe_get("Login.Reset"), "no");
}

TEST_F(NvramStore, BackupRoundTripsAndNamesTheProduct)
{
    StoreOptions o = options();
    o.properties = {{"Brand.ProdNbr", "MD8563"}, {"Properties.Firmware.SoftwareVersion", "6.T.2.4.17"}};
    ASSERT_TRUE(nvram_open(o));
    nvram_set("Event.E0.Name", "door\nbell");
    nvram_set("System.BoaPort", "8080");
    nvram_set("Long.Value", std::string(100, 'L').c_str());
    std::string body = backup();
    ASSERT_EQ(body.substr(0, 4), "CS1\n");
    EXPECT_EQ(body.find("Properties."), std::string::npos);

    char out[64];
    EXPECT_EQ(restore_file_safe_get(body.c_str() + 4, "Brand.ProdNbr", out, sizeof out), 0);
    EXPECT_STREQ(out, "MD8563");
    EXPECT_EQ(restore_file_safe_get(body.c_str() + 4, "Event.E0.Name", out, sizeof out), 0);
    EXPECT_STREQ(out, "door\nbell");
    EXPECT_EQ(restore_file_safe_get(body.c_str() + 4, "Long.Value", out, sizeof out), 0);
    EXPECT_EQ(std::string(out), std::string(63, 'L'));
    EXPECT_EQ(restore_file_safe_get(body.c_str() + 4, "No.Such", out, sizeof out), -1);
    EXPECT_STREQ(out, "");

    nvram_set("Event.E0.Name", "changed");
    nvram_set("System.BoaPort", "81");
    nvram_set("After.Backup", "x");
    nvram_set("Properties.Firmware.SoftwareVersion", "6.T.2.5.0");
    EXPECT_EQ(restore_param_from_client(body.data(), static_cast<int>(body.size())), 1000);
    EXPECT_EQ(nvram_safe_get("Event.E0.Name"), "door\nbell");
    EXPECT_EQ(nvram_safe_get("System.BoaPort"), "8080");
    EXPECT_EQ(nvram_get("After.Backup"), std::nullopt);
    EXPECT_EQ(nvram_safe_get("Properties.Firmware.SoftwareVersion"), "6.T.2.5.0");  // this camera's own
    EXPECT_NE(settings_file().find("System.BoaPort=8080\n"), std::string::npos);  // written at once
}

TEST_F(NvramStore, DamagedBackupIsRefusedAndChangesNothing)
{
    ASSERT_TRUE(nvram_open(options()));
    nvram_set("System.BoaPort", "8080");
    std::string body = backup();
    nvram_set("System.BoaPort", "81");

    std::string flipped = body;
    flipped[flipped.find("8080")] = '9';
    std::string no_magic = "XS1\n" + body.substr(4);
    std::string cut = body.substr(0, body.size() - 10);
    std::string extra = body + "A.b=c\n";
    for (const std::string *bad : {&flipped, &no_magic, &cut, &extra}) {
        EXPECT_NE(restore_param_from_client(bad->data(), static_cast<int>(bad->size())), 1000);
        EXPECT_EQ(nvram_safe_get("System.BoaPort"), "81");
    }
    EXPECT_NE(restore_param_from_client(body.data(), 0), 1000);
    EXPECT_NE(restore_param_from_client(nullptr, 10), 1000);
}

TEST_F(NvramStore, RestoreDefaultsKeepsPropertiesAndTheSoftKeepList)
{
    StoreOptions o = options();
    o.properties = {{"Properties.DynamicParam.MaxONVIFProfile", "3"}};
    ASSERT_TRUE(nvram_open(o));
    auto dirty = [] {
        nvram_set("user.password", "secret");
        nvram_set("user.username", "admin,op");
        nvram_set("System.BoaPort", "8080");
        nvram_set("Extra.Key", "1");
        nvram_set("Properties.DynamicParam.MaxONVIFProfile", "1");
        char out[64];
        nvram_delgroup("HTTPS", out, sizeof out);
    };
    nvram_set_soft_default_keep({"user"});

    dirty();
    EXPECT_EQ(restore_defaults("defaults"), 0);
    EXPECT_EQ(nvram_safe_get("user.password"), "secret");
    EXPECT_EQ(nvram_safe_get("user.username"), "admin,op");
    EXPECT_EQ(nvram_safe_get("System.BoaPort"), "80");
    EXPECT_EQ(nvram_get("Extra.Key"), std::nullopt);
    EXPECT_EQ(nvram_safe_get("HTTPS.Port"), "443");
    EXPECT_EQ(nvram_safe_get("Properties.DynamicParam.MaxONVIFProfile"), "1");
    EXPECT_EQ(settings_file().find("System.BoaPort"), std::string::npos);  // written at once

    dirty();
    EXPECT_EQ(restore_defaults("hard_defaults"), 0);
    EXPECT_EQ(nvram_safe_get("user.password"), "admin");
    EXPECT_EQ(nvram_safe_get("user.username"), "admin");
    EXPECT_EQ(nvram_safe_get("Properties.DynamicParam.MaxONVIFProfile"), "1");
    EXPECT_EQ(restore_defaults("lukewarm"), -1);
    nvram_set_soft_default_keep({});
}

TEST_F(NvramStore, TheImageResetPutsItsGroupsBackAndNothingElse)
{
    StoreOptions o = options();
    o.properties = {{"Properties.ImageSource.Sensor", "sony_imx"}, {"ImageSource.I0.Sensor.Gamma", "100"}};
    ASSERT_TRUE(nvram_open(o));
    nvram_set("ImageSource.I0.Sensor.Brightness", "70");     // a schema default
    nvram_set("ImageSource.I0.Sensor.Gamma", "20");          // the product's default
    nvram_set("ImageSource.I0.Extra", "1");                  // no default: gone
    nvram_set("ImageSource.I0X.Brightness", "7");            // another group that only starts alike
    nvram_set("Image.I0.Appearance.Rotation", "90");
    nvram_set("Image.I0.Appearance.Resolution", "640x480");  // beside it, not in it
    nvram_set("Properties.ImageSource.Sensor", "ov");
    char out[8];
    nvram_delgroup("ImageSource.I0.Sensor.Contrast", out, sizeof out);  // deleted: back as well
    ASSERT_EQ(nvram_commit(), 0);

    set_image_default();
    EXPECT_EQ(nvram_safe_get("ImageSource.I0.Sensor.Brightness"), "50");
    EXPECT_EQ(nvram_safe_get("ImageSource.I0.Sensor.Gamma"), "100");
    EXPECT_EQ(nvram_get("ImageSource.I0.Extra"), std::nullopt);
    EXPECT_EQ(nvram_safe_get("ImageSource.I0.Sensor.Contrast"), "50");
    EXPECT_EQ(nvram_safe_get("ImageSource.I0X.Brightness"), "7");
    EXPECT_EQ(nvram_safe_get("Image.I0.Appearance.Rotation"), "0");
    EXPECT_EQ(nvram_safe_get("Image.I0.Appearance.Resolution"), "640x480");
    EXPECT_EQ(nvram_safe_get("Properties.ImageSource.Sensor"), "ov");
    EXPECT_EQ(nvram_commit(), 0);
    EXPECT_EQ(settings_file().find("Brightness=70"), std::string::npos);  // marked modified, so written
    EXPECT_EQ(nvram_restore_group_defaults(""), -1);  // an empty list names no group, not every key
}

TEST_F(NvramStore, ChangedDefaultsAreReadKeptAndPersisted)
{
    ASSERT_TRUE(nvram_open(options()));
    nvram_set("ImageSource.I0.Video.DetectedType", "ntsc");
    EXPECT_EQ(restore_defaults_nvram_set("ImageSource.I0.Video.DetectedType", "pal"), 0);
    EXPECT_EQ(nvram_safe_get("ImageSource.I0.Video.DetectedType"), "pal");
    EXPECT_EQ(restore_defaults("hard_defaults"), 0);
    EXPECT_EQ(nvram_safe_get("ImageSource.I0.Video.DetectedType"), "pal");
    nvram_close();
    ASSERT_TRUE(nvram_open(options()));
    EXPECT_EQ(nvram_safe_get("ImageSource.I0.Video.DetectedType"), "pal");
}

TEST_F(NvramStore, StartSettingsReplaceStoredValues)
{
    ASSERT_TRUE(nvram_open(options()));
    nvram_set("Brand.Brand", "Morik");
    nvram_close();
    StoreOptions o = options();
    o.properties = {{"Brand.Brand", "Zelm"}};
    o.settings = {{"Brand.Brand", "Brask"}};
    ASSERT_TRUE(nvram_open(o));
    EXPECT_EQ(nvram_safe_get("Brand.Brand"), "Brask");
    EXPECT_EQ(restore_defaults("hard_defaults"), 0);
    EXPECT_EQ(nvram_safe_get("Brand.Brand"), "Brask");
}

TEST_F(NvramStore, MalformedLinesOfTheFileAreSkipped)
{
    ASSERT_TRUE(make_dirs("/mnt/mtd"));
    ASSERT_TRUE(write_file_atomic("/mnt/mtd/settings.conf", "A.good=1\nno separator\n=novalue\n\nA.next=2\r\n", 0600));
    ASSERT_TRUE(nvram_open(options()));
    EXPECT_EQ(nvram_safe_get("A.good"), "1");
    EXPECT_EQ(nvram_safe_get("A.next"), "2");
    EXPECT_EQ(listed("no separator"), "");
}

TEST_F(NvramStore, BrandRestoreCallsAreCounted)
{
    int before = restore_defaults_brand_calls();
    restore_defaults_brand();
    restore_defaults_brand();
    EXPECT_EQ(restore_defaults_brand_calls(), before + 2);
}

TEST_F(NvramStore, LoadsProductProfiles)
{
    auto morik = load_product_profile(CAMCGI_SOURCE_DIR "/sim/products/MD8563.txt");
    ASSERT_TRUE(morik);
    EXPECT_EQ(morik->at("Brand.Brand"), "Morik");
    EXPECT_EQ(morik->at("Properties.Firmware.SoftwareVersion").substr(0, 3), "6.T");
    EXPECT_FALSE(morik->at("Properties.Firmware.BuildDate").empty());
    EXPECT_EQ(morik->at("Properties.System.Realm"), "");

    auto brask = load_product_profile(CAMCGI_SOURCE_DIR "/sim/products/BK3110.txt");
    ASSERT_TRUE(brask);
    EXPECT_EQ(brask->at("Brand.Brand"), "Brask");
    EXPECT_TRUE(brask->count("Properties.Firmware.BuildDate"));

    EXPECT_EQ(load_product_profile(dir_ + "/missing.txt"), std::nullopt);
    std::string bad = dir_ + "/bad.txt";
    FILE *f = std::fopen(bad.c_str(), "w");
    std::fputs("Brand.Brand=Morik\njust words\n", f);
    std::fclose(f);
    EXPECT_EQ(load_product_profile(bad), std::nullopt);
}

using NvramThreads = StoreRootTest;

TEST_F(NvramThreads, ReadersWritersAndFlusherRunTogether)
{
    ASSERT_TRUE(nvram_open(options(2)));
    constexpr int kWriters = 4, kRounds = 300;
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w)
        threads.emplace_back([w] {
            for (int i = 0; i < kRounds; ++i) {
                std::string key = "T.w" + std::to_string(w) + ".k" + std::to_string(i % 10);
                nvram_set(key.c_str(), std::to_string(i).c_str());
                if (i % 50 == 0)
                    nvram_commit();
                if (i % 70 == 0)
                    nvram_set_no_modify_flag("T.status", "busy");
            }
        });
    for (int r = 0; r < 3; ++r)
        threads.emplace_back([&done] {
            std::vector<char> buf(16384);
            while (!done.load()) {
                std::string v = nvram_safe_get("T.w0.k0");
                (void)nvram_get("T.w1.k%d", 3);
                list_nvram_param("T", buf.data(), static_cast<int>(buf.size()));
                char scratch[256];
                nvram_delgroup("T.gone", scratch, sizeof scratch);
            }
        });
    for (int w = 0; w < kWriters; ++w)
        threads[static_cast<size_t>(w)].join();
    done.store(true);
    for (size_t t = kWriters; t < threads.size(); ++t)
        threads[t].join();
    nvram_close();

    ASSERT_TRUE(nvram_open(options()));
    for (int w = 0; w < kWriters; ++w)
        for (int k = 0; k < 10; ++k)
            EXPECT_EQ(nvram_safe_get("T.w%d.k%d", w, k), std::to_string(kRounds - 10 + k));
}

}  // namespace
