// The storage CGIs through camcgi-host on the simulated camera: list.cgi's disk-status lines of
// the card and the share, mount.cgi, format.cgi's commands and stream pauses, removal of event
// and continuous recordings (the PnP layout's folders too), and the continuous-recording restart
// and list rebuild.
#include "tests/storage/recording_host.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Lines = std::vector<std::string>;

std::string sd_line(const std::string &total, const std::string &free, const std::string &full,
                    const std::string &status, const std::string &rec = "")
{
    return "<?xml version=\"1.0\" ?><root><disks numberofdisks=\"1\"><disk diskid=\"SD_DISK\" totalsize=\"" + total +
           "\" freesize=\"" + free + "\"  cleanuplevel=\"\" cleanupmaxage=\"\"  cleanuppolicy=\"\" locked=\"no\" full=\"" +
           full + "\"  readonly=\"no\" status=\"" + status + "\" " + rec + "></disk></disks></root>\r\n";
}

std::string share_line(const std::string &total, const std::string &free, const std::string &status)
{
    return "<?xml version=\"1.0\" ?><root><disks numberofdisks=\"1\"><disk diskid=\"NetworkShare\" totalsize=\"" + total +
           "\" freesize=\"" + free + "\"  cleanuplevel=\"\" cleanupmaxage=\"\"  cleanuppolicy=\"fifo\" locked=\"no\" "
           "full=\"no\"  readonly=\"no\" status=\"" + status + "\"></disk></disks></root>\r\n";
}

class StorageCgis : public RecordingHost {
protected:
    explicit StorageCgis(std::vector<std::string> extra = {})
        : RecordingHost([&] {
              std::vector<std::string> args = {"--set", "Storage.S1.Address=nas", "--set", "Storage.S1.Path=rec",
                                               "--set", "Storage.S1.Anonymous=yes", "--set",
                                               "ContinuousRecording.C1.RecordPath=/mnt/sd/cont", "--set",
                                               "Storage.S0.MountOnBoot=no"};
              args.insert(args.end(), extra.begin(), extra.end());
              return args;
          }())
    {
    }
    void statvfs(const std::string &dir, uint64_t block, uint64_t total, uint64_t available)
    {
        std::ofstream(native("/.sim/statvfs"), std::ios::app)
            << dir << " " << block << " " << total << " " << available << "\n";
    }
    std::string setting(const std::string &key)
    {
        std::string reply = body("/param.cgi?action=list&group=" + key);
        size_t eq = reply.find('=');
        return eq == std::string::npos ? "<" + reply + ">" : reply.substr(eq + 1, reply.find("\r\n") - eq - 1);
    }
};

TEST_F(StorageCgis, CardStatusLinesAbsentMountedAndFull)
{
    std::filesystem::remove(native("/dev/mmcblk0"));
    std::filesystem::remove(native("/dev/mmcblk0p1"));
    EXPECT_EQ(body("/list.cgi?diskid=SD_DISK"), sd_line("0", "0", "yes", "No SD card inserted"));

    std::ofstream(native("/dev/mmcblk0"), std::ios::binary) << std::string(1 << 20, '\0');
    std::ofstream(native("/dev/mmcblk0p1"), std::ios::binary) << std::string(1 << 20, '\0');
    EXPECT_EQ(body("/list.cgi?diskid=anything"), sd_line("1024", "0", "yes", "Not mount"));

    EXPECT_EQ(body("/mount.cgi?diskid=sd_disk&action=Mount"), "");
    EXPECT_EQ(text("/proc/mounts"), "/dev/mmcblk0p1 /mnt/sd ext3 rw 0 0\n");
    EXPECT_EQ(setting("Storage.S0.MountOnBoot"), "yes");
    statvfs("/mnt/sd", 4096 * 1024, 2, 1);  // 4,096 KiB free of 8,192
    EXPECT_EQ(body("/list.cgi?diskid=SD_DISK"), sd_line("8192", "4096", "yes", "OK"));
    std::ofstream(native("/.sim/statvfs")) << "/mnt/sd " << 4097 * 1024 << " 2 1\n";
    EXPECT_EQ(body("/list.cgi?diskid=SD_DISK"), sd_line("8194", "4097", "no", "OK"));

    // No action unmounts the card and keeps it unmounted at the next start.
    EXPECT_EQ(body("/mount.cgi?diskid=SD_DISK"), "");
    EXPECT_EQ(text("/proc/mounts"), "");
    EXPECT_EQ(setting("Storage.S0.MountOnBoot"), "no");
    EXPECT_EQ(log_lines("commands.log", "umount "), Lines{"umount -l '/mnt/sd'"});
}

TEST_F(StorageCgis, ShareStatusLinesOnlineWithTheDfFiguresThenNotConnect)
{
    folder("/.sim/shares/nas/rec");
    EXPECT_EQ(body("/mount.cgi?diskid=NetworkShare&action=mount"), "");
    EXPECT_EQ(text("/proc/mounts"), "//nas/rec /mnt/smb cifs rw 0 0\n");
    statvfs("/mnt/smb", 4096, 250000, 100000);
    for (const char *id : {"NetworkShare", "networkshare"})
        EXPECT_EQ(body(std::string("/list.cgi?diskid=") + id), share_line("1000000", "400000", "Online")) << id;

    EXPECT_EQ(body("/mount.cgi?diskid=NetworkShare&action=umount"), "");
    EXPECT_EQ(body("/list.cgi?diskid=NetworkShare"), share_line("0", "0", "NotConnect"));
    EXPECT_EQ(body("/mount.cgi?diskid=NetworkShare&action=remount"), "");  // any other action does nothing
    EXPECT_EQ(body("/mount.cgi?diskid=nodisk&action=mount"), "");
    EXPECT_EQ(text("/proc/mounts"), "");
}

class VundCard : public StorageCgis {
protected:
    VundCard() : StorageCgis({"--set", "Brand.Brand=Vund", "--set", "REC_STATUS=0"}) {}
};

TEST_F(VundCard, TheRecordingStateFollowsTheStatus)
{
    std::filesystem::remove(native("/dev/mmcblk0"));
    EXPECT_EQ(body("/list.cgi?diskid=SD_DISK"), sd_line("0", "0", "yes", "No SD card inserted", " Rec=\"2\""));
}

TEST_F(StorageCgis, FormatRunsTheCommandsInOrderWithTheStreamPausedAndRestarted)
{
    EXPECT_EQ(body("/format.cgi?diskid=NetworkShare"), "");
    EXPECT_EQ(log_lines("commands.log"), Lines{});
    EXPECT_EQ(body("/format.cgi?diskid=SD_DISK"), "");
    EXPECT_EQ(log_lines("commands.log"),
              (Lines{"killall -9 chk_sdstorage", "/scripts/DeletePartition.sh '/dev/mmcblk0'",
                     "sh /scripts/Partition.sh '/dev/mmcblk0'", "/bin/mke2fs -v -j -F '/dev/mmcblk0p1'",
                     "/bin/tune2fs -c 0 -l -i 0 '/dev/mmcblk0p1'", "chk_sdstorage&"}));
    EXPECT_EQ(log_lines_once("messages.log", "/tmp/stream ", 2), (Lines{"/tmp/stream pause", "/tmp/stream run"}));
}

TEST_F(StorageCgis, RemoveDeletesOnlyWholeRecordingNames)
{
    body("/mount.cgi?diskid=SD_DISK&action=mount");
    put_text("/mnt/sd/recordinglist.xml", "<?xml version=\"1.0\" ?>\n");
    put("/mnt/sd/20240101/20240101_120000.mp4", 10);
    put("/mnt/sd/20240101_1/20240101_130000_1.avi", 10);
    put("/mnt/sd/20240101/x20240101_140000.mp4", 10);
    put_text("/mnt/sd/20240101/fileinfo.inf", "a 20240101_120000.mp4\nb 20240101_150000.mp4\n");
    EXPECT_EQ(body("/remove.cgi?recordingid=20240101_120000.mp4+20240101_130000_1.avi+x20240101_140000.mp4+"
                   "../20240101/20240101_150000.mp4"),
              "");
    EXPECT_FALSE(exists("/mnt/sd/20240101/20240101_120000.mp4"));
    EXPECT_FALSE(exists("/mnt/sd/20240101_1/20240101_130000_1.avi"));
    EXPECT_TRUE(exists("/mnt/sd/20240101/x20240101_140000.mp4"));
    EXPECT_EQ(text("/mnt/sd/20240101/fileinfo.inf"), "b 20240101_150000.mp4\n");
}

TEST_F(StorageCgis, RemoveContinuousDeletesFromTheDateFolderOrTheFirstOverflowFolderHoldingIt)
{
    put("/mnt/sd/cont/20240101_1/20240101_120000.ts", 10);
    put("/mnt/sd/cont/20240101_2/20240101_120000.ts", 10);
    put("/mnt/sd/cont/20240101/20240101_130000.mp4", 10);
    put("/mnt/sd/cont/20240101/20240101_140000_1.mp4", 10);  // a sequence number is no continuous name
    put_text("/mnt/sd/cont/20240101_1/fileinfo.inf", "x 20240101_120000.ts\ny\n");
    put("/mnt/smb/20240101/20240101_150000.avi", 10);
    put("/etc/20240101/20240101_160000.avi", 10);
    EXPECT_EQ(body("/removecontinuous.cgi?recordingid=20240101_120000.ts+cont/20240101_130000.mp4+"
                   "20240101_140000_1.mp4"),
              "");
    EXPECT_FALSE(exists("/mnt/sd/cont/20240101_1/20240101_120000.ts"));
    EXPECT_TRUE(exists("/mnt/sd/cont/20240101_2/20240101_120000.ts"));
    EXPECT_TRUE(exists("/mnt/sd/cont/20240101/20240101_130000.mp4"));
    EXPECT_TRUE(exists("/mnt/sd/cont/20240101/20240101_140000_1.mp4"));
    EXPECT_EQ(text("/mnt/sd/cont/20240101_1/fileinfo.inf"), "y\n");

    body("/removecontinuous.cgi?path=/mnt/smb&recordingid=20240101_150000.avi");
    EXPECT_FALSE(exists("/mnt/smb/20240101/20240101_150000.avi"));
    body("/removecontinuous.cgi?path=/etc&recordingid=20240101_160000.avi");  // the record path instead
    EXPECT_TRUE(exists("/etc/20240101/20240101_160000.avi"));
}

class LockedCard : public StorageCgis {
protected:
    LockedCard() : StorageCgis({"--set", "Storage.S0.Locked=yes"}) {}
};

TEST_F(LockedCard, RemoveContinuousOnTheCardIsRefusedWithItsLogLine)
{
    put("/mnt/sd/cont/20240101/20240101_120000.ts", 10);
    put("/mnt/smb/20240101/20240101_120000.ts", 10);
    body("/removecontinuous.cgi?recordingid=20240101_120000.ts");
    EXPECT_TRUE(exists("/mnt/sd/cont/20240101/20240101_120000.ts"));
    EXPECT_NE(text("/.sim/syslog.log").find("Remove continuous file: SD card is locked"), std::string::npos);
    body("/removecontinuous.cgi?path=/mnt/smb&recordingid=20240101_120000.ts");  // the share is not locked
    EXPECT_FALSE(exists("/mnt/smb/20240101/20240101_120000.ts"));
}

class ContinuousRecording : public StorageCgis {
protected:
    ContinuousRecording()
        : StorageCgis({"--set", "Properties.ContinuousRecording.ContinuousRecording=yes", "--set",
                       "ContinuousRecording.Enabled=yes"})
    {
    }
};

TEST_F(ContinuousRecording, RestartDeletesTheRecordingFolderAndWritesTheMarkerAgain)
{
    put("/mnt/sd/cont/20240101/20240101_120000.ts", 10);
    put("/mnt/sd/keep.txt", 3);
    put_text("/tmp/venc_info/ContinuousRecording", "old");
    EXPECT_EQ(body("/restartcontinuous.cgi"), "");
    EXPECT_FALSE(exists("/mnt/sd/cont"));
    EXPECT_TRUE(exists("/mnt/sd/keep.txt"));
    EXPECT_EQ(text("/tmp/venc_info/ContinuousRecording"), " ");
    EXPECT_EQ(log_lines_once("messages.log", "/tmp/stream ", 2),
              (Lines{"/tmp/stream reconfig_rec", "/tmp/stream reconfig_rec"}));
    EXPECT_EQ(log_lines("commands.log"), Lines{});  // deleted natively
}

class RecordPathIsTheCard : public StorageCgis {
protected:
    RecordPathIsTheCard()
        : StorageCgis({"--set", "Properties.ContinuousRecording.ContinuousRecording=yes", "--set",
                       "ContinuousRecording.Enabled=yes", "--set", "ContinuousRecording.C1.RecordPath=/mnt/sd/"})
    {
    }
};

TEST_F(RecordPathIsTheCard, RestartNeverDeletesTheMountDirectoryItself)
{
    put("/mnt/sd/20240101/20240101_120000.mp4", 10);
    EXPECT_EQ(body("/restartcontinuous.cgi"), "");
    EXPECT_TRUE(exists("/mnt/sd/20240101/20240101_120000.mp4"));
    EXPECT_EQ(text("/tmp/venc_info/ContinuousRecording"), " ");
}

TEST_F(StorageCgis, RecoverStartsTheToolOnTheFolderOfTheRecordingType)
{
    EXPECT_EQ(body("/recoverrecordinglist.cgi"), "");
    EXPECT_EQ(log_lines("commands.log"), Lines{});
    EXPECT_NE(setting("Recover.Status"), "Start");
    struct Case {
        const char *query;
        Lines commands;
    } cases[] = {
        // A type the tool does not know hands it the empty text: first, so that it alone starts the run.
        {"recordingtype=other", {"recoverrecordinglist ''&"}},
        {"recordingtype=", {"recoverrecordinglist ''&"}},
        {"recordingtype=Continuous", {"recoverrecordinglist '/mnt/sd/cont/'&"}},
        {"recordingtype=event", {"recoverrecordinglist '/mnt/sd/'&"}},
    };
    for (const Case &c : cases) {
        std::filesystem::remove(native("/.sim/commands.log"));
        EXPECT_EQ(body(std::string("/recoverrecordinglist.cgi?") + c.query), "") << c.query;
        EXPECT_EQ(log_lines("commands.log"), c.commands) << c.query;
        EXPECT_EQ(setting("Recover.Status"), "Start") << c.query;
    }
}

class PnpCard : public StorageCgis {
protected:
    PnpCard() : StorageCgis({"--set", "Properties.Image.SupportPnP=yes"}) {}
    void SetUp() override
    {
        StorageCgis::SetUp();
        body("/mount.cgi?diskid=SD_DISK&action=mount");
        put_text("/mnt/sd/datelist.xml", kDates);
    }
    // A recording in a folder of the card, listed in the folder's index when index is set.
    void put_recording(const std::string &folder, const std::string &id, bool index = true)
    {
        put("/mnt/sd/" + folder + "/" + id, 10);
        if (index)
            std::ofstream(native("/mnt/sd/" + folder + "/recordinglist.xml"), std::ios::app)
                << "<recording recordingid=\"" << id << "\" diskid=\"SD_DISK\" size=\"1 KB\" recordingtype=\"recover\" "
                << "starttime=\"" << id.substr(9, 6) << "\" date=\"" << id.substr(0, 8) << "\"/>\n";
    }
    std::vector<std::string> names_in(const std::string &system_path) const
    {
        std::vector<std::string> names;
        for (const auto &e : std::filesystem::directory_iterator(native(system_path)))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static constexpr char kDates[] = "<?xml version=\"1.0\" ?>\n<datelist>\n<date>20240101</date>\n<date>20240102</date>\n";
};

TEST_F(PnpCard, RemoveDropsAFolderWithoutItsIndexAndMovesTheOverflowFoldersDown)
{
    put_recording("20240101", "20240101_120000.mp4", false);
    put("/mnt/sd/20240101/20240101_120500.mp4", 10);  // unlisted: it goes with its folder
    put_recording("20240101_1", "20240101_130000.mp4");
    put_recording("20240101_2", "20240101_140000.mp4", false);
    put_recording("20240102", "20240102_090000.jpg", false);
    EXPECT_EQ(body("/remove.cgi?recordingid=20240101_120000.mp4"), "");
    EXPECT_EQ(names_in("/mnt/sd"), (Lines{"20240101", "20240101_1", "20240102", "datelist.xml"}));
    EXPECT_EQ(names_in("/mnt/sd/20240101"), (Lines{"20240101_130000.mp4", "recordinglist.xml"}));
    EXPECT_EQ(names_in("/mnt/sd/20240101_1"), Lines{"20240101_140000.mp4"});
    EXPECT_EQ(text("/mnt/sd/datelist.xml"), kDates);  // the date keeps its folders

    // The only folder of a date goes, and the date with it.
    EXPECT_EQ(body("/remove.cgi?recordingid=20240102_090000.jpg"), "");
    EXPECT_EQ(names_in("/mnt/sd"), (Lines{"20240101", "20240101_1", "datelist.xml"}));
    EXPECT_EQ(text("/mnt/sd/datelist.xml"), "<?xml version=\"1.0\" ?>\n<datelist>\n<date>20240101</date>\n");

    // The last overflow folder goes with nothing after it to move.
    EXPECT_EQ(body("/remove.cgi?recordingid=20240101_140000.mp4"), "");
    EXPECT_EQ(names_in("/mnt/sd"), (Lines{"20240101", "datelist.xml"}));
}

TEST_F(PnpCard, RemoveNeverReachesThroughAFolderThatIsALink)
{
    put("/outside/keep.txt", 3);
    put_recording("20240103", "20240103_100000.mp4");
    std::filesystem::create_directory_symlink(native("/outside"), native("/mnt/sd/20240103_1"));
    std::filesystem::create_directory_symlink(native("/outside"), native("/mnt/sd/20240104"));
    for (const char *id : {"20240103_120000.mp4", "20240104_120000.mp4"}) {
        put("/outside/" + std::string(id), 10);
        EXPECT_EQ(body(std::string("/remove.cgi?recordingid=") + id), "") << id;
        EXPECT_TRUE(exists("/outside/" + std::string(id))) << id;
    }
    EXPECT_TRUE(exists("/outside/keep.txt"));
    EXPECT_TRUE(std::filesystem::is_symlink(native("/mnt/sd/20240103_1")));
    EXPECT_TRUE(std::filesystem::is_symlink(native("/mnt/sd/20240104")));
    EXPECT_EQ(names_in("/mnt/sd/20240103"), (Lines{"20240103_100000.mp4", "recordinglist.xml"}));
}

}  // namespace
