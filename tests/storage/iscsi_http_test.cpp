// iscsi.cgi through camcgi-host on the simulated camera's iSCSI portal: every reply byte for
// byte, the commands each action runs, and a CHAP secret that reaches only the tool's records.
#include "platform/xml_document.h"
#include "tests/storage/recording_host.h"

#include <gmock/gmock.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

constexpr char kDecl[] = "<?xml version=\"1.0\" ?>";
constexpr char kAddress[] = "10.0.0.1";
constexpr char kTarget[] = "iqn.2024-01.com.nas:disk1";
constexpr char kSecret[] = "se cr\"e$t' x";
constexpr char kSecretQuery[] = "se%20cr%22e%24t%27%20x";
constexpr uint64_t kDiskBytes = 8 * 1024 * 1024;
constexpr uint64_t kLargeBytes = 3ULL << 40;  // above 2 TiB

std::string read_text(const std::string &path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A disk image whose table has entries 1 and 3 (2 MiB and 1 MiB), entry 2 empty.
void write_image(const std::string &path, uint64_t bytes, bool table)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(bytes)), 0);
    if (table) {
        unsigned char sector[512] = {};
        auto entry = [&sector](int i, uint32_t start, uint32_t count) {
            unsigned char *e = sector + 446 + 16 * i;
            e[4] = 0x83;
            for (int b = 0; b < 4; ++b) {
                e[8 + b] = static_cast<unsigned char>(start >> (8 * b));
                e[12 + b] = static_cast<unsigned char>(count >> (8 * b));
            }
        };
        entry(0, 2048, 4096);
        entry(2, 8192, 2048);
        sector[510] = 0x55;
        sector[511] = 0xAA;
        ASSERT_EQ(::pwrite(fd, sector, sizeof sector, 0), 512);
    }
    ::close(fd);
}

class IscsiHttp : public RecordingHost {
protected:
    // No card at start: the mount table holds the iSCSI disk's lines alone.
    IscsiHttp() : RecordingHost({"--set", "Storage.S0.MountOnBoot=no"}) {}
    void SetUp() override
    {
        RecordingHost::SetUp();
        std::string portal = host.root().path(std::string("/.sim/iscsi/") + kAddress);
        fs::create_directories(portal + "/" + kTarget);
        fs::create_directories(portal + "/<b>&x");  // a target name holding markup
        std::ofstream(portal + "/" + kTarget + "/.chap") << "chapuser\n" << kSecret << "\n";
        write_image(portal + "/" + kTarget + "/lun0.img", kDiskBytes, true);
        write_image(portal + "/" + kTarget + "/lun1.img", kLargeBytes, false);
        std::ofstream(host.root().path("/.sim/statvfs")) << "/mnt/iscsi 4096 1000 250\n";
    }

    std::string body(const std::string &query)
    {
        std::optional<HttpResponse> r = get("/iscsi.cgi?" + query);
        EXPECT_TRUE(r);
        return r ? r->body : "";
    }
    std::string setting(const std::string &key)
    {
        std::optional<HttpResponse> r = get("/param.cgi?action=list&group=" + key);
        return r ? r->body : "";
    }
    Lines commands() const
    {
        Lines lines;
        std::istringstream log(read_text(host.root().path("/.sim/commands.log")));
        for (std::string line; std::getline(log, line);)
            lines.push_back(line);
        return lines;
    }
    // The commands after the first skip ones, without the tool's own (interface, session listing).
    Lines commands_since(size_t skip) const
    {
        Lines all = commands(), picked;
        for (size_t i = skip; i < all.size(); ++i)
            if (all[i].rfind("'iscsiadm'", 0) != 0)
                picked.push_back(all[i]);
        return picked;
    }
    std::string login_query(const std::string &password) const
    {
        return std::string("action=login&ip=") + kAddress + "&target=" + kTarget + "&user=chapuser&pwd=" + password;
    }
};

const std::string kDisks =
    "<disk><name>/dev/sdb</name><lun>LUN0</lun><size>8388608</size><partitions>"
    "<partition><name>/dev/sdb1</name><totalsize>2097152</totalsize></partition>"
    "<partition><name>/dev/sdb3</name><totalsize>1048576</totalsize></partition></partitions></disk>"
    "<disk><name>/dev/sdc</name><lun>LUN1</lun><size>3298534883328</size></disk>";
const std::string kMountedDisks =
    "<disk><name>/dev/sdb</name><lun>LUN0</lun><size>8388608</size><partitions>"
    "<partition><name>/dev/sdb1</name><mountpath>/mnt/iscsi</mountpath><totalsize>4096512</totalsize>"
    "<freesize>1024512</freesize></partition>"
    "<partition><name>/dev/sdb3</name><totalsize>1048576</totalsize></partition></partitions></disk>"
    "<disk><name>/dev/sdc</name><lun>LUN1</lun><size>3298534883328</size></disk>";

TEST_F(IscsiHttp, DiscoveryAnswersTheMessageOrTheTargetsEscaped)
{
    EXPECT_EQ(body("action=discover"), std::string(kDecl) + "<targets><error>Address is empty</error></targets>");
    EXPECT_EQ(body("action=DISCOVER&ip=10.0.0.9"),
              std::string(kDecl) + "<targets><error>Can not connect to server</error></targets>");
    // An option-shaped or malformed address is neither stored nor run: it is unreachable.
    EXPECT_EQ(body("action=discover&ip=-w%209"),
              std::string(kDecl) + "<targets><error>Can not connect to server</error></targets>");
    EXPECT_EQ(setting("Storage.S2.Address"), "Storage.S2.Address=10.0.0.9\r\n\n\r\n");

    std::string reply = body(std::string("action=discover&ip=") + kAddress);
    EXPECT_EQ(reply, std::string(kDecl) + "<targets><target>&lt;b&gt;&amp;x</target><target>" + kTarget +
                         "</target></targets>");
    std::optional<XmlDocument> doc = XmlDocument::parse(reply);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->root().first_child("target").text(), "<b>&x");
    EXPECT_EQ(setting("Storage.S2.Status"), "Storage.S2.Status=NotConnect\r\n\n\r\n");
    for (const std::string &line : commands())
        EXPECT_THAT(line, testing::Not(testing::HasSubstr("'-w 9'"))) << "an option-shaped address was run";
}

TEST_F(IscsiHttp, AWholeSessionLogsInListsMountsFormatsAndLogsOut)
{
    EXPECT_EQ(body(std::string("action=login&ip=") + kAddress + "&target=iqn.none&user=chapuser&pwd=x"),
              std::string(kDecl) + "<loginstatus><status>No Target</status><storagestatus>Offline</storagestatus></loginstatus>");
    EXPECT_EQ(body(login_query("wrong")),
              std::string(kDecl) + "<loginstatus><status>Authorization failure</status><storagestatus>Offline</storagestatus></loginstatus>");
    EXPECT_EQ(setting("Storage.S2.Status"), "Storage.S2.Status=Offline\r\n\n\r\n");
    EXPECT_EQ(body(login_query(kSecretQuery)),
              std::string(kDecl) + "<loginstatus><status>OK</status><storagestatus>Online</storagestatus></loginstatus>");
    EXPECT_EQ(body("action=getdisk"),
              std::string(kDecl) + "<disks><mountstatus>0</mountstatus><storagestatus>Online</storagestatus>" + kDisks + "</disks>");

    size_t before = commands().size();
    EXPECT_EQ(body("action=mount&dev=/dev/sdb1"),
              std::string(kDecl) + "<mountstatus><status>OK</status><storagestatus>Mount</storagestatus></mountstatus>");
    EXPECT_EQ(commands_since(before), Lines{"'mount' '/dev/sdb1' '/mnt/iscsi'"});
    EXPECT_EQ(body("action=getdisk"), std::string(kDecl) + "<disks><mountstatus>1</mountstatus><storagestatus>Mount</storagestatus>" +
                                          kMountedDisks + "</disks>");

    // A partition in use is unmounted, formatted and mounted again.
    before = commands().size();
    EXPECT_EQ(body("action=format&dev=/dev/sdb1&type=partition"),
              std::string(kDecl) + "<formatstatus><status>OK</status><storagestatus>Mount</storagestatus></formatstatus>");
    EXPECT_EQ(commands_since(before), (Lines{"'umount' '-l' '/mnt/iscsi'", "'mke2fs' '-j' '/dev/sdb1'", "'mount' '/dev/sdb1' '/mnt/iscsi'"}));

    before = commands().size();
    EXPECT_EQ(body("action=unmount"),
              std::string(kDecl) + "<unmountstatus><status>OK</status><storagestatus>Online</storagestatus></unmountstatus>");
    EXPECT_EQ(commands_since(before), Lines{"'umount' '-l' '/mnt/iscsi'"});
    EXPECT_EQ(read_text(host.root().path("/proc/mounts")), "");

    // The whole disk gets one partition over all of it.
    before = commands().size();
    EXPECT_EQ(body("action=format&dev=/dev/sdb&type=disk"),
              std::string(kDecl) + "<formatstatus><status>OK</status><storagestatus>Online</storagestatus></formatstatus>");
    EXPECT_EQ(commands_since(before), (Lines{"'sh' '/scripts/Partition.sh' '/dev/sdb'", "'mke2fs' '-j' '/dev/sdb1'"}));
    EXPECT_THAT(body("action=getdisk"),
                testing::HasSubstr("<partitions><partition><name>/dev/sdb1</name><totalsize>7340032</totalsize></partition></partitions>"));

    EXPECT_EQ(body("action=logout"),
              std::string(kDecl) + "<logoutstatus><status>OK</status><storagestatus>NoConnect</storagestatus></logoutstatus>");
    EXPECT_FALSE(fs::exists(host.root().path("/dev/sdb")));
    EXPECT_EQ(body("action=getdisk"),
              std::string(kDecl) + "<disks><mountstatus>0</mountstatus><storagestatus>NoConnect</storagestatus></disks>");
    EXPECT_EQ(body("action=discover&ip=10.0.0.1"), std::string(kDecl) + "<targets><target>&lt;b&gt;&amp;x</target><target>" +
                                                       kTarget + "</target></targets>");
    fs::remove_all(host.root().path("/.sim/iscsi/10.0.0.1/<b>&x"));
    fs::remove_all(host.root().path(std::string("/.sim/iscsi/10.0.0.1/") + kTarget));
    EXPECT_EQ(body("action=discover&ip=10.0.0.1"), std::string(kDecl) + "<targets></targets>");
    EXPECT_EQ(body("action=nothing"), "");
}

TEST_F(IscsiHttp, TheSecretLogsInAndStaysInTheSettingsAndTheToolsRecordsOnly)
{
    ASSERT_THAT(body(login_query(kSecretQuery)), testing::HasSubstr("<status>OK</status>"));
    Lines updates;
    for (const std::string &line : commands())
        if (line.find("node.session.auth.password") != std::string::npos)
            updates.push_back(line);
    ASSERT_FALSE(updates.empty());
    EXPECT_EQ(updates.back(), "'iscsiadm' '-m' 'node' '--o' 'update' '--name=node.session.auth.password' '********'");
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(host.root().dir(), ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        std::string system = it->path().string().substr(host.root().dir().size());
        if (!it->is_regular_file(ec) || system == "/mnt/mtd/settings.conf" || system.rfind("/etc/iscsi/nodes/", 0) == 0 ||
            system.rfind("/.sim/iscsi/", 0) == 0 || system.rfind("/dev/", 0) == 0)
            continue;
        EXPECT_THAT(read_text(it->path().string()), testing::Not(testing::HasSubstr("cr\"e$t"))) << system;
    }
    EXPECT_THAT(host.output(), testing::Not(testing::HasSubstr("cr\"e$t")));
}

TEST_F(IscsiHttp, DevicesOutsideTheDiskListAreNeitherStoredMountedNorFormatted)
{
    ASSERT_THAT(body(login_query(kSecretQuery)), testing::HasSubstr("<status>OK</status>"));
    size_t before = commands().size();
    for (const char *dev : {"/dev/mmcblk0p1", "/dev/sdb", "/dev/../dev/sdb1", "/dev/mtdblock3"})
        EXPECT_EQ(body(std::string("action=mount&dev=") + dev),
                  std::string(kDecl) + "<mountstatus><status>Fail</status><storagestatus>Umount</storagestatus></mountstatus>");
    for (const char *query : {"dev=/dev/sdb1&type=disk", "dev=/dev/sdb&type=partition", "dev=/dev/mmcblk0&type=disk",
                              "dev=/dev/sdb1&type=volume", "dev=/dev/sdb1"})
        EXPECT_EQ(body(std::string("action=format&") + query),
                  std::string(kDecl) + "<formatstatus><status>Format Fail</status><storagestatus>Umount</storagestatus></formatstatus>");
    EXPECT_EQ(commands_since(before), Lines{}) << "ran for a refused device";
    EXPECT_EQ(setting("Storage.S2.Disk"), "Storage.S2.Disk=\r\n\n\r\n");
}

TEST_F(IscsiHttp, TheCombinedStateWalksFromNotConnectedToUnusable)
{
    const std::string targets = std::string("<targets><target login=\"0\">&lt;b&gt;&amp;x</target><target login=\"1\">") +
                                kTarget + "</target></targets>";
    EXPECT_EQ(body("action=getiSCSIInfo"), std::string(kDecl) + "<iscsi><storagestatus>NoConnect</storagestatus></iscsi>");

    body(login_query("wrong"));
    EXPECT_EQ(body("action=getiSCSIInfo"), std::string(kDecl) + "<iscsi><storagestatus>Offline</storagestatus>" + targets + "</iscsi>");

    body(login_query(kSecretQuery));
    EXPECT_EQ(body("action=getiSCSIInfo"), std::string(kDecl) + "<iscsi><storagestatus>Online</storagestatus>" + targets +
                                               "<disks><mountstatus>0</mountstatus>" + kDisks + "</disks></iscsi>");

    body("action=mount&dev=/dev/sdb1");
    EXPECT_EQ(body("action=getiSCSIInfo"), std::string(kDecl) + "<iscsi><storagestatus>Mount</storagestatus>" + targets +
                                               "<disks><mountstatus>1</mountstatus>" + kMountedDisks + "</disks></iscsi>");

    // A mount folder that cannot hold a test file makes the mounted partition unusable.
    body("action=unmount");
    fs::remove_all(host.root().path("/mnt/iscsi"));
    std::ofstream(host.root().path("/mnt/iscsi")) << "not a folder";
    EXPECT_THAT(body("action=mount&dev=/dev/sdb1"), testing::HasSubstr("<status>Fail</status>"));
    EXPECT_EQ(body("action=getiSCSIInfo"), std::string(kDecl) + "<iscsi><storagestatus>Umount</storagestatus>" + targets +
                                               "<disks><mountstatus>0</mountstatus>" + kDisks + "</disks></iscsi>");
}

}  // namespace
