// The second round of attacks on camcgi-host over loopback, each with the four callers (a viewer,
// an operator, an administrator who is not the super user, nobody at all) beside the super
// user's right request: listings that write, the first-time password, the handler's name,
// secrets, stored line breaks, links on the card, firmware leftovers, slow uploads, the
// restore's reply and option-shaped values.
#include "tests/host/account_host.h"
#include "tests/support/host_process.h"
#include "tests/support/http_client.h"
#include "tests/support/temp_root.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <sys/socket.h>
#include <vector>

namespace {

using testing::HasSubstr;
using testing::Not;

const char *const kBelowAdmin[] = {kViewer, kOperator, kNobody};

void write_file(const std::filesystem::path &file, const std::string &text)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

std::string read_text(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string body_of(const HostProcess &host, const std::string &target, const char *account)
{
    std::optional<HttpResponse> r = http_exchange(host.port(), http_get(target, account));
    return r ? r->body : "<no response>";
}

// A multipart body with one file part.
std::string multipart(const std::string &file, const std::string &boundary = "b0undary")
{
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"f.bin\"\r\n" +
           "Content-Type: application/octet-stream\r\n\r\n" + file + "\r\n--" + boundary + "--\r\n";
}

std::string post_multipart(const std::string &target, const std::string &body, const char *account)
{
    return http_post(target, "multipart/form-data; boundary=b0undary", body, account);
}

// 1. A row whose handler does not list is checked at its own level whatever "action" says.
TEST(SecondRoundAttacks, AListingActionLowersNoLevelOfAHandlerThatDoesNotList)
{
    for (bool anonymous : {false, true}) {
        SCOPED_TRACE(anonymous ? "anonymous viewers" : "password viewers");
        HostProcess host(accounts(anonymous ? std::vector<std::string>{"--set", "System.BoaProtViewer=anonymous"}
                                            : std::vector<std::string>{}));
        ASSERT_TRUE(host.started()) << host.error();
        ASSERT_TRUE(put_page(host, "asp/openvpn.asp", "<p>the VPN page</p>"));
        ASSERT_TRUE(put_page(host, "asp/user.asp", "<p>the accounts page</p>"));
        const std::string onvif = "/onvif.cgi?action=list&group=Brand&redirect=asp/openvpn.asp";
        const std::string ptz = "/innerconfigptz.cgi?action=list&group=Brand&osdmenu=open";
        std::vector<Attempt> attempts;
        for (const char *caller : kBelowAdmin) {
            attempts.push_back({onvif, caller, 401, "", "the VPN page"});
            attempts.push_back({ptz, caller, 401});
            // A listing still needs only the levels of what it lists.
            attempts.push_back({"/param.cgi?action=list&group=System.BoaPort", caller,
                                anonymous || caller != kNobody ? 200 : 401});
        }
        attempts.push_back({onvif, kAdmin2, 200, "the VPN page"});
        attempts.push_back({ptz, kAdmin2, 200});
        // onvif.cgi's page passes the same check as param.cgi's.
        attempts.push_back({"/onvif.cgi?action=update&redirect=asp/user.asp", kAdmin2, 401, "", "the accounts page"});
        attempts.push_back({"/onvif.cgi?action=list&redirect=asp/user.asp", kAdmin2, 401, "", "the accounts page"});
        attempts.push_back({"/onvif.cgi?action=update&redirect=asp/user.asp", kSuper, 200, "the accounts page"});
        run(host, attempts);

        // userdeftext.cgi rewrites the on-screen text from its file part, whatever the action.
        const std::string glyphs = std::string(1, '\x01') + std::string(144, 'g');
        const std::string before = body_of(host, "/getparam.cgi?Image.I0.Text.String", kSuper);
        for (const char *caller : kBelowAdmin) {
            std::optional<HttpResponse> r = http_exchange(
                host.port(), post_multipart("/userdeftext.cgi?action=list&group=Brand", multipart(glyphs), caller));
            ASSERT_TRUE(r);
            EXPECT_EQ(r->status, 401) << caller;
        }
        EXPECT_EQ(body_of(host, "/getparam.cgi?Image.I0.Text.String", kSuper), before);
        std::optional<HttpResponse> r =
            http_exchange(host.port(), post_multipart("/userdeftext.cgi?action=list&group=Brand", multipart(glyphs), kAdmin2));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(body_of(host, "/getparam.cgi?Image.I0.Text.String", kSuper), "Image.I0.Text.String=|01\r\n");
    }
}

// 2. The first-time password closes when the super user's password is set by any path.
TEST(SecondRoundAttacks, TheFirstTimePasswordClosesOnceTheSuperUsersPasswordIsSet)
{
    HostProcess host(accounts());
    ASSERT_TRUE(host.started()) << host.error();
    run(host, {{"/usrgrp.cgi?action=update&user=admin&pwd=ownerpw&grp=administrator&sgrp=ptz", kSuper, 200, "OK\r\n"}});
    const char *const owner = "Authorization: Basic YWRtaW46b3duZXJwdw==\r\n";  // admin:ownerpw
    for (const char *caller : {kViewer, kOperator, kAdmin2, kNobody})
        run(host, {{"/initialpwdgrp.cgi?pwd=evil", caller, 200, "Fail\r\n"}});
    run(host, {
                  {"/getparam.cgi?System.BoaPort", owner, 200, "System.BoaPort=80\r\n"},
                  {"/getparam.cgi?System.BoaPort", "Authorization: Basic YWRtaW46ZXZpbA==\r\n", 401},  // admin:evil
              });

    // ConfigMng's account line sets it as well.
    HostProcess config(accounts());
    ASSERT_TRUE(config.started()) << config.error();
    HttpClient line(config.port());
    ASSERT_TRUE(line.send("GET /ConfigMng HTTP/1.1\r\nHost: camera\r\n\r\n"
                          "Authorization=YWRtaW46YWRtaW5wdw==&usr=admin&paswd=ownerpw\r\n"));
    ASSERT_TRUE(line.read_until_closed(10000));
    for (const char *caller : {kViewer, kOperator, kAdmin2, kNobody})
        run(config, {{"/initialpwdgrp.cgi?pwd=evil", caller, 200, "Fail\r\n"}});
    run(config, {{"/getparam.cgi?System.BoaPort", owner, 200, "System.BoaPort=80\r\n"}});

    // A refused request leaves the window as it was, for the owner.
    HostProcess fresh(accounts());
    ASSERT_TRUE(fresh.started()) << fresh.error();
    for (const char *caller : {kViewer, kOperator, kAdmin2, kNobody}) {
        run(fresh, {{"/initialpwdgrp.cgi", caller, 200, "Fail\r\n"}});
        run(fresh, {{"/initialpwdgrp.cgi?pwd=", caller, 200, "Fail\r\n"}});
    }
    run(fresh, {
                   {"/getparam.cgi?Login.Reset", kSuper, 200, "Login.Reset=yes\r\n"},
                   {"/initialpwdgrp.cgi?pwd=ownerpw", kNobody, 200, "OK\r\n"},
                   {"/getparam.cgi?System.BoaPort", owner, 200, "System.BoaPort=80\r\n"},
                   {"/initialpwdgrp.cgi?pwd=again", kNobody, 200, "Fail\r\n"},
               });
}

// 3. Which handler runs comes from the path, never from a name in the query.
TEST(SecondRoundAttacks, TheHandlersNameComesFromThePathAlone)
{
    HostProcess host(accounts());
    ASSERT_TRUE(host.started()) << host.error();
    ASSERT_TRUE(put_page(host, "asp/user.asp", "<p>the accounts page</p>"));
    const std::string target = "/config.cgi?x=configd.cgi?&redirect=asp/user.asp";
    std::vector<Attempt> attempts;
    for (const char *caller : {kViewer, kOperator, kAdmin2, kNobody})
        attempts.push_back({target, caller, 401, "", "the accounts page"});
    attempts.push_back({target, kSuper, 200, "the accounts page"});
    attempts.push_back({"/config.cgi?action=list&x=configd.cgi?&group=System.BoaPort", kAdmin2, 200,
                        "System.BoaPort=80\r\n"});
    run(host, attempts);
    // A POST's body keys need their levels too, however the query names the CGI.
    for (const char *caller : {kAdmin2, kSuper}) {
        std::optional<HttpResponse> r = http_exchange(
            host.port(), http_post("/config.cgi?x=configd.cgi?", "application/x-www-form-urlencoded",
                                   "action=update&user.superusername=admin2", caller));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, caller == kSuper ? 200 : 401);
    }
    run(host, {{"/getparam.cgi?user.superusername", kSuper, 200, "user.superusername=admin2\r\n"}});
}

// 4. Passwords and the other secrets of the schema are the super user's to read.
TEST(SecondRoundAttacks, SecretsAreReadAtTheSuperUsersLevelOnly)
{
    HostProcess host(accounts({"--set", "Network.PPPoE.Password=ppppw", "--set", "Storage.S1.Password=sharepw",
                               "--set", "Network.8021X.Password=dot1xpw"}));
    ASSERT_TRUE(host.started()) << host.error();
    std::vector<Attempt> attempts;
    for (const char *caller : {kViewer, kOperator, kAdmin2, kNobody}) {
        attempts.push_back({"/getparam.cgi?user.password", caller, 401, "", "adminpw"});
        attempts.push_back({"/getparam.cgi?Network.PPPoE.Password", caller, 401, "", "ppppw"});
    }
    for (const char *caller : {kViewer, kOperator, kNobody})
        attempts.push_back({"/param.cgi?action=list&group=user", caller, 401, "", "adminpw"});
    // Below the super user a listing leaves them out, as it does keys no one may read.
    attempts.push_back({"/param.cgi?action=list&group=user", kAdmin2, 200, "user.username=admin,admin2,oper,view\r\n",
                        "adminpw"});
    attempts.push_back({"/param.cgi?action=list&group=user", kAdmin2, 200, "", "user.password="});
    attempts.push_back({"/param.cgi?action=list&group=Network.PPPoE", kAdmin2, 200, "", "ppppw"});
    attempts.push_back({"/param.cgi?action=list&group=Storage.S1", kAdmin2, 200, "", "sharepw"});
    attempts.push_back({"/param.cgi?action=list&group=Network.8021X", kAdmin2, 200, "", "dot1xpw"});
    attempts.push_back({"/param.cgi?action=list", kAdmin2, 200, "", "adminpw"});
    // The super user reads them.
    attempts.push_back({"/getparam.cgi?user.password", kSuper, 200, "user.password=adminpw,admin2pw,operpw,viewpw\r\n"});
    attempts.push_back({"/param.cgi?action=list&group=user", kSuper, 200, "user.password=adminpw,admin2pw,operpw,viewpw\r\n"});
    attempts.push_back({"/param.cgi?action=list&group=Network.PPPoE", kSuper, 200, "Network.PPPoE.Password=ppppw\r\n"});
    run(host, attempts);
}

// 5. A stored line break never starts a line of a listing.
TEST(SecondRoundAttacks, StoredLineBreaksNeverForgeListingLines)
{
    HostProcess host(accounts({"--set", "Network.UPnP.FriendlyName=cam\nuser.superusername=adm2"}));
    ASSERT_TRUE(host.started()) << host.error();
    const std::string forged = "common=x%0Auser.superusername=adm2";
    const std::string create = "/sslcertificate.cgi?action=create&type=request&country=TW&state=S&local=L&org=O&unit=U&";
    std::vector<Attempt> attempts;
    for (const char *caller : kBelowAdmin)
        attempts.push_back({create + forged, caller, 401});
    attempts.push_back({create + forged, kAdmin2, 200, "Fail\r\n"});
    attempts.push_back({create + "common=x%0D", kSuper, 200, "Fail\r\n"});
    attempts.push_back({"/sslcertificate.cgi?action=create&type=request&country=TW&state=S%0Ax&local=L&org=O&unit=U&common=c",
                        kSuper, 200, "Fail\r\n"});
    run(host, attempts);
    for (const char *caller : {kViewer, kOperator, kAdmin2, kSuper}) {
        for (const std::string target : {"/param.cgi?action=list&group=HTTPS", "/param.cgi?action=list&group=Network.UPnP",
                                         "/getparam.cgi?Network.UPnP.FriendlyName"}) {
            std::string listing = "\r\n" + body_of(host, target, caller);
            EXPECT_THAT(listing, Not(HasSubstr("\nuser.superusername=adm2"))) << target << caller;
        }
    }
    run(host, {{"/getparam.cgi?Network.UPnP.FriendlyName", kViewer, 200,
                "Network.UPnP.FriendlyName=cam\\nuser.superusername=adm2\r\n"}});
    run(host, {{create + "common=cam.example", kSuper, 200, "OK\r\n"}});
}

// 6. Links on the card lead nowhere: nothing outside the mount directory is read or removed.
TEST(SecondRoundAttacks, LinksOnTheCardAreNeverFollowed)
{
    TempRoot root;
    const std::filesystem::path top = root.dir();
    write_file(top / "outside/20240101_120000.mp4", std::string(5000, 's'));
    write_file(top / "outside/secret.mp4", std::string(7000, 's'));
    write_file(top / "outside/20240101/20240101_130000.ts", "outside");
    std::filesystem::create_directories(top / "mnt/sd");
    std::filesystem::create_directory_symlink(top / "outside", top / "mnt/sd/20240101");  // a date folder
    write_file(top / "mnt/sd/20240102/20240102_120000.mp4", "own recording");
    std::filesystem::create_symlink(top / "outside/secret.mp4", top / "mnt/sd/20240102/20240102_130000.mp4");
    std::filesystem::create_directory_symlink(top / "outside", top / "mnt/sd/cont");  // the record path
    HostProcess host(accounts({"--root", root.dir(), "--set", "ContinuousRecording.C1.RecordPath=/mnt/sd/cont"}));
    ASSERT_TRUE(host.started()) << host.error();

    const char *const targets[] = {"/playmp4.cgi?recordingid=20240101_120000.mp4", "/play.cgi?recordingid=20240101_120000.mp4",
                                   "/playmp4.cgi?recordingid=20240102_130000.mp4", "/play.cgi?recordingid=20240102_130000.mp4",
                                   "/playcontinuousmp4.cgi?recordingid=20240101_130000.ts"};
    std::vector<Attempt> attempts;
    for (const char *target : targets) {
        for (const char *caller : kBelowAdmin)
            attempts.push_back({target, caller, 401, "", "sss"});
        attempts.push_back({target, kAdmin2, 404, "", "sss"});
        attempts.push_back({target, kSuper, 404, "", "sss"});
    }
    attempts.push_back({"/playmp4.cgi?recordingid=20240102_120000.mp4", kAdmin2, 200, "own recording"});
    run(host, attempts);
    // No head announces the target's size either.
    std::optional<HttpResponse> r =
        http_exchange(host.port(), http_get("/playmp4.cgi?recordingid=20240102_130000.mp4", kSuper));
    ASSERT_TRUE(r);
    EXPECT_NE(r->header("Content-Length").value_or(""), "7000");

    for (const char *caller : {kViewer, kOperator, kNobody, kAdmin2, kSuper})
        body_of(host, "/removecontinuous.cgi?recordingid=20240101_130000.ts", caller);
    EXPECT_EQ(read_text(top / "outside/20240101/20240101_130000.ts"), "outside");
    EXPECT_TRUE(std::filesystem::exists(top / "outside/20240101_120000.mp4"));
}

// 7. What a crash during an upgrade left is cleaned or finished at start.
TEST(SecondRoundAttacks, AStartFinishesAnInterruptedImageSwitchAndSweepsStagedImages)
{
    const std::string dir = "/mnt/ubifs_rec/";
    auto prepare = [&](const TempRoot &root) {
        write_file(root.path(dir + "u-boot.bin"), "old boot");
        write_file(root.path(dir + "ubifs_rootfs.img"), "new rootfs");  // renamed before the crash
        write_file(root.path(dir + "ubifs_fw.img"), "old fw");
        write_file(root.path(dir + "u-boot.bin.tmp00112233445566aa"), "new boot");
        write_file(root.path(dir + "ubifs_fw.img.tmp00112233445566cc"), "new fw");
        write_file(root.path(dir + "install.pending"),
                   dir + "u-boot.bin u-boot.bin.tmp00112233445566aa\n" + dir +
                       "ubifs_rootfs.img ubifs_rootfs.img.tmp00112233445566bb\n" + dir +
                       "ubifs_fw.img ubifs_fw.img.tmp00112233445566cc\n");
        // A reception killed mid-way, of a package never switched to.
        write_file(root.path(dir + "ubifs_rootfs.img.tmp99887766554433dd"), "half");
        write_file(root.path(dir + "ubifs_fw.img.tmp99887766554433ee"), "half");
        write_file(root.path(dir + "notes.tmp99887766554433ff"), "not ours");
    };
    HostProcess host(accounts(), prepare);
    ASSERT_TRUE(host.started()) << host.error();
    EXPECT_EQ(read_text(host.root().path(dir + "u-boot.bin")), "new boot");
    EXPECT_EQ(read_text(host.root().path(dir + "ubifs_rootfs.img")), "new rootfs");
    EXPECT_EQ(read_text(host.root().path(dir + "ubifs_fw.img")), "new fw");
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(host.root().path(dir)))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"notes.tmp99887766554433ff", "u-boot.bin", "ubifs_fw.img",
                                               "ubifs_rootfs.img"}));
    // And no caller below the super user starts a reception that could leave one.
    for (const char *caller : {kViewer, kOperator, kAdmin2, kNobody}) {
        std::optional<HttpResponse> r =
            http_exchange(host.port(), post_multipart("/firmwareupgrade.cgi", multipart("package"), caller));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 401) << caller;
    }
}

// A client that sends its head and the first bytes of a body at once, then one more KiB a
// second until told to stop or its schedule ends.
class Trickle {
public:
    Trickle(uint16_t port, std::string head, std::string first, std::string line)
        : client_(port), thread_([this, head = std::move(head), first = std::move(first), line = std::move(line)] {
              if (!client_.connected() || !client_.send(head + first))
                  return;
              std::unique_lock<std::mutex> lock(mutex_);
              for (int i = 0; i < 120; ++i) {
                  // The pace is what is tested; a stop ends the wait at once.
                  if (stopped_.wait_for(lock, std::chrono::seconds(1), [this] { return stop_; }))
                      return;
                  if (!client_.send(line))
                      return;
              }
          })
    {
    }
    ~Trickle()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        stopped_.notify_all();
        thread_.join();
    }
    HttpClient &client() { return client_; }

private:
    HttpClient client_;
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stop_ = false;
    std::thread thread_;
};

// 8. A body trickled below the floor is given up, so other clients are answered meanwhile.
TEST(SecondRoundAttacks, ABodyTrickledBelowTheFloorIsGivenUp)
{
    // The upload CGI, and the firmware upgrade of a platform that reads the whole body first.
    for (const char *product : {"MD8563", "MF5310"}) {
        const bool firmware = std::string(product) == "MF5310";
        const char *target = firmware ? "/firmwareupgrade.cgi" : "/uploadfile.cgi";
        SCOPED_TRACE(target);
        HostProcess host(accounts({"--product", product}));
        ASSERT_TRUE(host.started()) << host.error();
        auto head = [&](const char *caller) {
            return std::string("POST ") + target + " HTTP/1.1\r\nHost: camera\r\n" + caller +
                   "Content-Type: multipart/form-data; boundary=b0undary\r\nContent-Length: 1000000\r\n\r\n";
        };
        // Past what the host gathers before it hands a request on: the library reads the rest.
        const std::string first = "--b0undary\r\nContent-Disposition: form-data; name=\"f\"; filename=\"f\"\r\n\r\n" +
                                  std::string(20 * 1024, 'u');
        {
            Trickle slow(host.port(), head(firmware ? kSuper : kAdmin2), first, std::string(1024, 'u'));
            const auto start = std::chrono::steady_clock::now();
            // Answered while the trickle goes on: the floor gives the body up within seconds.
            std::optional<HttpResponse> r =
                http_exchange(host.port(), http_get("/getparam.cgi?System.BoaPort", kViewer), 60000);
            ASSERT_TRUE(r);
            EXPECT_EQ(r->body, "System.BoaPort=80\r\n");
            // (An upgrade's own failure steps wait some 10 seconds more for the camera's programs.)
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(firmware ? 30 : 15));
            // The trickling client gets the failure reply, not "OK".
            std::optional<std::string> reply = slow.client().read_until_closed(15000);
            ASSERT_TRUE(reply);
            EXPECT_EQ(reply->rfind("HTTP/1.", 0), 0u) << *reply;
            EXPECT_THAT(*reply, Not(HasSubstr("result=OK")));
        }
        // Callers below the row's level are refused at the head, before any body is waited for.
        for (const char *caller : {kViewer, kOperator, kNobody, firmware ? kAdmin2 : kNobody}) {
            Trickle slow(host.port(), head(caller), first, std::string(1024, 'u'));
            std::optional<HttpResponse> r = slow.client().read_response();
            ASSERT_TRUE(r);
            EXPECT_EQ(r->status, 401);
        }
    }
}

// 9. restore.cgi answers every body it cannot read with its page after a head.
TEST(SecondRoundAttacks, ARestoreOfABodyThatCannotBeReadAnswersItsPage)
{
    HostProcess host(accounts());
    ASSERT_TRUE(host.started()) << host.error();
    const std::string malformed = "no boundary line at all";
    for (const char *caller : {kViewer, kOperator, kAdmin2, kNobody}) {
        std::optional<HttpResponse> r =
            http_exchange(host.port(), post_multipart("/restore.cgi", multipart("Brand.ProdNbr=MD8563\n"), caller));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 401) << caller;
    }
    struct Case {
        const char *what;
        std::string request;
        bool half_close;
    } cases[] = {
        {"malformed", post_multipart("/restore.cgi", malformed, kSuper), false},
        {"chunked",
         std::string("POST /restore.cgi HTTP/1.1\r\nHost: camera\r\n") + kSuper +
             "Content-Type: multipart/form-data; boundary=b0undary\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
         false},
        {"short",
         std::string("POST /restore.cgi HTTP/1.1\r\nHost: camera\r\n") + kSuper +
             "Content-Type: multipart/form-data; boundary=b0undary\r\nContent-Length: 100000\r\n\r\n--b0undary\r\n",
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        HttpClient client(host.port(), 20000);
        ASSERT_TRUE(client.send(c.request));
        if (c.half_close)
            ::shutdown(client.fd(), SHUT_WR);
        std::optional<std::string> reply = client.read_until_closed(20000);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->rfind("HTTP/1.", 0), 0u) << *reply;
        EXPECT_THAT(*reply, HasSubstr("text/html"));
        EXPECT_TRUE(reply->find("Firmware checksum error") != std::string::npos ||
                    reply->find("File length error") != std::string::npos)
            << *reply;
    }
}

// 10. Clock and level-control values have the forms the Parts use: an option is no value.
TEST(SecondRoundAttacks, ValuesShapedLikeOptionsAreRefusedWithTheParameterError)
{
    HostProcess host(accounts());
    ASSERT_TRUE(host.started()) << host.error();
    const char *const keys[] = {"Time.SyncSource", "Time.TimeZone", "Time.ServerDate", "Time.ServerTime",
                                "Time.DST.StartTime", "Time.DST.StopTime", "Audio.A0.ALCAttackMode"};
    for (const char *key : keys) {
        SCOPED_TRACE(key);
        const std::string before = body_of(host, std::string("/getparam.cgi?") + key, kSuper);
        const std::string target = std::string("/param.cgi?action=update&") + key + "=-Q962%20--evil962";
        std::vector<Attempt> attempts;
        for (const char *caller : kBelowAdmin)
            attempts.push_back({target, caller, 401});
        attempts.push_back({target, kAdmin2, 200, "", "OK\r\n"});
        attempts.push_back({target, kSuper, 200, key, "OK\r\n"});
        run(host, attempts);
        EXPECT_EQ(body_of(host, std::string("/getparam.cgi?") + key, kSuper), before);
    }
    // The forms the Parts use are taken.
    const char *const good[] = {"Time.SyncSource=None",     "Time.TimeZone=GMT%2B08:00", "Time.ServerDate=2024-01-02",
                                "Time.ServerTime=10:11:12", "Time.DST.StartTime=2:0:0",  "Time.DST.StopTime=03:00",
                                "Audio.A0.ALCAttackMode=1", "Time.SyncSource=NTP"};
    for (const char *pair : good)
        run(host, {{std::string("/param.cgi?action=update&") + pair, kAdmin2, 200, "OK\r\n"}});
    run(host, {{"/getparam.cgi?Time.TimeZone", kViewer, 200, "Time.TimeZone=GMT+08:00\r\n"}});
}

}  // namespace
