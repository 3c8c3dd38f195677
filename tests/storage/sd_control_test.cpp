// The SD card on the simulated camera: status keys, mount and unmount, the card lock on the fake
// clock, scan, format and remove, with the exact commands and system calls each one makes.
#include "storage/sd_control.h"
#include "settings/applier_text.h"
#include "tests/storage/storage_fixture.h"

#include <gmock/gmock.h>

#include <atomic>
#include <optional>
#include <sys/stat.h>
#include <thread>

namespace {

using testing::HasSubstr;
using Lines = std::vector<std::string>;

constexpr uint64_t kCardBytes = 1ull << 30;
const char kMountedP1[] = "/dev/mmcblk0p1 /mnt/sd ext3 rw 0 0\n";
const char kCardMount[] = "mount /dev/mmcblk0p1 /mnt/sd ext3 0xc0ed0000";

enum class Slot { empty, partitioned, whole_device_only };

std::string index_line(const std::string &id)
{
    return "<recording recordingid=\"" + id + "\" diskid=\"SD_DISK\" size=\"10 KB\" recordingtype=\"recover\" "
           "starttime=\"" + id.substr(9, 6) + "\" date=\"" + id.substr(0, 8) + "\"/>\r\n";
}

class SdCard : public StorageCamera {
protected:
    void start_card(const Settings &extra = {}, Slot slot = Slot::partitioned)
    {
        start_storage(card_settings(extra));
        if (slot != Slot::empty)
            sim_insert_sd_card(kCardBytes, slot == Slot::partitioned);
        storage_clear_recorded();
    }
    void next_card(const Settings &extra = {}, Slot slot = Slot::partitioned)
    {
        empty_root();
        start_card(extra, slot);
    }
    static std::optional<std::string> key(const char *k) { return nvram_get("%s", k); }
    // The LED calls around a command, with what the command did to the media in between.
    static Lines led_around(Lines inner)
    {
        inner.insert(inner.begin(), "g_S_StartCtrlSDLed");
        inner.push_back("g_S_StopCtrlSDLed");
        return inner;
    }
};

TEST_F(SdCard, WithoutAnSdSlotNoCommandTouchesAKeyTheLedOrAFile)
{
    for (const char *command : {"remove", "mount", "umount", "format", "status", "info", "scan", "checkrecordinglist",
                                "nonsense"}) {
        SCOPED_TRACE(command);
        next_card({{"Properties.SD.SD", "no"}, {"Properties.Image.SupportPnP", "yes"}});
        EXPECT_NE(sd_control(command, "20240101_120000.mp4"), 0);
        EXPECT_TRUE(storage_recorded_calls().empty());
        EXPECT_TRUE(sim_recorded_commands().empty());
        for (const char *k : {"SD_STATUS", "SD_MOUNT", "SD_SIZE", "SD_FREESIZE", "SD_ACTION", "SD_RUN",
                              "SD.EventList.Status"})
            EXPECT_FALSE(key(k).has_value()) << k;
        EXPECT_EQ(mounts(), "");
        EXPECT_EQ(supportPnP, 1);  // the layout is read on every call
    }
}

TEST_F(SdCard, StatusReportsTheCardAsMountedNotMountedOrAbsent)
{
    struct Case {
        const char *name;
        Settings extra;
        Slot slot;
        const char *mounts;
        std::vector<uint64_t> statvfs;  // block size, total, available of /mnt/sd
        const char *status, *mount, *size, *free;  // mount null: never set
    } cases[] = {
        {"no card", {}, Slot::empty, "", {}, "No SD card inserted", nullptr, "0", "0"},
        {"present, not mounted: the raw size", {}, Slot::partitioned, "", {}, "Not mount", "", "1048576", "0"},
        {"ext3 card without its first partition", {}, Slot::whole_device_only, "", {}, "Not mount", "", "1048576", "0"},
        {"mounted at another directory", {}, Slot::partitioned, "/dev/mmcblk0p1 /media/other ext3 rw 0 0\n", {},
         "Not mount", "", "1048576", "0"},
        {"ext3 mounted through the whole device", {}, Slot::partitioned, "/dev/mmcblk0 /mnt/sd ext3 rw 0 0\n", {},
         "Not mount", "", "1048576", "0"},
        {"mounted", {}, Slot::partitioned, kMountedP1, {4096, 1000000, 250000}, "OK", "on", "4000000", "1000000"},
        {"mount table compared without case", {}, Slot::partitioned, "/DEV/MMCBLK0P1 /MNT/SD ext3 rw 0 0\n",
         {4096, 10, 5}, "OK", "on", "40", "20"},
        {"FAT card on its whole device", {{"Storage.S0.FileSystem", "vfat"}}, Slot::whole_device_only,
         "/dev/mmcblk0 /mnt/sd vfat rw 0 0\n", {512, 2048, 1024}, "OK", "on", "1024", "512"},
        {"16 TiB medium", {}, Slot::partitioned, kMountedP1, {4096, 4294967295u, 2147483648u}, "OK", "on",
         "17179869180", "8589934592"},
        {"a USB disk is looked for at /dev/sda", {{"Storage.S0.DeviceType", "usbdev"}}, Slot::partitioned, "", {},
         "No SD card inserted", nullptr, "0", "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        next_card(c.extra, c.slot);
        put_file("/proc/mounts", c.mounts);
        if (!c.statvfs.empty())
            statvfs_figures("/mnt/sd", c.statvfs[0], c.statvfs[1], c.statvfs[2]);
        sd_control("status", nullptr);
        EXPECT_EQ(key("SD_STATUS"), c.status);
        EXPECT_EQ(key("SD_MOUNT"), c.mount ? std::optional<std::string>(c.mount) : std::nullopt);
        EXPECT_EQ(key("SD_SIZE"), c.size);
        EXPECT_EQ(key("SD_FREESIZE"), c.free);
        EXPECT_EQ(storage_recorded_calls(), led_around({}));
    }
}

TEST_F(SdCard, CommandWordsIgnoreCaseAndOnlyStatusRebuildsDeviceNodes)
{
    start_card({}, Slot::whole_device_only);  // the ext3 data device is missing
    sd_control("STATUS", nullptr);
    EXPECT_EQ(key("SD_STATUS"), "Not mount");
    EXPECT_EQ(sim_recorded_commands(), Lines{"mdev -s"});
    sim_clear_recorded();
    nvram_set_no_modify_flag("SD_STATUS", "");
    sd_control("Info", nullptr);
    EXPECT_EQ(key("SD_STATUS"), "Not mount");
    EXPECT_TRUE(sim_recorded_commands().empty());
}

TEST_F(SdCard, FreeAndTotalSizesAreComputedIn64Bits)
{
    struct Case {
        uint64_t block, total, available;
        unsigned long long total_kib, free_kib;
    } cases[] = {
        {4096, 1000000, 250000, 4000000, 1000000},
        {65536, 100, 50, 6400, 3200},
        {1024, 3000, 1500, 2048, 1024},  // small blocks: counts of whole 1024-block runs
        {512, 1000, 100, 500, 50},
        {4096, 1u << 30, 1u << 29, 1ull << 32, 1ull << 31},  // 4 TiB
    };
    start_card();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.block * c.total);
        put_file("/.sim/statvfs", "");
        statvfs_figures("/mnt/sd", c.block, c.total, c.available);
        unsigned long long free_kib = 1, total_kib = 1;
        EXPECT_EQ(get_sd_space("/mnt/sd", &free_kib, &total_kib), 0);
        EXPECT_EQ(total_kib, c.total_kib);
        EXPECT_EQ(free_kib, c.free_kib);
    }
    unsigned long long free_kib = 1, total_kib = 1;
    EXPECT_EQ(get_sd_space("/mnt/nothing", &free_kib, &total_kib), -1);
    EXPECT_EQ(free_kib + total_kib, 0u);
}

TEST_F(SdCard, MountMountsTheDataDeviceAndStartsTheTopListOfItsLayout)
{
    struct Case {
        const char *name;
        Settings extra;
        const char *list, *content;
    } cases[] = {
        {"plain layout", {}, "recordinglist.xml", "<?xml version=\"1.0\" ?>\n<root>\n<recordings>\n"},
        {"PnP layout", {{"Properties.Image.SupportPnP", "yes"}}, "datelist.xml", "<?xml version=\"1.0\" ?>\n<datelist>\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        next_card(c.extra);
        sd_control("mount", nullptr);
        EXPECT_EQ(storage_recorded_calls(), led_around({kCardMount}));
        EXPECT_EQ(mounts(), kMountedP1);
        EXPECT_EQ(read_file(std::string("/mnt/sd/") + c.list), c.content);
        EXPECT_EQ(names_in("/mnt/sd"), Lines{c.list});  // no temporary name left beside it
    }
}

TEST_F(SdCard, MountDoesNothingWithoutAReadyCardOrWithItsTopList)
{
    next_card({}, Slot::whole_device_only);
    sd_control("mount", nullptr);
    EXPECT_EQ(mounts(), "");
    next_card({}, Slot::empty);
    sd_control("mount", nullptr);
    EXPECT_EQ(mounts(), "");
    next_card();
    put_file("/mnt/sd/recordinglist.xml", "kept");
    sd_control("mount", nullptr);
    EXPECT_EQ(mounts(), "");
    EXPECT_EQ(read_file("/mnt/sd/recordinglist.xml"), "kept");
}

TEST_F(SdCard, UnmountStopsContinuousRecordingOnlyWhenItRecordsOntoTheCard)
{
    const Settings recording = {{"Properties.ContinuousRecording.ContinuousRecording", "yes"},
                                {"ContinuousRecording.Enabled", "yes"}};
    struct Case {
        const char *name;
        const char *record_path;
        bool stops;
    } cases[] = {
        {"onto the card", "/mnt/sd/CAM100-AABBCC", true},
        {"onto the card's folder itself", "/mnt/sd", true},
        {"onto a longer name beside it", "/mnt/sdcard/CAM100-AABBCC", false},
        {"onto the share", "/mnt/smb/CAM100-AABBCC", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Settings s = recording;
        s["ContinuousRecording.C1.RecordPath"] = c.record_path;
        next_card(s);
        open_pipe("/tmp/stream");
        put_file("/proc/mounts", kMountedP1);
        put_file("/tmp/venc_info/ContinuousRecording", "1");
        int64_t before = monotonic_ms();
        sd_control("umount", nullptr);
        EXPECT_EQ(sim_recorded_commands(), Lines{"umount -l '/mnt/sd'"});
        EXPECT_EQ(storage_recorded_calls(), led_around({"g_F_n_OpeReleaseStorage"}));
        EXPECT_EQ(mounts(), "");
        EXPECT_EQ(key("SD_ACTION"), "READY");
        EXPECT_EQ(key("ContinuousRecording.Enabled"), c.stops ? "no" : "yes");
        EXPECT_EQ(file_exists("/tmp/venc_info/ContinuousRecording"), !c.stops);
        EXPECT_EQ(pipe_text("/tmp/stream"), c.stops ? "reconfig_rec\n" : "");
        EXPECT_EQ(monotonic_ms() - before, c.stops ? 1000 : 0);
    }
}

TEST_F(SdCard, ABusyLockMakesTheLockedCommandsGiveUpAfterAMinuteWithNothingChanged)
{
    for (const char *holder : {"WRITE", "pending"}) {
        for (const char *command : {"umount", "scan", "format", "remove"}) {
            SCOPED_TRACE(std::string(holder) + " " + command);
            next_card({{"Properties.Image.SupportPnP", "yes"}, {"SD_ACTION", holder}, {"SD_RUN", "NONE"}});
            put_file("/proc/mounts", kMountedP1);
            put_file("/mnt/sd/datelist.xml", "");
            put_file("/mnt/sd/20240101/20240101_120000.mp4", "video");
            int64_t before = monotonic_ms();
            sd_control(command, "20240101_120000.mp4");
            EXPECT_EQ(monotonic_ms() - before, 60000);
            EXPECT_EQ(key("SD_ACTION"), holder);
            EXPECT_EQ(key("SD_RUN"), "NONE");
            EXPECT_TRUE(sim_recorded_commands().empty());
            EXPECT_EQ(storage_recorded_calls(), led_around({}));
            EXPECT_EQ(mounts(), kMountedP1);
            EXPECT_TRUE(file_exists("/mnt/sd/20240101/20240101_120000.mp4"));
        }
    }
}

TEST_F(SdCard, FormatRunsTheToolsOfItsFileSystemAndLeavesTheRecordingFolderOnAMountedCard)
{
    const Lines ext3 = {"/scripts/DeletePartition.sh '/dev/mmcblk0'", "sh /scripts/Partition.sh '/dev/mmcblk0'",
                        "/bin/mke2fs -v -j -F '/dev/mmcblk0p1'", "/bin/tune2fs -c 0 -l -i 0 '/dev/mmcblk0p1'"};
    struct Case {
        const char *name;
        Settings extra;
        Slot slot;
        Lines commands;
        const char *pipe;
        const char *mounts;
    } cases[] = {
        {"ext3 card", {}, Slot::partitioned, ext3, "pause\nrun\n", kMountedP1},
        {"ext3 card without its first partition", {}, Slot::whole_device_only,
         [&] { Lines l = ext3; l.insert(l.begin(), "mdev -s"); return l; }(), "pause\nrun\n", kMountedP1},
        {"FAT card", {{"Storage.S0.FileSystem", "vfat"}}, Slot::whole_device_only,
         {"/scripts/DeletePartition.sh '/dev/mmcblk0'", "mkdosfs '/dev/mmcblk0'"}, "pause\nrun\n",
         "/dev/mmcblk0 /mnt/sd vfat rw 0 0\n"},
        {"Zelm does not pause the stream", {{"Brand.Brand", "zelm"}}, Slot::partitioned, ext3, "run\n", kMountedP1},
        {"Vund stops its recorder around it", {{"Brand.Brand", "Vund"}}, Slot::partitioned,
         [&] { Lines l = ext3; l.insert(l.begin(), "killall chk_nfr_vund"); l.push_back("chk_nfr_vund&"); return l; }(),
         "pause\nrun\n", kMountedP1},
        {"USB disk", {{"Storage.S0.DeviceType", "usbdev"}, {"Storage.S0.DeviceNode", "/dev/sda"}}, Slot::partitioned,
         {"/scripts/DeletePartitionUSB.sh '/dev/sda'", "sh /scripts/Partition.sh '/dev/sda'",
          "/bin/mke2fs -v -j -F '/dev/sdap1'", "/bin/tune2fs -c 0 -l -i 0 '/dev/sdap1'"},
         "pause\nrun\n", "/dev/sdap1 /mnt/sd ext3 rw 0 0\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        next_card(c.extra, c.slot);
        open_pipe("/tmp/stream");
        put_file("/proc/mounts", c.mounts);  // the recordings are on the mounted card
        put_file("/mnt/sd/recordinglist.xml", "<root>");
        put_file("/mnt/sd/20240101/20240101_120000.mp4", "video");
        put_file("/tmp/erecordinglist.xml.bak", "");
        sd_control("format", nullptr);
        EXPECT_EQ(sim_recorded_commands(), c.commands);
        EXPECT_EQ(pipe_text("/tmp/stream"), c.pipe);
        EXPECT_EQ(mounts(), c.mounts);
        EXPECT_EQ(names_in("/mnt/sd"), Lines{"CAM100-AABBCC"});
        EXPECT_EQ(key("SD_RUN"), "NONE");
        EXPECT_EQ(key("SD_ACTION"), "READY");
        EXPECT_EQ(key("SD.EventList.Status"), "OK");
        EXPECT_EQ(key("SD.CRecordList.Status"), "OK");
        EXPECT_FALSE(file_exists("/tmp/erecordinglist.xml.bak"));
    }
    struct stat st;
    ASSERT_EQ(::stat(root.path("/mnt/sd/CAM100-AABBCC").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0777u);
}

TEST_F(SdCard, FormatLogsItsToolsAndMarksTheRunWhileItLasts)
{
    start_card();
    std::optional<std::string> run_during, action_during;
    sim_hook_command("/bin/tune2fs", [&](const std::vector<std::string> &) {
        run_during = key("SD_RUN");
        action_during = key("SD_ACTION");
        SimCommandReply r;
        r.output = "tune2fs 1.42.13 (17-May-2015)\n";
        return r;
    });
    sd_control("format", nullptr);
    EXPECT_EQ(run_during, "FORMAT");
    EXPECT_EQ(action_during, "PENDING");
    EXPECT_EQ(read_file("/tmp/formatsd.log"), "mke2fs 1.42.13 (17-May-2015)\ntune2fs 1.42.13 (17-May-2015)\n");
}

TEST_F(SdCard, FormatInThePnpLayoutLeavesTheEventListKeysAlone)
{
    start_card({{"Properties.Image.SupportPnP", "yes"}});
    put_file("/mnt/sd/datelist.xml", "");
    sd_control("format", nullptr);
    EXPECT_FALSE(key("SD.EventList.Status").has_value());
    EXPECT_EQ(names_in("/mnt/sd"), Lines{"CAM100-AABBCC"});
}

TEST_F(SdCard, TheRecordingFolderIsNamedByProductAndTheMacAsWritten)
{
    start_card({{"Network.Interface.I0.Active.MACAddress", "00:11:22:aa:bb:cc"}});
    make_dirs("/mnt/sd");
    g_S_CheckRecordingFolder();
    EXPECT_EQ(names_in("/mnt/sd"), Lines{"CAM100-aabbcc"});
}

TEST_F(SdCard, ScanChecksAnExt3CardBetweenUnmountAndMount)
{
    struct Case {
        const char *name;
        Settings extra;
        const char *mounted;
        Lines media;  // storage calls between the LED ones
        Lines commands;
    } cases[] = {
        {"mounted ext3 card", {}, kMountedP1, {"g_F_n_OpeReleaseStorage", "umount /mnt/sd", kCardMount},
         {"e2fsck -j -p -y -v '/dev/mmcblk0p1'"}},
        {"unmounted ext3 card", {}, "", {kCardMount}, {"e2fsck -j -p -y -v '/dev/mmcblk0p1'"}},
        {"FAT card: no check", {{"Storage.S0.FileSystem", "vfat"}}, "/dev/mmcblk0 /mnt/sd vfat rw 0 0\n",
         {"g_F_n_OpeReleaseStorage", "umount /mnt/sd", "mount /dev/mmcblk0 /mnt/sd vfat 0xc0ed0000"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        next_card(c.extra);
        open_pipe("/tmp/stream");
        put_file("/proc/mounts", c.mounted);
        std::optional<std::string> run_during;
        sim_hook_command("e2fsck", [&](const std::vector<std::string> &) {
            run_during = key("SD_RUN");
            SimCommandReply r;
            r.output = "/dev/mmcblk0p1: clean\n";
            return r;
        });
        sd_control("scan", nullptr);
        EXPECT_EQ(storage_recorded_calls(), led_around(c.media));
        EXPECT_EQ(sim_recorded_commands(), c.commands);
        EXPECT_EQ(pipe_text("/tmp/stream"), "pause\nrun\n");
        EXPECT_EQ(key("SD_RUN"), "NONE");
        EXPECT_EQ(key("SD_ACTION"), "READY");
        if (!c.commands.empty()) {
            EXPECT_EQ(run_during, "SCAN");
            EXPECT_EQ(read_file("/tmp/scan.log"), "e2fsck 1.42.13 (17-May-2015)\n/dev/mmcblk0p1: clean\n");
        }
    }
}

class SdRemove : public SdCard {
protected:
    void start_mounted(const Settings &extra = {})
    {
        start_card(extra);
        put_file("/proc/mounts", kMountedP1);
        put_file(std::string("/mnt/sd/") + (camcgi::stored_is("Properties.Image.SupportPnP", "yes") ? "datelist.xml" : "recordinglist.xml"),
                 "<?xml version=\"1.0\" ?>\n<datelist>\n<date>20240101</date>\n<date>20240102</date>\n");
    }
    // A recording in a folder of the card, listed in the folder's index.
    void put_recording(const std::string &folder, const std::string &id, const char *index)
    {
        put_file("/mnt/sd/" + folder + "/" + id, "video");
        std::string path = "/mnt/sd/" + folder + "/" + index;
        put_file(path, read_file(path).value_or("") + index_line(id));
    }
};

TEST_F(SdRemove, PlainLayoutDeletesEachFileAndItsLinesFromTheIndexOfItsFolder)
{
    start_mounted();
    put_recording("20240101", "20240101_120000.mp4", "fileinfo.inf");
    put_recording("20240101", "20240101_110000.mp4", "fileinfo.inf");
    put_recording("20240101_1", "20240101_130000_1.avi", "fileinfo.inf");
    sd_control("remove", "20240101_120000.mp4 20240101_130000_1.avi");
    EXPECT_EQ(names_in("/mnt/sd/20240101"), (Lines{"20240101_110000.mp4", "fileinfo.inf"}));
    EXPECT_EQ(names_in("/mnt/sd/20240101_1"), Lines{"fileinfo.inf"});
    EXPECT_EQ(read_file("/mnt/sd/20240101/fileinfo.inf"), index_line("20240101_110000.mp4"));
    EXPECT_EQ(read_file("/mnt/sd/20240101_1/fileinfo.inf"), "");
    EXPECT_EQ(key("SD_ACTION"), "READY");
    EXPECT_TRUE(sim_recorded_commands().empty());  // deletes and line edits are done natively
}

TEST_F(SdRemove, AnIdThatIsNotAWholeRecordingNameIsSkipped)
{
    start_mounted();
    put_recording("20240101", "20240101_120000.mp4", "fileinfo.inf");
    put_file("/mnt/sd/20240101/20240101_120000.mp4.bak", "kept");
    for (const char *id : {"../20240101/20240101_120000.mp4", "20240101/20240101_120000.mp4", "x20240101_120000.mp4",
                           "20240101_120000.mp4.bak", "20240101_120000.mov", "20240101_12000.mp4",
                           "20240101_120000_.mp4", "2024010a_120000.mp4", "20240101-120000.mp4"}) {
        SCOPED_TRACE(id);
        sd_control("remove", id);
        EXPECT_EQ(names_in("/mnt/sd/20240101"),
                  (Lines{"20240101_120000.mp4", "20240101_120000.mp4.bak", "fileinfo.inf"}));
        EXPECT_EQ(read_file("/mnt/sd/20240101/fileinfo.inf"), index_line("20240101_120000.mp4"));
    }
}

TEST_F(SdRemove, PnpLastRecordingOfADateFolderMovesItsOverflowFoldersDown)
{
    start_mounted({{"Properties.Image.SupportPnP", "yes"}});
    put_recording("20240101", "20240101_120000.mp4", "recordinglist.xml");
    put_recording("20240101_1", "20240101_130000.mp4", "recordinglist.xml");
    put_recording("20240101_2", "20240101_140000.mp4", "recordinglist.xml");
    std::string datelist = read_file("/mnt/sd/datelist.xml").value_or("");
    sd_control("remove", "20240101_120000.mp4");
    EXPECT_EQ(names_in("/mnt/sd"), (Lines{"20240101", "20240101_1", "datelist.xml"}));
    EXPECT_EQ(names_in("/mnt/sd/20240101"), (Lines{"20240101_130000.mp4", "recordinglist.xml"}));
    EXPECT_EQ(names_in("/mnt/sd/20240101_1"), (Lines{"20240101_140000.mp4", "recordinglist.xml"}));
    EXPECT_EQ(read_file("/mnt/sd/datelist.xml"), datelist);
}

TEST_F(SdRemove, PnpLastRecordingOfTheOnlyFolderOfADateDropsTheDate)
{
    start_mounted({{"Properties.Image.SupportPnP", "yes"}});
    put_recording("20240102", "20240102_090000.jpg", "recordinglist.xml");
    put_recording("20240101", "20240101_120000.mp4", "recordinglist.xml");
    sd_control("remove", "20240102_090000.jpg");
    EXPECT_EQ(names_in("/mnt/sd"), (Lines{"20240101", "datelist.xml"}));
    EXPECT_EQ(read_file("/mnt/sd/datelist.xml"), "<?xml version=\"1.0\" ?>\n<datelist>\n<date>20240101</date>\n");
}

TEST_F(SdRemove, PnpFolderThatStillListsRecordingsStays)
{
    start_mounted({{"Properties.Image.SupportPnP", "yes"}});
    put_recording("20240101_3", "20240101_120000.tar", "recordinglist.xml");
    put_recording("20240101_3", "20240101_130000.tar", "recordinglist.xml");
    sd_control("remove", "20240101_120000.tar");
    EXPECT_EQ(names_in("/mnt/sd/20240101_3"), (Lines{"20240101_130000.tar", "recordinglist.xml"}));
    EXPECT_EQ(read_file("/mnt/sd/20240101_3/recordinglist.xml"), index_line("20240101_130000.tar"));
}

TEST_F(SdRemove, ALockedCardOrAMissingTopListDeletesNothing)
{
    start_mounted({{"Storage.S0.Locked", "yes"}});
    put_recording("20240101", "20240101_120000.mp4", "fileinfo.inf");
    syslog_ring_clear();
    sd_control("remove", "20240101_120000.mp4");
    EXPECT_TRUE(file_exists("/mnt/sd/20240101/20240101_120000.mp4"));
    EXPECT_THAT(syslog_ring(), testing::Contains(HasSubstr("/scripts/sd : SD card is locked")));
    EXPECT_FALSE(key("SD_ACTION").has_value());

    nvram_set("Storage.S0.Locked", "no");
    remove_file("/mnt/sd/recordinglist.xml");
    sd_control("remove", "20240101_120000.mp4");
    EXPECT_TRUE(file_exists("/mnt/sd/20240101/20240101_120000.mp4"));
    EXPECT_EQ(read_file("/mnt/sd/recordinglist.xml"), "<?xml version=\"1.0\" ?>\n<root>\n<recordings>\n");
    EXPECT_EQ(key("SD_ACTION"), "READY");
}

// Callers on several threads (requests, the format worker, the notify poll): the card lock lets
// one locked command run at a time, and the status keys and the layout flag stay consistent.
class SdControlThreads : public SdCard {};

TEST_F(SdControlThreads, TheCardLockAdmitsOneLockedCommandAtATime)
{
    start_card();
    put_file("/proc/mounts", kMountedP1);
    OverlapProbe probe;
    std::atomic<bool> lock_held{true};
    sim_hook_command("umount", [&](const std::vector<std::string> &) {
        probe.run([&] {
            if (nvram_safe_get("SD_ACTION") != "PENDING")
                lock_held = false;
        });
        return SimCommandReply{};
    });
    std::vector<std::thread> callers;
    for (int t = 0; t < 8; ++t) {
        callers.emplace_back([t] {
            for (int i = 0; i < 20; ++i)
                sd_control(t % 2 ? "umount" : (i % 2 ? "status" : "info"), nullptr);
        });
    }
    for (std::thread &c : callers)
        c.join();
    EXPECT_GE(probe.runs.load(), 1);
    EXPECT_EQ(probe.most.load(), 1);
    EXPECT_TRUE(lock_held.load());
    EXPECT_EQ(key("SD_ACTION"), "READY");
}

}  // namespace
