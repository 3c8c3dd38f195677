// The Kirop worker threads on the simulated camera and the fake clock: the reboot, reset and
// format threads walked through their waits, the senders over socket pairs.
#include "kirop/workers.h"
#include "platform/clock.h"
#include "platform/nvram.h"
#include "platform/reboot.h"
#include "tests/settings/handler_fixture.h"
#include "tests/support/wait.h"

#include <gmock/gmock.h>

#include <chrono>
#include <csignal>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {
using namespace camcgi;
using testing::Contains;
using testing::HasSubstr;
using testing::Not;

class Workers : public ChangeHandlers {
protected:
    void SetUp() override { start({{"Storage.S0.MountDir", "/mnt/sd"}}); }
    void TearDown() override
    {
        clock_hold_sleeps(false);
        EXPECT_TRUE(kirop_workers_wait_idle(10000));
        ChangeHandlers::TearDown();
    }
    // Moves the fake clock on by each held sleep until none is held and no worker runs.
    static bool run_out()
    {
        return wait_until([] {
            int64_t wake = clock_next_held_wake_ms();
            if (wake >= 0)
                clock_advance_ms(wake);
            return kirop_workers_running() == 0;
        });
    }
    // Everything the peer gets until the worker closes its end.
    static std::string read_all(int fd)
    {
        std::string got;
        char buf[65536];
        for (;;) {
            struct pollfd p {fd, POLLIN, 0};
            if (poll(&p, 1, 10000) != 1)
                return got + "(still open)";
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0)
                return got;
            got.append(buf, static_cast<size_t>(n));
        }
    }
    static httpd_fd record_on(int fd)
    {
        httpd_fd conn{};
        conn.fd = fd;
        conn.force_remote = 1;
        return conn;
    }
};

TEST_F(Workers, RebootAndResetsWaitTwoSecondsOnThePlatformClock)
{
    struct {
        const char *name;
        int (*start)();
    } cases[] = {{"reboot", start_reboot_worker}, {"reset", start_reset_worker}, {"hard reset", start_hard_reset_worker}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        next_case({{"Storage.S0.MountDir", "/mnt/sd"}});
        set({{"HTTPS.Port", "8443"}});
        clock_hold_sleeps(true);
        ASSERT_EQ(c.start(), 0);
        ASSERT_TRUE(wait_until([] { return clock_held_sleeps() == 1; }));
        EXPECT_EQ(clock_next_held_wake_ms(), 2000);
        EXPECT_TRUE(reboot_recorded().empty()) << "nothing before the wait";
        ASSERT_TRUE(run_out());
        clock_hold_sleeps(false);
        EXPECT_THAT(reboot_recorded(), Contains("reboot"));
        EXPECT_EQ(get("HTTPS.Port"), c.start == start_reboot_worker ? "8443" : "443");
    }
}

TEST_F(Workers, FormatPausesOnlyTheCardsRunningRecordingsAndRefusesASecondStart)
{
    set({{"Properties.DynamicParam.MaxContinuousRecording", "4"},
         {"ContinuousRecording.C1.Enabled", "YES"}, {"ContinuousRecording.C1.RecordPath", "/mnt/sd/rec"},
         {"ContinuousRecording.C2.Enabled", "yes"}, {"ContinuousRecording.C2.RecordPath", "/mnt/sdcard/rec"},
         {"ContinuousRecording.C3.Enabled", "no"}, {"ContinuousRecording.C3.RecordPath", "/mnt/sd"},
         {"ContinuousRecording.C4.Enabled", "yes"}, {"ContinuousRecording.C4.RecordPath", "/mnt/sd"}});
    clock_hold_sleeps(true);
    ASSERT_EQ(start_sd_format_worker(), 0);
    EXPECT_EQ(vg_nSDFormatting.load(), 1) << "claimed before the thread runs";
    ASSERT_TRUE(wait_until([] { return clock_held_sleeps() == 1; }));
    EXPECT_EQ(start_sd_format_worker(), 1) << "no second format";
    EXPECT_EQ(get("ContinuousRecording.C1.Enabled"), "no");
    EXPECT_EQ(get("ContinuousRecording.C4.Enabled"), "yes") << "2 s before the next recording";
    EXPECT_THAT(command_log(), Not(Contains("'killall' '-9' 'chk_sdstorage'")));
    ASSERT_TRUE(run_out());
    EXPECT_EQ(vg_nSDFormatting.load(), 0);
    std::vector<std::string> commands = command_log();
    EXPECT_THAT(commands, Contains("'killall' '-9' 'chk_sdstorage'"));
    EXPECT_THAT(commands, Contains("'chk_sdstorage' &"));
    EXPECT_EQ(get("ContinuousRecording.C1.Enabled"), "yes");
    EXPECT_EQ(get("ContinuousRecording.C2.Enabled"), "yes");
    EXPECT_EQ(get("ContinuousRecording.C3.Enabled"), "no");
    EXPECT_EQ(get("ContinuousRecording.C4.Enabled"), "yes");
}

TEST_F(Workers, FormatWithoutRecordingsWaitsForNothing)
{
    set({{"Properties.DynamicParam.MaxContinuousRecording", "0"}});
    clock_hold_sleeps(true);
    ASSERT_EQ(start_sd_format_worker(), 0);
    ASSERT_TRUE(kirop_workers_wait_idle(10000)) << "no held sleep";
    EXPECT_EQ(vg_nSDFormatting.load(), 0);
    EXPECT_THAT(command_log(), Contains("'chk_sdstorage' &"));
    EXPECT_EQ(start_sd_format_worker(), 0) << "a finished format lets the next start";
}

TEST_F(Workers, DownloadHeadQuotesTheCleanedNameAndLeavesTheFile)
{
    put_file("/mnt/sd/clip.mp4", "twelve bytes");
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    httpd_fd conn = record_on(pair[0]);
    ASSERT_EQ(start_sd_file_worker(&conn, "cl\"ip\r\nX-Evil: 1\x01.mp4", "/mnt/sd/clip.mp4"), CGI_DONE);
    EXPECT_EQ(conn.taken_over, 1);
    EXPECT_EQ(read_all(pair[1]),
              "HTTP/1.1 200 OK\r\nServer: httpd\r\nCache-Control: no-store\r\nPragma: no-cache\r\nConnection: close\r\n"
              "Content-Type: application/octet-stream\r\nContent-Disposition: attachment; "
              "filename=\"clipX-Evil: 1.mp4\"\r\nContent-Length: 12\r\n\r\ntwelve bytes");
    ::close(pair[1]);
    EXPECT_TRUE(kirop_workers_wait_idle(10000));
    EXPECT_TRUE(read_file("/mnt/sd/clip.mp4"));
}

TEST_F(Workers, NamesTooLongForTheJobAreRefusedNotCut)
{
    httpd_fd conn = record_on(-1);
    EXPECT_EQ(start_sd_file_worker(&conn, std::string(128, 'n').c_str(), "/mnt/sd/a"), CGI_BAD_COMMAND);
    EXPECT_EQ(start_sd_file_worker(&conn, "a", ("/mnt/sd/" + std::string(504, 'p')).c_str()), CGI_BAD_COMMAND);
    EXPECT_EQ(conn.taken_over, 0);
    EXPECT_EQ(kirop_workers_running(), 0);
}

TEST_F(Workers, AStalledDownloadEndsAfterAWriteTimesOut)
{
    put_file("/mnt/sd/big.mp4", std::string(8 << 20, 'v'));
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    httpd_fd conn = record_on(pair[0]);
    auto began = std::chrono::steady_clock::now();
    ASSERT_EQ(start_sd_file_worker(&conn, "big.mp4", "/mnt/sd/big.mp4"), CGI_DONE);
    // The peer reads nothing: the first write that cannot go on within 1 s ends the transfer.
    ASSERT_TRUE(kirop_workers_wait_idle(10000));
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
    std::string got = read_all(pair[1]);
    EXPECT_THAT(got, HasSubstr("Content-Length: 8388608\r\n"));
    EXPECT_LT(got.size(), size_t(8 << 20)) << "cut short, and closed";
    ::close(pair[1]);
}

TEST_F(Workers, WriteDataLimitsAndAGonePeerRaiseNoSignal)
{
    EXPECT_EQ(g_F_n_WriteData(5, "x", 0, 1000), 0);
    EXPECT_EQ(g_F_n_WriteData(-1, "x", 1, 1000), -1);
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_EQ(g_F_n_WriteData(pair[0], "abc", 3, 1000), 3);
    ::close(pair[1]);
    EXPECT_EQ(g_F_n_WriteData(pair[0], "abc", 3, 1000), -1) << "and the test process is still here";
    ::close(pair[0]);
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    ::close(pipe_fds[0]);
    EXPECT_EQ(g_F_n_WriteData(pipe_fds[1], "abc", 3, 1000), -1);
    ::close(pipe_fds[1]);
}

TEST_F(Workers, SnapshotFileGoesWithTheCookieLineAndIsRemoved)
{
    struct {
        const char *uid;
        int secure;
        const char *cookie;
    } cases[] = {{"abc123", 1, "Set-Cookie: uid=abc123; secure; path=/; HttpOnly\r\n"},
                 {"abc123", 0, "Set-Cookie: uid=abc123; path=/; HttpOnly\r\n"},
                 {"", 1, ""},
                 {"ab\r\nX: 1", 0, ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.uid);
        put_file("/tmp/snapshot_out/mine.jpg", "jpeg");
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        EXPECT_EQ(g_S_SendImgFile(pair[0], "/tmp/snapshot_out/mine.jpg", c.uid, c.secure), 0);
        ::close(pair[0]);
        EXPECT_EQ(read_all(pair[1]), std::string("HTTP/1.1 200 OK\r\nServer: httpd\r\nCache-Control: no-store\r\n"
                                                 "Pragma: no-cache\r\nConnection: close\r\nContent-Type: image/jpeg\r\n"
                                                 "Content-Length: 4\r\n") +
                                         c.cookie + "\r\njpeg");
        ::close(pair[1]);
        EXPECT_FALSE(read_file("/tmp/snapshot_out/mine.jpg"));
    }
}

TEST_F(Workers, ASnapshotThatDoesNotComeClosesTheConnectionWithoutAByte)
{
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    httpd_fd conn = record_on(pair[0]);
    ASSERT_EQ(start_snapshot_worker(&conn, 9), CGI_DONE);
    EXPECT_EQ(read_all(pair[1]), "");
    ::close(pair[1]);
}

}  // namespace
