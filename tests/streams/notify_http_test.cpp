// The notify streams through camcgi-host on a BK3110, signed as a Kirop browser signs: the
// one-shot answer, the change-only stream and the HTML page with its script lines, with the
// detectors played through the simulated camera's event-data files.
#include "tests/support/host_process.h"
#include "tests/support/http_client.h"
#include "tests/support/kirop_client.h"
#include "tests/support/session_signing.h"
#include "tests/support/stream_reader.h"
#include "tests/support/wait.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {
using testing::ElementsAreArray;

const char kSignedRefusal[] = "resultcode=unauthorized\r\n\n\r\n";
const char kStreamHead[] =
    "HTTP/1.1 200 OK\r\nCache-Control: no-cache, no-store, must-revalidate\r\nPragma: no-cache\r\n"
    "Content-type: text/plain\r\n\r\n";

// Every key a BK3110 sends at first: storagefull and storagefail only when on, and the simulated
// camera's card is not mounted.
const std::vector<std::string> kAllKeys = {
    "md1", "mdv1", "input1", "storagefail", "recording", "recording_samba", "recording_ftp", "recording_smtp", "recording_http",
    "snapshooting", "snapshooting_samba", "snapshooting_smtp", "snapshooting_ftp", "snapshooting_http", "output1",
    "vsignal", "speaker", "mic", "irled", "audio_detected", "audio_detect_val", "speaker_occupied", "mic_muted",
    "autofocusbusy", "cameraname"};

std::vector<std::string> camera_args(std::vector<std::string> extra = {})
{
    std::vector<std::string> args = {"--product", "BK3110", "--set", "user.username=admin,Admin", "--set",
                                     "user.password=adminpw,viewerpw", "--set", "user.group=administrator,viewer", "--set", "user.ptzcontrol=,",
                                     // No card: "storagefail" is on.
                                     "--set", "Storage.S0.MountOnBoot=no"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

void write_event_file(const TempRoot &root, const char *name, const std::string &text)
{
    std::filesystem::create_directories(root.path("/.sim/eventdata"));
    std::string path = root.path(std::string("/.sim/eventdata/") + name);
    {
        std::ofstream out(path + ".new");
        out << text;
    }
    std::filesystem::rename(path + ".new", path);
}

// "key=value" lines of a body, in order.
std::vector<std::pair<std::string, std::string>> pairs(const std::string &body)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (size_t at = 0; at < body.size();) {
        size_t end = body.find("\r\n", at);
        if (end == std::string::npos)
            break;
        std::string line = body.substr(at, end - at);
        size_t eq = line.find('=');
        out.emplace_back(line.substr(0, eq), eq == std::string::npos ? "" : line.substr(eq + 1));
        at = end + 2;
    }
    return out;
}

std::vector<std::string> keys_of(const std::string &body)
{
    std::vector<std::string> keys;
    for (auto &[k, v] : pairs(body))
        keys.push_back(k);
    return keys;
}

class NotifyHttp : public testing::Test {
protected:
    void start(std::vector<std::string> extra = {})
    {
        host = std::make_unique<HostProcess>(camera_args(std::move(extra)));
        ASSERT_TRUE(host->started()) << host->error();
        admin = std::make_unique<KiropClient>(host->port());
        ASSERT_TRUE(admin->login("admin", "adminpw"));
    }
    std::string signed_get(KiropClient &client, const std::string &path)
    {
        return http_get(client.signed_path(path), uid_cookie_line(client.session()));
    }
    std::unique_ptr<HostProcess> host;
    std::unique_ptr<KiropClient> admin;
};

TEST_F(NotifyHttp, AOneShotIsOneAnswerOfEveryKeyInOrderThenClosedAboutTenSecondsAfterItJoined)
{
    start();
    for (const char *path : {"/config/notify.cgi", "/users/notify.cgi"}) {
        SCOPED_TRACE(path);
        HttpClient client(host->port(), 5000);
        auto joined = std::chrono::steady_clock::now();
        ASSERT_TRUE(client.send(signed_get(*admin, path)));
        std::optional<HttpResponse> r = client.read_response();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(r->header("Content-Length").value_or(""), std::to_string(r->body.size()));
        EXPECT_EQ(r->header("Connection").value_or(""), "close");
        EXPECT_THAT(keys_of(r->body), ElementsAreArray(kAllKeys)) << r->body;
        EXPECT_EQ(pairs(r->body).back().second, "BK3110");
        EXPECT_TRUE(client.wait_closed(14000));
        auto after = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - joined);
        EXPECT_GE(after.count(), 5) << "closed by its timer's second firing, not at once";
    }
}

TEST_F(NotifyHttp, AStreamGetsTheHeadAndEveryKeyThenOnlyAChangedLineThenAKeepAlive)
{
    start();
    write_event_file(host->root(), "inputs", "0\n");
    StreamReader reader(host->port());
    ASSERT_TRUE(reader.send(signed_get(*admin, "/config/notify_stream.cgi")));
    std::optional<size_t> end = reader.read_until("cameraname=BK3110\r\n", 0, 5000);
    ASSERT_TRUE(end) << reader.data();
    ASSERT_EQ(reader.data().compare(0, sizeof kStreamHead - 1, kStreamHead), 0) << reader.data();
    std::string first = reader.data().substr(sizeof kStreamHead - 1, *end - (sizeof kStreamHead - 1));
    EXPECT_THAT(keys_of(first), ElementsAreArray(kAllKeys)) << first;
    reader.drop_front(*end);

    write_event_file(host->root(), "inputs", "1\n");
    ASSERT_TRUE(reader.read_until("\r\n", 0, 5000));
    EXPECT_EQ(reader.data(), "input1=on\r\n");
    reader.drop_front(reader.data().size());
    // Nothing changes from here: the next line is the keep-alive, 30 s after the last one.
    auto quiet = std::chrono::steady_clock::now();
    ASSERT_TRUE(reader.read_until("\r\n", 0, 40000)) << reader.data();
    EXPECT_EQ(reader.data(), "keep_alive\r\n");
    EXPECT_GE(std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - quiet).count(), 28);
}

TEST_F(NotifyHttp, TheHtmlStreamSendsHeadCookiePageAndALineOfTwelveWordsASecond)
{
    start({"--set", "Properties.DynamicParam.MaxMotion=3", "--set", "Motion.Type=block", "--set",
           "Motion.M0.Name=Door"});
    write_event_file(host->root(), "motion", "0 10\n50 10\n0 10\n");
    StreamReader reader(host->port());
    ASSERT_TRUE(reader.send(signed_get(*admin, "/notifyhtml.cgi")));
    const std::string head = "HTTP/1.1 200 OK\r\nServer: httpd\r\nCache-Control: no-store\r\nPragma: no-cache\r\n"
                             "Content-Type: text/html\r\nConnection: close\r\n";
    const std::string cookie = "Set-Cookie: uid=" + admin->session().uid + "; path=/; HttpOnly\r\n";
    const std::string page = "<html><head>\r\n<!--" + std::string(845, ' ') + "\t\t" + std::string(74, ' ') +
                             "-->\r\n</head>\r\n<body>\r\n\r\n";
    ASSERT_EQ(page.size(), 963u);
    const std::string prelude = head + cookie + "\r\n" + page;
    ASSERT_TRUE(reader.read_at_least(prelude.size()));
    EXPECT_EQ(reader.data().substr(0, prelude.size()), prelude);
    reader.drop_front(prelude.size());
    const std::string moving = "<script type='text/javascript'>var off='off';var on='on';window.parent.update("
                               "off,off,on,off,off,off,off,off,off,off,off,off);</script>\r\n";
    // The motion poll catches up within a line or two; from then on each line carries it.
    ASSERT_TRUE(reader.read_until(moving, 0, 8000)) << reader.data();
    size_t lines_before = reader.data().size();
    ASSERT_TRUE(reader.read_until(moving, lines_before, 3000)) << "a line a second";
}

TEST_F(NotifyHttp, UnsignedRequestsAndAViewerOnTheAdministratorRowsAreRefused)
{
    start();
    KiropClient viewer(host->port());
    ASSERT_TRUE(viewer.login("Admin", "viewerpw"));
    struct Case {
        const char *what;
        std::optional<HttpResponse> reply;
    } cases[] = {
        {"unsigned notify", admin->get_as_is("/config/notify.cgi")},
        {"unsigned stream", admin->get_as_is("/users/notify_stream.cgi")},
        {"unsigned html", admin->get_as_is("/notifyhtml.cgi")},
        {"a viewer on the stream", viewer.get("/config/notify_stream.cgi")},
        {"a viewer on the html stream", viewer.get("/notifyhtml.cgi")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.reply);
        EXPECT_EQ(c.reply->status, 200);
        EXPECT_EQ(c.reply->body, kSignedRefusal);
    }
    // The one-shot row is the viewer's too.
    HttpClient client(host->port());
    ASSERT_TRUE(client.send(http_get(viewer.signed_path("/config/notify.cgi"), uid_cookie_line(viewer.session()))));
    std::optional<HttpResponse> r = client.read_response();
    ASSERT_TRUE(r);
    EXPECT_EQ(keys_of(r->body).front(), "md1");
}

}  // namespace
