// Requests of a hostile client through camcgi-host over loopback, each beside the right request
// that must still succeed: an account list with a viewer, an operator, a second administrator
// who is not the super user, and the super user.
#include "tests/core/digest_test_client.h"
#include "tests/host/account_host.h"
#include "tests/support/host_process.h"
#include "tests/support/http_client.h"
#include "tests/support/temp_root.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <vector>

namespace {

using testing::HasSubstr;
using testing::Not;

const char kControlBytePage[] = "A name or value holds a NUL or control byte.";

TEST(AccessAttacks, ANulOrControlByteInAParameterNameIsRefused)
{
    HostProcess host(accounts());
    ASSERT_TRUE(host.started()) << host.error();
    run(host, {
                  // Refused with a page that says why, whoever asks: the level check never grants them.
                  {"/getparam.cgi?System.BoaPort%00,user", kViewer, 400, kControlBytePage},
                  {"/getparam.cgi?System.BoaPort%00,user", kSuper, 400, kControlBytePage},
                  {"/getparam.cgi?System.BoaPort", kViewer, 200, "System.BoaPort=80\r\n"},
                  {"/getparam.cgi?user", kViewer, 401},
                  {"/getparam.cgi?user", kAdmin2, 200, "user.username=admin,admin2,oper,view\r\n"},
                  // Decoded names cut by a NUL or holding a control byte, in a list and a set.
                  {"/param.cgi?action=list&group=System.BoaPort%00,user", kViewer, 400, kControlBytePage},
                  {"/param.cgi?action=list&group=System.BoaPort", kViewer, 200, "System.BoaPort=80\r\n"},
                  {"/param.cgi?action=update&System.Boa%0APort=81", kAdmin2, 400, kControlBytePage},
                  {"/param.cgi?action=update&System.BoaPort=81%00", kAdmin2, 400, kControlBytePage},
                  {"/param.cgi?action=update&Time.TimeZone=%00x", kSuper, 400, kControlBytePage},
                  {"/param.cgi?action=list&group=Time.TimeZone", kSuper, 200, "Time.TimeZone=GMT0\r\n"},  // nothing stored
                  {"/getparam.cgi?System.BoaPort", kViewer, 200, "System.BoaPort=80\r\n"},
              });
}

TEST(AccessAttacks, ANulInAPostedValueIsRefusedWithTheSamePage)
{
    HostProcess host(accounts());
    ASSERT_TRUE(host.started()) << host.error();
    std::optional<HttpResponse> r = http_exchange(
        host.port(), http_post("/param.cgi?action=update", "application/x-www-form-urlencoded", "Time.TimeZone=%00x", kSuper));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400);
    EXPECT_THAT(r->body, HasSubstr(kControlBytePage));
    run(host, {{"/param.cgi?action=list&group=Time.TimeZone", kSuper, 200, "Time.TimeZone=GMT0\r\n"}});
}

TEST(AccessAttacks, AnonymousViewersMeetTheSameNameRule)
{
    HostProcess host(accounts({"--set", "System.BoaProtViewer=anonymous"}));
    ASSERT_TRUE(host.started()) << host.error();
    run(host, {
                  {"/getparam.cgi?System.BoaPort%00,user", kNobody, 400, kControlBytePage},
                  {"/getparam.cgi?System.BoaPort", kNobody, 200, "System.BoaPort=80\r\n"},
                  {"/getparam.cgi?user", kNobody, 401},
              });
}

TEST(AccessAttacks, LevelsReadTheActionTheHandlerReadsAndARedirectPageNeedsItsOwnRow)
{
    HostProcess host(accounts());
    ASSERT_TRUE(host.started()) << host.error();
    ASSERT_TRUE(put_page(host, "asp/user.asp", "<p>the accounts page</p>"));
    const std::string osd = "<h1>On-screen text</h1>";
    run(host, {
                  // "action=list" inside another field, or after a second "?", is not the action.
                  {"/param.cgi?action=none&z=action=list&group=System&redirect=asp/osd.asp", kViewer, 401},
                  {"/param.cgi?action=none&x=param.cgi?action=list&group=System&redirect=asp/osd.asp", kViewer, 401},
                  {"/param.cgi?action=none&z=action=list&group=System&redirect=asp/osd.asp", kAdmin2, 200, osd},
                  {"/param.cgi?action=list&group=System", kViewer, 200, "System.BoaPort=80\r\n"},
                  // The page sent on the caller's behalf needs the level of its own row.
                  {"/param.cgi?action=update&System.BoaPort=80&redirect=asp/user.asp", kAdmin2, 401},
                  {"/param.cgi?action=update&System.BoaPort=80&redirect=asp/user.asp", kOperator, 401},
                  {"/param.cgi?action=update&System.BoaPort=80&redirect=asp/user.asp", kSuper, 200, "the accounts page"},
                  {"/param.cgi?action=update&System.BoaPort=80&redirect=asp/osd.asp", kAdmin2, 200, osd},
                  {"/param.cgi?action=update&redirect=x/../asp/user.asp", kSuper, 404},
                  {"/param.cgi?action=update&redirect=nowhere.html", kSuper, 404},
                  {"/param.cgi?action=update&redirect=none", kAdmin2, 200},
              });
}

TEST(AccessAttacks, EverySpellingOfAPageMeetsItsExactRow)
{
    HostProcess host(accounts());
    ASSERT_TRUE(host.started()) << host.error();
    ASSERT_TRUE(put_page(host, "asp/user.asp", "<p>the accounts page</p>"));
    ASSERT_TRUE(put_page(host, "root/tools.asp", "<p>the super user's tools</p>"));
    std::vector<Attempt> attempts;
    for (const char *page : {"/asp/user.asp", "/./asp/user.asp", "/asp//user.asp", "/asp/./user.asp", "//asp/user.asp"}) {
        attempts.push_back({page, kAdmin2, 401});
        attempts.push_back({page, kSuper, 200, "the accounts page"});
    }
    for (const char *page : {"/root/tools.asp", "/root//tools.asp", "/./root/tools.asp", "/root/./tools.asp"}) {
        attempts.push_back({page, kAdmin2, 401});
        attempts.push_back({page, kSuper, 200, "the super user's tools"});
    }
    attempts.push_back({"/param.cgi?action=update&redirect=asp/./user.asp", kAdmin2, 401});
    attempts.push_back({"/param.cgi?action=update&redirect=asp//user.asp", kSuper, 200, "the accounts page"});
    attempts.push_back({"/asp/../asp/user.asp", kSuper, 404});
    attempts.push_back({"/asp/.%2fuser.asp", kAdmin2, 404, "", "the accounts page"});  // names no file
    run(host, attempts);
}

void write_file(const std::filesystem::path &file, const std::string &text)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

TEST(AccessAttacks, LinksPlantedInTheTreesServeNothingOutsideThem)
{
    // A web root of its own, with a link a local user planted in it.
    TempRoot root;
    const std::filesystem::path top = root.dir();
    write_file(top / "www/index.asp", "<p>index</p>");
    write_file(top / "www/js/app.js", "var app;");
    write_file(top / "secret.txt", "SECRET");
    write_file(top / "secret.js", "SECRET");
    std::filesystem::create_directory_symlink(top, top / "www/js/up");

    HostProcess host(accounts({"--root", root.dir()}));
    ASSERT_TRUE(host.started()) << host.error();
    ASSERT_TRUE(http_exchange(host.port(), http_get("/index.asp")));  // the page tree is built
    const std::filesystem::path asp = root.path("/tmp/www/asp");
    write_file(asp / "plain.txt", "plain text");
    write_file(asp / "osd.asp", "<p>osd</p>");
    // The page folders are writable by every local user: links planted there after start.
    std::filesystem::create_symlink(top / "secret.txt", asp / "x.txt");
    std::filesystem::create_symlink(asp / "plain.txt", asp / "alias.txt");
    std::filesystem::create_directory_symlink(top, asp / "d");
    std::filesystem::create_symlink(top / "secret.txt", asp / "evil.asp");
    std::filesystem::create_symlink(top / "www/js/app.js", asp / "app.js");

    run(host, {
                  {"/asp/x.txt", kNobody, 404, "", "SECRET"},
                  {"/asp/alias.txt", kNobody, 404, "", "plain text"},  // a link, even one that stays inside
                  {"/asp/d/secret.txt", kNobody, 404, "", "SECRET"},
                  {"/asp/evil.asp", kAdmin2, 404, "", "SECRET"},
                  {"/param.cgi?action=update&redirect=asp/evil.asp", kAdmin2, 404, "", "SECRET"},
                  {"/js/up/secret.js", kNobody, 404, "", "SECRET"},
                  {"/js/up/secret.txt", kNobody, 404, "", "SECRET"},
                  {"/asp/plain.txt", kNobody, 200, "plain text"},
                  {"/js/app.js", kNobody, 200, "var app;"},  // through the page tree's own link to the web root
                  // A link into the read-only web root serves that file, as the tree's own page links do.
                  {"/asp/app.js", kNobody, 200, "var app;"},
                  {"/asp/osd.asp", kAdmin2, 200, "<p>osd</p>"},
              });
    // The page folders keep the modes every local program relies on.
    EXPECT_EQ(std::filesystem::status(asp).permissions() & std::filesystem::perms::all, std::filesystem::perms::all);
}

TEST(AccessAttacks, ARestartRemovesTheTemporaryAnInterruptedCommitLeft)
{
    TempRoot root;
    const std::filesystem::path store = root.path("/mnt/mtd");
    {
        HostProcess host(accounts({"--root", root.dir()}));
        ASSERT_TRUE(host.started()) << host.error();
        std::optional<HttpResponse> r =
            http_exchange(host.port(), http_get("/param.cgi?action=update&Network.UPnP.FriendlyName=kept", kSuper));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->body, "OK\r\n");
        EXPECT_EQ(host.stop(), 0);
    }
    // What a kill during a commit leaves: a temporary beside the last complete store.
    write_file(store / "settings.conf.tmp00112233445566ff", "Network.UPnP.FriendlyName=half");
    HostProcess again(accounts({"--root", root.dir()}));
    ASSERT_TRUE(again.started()) << again.error();
    EXPECT_FALSE(std::filesystem::exists(store / "settings.conf.tmp00112233445566ff"));
    std::optional<HttpResponse> r = http_exchange(again.port(), http_get("/getparam.cgi?Network.UPnP.FriendlyName", kSuper));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "Network.UPnP.FriendlyName=kept\r\n");
}

// A Digest client of an account, answering the challenge of a 401 for target.
DigestClient digest_client(const HostProcess &host, const std::string &target, const std::string &user,
                           const std::string &password)
{
    std::optional<HttpResponse> r = http_exchange(host.port(), http_get(target));
    EXPECT_TRUE(r && r->status == 401) << target;
    std::string challenge = r ? r->header("WWW-Authenticate").value_or("") : "";
    EXPECT_EQ(challenge.rfind("Digest ", 0), 0u) << challenge;
    return answer_challenge(challenge, user, password);
}

std::string digest_line(const DigestClient &c, const std::string &target, const std::string &method = "GET")
{
    return "Authorization: " + c.header(method, target) + "\r\n";
}

TEST(AccessAttacks, ADigestHeaderIsAcceptedOncePerCount)
{
    HostProcess host(accounts());
    ASSERT_TRUE(host.started()) << host.error();
    ASSERT_TRUE(put_page(host, "asp/user.asp", "<p>the accounts page</p>"));
    const std::string target = "/getparam.cgi?System.BoaPort";
    DigestClient view = digest_client(host, target, "view", "viewpw");
    const std::string once = digest_line(view, target);
    run(host, {{target, once.c_str(), 200, "System.BoaPort=80\r\n"}});
    std::optional<HttpResponse> replay = http_exchange(host.port(), http_get(target, once));
    ASSERT_TRUE(replay);
    EXPECT_EQ(replay->status, 401);
    EXPECT_THAT(replay->header("WWW-Authenticate").value_or(""), HasSubstr("stale=true"));
    view.nc = "00000002";
    const std::string next = digest_line(view, target);
    DigestClient sess = digest_client(host, target, "view", "viewpw");
    sess.algorithm = "MD5-sess";
    const std::string sess_line = digest_line(sess, target);
    run(host, {
                  {target, next.c_str(), 200, "System.BoaPort=80\r\n"},
                  {target, next.c_str(), 401},
                  {target, sess_line.c_str(), 401},  // only MD5 is offered and computed
              });

    // One request may check its header more than once: its parameters, then its redirect page.
    const std::string redirect = "/param.cgi?action=update&System.BoaPort=80&redirect=asp/user.asp";
    DigestClient super = digest_client(host, redirect, "admin", "adminpw");
    DigestClient admin2 = digest_client(host, redirect, "admin2", "admin2pw");
    const std::string super_line = digest_line(super, redirect), admin2_line = digest_line(admin2, redirect);
    run(host, {
                  {redirect, super_line.c_str(), 200, "the accounts page"},
                  {redirect, admin2_line.c_str(), 401},
              });
    // And a POST its query, then its body.
    DigestClient post = digest_client(host, "/setparam.cgi", "admin2", "admin2pw");
    std::optional<HttpResponse> r = http_exchange(
        host.port(), "POST /setparam.cgi HTTP/1.1\r\nHost: camera\r\n" + digest_line(post, "/setparam.cgi", "POST") +
                         "Content-Length: 17\r\n\r\nSystem.BoaPort=80");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "OK\r\n");
}

// A client that sends a request head and then bytes as fast as the connection takes them,
// until told to stop, cut off by the server, or its schedule of some seconds runs out.
class Streamer {
public:
    Streamer(uint16_t port, std::string head) : client_(port)
    {
        if (!client_.connected() || !client_.send(head))
            return;
        fcntl(client_.fd(), F_SETFL, fcntl(client_.fd(), F_GETFL) | O_NONBLOCK);
        thread_ = std::thread([this] { run(); });
    }
    ~Streamer()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        if (thread_.joinable())
            thread_.join();
    }
    bool started() const { return thread_.joinable(); }
    // Waits until at least n bytes after the head are sent; false when the stream ended first.
    bool wait_sent(size_t n)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return sent_ >= n || ended_; }) && sent_ >= n;
    }
    bool schedule_over()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return schedule_over_;
    }

private:
    void run()
    {
        const std::string chunk(4096, 'x');
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (stop_)
                    break;
            }
            struct pollfd p = {client_.fd(), POLLOUT, 0};
            if (poll(&p, 1, 20) < 0 || (p.revents & (POLLERR | POLLHUP)))
                break;  // cut off
            if (!(p.revents & POLLOUT))
                continue;
            ssize_t n = ::send(client_.fd(), chunk.data(), chunk.size(), MSG_NOSIGNAL);
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                break;
            std::lock_guard<std::mutex> lock(mutex_);
            sent_ += n > 0 ? static_cast<size_t>(n) : 0;
            changed_.notify_all();
        }
        std::lock_guard<std::mutex> lock(mutex_);
        schedule_over_ = std::chrono::steady_clock::now() >= end;
        ended_ = true;
        changed_.notify_all();
    }

    HttpClient client_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t sent_ = 0;
    bool stop_ = false, ended_ = false, schedule_over_ = false;
};

TEST(AccessAttacks, AStreamingClientDoesNotHoldTheRequestThread)
{
    HostProcess host(accounts());
    ASSERT_TRUE(host.started()) << host.error();
    const char *const heads[] = {
        "GET /ConfigMng HTTP/1.1\r\nHost: camera\r\n\r\n",  // its line never ends
        "POST /setparam.cgi HTTP/1.1\r\nHost: camera\r\nAuthorization: Basic YWRtaW4yOmFkbWluMnB3\r\n"
        "Content-Length: 2000000000\r\n\r\n",
        "GET /setparam.cgi?System.BoaPort=80 HTTP/1.1\r\nHost: camera\r\nAuthorization: Basic YWRtaW4yOmFkbWluMnB3\r\n\r\n",
    };
    for (const char *head : heads) {
        SCOPED_TRACE(head);
        Streamer stream(host.port(), head);
        ASSERT_TRUE(stream.started());
        // More than the host gathers before it hands a request on: the library meets a stream.
        ASSERT_TRUE(stream.wait_sent(64 * 1024));
        std::optional<HttpResponse> r = http_exchange(host.port(), http_get("/getparam.cgi?System.BoaPort", kViewer));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->body, "System.BoaPort=80\r\n");
        EXPECT_FALSE(stream.schedule_over());
    }
}

TEST(AccessAttacks, ASilentClientDoesNotHoldTheRequestThread)
{
    HostProcess host(accounts());
    ASSERT_TRUE(host.started()) << host.error();
    const char *const heads[] = {
        "GET /ConfigMng HTTP/1.1\r\nHost: camera\r\n\r\n",  // and no line of fields
        "POST /setparam.cgi HTTP/1.1\r\nHost: camera\r\nAuthorization: Basic YWRtaW4yOmFkbWluMnB3\r\n"
        "Content-Length: 20\r\n\r\nSystem.Boa",
    };
    for (const char *head : heads) {
        SCOPED_TRACE(head);
        HttpClient silent(host.port());
        ASSERT_TRUE(silent.send(head));
        std::optional<HttpResponse> r = http_exchange(host.port(), http_get("/getparam.cgi?System.BoaPort", kViewer));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->body, "System.BoaPort=80\r\n");
        // The silent client is still waited for on its own connection: nothing answered, not closed.
        struct pollfd p = {silent.fd(), POLLIN, 0};
        EXPECT_EQ(poll(&p, 1, 0), 0);
    }
    // A client that sends its line late still gets its answer.
    HttpClient late(host.port());
    ASSERT_TRUE(late.send("GET /ConfigMng HTTP/1.1\r\nHost: camera\r\n\r\n"));
    ASSERT_TRUE(http_exchange(host.port(), http_get("/getparam.cgi?System.BoaPort", kViewer)));
    ASSERT_TRUE(late.send("Authorization=YWRtaW46YWRtaW5wdw==\r\n"));
    std::optional<HttpResponse> r = late.read_response();
    ASSERT_TRUE(r);
    EXPECT_THAT(r->body, HasSubstr("Authorization OK"));
}

}  // namespace
