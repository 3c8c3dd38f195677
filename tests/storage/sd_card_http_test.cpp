// The simulated camera's SD card through camcgi-host: it mounts at start when the settings say
// so, its files go with it when it is unmounted and come back when it is mounted again, and a
// mounted card reports the card's size.
#include "tests/storage/recording_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct CardLine {
    std::string total, free, status;
};

std::string attribute(const std::string &line, const std::string &name)
{
    std::string key = " " + name + "=\"";
    size_t at = line.find(key);
    if (at == std::string::npos)
        return "<none>";
    at += key.size();
    return line.substr(at, line.find('"', at) - at);
}

class SdCardHttp : public RecordingHost {
protected:
    explicit SdCardHttp(std::vector<std::string> extra = {}) : RecordingHost(std::move(extra)) {}
    CardLine card()
    {
        std::string line = body("/list.cgi?diskid=SD_DISK");
        return {attribute(line, "totalsize"), attribute(line, "freesize"), attribute(line, "status")};
    }
    std::string mount(const char *action) { return body(std::string("/mount.cgi?diskid=SD_DISK&action=") + action); }
};

constexpr char kCardMount[] = "/dev/mmcblk0p1 /mnt/sd ext3 rw 0 0\n";
constexpr char kRecording[] = "/mnt/sd/20240101/20240101_120000.mp4";

TEST_F(SdCardHttp, TheCardMountsAtStartWithTheCardsSize)
{
    EXPECT_EQ(text("/proc/mounts"), kCardMount);
    CardLine c = card();
    EXPECT_EQ(c.status, "OK");
    EXPECT_EQ(c.total, "262144");  // the 256 MiB card, not the machine's disk
    put(kRecording, 1 << 20);
    c = card();
    EXPECT_EQ(c.free, std::to_string(262144 - 1024));  // the recording takes 256 blocks of 4 KiB
}

TEST_F(SdCardHttp, MountUnmountAndMountAgainKeepTheCardsFiles)
{
    put(kRecording, 1000);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        mount("umount");
        EXPECT_EQ(card().status, "Not mount");
        EXPECT_EQ(text("/proc/mounts"), "");
        EXPECT_FALSE(exists(kRecording));  // the files went with the card
        EXPECT_FALSE(exists("/mnt/sd/recordinglist.xml"));

        mount("mount");
        EXPECT_EQ(card().status, "OK");
        EXPECT_EQ(text("/proc/mounts"), kCardMount);
        EXPECT_TRUE(exists(kRecording));
        EXPECT_TRUE(exists("/mnt/sd/recordinglist.xml"));
    }
    EXPECT_EQ(log_lines("storage.log", "mount "),
              (std::vector<std::string>{"mount /dev/mmcblk0p1 /mnt/sd ext3 0xc0ed0000",
                                        "mount /dev/mmcblk0p1 /mnt/sd ext3 0xc0ed0000"}));
}

class SdCardNotMountedAtStart : public SdCardHttp {
protected:
    SdCardNotMountedAtStart() : SdCardHttp({"--set", "Storage.S0.MountOnBoot=no"}) {}
};

TEST_F(SdCardNotMountedAtStart, TheCardWaitsForAMount)
{
    EXPECT_EQ(text("/proc/mounts"), "");
    CardLine c = card();
    EXPECT_EQ(c.status, "Not mount");
    EXPECT_EQ(c.total, "262144");  // the raw device's size
    mount("mount");
    EXPECT_EQ(card().status, "OK");
}

}  // namespace
