// The Kirop SD card CGIs through camcgi-host on a BK3110 with signed sessions: the card's
// state, a format in its worker, and the card's files listed, downloaded and deleted, the card
// played by the simulated camera's device nodes, mounts and statvfs figures.
#include "tests/kirop/kirop_camera.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {
using testing::ElementsAre;
using testing::HasSubstr;
namespace fs = std::filesystem;

const char kNoCard[] = "status=No SD Card plugged\r\ntotal=0\r\nused=0\r\nfree=0\r\npicture=0\r\nvideo=0\r\n\n\r\n";

class KiropCard {
public:
    explicit KiropCard(std::vector<std::string> extra = {}, const std::string &mount_dir = "/mnt/sd")
        : cam_([&] {
              // The tests mount the card themselves, with the sizes they need.
              extra.insert(extra.end(), {"--set", "Storage.S0.MountDir=" + mount_dir, "--set", "Storage.S0.MountOnBoot=no"});
              return extra;
          }()),
          mount_dir_(mount_dir)
    {
    }
    KiropCamera &cam() { return cam_; }
    std::string native(const std::string &system_path) const { return cam_.host().root().path(system_path); }
    // The card mounted with total and free MiB.
    void mount(uint64_t total_mib, uint64_t free_mib) const
    {
        fs::create_directories(native(mount_dir_));
        fs::create_directories(native("/proc"));
        std::ofstream(native("/proc/mounts")) << "/dev/mmcblk0p1 " << mount_dir_ << " ext3 rw 0 0\n";
        std::ofstream(native("/.sim/statvfs")) << mount_dir_ << " " << (1 << 20) << " " << total_mib << " " << free_mib
                                               << "\n";
    }
    void file(const std::string &system_path, const std::string &content = "x") const
    {
        fs::create_directories(fs::path(native(system_path)).parent_path());
        std::ofstream(native(system_path), std::ios::binary) << content;
    }
    void folder(const std::string &system_path) const { fs::create_directories(native(system_path)); }
    bool exists(const std::string &system_path) const { return fs::exists(fs::symlink_status(native(system_path))); }

private:
    KiropCamera cam_;
    std::string mount_dir_;
};

std::string card_reply(const std::string &status, uint64_t total_kib, uint64_t free_kib, int picture, int video)
{
    return "status=" + status + "\r\ntotal=" + std::to_string(total_kib) + "\r\nused=" + std::to_string(total_kib - free_kib) +
           "\r\nfree=" + std::to_string(free_kib) + "\r\npicture=" + std::to_string(picture) +
           "\r\nvideo=" + std::to_string(video) + "\r\n\n\r\n";
}

TEST(KiropSdCard, StatusWithoutACardReadyRecordingFullAndNotWriteable)
{
    {
        KiropCard card;
        ASSERT_TRUE(card.cam().ready()) << card.cam().error();
        EXPECT_EQ(card.cam().body("/config/sdcard.cgi"), kNoCard) << "a card that is not mounted";
        fs::remove(card.native("/dev/mmcblk0"));
        fs::remove(card.native("/dev/mmcblk0p1"));
        EXPECT_EQ(card.cam().body("/config/sdcard.cgi"), kNoCard) << "no card";
    }
    {
        KiropCard card;
        ASSERT_TRUE(card.cam().ready()) << card.cam().error();
        card.mount(4096, 2048);
        card.folder("/mnt/sd/Picture/20240101");
        card.folder("/mnt/sd/Video/20240101");
        card.folder("/mnt/sd/Video/20240102");
        card.file("/mnt/sd/Video/clip_20240101000000.avi");
        EXPECT_EQ(card.cam().body("/config/sdcard.cgi"), card_reply("Ready", 4194304, 2097152, 1, 2));
        for (const auto &e : fs::directory_iterator(card.native("/mnt/sd")))
            EXPECT_EQ(e.path().filename().string().find("chk_test1_"), std::string::npos) << "the probe is removed";
    }
    struct Case {
        const char *what;
        std::vector<std::string> settings;
        std::string status;
    } cases[] = {
        {"recording", {"--set", "RECORD_SD=1"}, "Recording"},
        {"full: the reserve in GiB reaches the free space",
         {"--set", "Storage.S0.KeepSpaceSize=gb", "--set", "Storage.S0.RecordMaxFreeSpace=2"}, "Full"},
        {"full while recording",
         {"--set", "RECORD_SD=2", "--set", "Storage.S0.KeepSpaceSize=GB", "--set", "Storage.S0.RecordMaxFreeSpace=3"},
         "Full"},
        {"a reserve in MiB below the free space", {"--set", "Storage.S0.RecordMaxFreeSpace=2047"}, "Ready"},
        {"a reserve in MiB at the free space", {"--set", "Storage.S0.RecordMaxFreeSpace=2048"}, "Full"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        KiropCard card(c.settings);
        ASSERT_TRUE(card.cam().ready()) << card.cam().error();
        card.mount(4096, 2048);
        EXPECT_EQ(card.cam().body("/config/sdcard.cgi"), card_reply(c.status, 4194304, 2097152, 0, 0));
    }
    // The probe's file cannot be made: the card is not writeable, with its real sizes.
    KiropCard read_only({}, "/mnt/card");
    ASSERT_TRUE(read_only.cam().ready()) << read_only.cam().error();
    read_only.mount(4096, 2048);
    fs::remove_all(read_only.native("/mnt/sd"));
    EXPECT_EQ(read_only.cam().body("/config/sdcard.cgi"), card_reply("Not writeable", 4194304, 2097152, 0, 0));
}

TEST(KiropSdCard, FormatStartsOneWorkerPausesTheCardsRecordingAndAnswersFormatting)
{
    KiropCard card({"--set", "Properties.DynamicParam.MaxContinuousRecording=2", "--set",
                    "ContinuousRecording.C1.Enabled=yes", "--set", "ContinuousRecording.C1.RecordPath=/mnt/sd/cont",
                    "--set", "ContinuousRecording.C2.Enabled=yes", "--set",
                    "ContinuousRecording.C2.RecordPath=/mnt/smb/cont"});
    KiropCamera &cam = card.cam();
    ASSERT_TRUE(cam.ready()) << cam.error();
    card.mount(4096, 2048);
    for (const char *query : {"", "format=no", "format=gone"})
        EXPECT_EQ(cam.body(std::string("/config/sdcard_format.cgi?") + query), "<status 404>") << query;
    EXPECT_EQ(cam.log("commands.log"), std::vector<std::string>{});

    const std::string formatting = "status=Formatting\r\ntotal=0\r\nused=0\r\nfree=0\r\npicture=0\r\nvideo=0\r\n\n\r\n";
    EXPECT_EQ(cam.body("/config/sdcard_format.cgi?format=GO"), formatting);
    EXPECT_EQ(cam.body("/config/sdcard_format.cgi?format=go"), formatting) << "while the recording is paused";
    EXPECT_EQ(cam.body("/config/sdcard.cgi"), formatting);
    ASSERT_TRUE(cam.logged("commands.log", "'chk_sdstorage' &"));
    EXPECT_THAT(cam.log("commands.log"),
                ElementsAre("'killall' '-9' 'chk_sdstorage'", "/scripts/DeletePartition.sh '/dev/mmcblk0'",
                            "sh /scripts/Partition.sh '/dev/mmcblk0'", "/bin/mke2fs -v -j -F '/dev/mmcblk0p1'",
                            "/bin/tune2fs -c 0 -l -i 0 '/dev/mmcblk0p1'", "'chk_sdstorage' &"))
        << "one format for two requests";
    EXPECT_TRUE(wait_until([&] { return cam.body("/config/sdcard.cgi").find("status=Formatting") == std::string::npos; }));
    EXPECT_EQ(cam.stored("ContinuousRecording.C1.Enabled"), "yes") << "recording on the card back on";
    EXPECT_EQ(cam.stored("ContinuousRecording.C2.Enabled"), "yes") << "recording elsewhere untouched";
}

class KiropCardFiles : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cam.ready()) << cam.error();
        card.mount(4096, 2048);
    }
    KiropCard card;
    KiropCamera &cam = card.cam();
};

TEST_F(KiropCardFiles, ListingPagesFoldersAndFilesAndRefusesPathsOffTheCard)
{
    for (int i = 0; i < 250; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/mnt/sd/Picture/20240101/img_%03d.jpg", i);
        card.file(name, "jpeg");
    }
    card.file("/mnt/sd/Picture/20240101/notes.txt");
    struct Case {
        std::string query;
        std::string total_file, total_page, num;
        std::string first_item;
    } cases[] = {
        {"type=picture&path=Picture/20240101&page=1&pagesize=100", "250", "3", "100", "img_000.jpg|f|n|4"},
        {"type=picture&path=Picture/20240101&page=3&pagesize=100", "250", "3", "50", "img_200.jpg|f|n|4"},
        {"type=picture&path=Picture/20240101&page=4&pagesize=100", "250", "3", "0", ""},
        {"type=PICTURE&path=/Picture/20240101&page=2&pagesize=0", "250", "3", "100", "img_100.jpg|f|n|4"},
        {"type=picture&path=/mnt/sd/Picture/20240101&page=x", "250", "3", "100", "img_000.jpg|f|n|4"},
        {"type=all&path=Picture", "1", "1", "1", "20240101|d|n|250"},
        {"type=video&path=Picture/20240101", "0", "0", "0", ""},
        {"type=picture&path=Picture/missing", "-1", "0", "0", ""},
        {"type=picture&path=../../etc", "-1", "0", "0", ""},
        {"type=picture&path=/mnt/sdx", "-1", "0", "0", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        KiropLines l = kirop_lines(cam.body("/config/sdcard_list.cgi?" + c.query));
        EXPECT_TRUE(l.terminated);
        EXPECT_EQ(l.keys(), (std::vector<std::string>{"sd_status", "type", "path", "page", "pagesize", "total_file",
                                                      "total_page", "num", "items"}));
        EXPECT_EQ(l.value("sd_status"), "Ready");
        EXPECT_EQ(l.value("total_file"), c.total_file);
        EXPECT_EQ(l.value("total_page"), c.total_page);
        EXPECT_EQ(l.value("num"), c.num);
        std::string items = l.value("items").value_or("");
        EXPECT_EQ(items.substr(0, items.find(':')), c.first_item);
        size_t count = items.empty() ? 0 : std::count(items.begin(), items.end(), ':') + 1;
        EXPECT_EQ(std::to_string(count), c.num);
    }
    EXPECT_EQ(cam.body("/config/sdcard_list.cgi?type=doc&path=Picture"), "<status 404>");

    // Links out of the card and names that would split an item are not listed.
    card.folder("/outside");
    card.file("/outside/secret_20240101.jpg");
    fs::create_directory_symlink(card.native("/outside"), card.native("/mnt/sd/Picture/out"));
    fs::create_symlink(card.native("/outside/secret_20240101.jpg"), card.native("/mnt/sd/Picture/link_1.jpg"));
    card.file("/mnt/sd/Picture/a:b_1.jpg");
    card.file("/mnt/sd/Picture/a|b_1.jpg");
    EXPECT_EQ(kirop_lines(cam.body("/config/sdcard_list.cgi?type=all&path=Picture")).value("items"), "20240101|d|n|250");
    EXPECT_EQ(kirop_lines(cam.body("/config/sdcard_list.cgi?type=all&path=Picture/out")).value("total_file"), "-1");

    // Without a usable card the listing has its own form.
    std::ofstream(card.native("/proc/mounts")) << "";
    EXPECT_EQ(cam.body("/config/sdcard_list.cgi?type=video&page=0&pagesize=7"),
              "sd_status=invalid\r\ntype=video\r\npath=/\r\npage=1\r\npagesize=7\r\ntotal_file=0\r\ntotal_page=0\r\n"
              "num=0\r\nitems=\r\n\n\r\n");
}

TEST_F(KiropCardFiles, DownloadSendsACardFileAndAnswersMissingOrRefusedOnes)
{
    std::string content(10000, '\0');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7);
    card.file("/mnt/sd/Picture/20240101/img_20240101.jpg", content);
    card.file("/mnt/sd/Video/20240101/clip_20240101.mp4", "mp4");
    card.file("/outside/secret_2024.jpg", "secret");
    fs::create_symlink(card.native("/outside/secret_2024.jpg"), card.native("/mnt/sd/Picture/link_2024.jpg"));

    std::optional<HttpResponse> r =
        cam.admin().get("/config/sdcard_download.cgi?type=picture&path=Picture/20240101&file=img_20240101.jpg");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(r->header("Content-Disposition"), "attachment; filename=\"img_20240101.jpg\"");
    EXPECT_EQ(r->body, content);
    r = cam.admin().get("/config/sdcard_download.cgi?type=video&path=/mnt/sd/Video/20240101/&file=clip_20240101.mp4");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "mp4");

    struct Case {
        std::string path, file, type;
        const char *result;
    } answered[] = {
        {"Picture/20240101", "none_2024.jpg", "picture", "1"},
        {"Picture/../../outside", "secret_2024.jpg", "picture", "1"},
        {"Picture", "../../outside/secret_2024.jpg", "picture", "1"},
        {"Picture", "link_2024.jpg", "picture", "1"},
        {"/mnt/sdx", "secret_2024.jpg", "picture", "1"},
        {"Picture", "20240101", "picture", "2"},
        {"Picture/20240101", "img_20240101.jpg", "video", "2"},
    };
    for (const Case &c : answered) {
        SCOPED_TRACE(c.path + " " + c.file);
        r = cam.admin().get("/config/sdcard_download.cgi?type=" + c.type + "&path=" + query_escape(c.path) +
                            "&file=" + query_escape(c.file));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->header("Content-Type"), "text/plain");
        EXPECT_EQ(r->header("Set-Cookie"), "uid=" + cam.admin().session().uid + "; path=/; HttpOnly");
        EXPECT_EQ(r->body, "path=" + c.path + "\r\nfile=" + c.file + "\r\nresult=" + c.result + "\r\n\n\r\n");
    }
    for (const char *query : {"path=Picture&file=x_2024.jpg", "type=picture&file=x_2024.jpg", "type=picture&path=Picture",
                              "type=all&path=Picture&file=x_2024.jpg"})
        EXPECT_EQ(cam.body(std::string("/config/sdcard_download.cgi?") + query), "<status 404>") << query;
}

TEST_F(KiropCardFiles, DeleteRemovesFoundFilesAndFoldersAndNothingOffTheCard)
{
    card.file("/mnt/sd/Picture/a_2024.jpg");
    card.file("/mnt/sd/Picture/20240101/img_1.jpg");
    card.file("/outside/keep_2024.jpg", "keep");
    fs::create_directory_symlink(card.native("/outside"), card.native("/mnt/sd/Picture/20240101/out"));
    fs::create_symlink(card.native("/outside/keep_2024.jpg"), card.native("/mnt/sd/Picture/l_2024.jpg"));

    EXPECT_EQ(cam.body("/config/sdcard_delete.cgi?type=picture&path=Picture&name=A_2024.JPG:b_2024.jpg"),
              "num=2\r\npath=Picture\r\nsd_status=Ready\r\nitems=A_2024.JPG|f|0:b_2024.jpg|n|1\r\n\n\r\n");
    EXPECT_FALSE(card.exists("/mnt/sd/Picture/a_2024.jpg"));
    EXPECT_EQ(cam.body("/config/sdcard_delete.cgi?type=all&path=/mnt/sd/Picture&name=20240101:l_2024.jpg"),
              "num=2\r\npath=/mnt/sd/Picture\r\nsd_status=Ready\r\nitems=20240101|d|0:l_2024.jpg|n|1\r\n\n\r\n");
    EXPECT_FALSE(card.exists("/mnt/sd/Picture/20240101"));
    EXPECT_TRUE(card.exists("/outside/keep_2024.jpg")) << "the walk removes links, never their targets";
    EXPECT_TRUE(card.exists("/mnt/sd/Picture/l_2024.jpg"));

    card.file("/mnt/keep_2024.jpg");
    EXPECT_EQ(cam.body("/config/sdcard_delete.cgi?type=all&path=../..&name=outside"),
              "num=1\r\npath=../..\r\nsd_status=Ready\r\nitems=outside|n|1\r\n\n\r\n");
    EXPECT_EQ(cam.body("/config/sdcard_delete.cgi?type=all&path=Picture/../..&name=keep_2024.jpg"),
              "num=1\r\npath=Picture/../..\r\nsd_status=Ready\r\nitems=keep_2024.jpg|n|1\r\n\n\r\n");
    EXPECT_TRUE(card.exists("/outside"));
    EXPECT_TRUE(card.exists("/mnt/keep_2024.jpg"));
    for (const char *query : {"path=Picture&name=x", "type=picture&name=x", "type=picture&path=Picture",
                              "type=doc&path=Picture&name=x"})
        EXPECT_EQ(cam.body(std::string("/config/sdcard_delete.cgi?") + query), "<status 404>") << query;

    std::ofstream(card.native("/proc/mounts")) << "";
    card.file("/mnt/sd/Picture/c_2024.jpg");
    EXPECT_EQ(cam.body("/config/sdcard_delete.cgi?type=picture&path=Picture&name=c_2024.jpg"),
              "num=1\r\npath=Picture\r\nsd_status=invalid\r\nitems=c_2024.jpg|n|1\r\n\n\r\n");
    EXPECT_TRUE(card.exists("/mnt/sd/Picture/c_2024.jpg"));
}

}  // namespace
