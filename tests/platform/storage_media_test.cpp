// The platform's storage media: the mount table under the root, device sizes, the index count,
// and the simulated camera's hook points and record.
#include "platform/storage_media.h"

#include "platform/command_runner.h"
#include "platform/files.h"
#include "tests/platform/scoped_path_root.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

class StorageMedia : public ::testing::Test {
protected:
    void SetUp() override
    {
        set_command_backend(CommandBackend::simulated);
        storage_clear_recorded();
    }
    void TearDown() override
    {
        sim_set_media_hooks({});
        storage_clear_recorded();
        set_command_backend(CommandBackend::real);
    }
    static void put(const std::string &system_path, const std::string &content)
    {
        make_dirs(system_path.substr(0, system_path.rfind('/')));
        ASSERT_TRUE(write_file_atomic(system_path, content));
    }
    ScopedPathRoot root;
};

TEST_F(StorageMedia, TheMountTableIsReadUnderTheRootWithItsEscapes)
{
    EXPECT_FALSE(read_mount_table().has_value());
    put("/proc/mounts", "/dev/mmcblk0p1 /mnt/sd ext3 rw,relatime 0 0\n//nas/my\\040share /mnt/my\\040smb cifs rw 0 0\n");
    std::optional<std::vector<MountEntry>> table = read_mount_table();
    ASSERT_TRUE(table);
    ASSERT_EQ(table->size(), 2u);
    EXPECT_EQ((*table)[0].device, "/dev/mmcblk0p1");
    EXPECT_EQ((*table)[0].options, "rw,relatime");
    EXPECT_EQ((*table)[1].device, "//nas/my share");
    EXPECT_EQ((*table)[1].dir, "/mnt/my smb");
    EXPECT_EQ(mount_table_line((*table)[1]), "//nas/my\\040share /mnt/my\\040smb cifs rw 0 0");
}

TEST_F(StorageMedia, ADeviceIsSizedAndReadLikeABlockDevice)
{
    put("/dev/small", std::string(511, 'x'));
    put("/dev/card", std::string(5000, 'x'));
    EXPECT_EQ(media_device_bytes("/dev/card"), 5000);
    EXPECT_EQ(media_device_bytes("/dev/none"), -1);
    EXPECT_EQ(media_device_bytes(""), -1);
    EXPECT_TRUE(media_first_block_readable("/dev/card"));
    EXPECT_FALSE(media_first_block_readable("/dev/small"));
    EXPECT_FALSE(media_first_block_readable("/dev/none"));
}

TEST_F(StorageMedia, AnIndexCountsTheLinesThatHoldEveryFieldOfARecording)
{
    const std::string entry = "<recording recordingid=\"20240101_120000.mp4\" diskid=\"SD_DISK\" size=\"10 KB\" "
                              "recordingtype=\"recover\" starttime=\"120000\" date=\"20240101\"/>";
    put("/mnt/sd/20240101/recordinglist.xml",
        "<?xml version=\"1.0\" ?>\n" + entry + "\r\n" + entry + "\n<recording recordingid=\"x\" date=\"1\"/>\n" + entry);
    EXPECT_EQ(g_F_nGetFileNumFromIndex("/mnt/sd/20240101/recordinglist.xml"), 3);
    put("/mnt/sd/20240102/recordinglist.xml", "<?xml version=\"1.0\" ?>\n");
    EXPECT_EQ(g_F_nGetFileNumFromIndex("/mnt/sd/20240102/recordinglist.xml"), 0);
    EXPECT_EQ(g_F_nGetFileNumFromIndex("/mnt/sd/none/recordinglist.xml"), 0);
    EXPECT_EQ(g_F_nGetFileNumFromIndex(nullptr), 0);
}

TEST_F(StorageMedia, TheSimulationRecordsItsCallsAndHandsTheSystemCallsToItsHooks)
{
    EXPECT_EQ(media_mount("/dev/mmcblk0p1", "/mnt/sd", "ext3", 0xC0ED0000), -1);  // no camera plays it
    SimMediaHooks hooks;
    hooks.mount = [](const std::string &, const std::string &dir, const std::string &, unsigned long) {
        return dir == "/mnt/sd" ? 0 : -1;
    };
    hooks.umount = [](const std::string &) { return 0; };
    hooks.statvfs = [](const std::string &dir) -> std::optional<MediaSpace> {
        if (dir == "/mnt/sd")
            return MediaSpace{4096, 100, 50};
        return std::nullopt;
    };
    sim_set_media_hooks(hooks);
    EXPECT_EQ(media_mount("/dev/mmcblk0p1", "/mnt/sd", "ext3", 0xC0ED0000), 0);
    EXPECT_EQ(media_umount("/mnt/sd"), 0);
    g_S_StartCtrlSDLed();
    g_F_n_OpeReleaseStorage();
    g_S_StopCtrlSDLed();
    const Lines calls = {"mount /dev/mmcblk0p1 /mnt/sd ext3 0xc0ed0000", "mount /dev/mmcblk0p1 /mnt/sd ext3 0xc0ed0000",
                         "umount /mnt/sd", "g_S_StartCtrlSDLed", "g_F_n_OpeReleaseStorage", "g_S_StopCtrlSDLed"};
    EXPECT_EQ(storage_recorded_calls(), calls);
    std::string log;
    for (const std::string &c : calls)
        log += c + "\n";
    EXPECT_EQ(read_file("/.sim/storage.log"), log);

    std::optional<MediaSpace> sd = media_statvfs("/mnt/sd");
    ASSERT_TRUE(sd);
    EXPECT_EQ(sd->blocks, 100u);
    make_dirs("/mnt/other");
    std::optional<MediaSpace> other = media_statvfs("/mnt/other");  // the hook has none: the real figures
    ASSERT_TRUE(other);
    EXPECT_GT(other->block_size, 0u);
    EXPECT_FALSE(media_statvfs("/mnt/none").has_value());
}

TEST_F(StorageMedia, OnTheRealBackendUnderAnotherRootNothingIsMountedOrRecorded)
{
    set_command_backend(CommandBackend::real);
    EXPECT_EQ(media_mount("/dev/mmcblk0p1", "/mnt/sd", "ext3", 0xC0ED0000), -1);
    EXPECT_EQ(media_umount("/mnt/sd"), -1);
    g_S_StartCtrlSDLed();
    EXPECT_TRUE(storage_recorded_calls().empty());
    std::string line = "mount -t cifs -o 'guest' '//nas/rec' '/mnt/smb'";
    g_S_CmdReplace(line);
    EXPECT_EQ(line, "mount -t cifs -o 'guest' '//nas/rec' '/mnt/smb'");
}

}  // namespace
