// Firmware upgrades through the development host: packages uploaded or fetched over loopback,
// what reaches the simulated flash and image files, the daemons' pipes, the recorded commands,
// the stored settings and the reboot.
#include "tests/support/firmware_packages.h"
#include "tests/support/host_process.h"
#include "tests/support/http_client.h"
#include "tests/support/one_reply_server.h"

#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

const char kAdmin[] = "Authorization: Basic YWRtaW46YWRtaW4=\r\n";  // admin:admin, the default account
const PackageImages kImages{binary_bytes(5000, 11), binary_bytes(150000, 12), binary_bytes(400000, 13)};
const char kVerifyText[] = "Verify Firmware ...";
const char kWaitText[] = "Please wait, and do not power off the machine ...";
const char kUpgradeRedirect[] = "redirect_action = \"[FIRMWARE_UPGRADE]\"";
const char kFailRedirect[] = "redirect_action = \"[FIRMWARE_UPGRADEFAIL]\"";
const char kBackButton[] = "javascript:history.back();";  // the error page's button
// /tmp/message is the library's own: its lines show in message.cgi.
const char *const kPipes[] = {"/tmp/gpio_ctrl", "/tmp/wdt_fifo", "/tmp/event", "/tmp/stream"};

// A camera behind camcgi-host --simulate whose waits pass at once, with readers on the daemons' pipes.
class UpgradeCamera {
public:
    explicit UpgradeCamera(const std::string &version, std::vector<std::string> more = {})
    {
        // The test reads the daemons' pipes itself.
        std::vector<std::string> args = {"--fast-waits", "--no-simulated-pipes", "--product", "MD8563", "--set",
                                         "Properties.Firmware.SoftwareVersion=" + version};
        args.insert(args.end(), more.begin(), more.end());
        host_ = std::make_unique<HostProcess>(args);
        if (!host_->started())
            return;
        for (const char *pipe : kPipes) {
            std::string path = host_->root().path(pipe);
            if (::mkfifo(path.c_str(), 0600) == 0)
                pipes_[pipe] = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
        }
    }
    ~UpgradeCamera()
    {
        for (auto &[path, fd] : pipes_)
            ::close(fd);
    }
    bool started() const { return host_->started() && pipes_.size() == std::size(kPipes); }
    std::string error() const { return host_->error(); }
    uint16_t port() const { return host_->port(); }

    std::optional<HttpResponse> upload(const std::string &target, const std::string &package)
    {
        return http_exchange(port(), http_post(target, multipart_type(), multipart_body(package), kAdmin), 30000);
    }
    std::optional<HttpResponse> get(const std::string &target)
    {
        return http_exchange(port(), http_get(target, kAdmin), 30000);
    }
    std::optional<std::string> file(const std::string &system_path) const
    {
        std::ifstream in(host_->root().path(system_path), std::ios::binary);
        if (!in)
            return std::nullopt;
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void put(const std::string &system_path, const std::string &content) const
    {
        std::string path = host_->root().path(system_path);
        ::mkdir(path.substr(0, path.rfind('/')).c_str(), 0755);
        std::ofstream(path, std::ios::binary) << content;
    }
    Lines lines(const std::string &system_path, const std::string &prefix = "") const
    {
        Lines out;
        std::istringstream in(file(system_path).value_or(""));
        for (std::string line; std::getline(in, line);)
            if (line.compare(0, prefix.size(), prefix) == 0)
                out.push_back(line);
        return out;
    }
    Lines commands() const { return lines("/.sim/commands.log"); }
    Lines notices() const { return lines("/.sim/messages.log", "g_F_n_SendKvdNotify"); }
    Lines reboots() const { return lines("/.sim/reboots.log"); }
    bool stored(const std::string &line) const
    {
        return ("\n" + file("/mnt/mtd/settings.conf").value_or("")).find("\n" + line + "\n") != std::string::npos;
    }
    std::string pipe(const char *path)
    {
        std::string text;
        char buf[512];
        for (ssize_t n; (n = ::read(pipes_.at(path), buf, sizeof buf)) > 0;)
            text.append(buf, static_cast<size_t>(n));
        return text;
    }

private:
    std::unique_ptr<HostProcess> host_;
    std::map<std::string, int> pipes_;
};

bool has(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

bool has(const Lines &lines, const std::string &line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(FirmwareUpgradeHttp, AnUpgradeWritesExactlyTheImagesQuietsTheCameraAndEndsInAReboot)
{
    for (const char *version : {"6.S.1.0", "6.T.2.4.17"}) {
        SCOPED_TRACE(version);
        const bool streamed = std::string(version).substr(0, 3) == "6.T";
        UpgradeCamera cam(version);
        ASSERT_TRUE(cam.started()) << cam.error();
        cam.put("/mnt/ubifs_rec/u-boot.bin", "old u-boot");
        auto r = cam.upload("/firmwareupgrade.cgi", signed_package(kImages));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        EXPECT_TRUE(has(r->body, kVerifyText));
        EXPECT_TRUE(has(r->body, kWaitText));
        EXPECT_TRUE(has(r->body, kUpgradeRedirect));
        if (streamed) {
            EXPECT_EQ(cam.file("/mnt/ubifs_rec/u-boot.bin"), kImages.uboot);
            EXPECT_EQ(cam.file("/mnt/ubifs_rec/ubifs_rootfs.img"), kImages.rootfs);
            EXPECT_EQ(cam.file("/mnt/ubifs_rec/ubifs_fw.img"), kImages.fw);
            EXPECT_FALSE(cam.file("/.sim/flash.bin"));
        } else {
            EXPECT_EQ(cam.file("/.sim/flash.bin"), kImages.images());
            EXPECT_EQ(cam.file("/mnt/ubifs_rec/u-boot.bin"), "old u-boot");
        }
        EXPECT_TRUE(cam.stored("Factory.Default=firmware_upgrade"));
        Lines commands = cam.commands();
        ASSERT_FALSE(commands.empty());
        EXPECT_EQ(commands.front(), "killall chk_ap&");
        for (const char *stopped : {"killall venc&", "killall spook&", "killall rec&", "killall chk_sdstorage&"})
            EXPECT_TRUE(has(commands, stopped)) << stopped;
        EXPECT_EQ(commands.back(), "reboot");
        EXPECT_EQ(cam.pipe("/tmp/gpio_ctrl"), "WDT_PAUSE\nWDT_REBOOT\n");
        EXPECT_EQ(cam.pipe("/tmp/wdt_fifo"), "WDT_PAUSE\n");
        EXPECT_TRUE(wait_until([&] {
            auto m = cam.get("/message.cgi");
            return m && has(m->body, "INFO=2:Firmware Upgrade!\n");
        })) << "the notice reaches the library's own reader";
        EXPECT_EQ(cam.pipe("/tmp/event"), "Pause\n");
        EXPECT_EQ(cam.reboots(), Lines{"reboot stream"});
        EXPECT_FALSE(cam.file("/tmp/firmware_upgrade"));
    }
}

TEST(FirmwareUpgradeHttp, LanguageRedirectNoneAndHardDefaultAreTakenFromTheUrl)
{
    UpgradeCamera cam("6.S.1.0");
    ASSERT_TRUE(cam.started()) << cam.error();
    auto r = cam.upload("/firmwareupgrade.cgi?type=default&redirect=none&lng=Czech", signed_package(kImages));
    ASSERT_TRUE(r);
    EXPECT_TRUE(has(r->body, kVerifyText));
    EXPECT_TRUE(has(r->body, kWaitText));
    EXPECT_FALSE(has(r->body, "redirect_action"));
    EXPECT_TRUE(cam.stored("Factory.Default=harddefault"));
    EXPECT_EQ(cam.reboots(), Lines{"reboot stream"});

    // A language the tables do not know leaves the wait pages without a message.
    UpgradeCamera other("6.S.1.0");
    ASSERT_TRUE(other.started()) << other.error();
    auto unknown = other.upload("/firmwareupgrade.cgi?lng=Nowhere", signed_package(kImages));
    ASSERT_TRUE(unknown);
    EXPECT_FALSE(has(unknown->body, kVerifyText));
    EXPECT_TRUE(has(unknown->body, kUpgradeRedirect));
}

TEST(FirmwareUpgradeHttp, TheLanguageIsTheTextAfterTheFirstLngWhereverItStands)
{
    struct Case {
        const char *name;
        const char *query;
        bool message;     // the page shows its message: the language is a known one
        bool back_label;  // the button is labelled
    } cases[] = {
        {"a known language", "?lng=Czech", true, true},
        {"none at all", "?redirect=no", true, true},
        {"the tail of another field's name", "?fw_lng=Nowhere&lng=Czech", false, false},
        {"an empty value", "?lng=&type=x", false, false},
        {"to the end of the url", "?type=x&lng=TC", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UpgradeCamera cam("6.S.1.0");
        ASSERT_TRUE(cam.started()) << cam.error();
        auto r = http_exchange(cam.port(),
                               http_post(std::string("/firmwareupgrade.cgi") + c.query, multipart_type(), "no multipart body", kAdmin),
                               30000);
        ASSERT_TRUE(r);
        EXPECT_EQ(has(r->body, "Firmware upgrade fail"), c.message);
        EXPECT_EQ(has(r->body, "value='Back'"), c.back_label);
        EXPECT_TRUE(has(r->body, kBackButton));
    }
}

TEST(FirmwareUpgradeHttp, TamperedUnsignedOrForeignPackagesWriteNothingAndTheCameraRecovers)
{
    const std::string body = package_body(kImages);
    std::string tampered = signed_package(kImages);
    tampered[60 + 5000 + 150000 + 99] ^= 0x40;  // in the application image
    struct Case {
        const char *name;
        std::string package;
        const char *logged;  // the system log's reason, when the check names one
    } cases[] = {
        {"tampered", tampered, nullptr},
        {"unsigned", body, "unsigned package"},
        {"foreign-signed", body + signature_trailer(body, foreign_ed25519_key().get()), "signature does not verify"},
    };
    for (const char *version : {"6.S.1.0", "6.T.2.4.17"}) {
        const bool streamed = std::string(version).substr(0, 3) == "6.T";
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(version) + " " + c.name);
            UpgradeCamera cam(version);
            ASSERT_TRUE(cam.started()) << cam.error();
            cam.put("/mnt/ubifs_rec/u-boot.bin", "old u-boot");
            cam.put("/mnt/sd/on-the-card.txt", "kept");
            auto r = cam.upload("/firmwareupgrade.cgi", c.package);
            ASSERT_TRUE(r);
            EXPECT_EQ(r->status, 200);
            // A streamed package fails while it is received, an uploaded one at its checksum test.
            EXPECT_TRUE(has(r->body, streamed ? "Firmware upgrade fail" : "Firmware checksum error"));
            EXPECT_FALSE(has(r->body, kWaitText));
            EXPECT_FALSE(cam.file("/.sim/flash.bin"));
            EXPECT_EQ(cam.file("/mnt/ubifs_rec/u-boot.bin"), "old u-boot");
            EXPECT_FALSE(cam.file("/mnt/ubifs_rec/ubifs_rootfs.img"));
            EXPECT_FALSE(cam.file("/mnt/ubifs_rec/ubifs_fw.img"));
            EXPECT_FALSE(cam.stored("Factory.Default=firmware_upgrade"));
            EXPECT_TRUE(cam.reboots().empty());
            EXPECT_FALSE(cam.file("/tmp/firmware_upgrade"));
            Lines commands = cam.commands();
            ASSERT_FALSE(commands.empty());
            EXPECT_EQ(commands.back(), "chk_ap&");  // the recovery ran to its end
            EXPECT_EQ(has(commands, "chk_google_drive&"), streamed);  // the receive failure's recovery
            // Only the recovery from a failed write resumes the watchdog.
            EXPECT_EQ(cam.pipe("/tmp/gpio_ctrl"), streamed ? "WDT_PAUSE\n" : "WDT_PAUSE\nWDT_START\n");
            EXPECT_EQ(cam.pipe("/tmp/event"), "Pause\nStart\n");
            if (c.logged) {
                Lines refusals = cam.lines("/.sim/syslog.log");
                EXPECT_TRUE(std::any_of(refusals.begin(), refusals.end(), [&](const std::string &l) {
                    return has(l, std::string("firmware package refused: ") + c.logged);
                })) << cam.file("/.sim/syslog.log").value_or("");
                EXPECT_FALSE(has(cam.file("/.sim/syslog.log").value_or(""), "sizes do not fit"));
            }
            // The recovery unmounted the card and mounted it again, with its files.
            EXPECT_EQ(cam.file("/proc/mounts"), "/dev/mmcblk0p1 /mnt/sd ext3 rw 0 0\n");
            EXPECT_EQ(cam.file("/mnt/sd/on-the-card.txt"), "kept");
            EXPECT_EQ(cam.lines("/.sim/storage.log", "mount "), Lines{"mount /dev/mmcblk0p1 /mnt/sd ext3 0xc0ed0000"});
        }
    }
}

TEST(FirmwareUpgradeHttp, AWriterFailureRecoversShowsItsPageAndKeepsTheCommittedDefault)
{
    for (const auto &[result, text] : std::vector<std::pair<std::string, std::string>>{
             {"1010", "Firmware upgrade fail"}, {"1011", "Firmware checksum error"}}) {
        SCOPED_TRACE(result);
        UpgradeCamera cam("6.S.1.0");
        ASSERT_TRUE(cam.started()) << cam.error();
        cam.put("/.sim/flash_result", result);
        auto r = cam.upload("/firmwareupgrade.cgi", signed_package(kImages));
        ASSERT_TRUE(r);
        EXPECT_TRUE(has(r->body, kUpgradeRedirect));  // the package passed its test before the writer failed
        EXPECT_TRUE(has(r->body, text));
        EXPECT_TRUE(has(r->body, kBackButton));
        EXPECT_FALSE(cam.file("/.sim/flash.bin"));
        EXPECT_TRUE(cam.stored("Factory.Default=firmware_upgrade"));
        EXPECT_TRUE(cam.reboots().empty());
        EXPECT_EQ(cam.commands().back(), "chk_ap&");
        EXPECT_EQ(cam.pipe("/tmp/gpio_ctrl"), "WDT_PAUSE\nWDT_START\n");
    }
}

TEST(FirmwareUpgradeHttp, ReceiveFailuresAnswerWithAStatusLineOnEveryPath)
{
    struct Case {
        const char *name;
        const char *version;
        const char *target;
        std::vector<std::string> body_has, body_lacks;
        Lines reboots;
    } cases[] = {
        {"error page", "6.S.1.0", "/firmwareupgrade.cgi", {"Firmware upgrade fail", kBackButton}, {kWaitText}, {}},
        {"no page asked for", "6.S.1.0", "/firmwareupgrade.cgi?redirect=none", {}, {kBackButton, kWaitText}, {}},
        {"6.K reboots after the wait page", "6.K.1.0", "/firmwareupgrade.cgi", {kWaitText, kFailRedirect}, {kBackButton},
         {"reboot stream"}},
        {"6.K with no redirect page still has its wait page", "6.K.1.0", "/firmwareupgrade.cgi?redirect=none", {kWaitText},
         {"redirect_action"}, {"reboot stream"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UpgradeCamera cam(c.version);
        ASSERT_TRUE(cam.started()) << cam.error();
        // A body with no file part at all.
        auto r = http_exchange(cam.port(), http_post(c.target, multipart_type(), "not a multipart body", kAdmin), 30000);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status_line, "HTTP/1.0 200 OK");
        for (const std::string &part : c.body_has)
            EXPECT_TRUE(has(r->body, part)) << part;
        for (const std::string &part : c.body_lacks)
            EXPECT_FALSE(has(r->body, part)) << part;
        EXPECT_EQ(cam.reboots(), c.reboots);
    }
}

TEST(FirmwareUpgradeHttp, TheRecoveryStartsTheAudioDetectorOnlyForANumericLevelAndAlwaysResumesItsEvents)
{
    struct Case {
        const char *level;
        bool started;
    } cases[] = {{"50", true}, {"loud", false}, {"5;reboot", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.level);
        UpgradeCamera cam("6.S.1.0", {"--set", "Properties.Audio.Detection=yes", "--set", "Audio.A0.Enabled=yes", "--set",
                                      "EventDetection.AudioDetection=yes", "--set",
                                      std::string("AudioSource.A0.AlarmLevel=") + c.level});
        ASSERT_TRUE(cam.started()) << cam.error();
        auto r = http_exchange(cam.port(), http_post("/firmwareupgrade.cgi", multipart_type(), "not a multipart body", kAdmin),
                               30000);
        ASSERT_TRUE(r);
        EXPECT_TRUE(has(r->body, "Firmware upgrade fail"));
        Lines commands = cam.commands();
        EXPECT_EQ(has(commands, std::string("'adetector' '") + c.level + "' &"), c.started);
        EXPECT_EQ(std::count_if(commands.begin(), commands.end(), [](const std::string &l) { return has(l, "adetector'"); }),
                  c.started ? 1 : 0);
        Lines video = cam.lines("/.sim/messages.log", "g_F_n_SendMessageCommand");
        auto reset = std::find(video.begin(), video.end(), "g_F_n_SendMessageCommand 3");
        ASSERT_NE(reset, video.end());
        // The stream reset, the audio detector's events, the motion detector's, the end.
        EXPECT_EQ(Lines(reset, video.end()), (Lines{"g_F_n_SendMessageCommand 3", "g_F_n_SendMessageCommand 0",
                                                    "g_F_n_SendMessageCommand 11", "g_F_n_SendMessageCommand 13"}));
    }
}

TEST(FirmwareUpgradeHttp, AnOversizePackageIsRefusedBeforeItsBodyIsRead)
{
    UpgradeCamera cam("6.S.1.0");
    ASSERT_TRUE(cam.started()) << cam.error();
    // The head and the part of the body the host gathers; the rest never comes.
    std::string head = std::string("POST /firmwareupgrade.cgi HTTP/1.1\r\nHost: x\r\n") + kAdmin + "Content-Type: " +
                       multipart_type() + "\r\nContent-Length: 16777217\r\n\r\n" +
                       multipart_body(signed_package(kImages)).substr(0, 16384);
    auto r = http_exchange(cam.port(), head, 30000);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status_line, "HTTP/1.0 200 OK");
    EXPECT_TRUE(has(r->body, "Firmware upgrade fail"));
    EXPECT_EQ(cam.commands().back(), "chk_ap&");
}

std::string served_package_reply(const std::string &package)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(package.size()) + "\r\n\r\n" + package;
}

TEST(FirmwareUpgradeHttp, AutoupdateFetchesWritesAndNotifiesTheCloudAgent)
{
    UpgradeCamera cam("6.S.1.0");
    ASSERT_TRUE(cam.started()) << cam.error();
    OneReplyServer server(served_package_reply(signed_package(kImages)));
    auto r = cam.get("/autoupdate.cgi?fw_url=http://127.0.0.1:" + std::to_string(server.port()) + "/pkg/fw.bin");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(server.request().substr(0, 30), "GET /pkg/fw.bin HTTP/1.1\r\nAcce");
    EXPECT_EQ(cam.file("/.sim/flash.bin"), kImages.images());
    EXPECT_TRUE(has(r->body, kVerifyText));
    EXPECT_TRUE(has(r->body, kWaitText));
    EXPECT_FALSE(has(r->body, "redirect_action"));  // asked for by a script, not a page
    const std::string n = "g_F_n_SendKvdNotify 1 ";
    EXPECT_EQ(cam.notices(), (Lines{n + "1", n + "2", n + "18", n + "33", n + "34", n + "49"}));
    EXPECT_TRUE(cam.stored("Factory.Default=firmware_upgrade"));
    EXPECT_EQ(cam.pipe("/tmp/gpio_ctrl"), "WDT_PAUSE\nWDT_START\nWDT_REBOOT\n");
    EXPECT_EQ(cam.reboots(), Lines{"reboot stream"});
}

TEST(FirmwareUpgradeHttp, AutoupdateFromAPageGetsTheRedirectPageAndAFailedCheckItsNotice)
{
    UpgradeCamera cam("6.S.1.0");
    ASSERT_TRUE(cam.started()) << cam.error();
    const std::string body = package_body(kImages);
    OneReplyServer server(served_package_reply(body + signature_trailer(body, foreign_ed25519_key().get())));
    auto r = cam.get("/autoupdate.cgi?fw_url=http://127.0.0.1:" + std::to_string(server.port()) + "/fw.bin&from=asp/maintenance.asp");
    ASSERT_TRUE(r);
    EXPECT_FALSE(cam.file("/.sim/flash.bin"));
    EXPECT_TRUE(has(r->body, "Firmware checksum error"));
    const std::string n = "g_F_n_SendKvdNotify 1 ";
    EXPECT_EQ(cam.notices(), (Lines{n + "1", n + "2", n + "22"}));
    EXPECT_TRUE(cam.reboots().empty());

    UpgradeCamera page("6.S.1.0");
    ASSERT_TRUE(page.started()) << page.error();
    OneReplyServer good(served_package_reply(signed_package(kImages)));
    auto p = page.get("/autoupdate.cgi?fw_url=http://127.0.0.1:" + std::to_string(good.port()) + "/fw.bin&from=asp/maintenance.asp");
    ASSERT_TRUE(p);
    EXPECT_TRUE(has(p->body, kUpgradeRedirect));
}

TEST(FirmwareUpgradeHttp, AutoupdateWithoutAnHttpUrlLeavesTheCameraUntouched)
{
    for (const char *target : {"/autoupdate.cgi?fw_url=ftp://10.0.0.1/fw.bin", "/autoupdate.cgi?other=1"}) {
        SCOPED_TRACE(target);
        UpgradeCamera cam("6.S.1.0");
        ASSERT_TRUE(cam.started()) << cam.error();
        auto r = cam.get(target);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 500);
        EXPECT_EQ(cam.notices(), Lines{"g_F_n_SendKvdNotify 1 6"});
        EXPECT_TRUE(cam.commands().empty());
        EXPECT_EQ(cam.pipe("/tmp/gpio_ctrl"), "");
        EXPECT_FALSE(cam.file("/tmp/firmware_upgrade"));
    }
}

TEST(FirmwareUpgradeHttp, AutoupdateDownloadFailuresRecoverWithTheirNotice)
{
    struct Case {
        const char *name;
        std::string reply;
        const char *notice;
    } cases[] = {
        {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", "6"},
        {"no length", "HTTP/1.1 200 OK\r\n\r\nabc", "5"},
        {"closed mid-body", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc", "7"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UpgradeCamera cam("6.S.1.0");
        ASSERT_TRUE(cam.started()) << cam.error();
        OneReplyServer server(c.reply);
        auto r = cam.get("/autoupdate.cgi?fw_url=http://127.0.0.1:" + std::to_string(server.port()) + "/fw.bin");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status_line, "HTTP/1.0 200 OK");
        EXPECT_TRUE(has(r->body, "Firmware upgrade fail"));
        const std::string n = "g_F_n_SendKvdNotify 1 ";
        EXPECT_EQ(cam.notices(), (Lines{n + "1", n + c.notice}));
        EXPECT_EQ(cam.commands().back(), "chk_ap&");
        EXPECT_FALSE(cam.file("/tmp/firmware_upgrade"));
    }
}

TEST(FirmwareUpgradeHttp, ReqfwupgradeHandsTheQueryToTheAgentAsOneWord)
{
    UpgradeCamera cam("6.S.1.0");
    ASSERT_TRUE(cam.started()) << cam.error();
    for (const char *target : {"/reqfwupgrade.cgi?url=http://x/a%20b;reboot&c='d'", "/reqfwupgrade.cgi"}) {
        HttpClient client(cam.port());
        ASSERT_TRUE(client.send(http_get(target, kAdmin)));
        EXPECT_TRUE(client.wait_closed(10000));
    }
    EXPECT_EQ(cam.commands(), (Lines{"'/pnp/bin/upgradeAgent' '?url=http://x/a%20b;reboot&c='\\''d'\\''' &",
                                     "'/pnp/bin/upgradeAgent' '' &"}));
}

}  // namespace
