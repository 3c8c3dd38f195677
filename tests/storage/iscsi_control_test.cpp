// The iSCSI initiator's readers of tool output and kernel lists, and the combined state on the
// fake runner: tables of literal cases.
#include "platform/command_runner.h"
#include "platform/files.h"
#include "storage/iscsi_control.h"
#include "tests/storage/storage_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace camcgi;
using Lines = std::vector<std::string>;

TEST(IscsiLists, PartitionListGivesDisksOnly)
{
    const std::string text = "major minor  #blocks  name\n\n"
                             " 179        0    7761920 mmcblk0\n"
                             " 179        1    7757824 mmcblk0p1\n"
                             "   8       16    8192 sdb\n"
                             "   8       17    2048 sdb1\n"
                             "   8       18    1024 sdb2\n"
                             "   8       26    1024 sdb10\n"
                             "   8       32    3221225472 sdc\n"
                             "garbage line\n";
    EXPECT_EQ(partition_list_disks(text), (Lines{"sdb", "sdb10", "sdc"}));
}

TEST(IscsiLists, DiscoveryLinesNameTargetsOfTheAskedAddressOnly)
{
    struct Case {
        const char *line;
        bool names;
        const char *target;
    } cases[] = {
        {"10.0.0.1:3260,1 iqn.2024-01.com.nas:disk1", true, "iqn.2024-01.com.nas:disk1"},
        {"10.0.0.15:3260,1 iqn.other", false, ""},  // holds the address, but is another portal
        {"NAS.local:3260,1 iqn.x", false, ""},
        {"10.0.0.1:3260,1", false, ""},
        {"iscsiadm: Error connecting to 10.0.0.1", false, ""},
    };
    for (const Case &c : cases) {
        std::string target;
        EXPECT_EQ(discovery_target(c.line, "10.0.0.1", target), c.names) << c.line;
        EXPECT_EQ(target, c.target) << c.line;
    }
}

TEST(IscsiLists, SessionInfoLinesGiveLunAndState)
{
    const std::string listing = "Target: iqn.x\n[INFO]|sdb10|7|blocked\n[INFO]|sdb|2|running\n[INFO]|bad\n";
    struct Case {
        const char *disk;
        bool found;
        int lun;
        const char *state;
    } cases[] = {{"sdb", true, 2, "running"}, {"sdb10", true, 7, "blocked"}, {"sdc", false, -1, ""}};
    for (const Case &c : cases) {
        int lun = -1;
        std::string state;
        EXPECT_EQ(g_F_n_GetLUNStatus(listing, c.disk, lun, state), c.found) << c.disk;
        EXPECT_EQ(lun, c.lun) << c.disk;
        EXPECT_EQ(state, c.state) << c.disk;
    }
}

TEST(IscsiLists, InitiatorNameDropsTheColonsOfTheHardwareAddress)
{
    std::string name = iscsi_initiator_name("00:11:22:AA:BB:CC");
    EXPECT_EQ(name.rfind("iqn.", 0), 0u);
    EXPECT_EQ(name.substr(name.rfind(':')), ":001122AABBCC");
}

class IscsiRunner : public StorageCamera {};

TEST_F(IscsiRunner, DiscoveryOutputGivesTargetsOrTheErrorLine)
{
    start({});
    SimCommandReply pong;
    pong.output = "1 packets transmitted, 1 packets received\n";
    sim_script_words("ping", pong);
    struct Case {
        const char *output;
        int result;
        Lines names;
    } cases[] = {
        {"10.0.0.1:3260,1 iqn.a\n10.0.0.1:3260,1 iqn.b\n", 2, {"iqn.a", "iqn.b"}},
        {"iscsiadm: Error <x> while discovering\n10.0.0.1:3260,1 iqn.a\n", -1, {"iscsiadm: Error <x> while discovering"}},
        {"", 0, {}},
    };
    for (const Case &c : cases) {
        SimCommandReply reply;
        reply.output = c.output;
        sim_script_words("iscsiadm -m discoverydb", reply);
        TargetList list;
        EXPECT_EQ(g_F_n_GetTargetList("10.0.0.1", list), c.result) << c.output;
        EXPECT_EQ(list.names, c.names) << c.output;
        sim_clear_script();
        sim_script_words("ping", pong);
    }
}

TEST_F(IscsiRunner, LoginOutputDecidesTheResult)
{
    start({});
    make_dirs("/etc/iscsi/send_targets/10.0.0.1,3260");
    struct Case {
        const char *output;
        int result;
    } cases[] = {{"Login to [x] successful (0)\n", 1},
                 {"iscsiadm: Could not log into all portals (24)\n", -1},
                 {"iscsiadm: No records found\n", -2},
                 {"iscsiadm: something else\n", 0}};
    for (const Case &c : cases) {
        SimCommandReply reply;
        reply.output = c.output;
        sim_clear_script();
        sim_script_words("iscsiadm -m node -T", reply);
        EXPECT_EQ(g_F_n_LoginTarget("10.0.0.1", "iqn.a", nullptr, nullptr), c.result) << c.output;
    }
    EXPECT_EQ(g_F_n_LoginTarget("10.0.0.1;reboot", "iqn.a", nullptr, nullptr), 0);
}

TEST_F(IscsiRunner, SyncStatusWithoutTargetStillListsThePortal)
{
    start({});
    SimCommandReply pong;
    pong.output = "1 packets transmitted, 1 packets received\n";
    sim_script_words("ping", pong);
    SimCommandReply found;
    found.output = "10.0.0.1:3260,1 iqn.a\n";
    sim_script_words("iscsiadm -m discoverydb", found);
    TargetList targets;
    DiskList disks;
    int target_count = -5, disk_count = -5;
    EXPECT_EQ(g_F_n_iSCSISyncStatus("10.0.0.1", "", "", "/mnt/iscsi", "", "", targets, target_count, disks, disk_count), 0);
    EXPECT_EQ(target_count, 1);
    EXPECT_EQ(targets.names, Lines{"iqn.a"});
    EXPECT_EQ(disk_count, 0);
}

TEST_F(IscsiRunner, RemoveDirEmptiesAFolderDepthFirst)
{
    start({});
    make_dirs("/mnt/x/a/b");
    write_file_atomic("/mnt/x/a/b/f", "1");
    write_file_atomic("/mnt/x/g", "2");
    EXPECT_EQ(g_F_n_RemoveDir("/mnt/x"), 0);
    EXPECT_FALSE(file_exists("/mnt/x"));
    EXPECT_EQ(g_F_n_RemoveDir("/mnt/missing"), 0);
}

}  // namespace
