// The network share against the simulated camera's CIFS servers: the mount attempts and their
// options, the fallback password, the IP filter, the write test, sizes, and serialised callers.
#include "storage/networkshare.h"
#include "tests/storage/storage_fixture.h"

#include <gmock/gmock.h>

#include <atomic>
#include <thread>

namespace {

using testing::HasSubstr;
using testing::Not;
using Lines = std::vector<std::string>;

const char kShareMounted[] = "//nas/rec /mnt/smb cifs rw 0 0\n";

class NetworkShare : public StorageCamera {
protected:
    static Settings share_settings(const Settings &extra = {})
    {
        Settings s = {{"Properties.Network.NetworkShare", "yes"}, {"Storage.S1.MountDir", "/mnt/smb"},
                      {"Storage.S1.Address", "nas"},             {"Storage.S1.Path", "rec"},
                      {"Storage.S1.Login", "cam"},               {"Storage.S1.Password", "pw"}};
        for (const auto &[k, v] : extra)
            s[k] = v;
        return s;
    }
    void start_share(const Settings &extra = {}) { start_storage(share_settings(extra)); }
    void next_share(const Settings &extra = {})
    {
        empty_root();
        start_share(extra);
    }
    // A server at "nas" with the share "rec"; account: its login and password lines, or none.
    static void serve(const char *account)
    {
        ASSERT_TRUE(make_dirs("/.sim/shares/nas/rec"));
        if (account)
            put_file("/.sim/shares/nas/.account", account);
    }
    static Lines commands()
    {
        Lines lines;
        for (const std::string &line : sim_recorded_commands())
            lines.push_back(with_credentials_named_x(line));
        return lines;
    }
    static std::string status() { return nvram_safe_get("Storage.S1.Status"); }
    bool credentials_left() const
    {
        for (const std::string &name : names_in("/tmp"))
            if (name.rfind(".cifs-", 0) == 0)
                return true;
        return false;
    }
};

TEST_F(NetworkShare, MountTriesTheAccountOnceAndAnEmptyPasswordOnceMoreWithTheFallback)
{
    struct Case {
        const char *name;
        Settings extra;
        const char *account;  // the server's account, null for a guest server
        bool server = true;
        Lines commands;
        const char *status;
    } cases[] = {
        {"account admitted", {}, "cam\npw\n", true, {kPing, kAccountMount}, "Online"},
        {"wrong password: no retry", {}, "cam\nother\n", true, {kPing, kAccountMount}, "Offline"},
        {"empty password: retried with the fallback", {{"Storage.S1.Password", ""}}, "cam\n5073\n", true,
         {kPing, kAccountMount, kPing, kAccountMount}, "Online"},
        {"the fallback is a setting", {{"Storage.S1.Password", ""}, {"Storage.S1.FallbackPassword", "9182"}},
         "cam\n9182\n", true, {kPing, kAccountMount, kPing, kAccountMount}, "Online"},
        {"empty password refused twice", {{"Storage.S1.Password", ""}}, "cam\nother\n", true,
         {kPing, kAccountMount, kPing, kAccountMount}, "Offline"},
        {"guest on a guest server", {{"Storage.S1.Anonymous", "yes"}}, nullptr, true, {kPing, kGuestMount}, "Online"},
        {"guest refused: no retry", {{"Storage.S1.Anonymous", "YES"}, {"Storage.S1.Password", ""}}, "cam\n5073\n",
         true, {kPing, kGuestMount}, "Offline"},
        {"server not answering", {}, nullptr, false, {kPing}, "Offline"},
        {"refused by the IP filter",
         {{"Network.Filter.Enabled", "yes"}, {"Network.Filter.Input.Policy", "deny"},
          {"Network.Filter.Input.AcceptAddresses", "10.0.0.1 nas"}},
         "cam\npw\n", true, {kUmount}, "Offline"},
        {"filter policy allow: the list is not consulted",
         {{"Network.Filter.Enabled", "yes"}, {"Network.Filter.Input.Policy", "allow"},
          {"Network.Filter.Input.AcceptAddresses", "nas"}},
         "cam\npw\n", true, {kPing, kAccountMount}, "Online"},
        {"filter policy is compared with its case",
         {{"Network.Filter.Enabled", "yes"}, {"Network.Filter.Input.Policy", "Allow"},
          {"Network.Filter.Input.AcceptAddresses", "nas"}},
         "cam\npw\n", true, {kUmount}, "Offline"},
        {"login with a line break", {{"Storage.S1.Login", "cam\nusername=root"}}, "cam\npw\n", true, {}, "Offline"},
        {"password with a line break", {{"Storage.S1.Password", "pw\r"}}, "cam\npw\n", true, {}, "Offline"},
        {"address that reads as an option", {{"Storage.S1.Address", "-oremount"}}, "cam\npw\n", true, {}, "Offline"},
        {"address with shell syntax", {{"Storage.S1.Address", "nas;reboot"}}, "cam\npw\n", true, {}, "Offline"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        next_share(c.extra);
        if (c.server)
            serve(c.account);
        networkshare_control("mount");
        EXPECT_EQ(commands(), c.commands);
        EXPECT_EQ(status(), c.status);
        EXPECT_EQ(mounts(), status() == "Online" ? kShareMounted : "");
        EXPECT_FALSE(credentials_left());
        EXPECT_EQ(names_in("/mnt/smb"), Lines{});  // the write test leaves no file
    }
}

TEST_F(NetworkShare, APasswordOfQuotesBlanksDollarsAndCommasIsAdmittedAndShownNowhere)
{
    const std::string password = "p'a \"s$(reboot),w`x`";
    start_share({{"Storage.S1.Password", password}});
    serve(("cam\n" + password + "\n").c_str());
    syslog_ring_clear();
    networkshare_control("mount");
    EXPECT_EQ(status(), "Online");
    EXPECT_EQ(commands(), (Lines{kPing, kAccountMount}));
    for (const std::string &line : sim_recorded_commands())
        EXPECT_THAT(line, Not(HasSubstr("s$(reboot)")));
    for (const std::string &line : syslog_ring())
        EXPECT_THAT(line, Not(HasSubstr("s$(reboot)")));
    nvram_commit();
    Lines holding = files_holding("s$(reboot)");
    EXPECT_THAT(holding, testing::Contains("/.sim/shares/nas/.account"));
    EXPECT_THAT(holding, testing::IsSubsetOf({"/.sim/shares/nas/.account", "/mnt/mtd/settings.conf"}));
    EXPECT_FALSE(credentials_left());
}

TEST_F(NetworkShare, UnmountLeavesTheShareUntilItIsMountedOnRequest)
{
    start_share();
    serve("cam\npw\n");
    networkshare_control("mount");
    ASSERT_EQ(status(), "Online");
    sim_clear_recorded();
    networkshare_control("UMOUNT");
    EXPECT_EQ(commands(), Lines{kUmount});
    EXPECT_EQ(status(), "NotConnect");
    EXPECT_EQ(mounts(), "");
    sim_clear_recorded();
    networkshare_control("status");
    EXPECT_EQ(commands(), Lines{});
    EXPECT_EQ(status(), "NotConnect");
    EXPECT_EQ(nvram_safe_get("SMB_SIZE"), "0");
    EXPECT_EQ(nvram_safe_get("SMB_FREESIZE"), "0");
}

TEST_F(NetworkShare, StatusMeasuresAWritableShareAndMountsAGoneOneAgain)
{
    start_share({{"Storage.S1.Path", "recordings-of-the-front-door"}});  // df prints the long source alone
    ASSERT_TRUE(make_dirs("/.sim/shares/nas/recordings-of-the-front-door"));
    put_file("/.sim/shares/nas/.account", "cam\npw\n");
    statvfs_figures("/mnt/smb", 4096, 3000000000u, 1000000000u);
    networkshare_control("mount");
    ASSERT_EQ(status(), "Online");

    sim_clear_recorded();
    networkshare_control("status");
    EXPECT_EQ(commands(), Lines{"'df' '-k' '/mnt/smb'"});
    EXPECT_EQ(status(), "Online");
    EXPECT_EQ(nvram_safe_get("SMB_SIZE"), "12000000000");
    EXPECT_EQ(nvram_safe_get("SMB_FREESIZE"), "4000000000");

    put_file("/proc/mounts", "");  // the share went away
    sim_clear_recorded();
    networkshare_control("status");
    EXPECT_EQ(commands().size(), 3u);
    EXPECT_EQ(status(), "Online");
    EXPECT_EQ(nvram_safe_get("SMB_SIZE"), "12000000000");

    remove_tree("/.sim/shares/nas");  // and now its server too
    put_file("/proc/mounts", "");
    networkshare_control("status");
    EXPECT_EQ(status(), "Offline");
    EXPECT_EQ(nvram_safe_get("SMB_SIZE"), "0");
    EXPECT_EQ(nvram_safe_get("SMB_FREESIZE"), "0");
}

TEST_F(NetworkShare, StatusUnmountsAShareTheFilterNowRefuses)
{
    start_share();
    serve("cam\npw\n");
    networkshare_control("mount");
    ASSERT_EQ(status(), "Online");
    set({{"Network.Filter.Enabled", "yes"},
         {"Network.Filter.Input.Policy", "deny"},  // the schema's default policy allows every address
         {"Network.Filter.Input.AcceptAddresses", "nas"}});
    sim_clear_recorded();
    networkshare_control("status");
    EXPECT_EQ(commands(), Lines{kUmount});
    EXPECT_EQ(status(), "Offline");
    EXPECT_EQ(mounts(), "");
}

TEST_F(NetworkShare, WithoutShareSupportNothingHappens)
{
    start_share({{"Properties.Network.NetworkShare", "no"}});
    serve(nullptr);
    for (const char *command : {"mount", "umount", "status", "remove", "format"})
        EXPECT_NE(networkshare_control(command), 0) << command;
    EXPECT_TRUE(sim_recorded_commands().empty());
    EXPECT_EQ(status(), "");
}

TEST_F(NetworkShare, TheIpFilterRefusesOnlyAnExactItemOfItsList)
{
    struct Case {
        const char *enabled, *policy, *list, *address;
        int allowed;
    } cases[] = {
        {"no", "deny", "nas", "nas", 1},         {"YES", "deny", "10.0.0.1 nas", "nas", 0},
        {"yes", "deny", "  nas  ", "nas", 0},    {"yes", "deny", "nas2 na", "nas", 1},
        {"yes", "deny", "", "nas", 1},           {"yes", "allow", "nas", "nas", 1},
        {"yes", "ALLOW", "nas", "nas", 0},       {"yes", "", "192.168.1.10", "192.168.1.1", 1},
    };
    start_share();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.enabled) + "/" + c.policy + "/" + c.list + "/" + c.address);
        set({{"Network.Filter.Enabled", c.enabled}, {"Network.Filter.Input.Policy", c.policy},
             {"Network.Filter.Input.AcceptAddresses", c.list}});
        EXPECT_EQ(validate_IP_filter(c.address), c.allowed);
    }
}

TEST(DfReport, GivesTheTotalAndFreeFiguresOfItsDataLine)
{
    const char header[] = "Filesystem           1K-blocks      Used Available Use% Mounted on\n";
    struct Case {
        const char *name;
        std::string report;
        bool ok;
        uint64_t total, free;
    } cases[] = {
        {"one line", std::string(header) + "//nas/rec              1000       200       800  20% /mnt/smb\n", true,
         1000, 800},
        {"device alone on its line",
         std::string(header) + "//nas/recordings-of-the-front-door\n                      5000      1000      4000  20% /mnt/smb\n",
         true, 5000, 4000},
        {"figures beyond 32 bits", std::string(header) + "//nas/rec 12000000000 8000000000 4000000000 67% /m\n", true,
         12000000000u, 4000000000u},
        {"no line ending", std::string(header) + "//nas/rec 100 20 80", true, 100, 80},
        {"a data line of three fields", std::string(header) + "//nas/rec 100 20\n", false, 0, 0},
        {"header only", header, false, 0, 0},
        {"nothing", "", false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        uint64_t total = 1, free = 1;
        EXPECT_EQ(camcgi::parse_df_report(c.report, total, free), c.ok);
        EXPECT_EQ(total, c.total);
        EXPECT_EQ(free, c.free);
    }
}

// The change handler, the CGIs and the notify poll thread may call at once: one call runs at a
// time, so no two mounts or write tests overlap.
class NetworkShareThreads : public NetworkShare {};

TEST_F(NetworkShareThreads, CallsRunOneAtATime)
{
    start_share();
    serve("cam\npw\n");
    OverlapProbe probe;
    sim_hook_command("ping", [&](const std::vector<std::string> &) {
        probe.run();
        return SimCommandReply{};
    });
    std::vector<std::thread> callers;
    for (int t = 0; t < 6; ++t) {
        callers.emplace_back([t] {
            const char *words[] = {"mount", "status", "umount"};
            for (int i = 0; i < 10; ++i)
                networkshare_control(words[(t + i) % 3]);
        });
    }
    for (std::thread &c : callers)
        c.join();
    EXPECT_GE(probe.runs.load(), 1);
    EXPECT_EQ(probe.most.load(), 1);
    EXPECT_STREQ(vg_sSmbPath, "/mnt/smb");
}

}  // namespace
