// Firmware reception: a package streamed from an upload socket into the image files, and a
// package fetched from a loopback server of the test's own.
#include "core/firmware_receive.h"
#include "platform/files.h"
#include "platform/firmware.h"
#include "platform/platform.h"
#include "tests/support/firmware_packages.h"
#include "tests/support/one_reply_server.h"
#include "tests/support/temp_root.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <filesystem>
#include <map>
#include <netinet/in.h>
#include <set>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace camcgi;

namespace {

const PackageImages kImages{binary_bytes(3000, 1), binary_bytes(200000, 2), binary_bytes(700000, 3)};

class FirmwareReceive : public ::testing::Test {
protected:
    void SetUp() override { start({}); }
    void TearDown() override
    {
        finish_sender();
        stop();
    }
    // Each case of a table on a camera of its own, over the same root.
    void start(const std::map<std::string, std::string> &settings)
    {
        stop();
        started_ = true;
        PlatformOptions o;
        o.root = root.dir();
        o.simulate = true;
        o.settings = settings;
        std::string error;
        ASSERT_TRUE(platform_start(o, &error)) << error;
        make_dirs("/etc/firmware");
        make_dirs("/mnt/ubifs_rec");
        ASSERT_TRUE(write_file_atomic(kFirmwarePublicKey, public_key_of_sim()));
        ASSERT_TRUE(write_file_atomic(kUbootImage, "old u-boot"));
        ASSERT_TRUE(write_file_atomic(kRootfsImage, "old rootfs"));
        ASSERT_TRUE(write_file_atomic(kFwImage, "old fw"));
    }

    // Streams body to the receiver as a client would, stopping after cut bytes when cut is set:
    // closing, or falling silent with the connection open when stall is set.
    int stream(const std::string &body, int content_length = -1, size_t cut = std::string::npos, bool stall = false)
    {
        int sv[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
        peer_ = sv[1];
        sender_ = std::thread([this, body, cut, stall] {
            std::string_view rest(body.data(), std::min(cut, body.size()));
            while (!rest.empty()) {
                ssize_t n = ::send(peer_, rest.data(), rest.size(), MSG_NOSIGNAL);
                if (n <= 0)
                    break;  // the receiver stopped reading
                rest.remove_prefix(static_cast<size_t>(n));
            }
            if (cut != std::string::npos && !stall)
                ::shutdown(peer_, SHUT_WR);
        });
        httpd_fd conn = {};
        conn.fd = sv[0];
        int r = g_F_n_FirmwareUpgradeToNand("POST", "/firmwareupgrade.cgi", &conn,
                                            content_length < 0 ? static_cast<int>(body.size()) : content_length);
        ::close(sv[0]);
        finish_sender();
        return r;
    }
    void finish_sender()
    {
        if (sender_.joinable())
            sender_.join();
        if (peer_ >= 0)
            ::close(peer_);
        peer_ = -1;
    }
    void stop()
    {
        if (started_)
            platform_stop();
        started_ = false;
    }
    static std::string file(const char *path) { return read_file(path).value_or("<none>"); }
    // Names in the image folder: no temporary file may stay behind.
    std::set<std::string> image_folder() const
    {
        std::set<std::string> names;
        for (const auto &e : std::filesystem::directory_iterator(root.path("/mnt/ubifs_rec")))
            names.insert(e.path().filename().string());
        return names;
    }

    TempRoot root;

private:
    std::thread sender_;
    int peer_ = -1;
    bool started_ = false;
};

TEST_F(FirmwareReceive, ASoundPackageReplacesEachImageItCarriesAndPassesTheLaterTest)
{
    struct Case {
        const char *name;
        PackageImages images;
        std::string uboot, rootfs, fw;  // the files afterwards; "<none>" for a removed one
    } cases[] = {
        {"all three", kImages, kImages.uboot, kImages.rootfs, kImages.fw},
        {"no boot loader: its file stays", {"", kImages.rootfs, kImages.fw}, "old u-boot", kImages.rootfs, kImages.fw},
        {"no root file system: its file goes", {kImages.uboot, "", kImages.fw}, kImages.uboot, "<none>", kImages.fw},
        {"no application: its file goes", {"", kImages.rootfs, ""}, "old u-boot", kImages.rootfs, "<none>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        start({});
        firmware_note_streamed_package(false);
        EXPECT_EQ(stream(multipart_body(signed_package(c.images))), 1000);
        EXPECT_EQ(file(kUbootImage), c.uboot);
        EXPECT_EQ(file(kRootfsImage), c.rootfs);
        EXPECT_EQ(file(kFwImage), c.fw);
        std::set<std::string> expected;
        for (const auto &[path, content] : {std::pair{"u-boot.bin", c.uboot}, {"ubifs_rootfs.img", c.rootfs}, {"ubifs_fw.img", c.fw}})
            if (content != "<none>")
                expected.insert(path);
        EXPECT_EQ(image_folder(), expected);
        int header = -1, arg = -1;
        EXPECT_EQ(valid_firmware_checksum(nullptr, 0, &header, &arg), 1000);
        EXPECT_EQ(valid_firmware_checksum(nullptr, 0, &header, &arg), 1011);  // once only
    }
}

TEST_F(FirmwareReceive, AFaultyPackageTouchesNoImageFileAndLeavesNoTemporaryFile)
{
    std::string sound = signed_package(kImages);
    std::string body = package_body(kImages);
    std::string flipped = sound;
    flipped[60 + 3000 + 200000 + 1234] ^= 0x10;  // in the application image
    std::string too_long = package_body(kImages);
    too_long[26] = 0x7f;  // the application claims far more bytes than the body holds
    struct Case {
        const char *name;
        std::string body;
        int result;
        size_t cut = std::string::npos;
        int content_length = -1;
        bool stall = false;
    } cases[] = {
        {"wrong magic", multipart_body(package_body(kImages, 0x11223344) + signature_trailer(package_body(kImages, 0x11223344),
                                                                                              sim_signing_key().get())),
         -1},
        {"a byte of the application image", multipart_body(flipped), 1011},
        {"signed by a foreign key", multipart_body(body + signature_trailer(body, foreign_ed25519_key().get())), 1011},
        {"no signature: no room for one in the body", multipart_body(body), 1006},
        {"other bytes where the signature belongs", multipart_body(body + std::string(80, 'g')), 1011},
        {"a signature that is not 64 bytes", multipart_body(body + "FWSG\x20" + std::string(3, '\0') + std::string(32, 's')), 1011},
        {"sizes beyond the content length", multipart_body(too_long + signature_trailer(too_long, sim_signing_key().get())), 1006},
        {"the client hangs up within the application image", multipart_body(sound), 1015, 150000 + 3000 + 200000},
        {"the client falls silent within the application image", multipart_body(sound), 1015, 150000 + 3000 + 200000,
         -1, true},
        {"content length above the limit", multipart_body(sound), 1006, std::string::npos, 16 * 1024 * 1024 + 1},
        {"no content at all", "", 1006, std::string::npos, 0},
        {"an empty line instead of the part headers", "\n", 1009},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        start({});
        firmware_note_streamed_package(true);  // whatever an earlier request left
        EXPECT_EQ(stream(c.body, c.content_length, c.cut, c.stall), c.result);
        EXPECT_EQ(file(kUbootImage), "old u-boot");
        EXPECT_EQ(file(kRootfsImage), "old rootfs");
        EXPECT_EQ(file(kFwImage), "old fw");
        EXPECT_EQ(image_folder(), (std::set<std::string>{"u-boot.bin", "ubifs_rootfs.img", "ubifs_fw.img"}));
        int header = -1, arg = -1;
        EXPECT_EQ(valid_firmware_checksum(nullptr, 0, &header, &arg), 1011);
    }
}

TEST(FirmwareUrl, FormsOfTheUrl)
{
    struct Case {
        const char *url;
        bool ok;
        std::string host, host_header, file;
        int port;
    } cases[] = {
        {"http://10.0.0.5/fw/pkg.bin", true, "10.0.0.5", "10.0.0.5", "fw/pkg.bin", 80},
        {"http://update.example.com:8081/pkg.bin&lng=en", true, "update.example.com", "update.example.com:8081", "pkg.bin", 8081},
        {"xx http://h/p", true, "h", "h", "p", 80},
        {"http://user:secret@h:81/p", true, "h", "h:81", "p", 81},
        {"http://[::1]:8080/p", true, "::1", "[::1]:8080", "p", 8080},
        {"http://h", false, "", "", "", 80},
        {"http://h/", false, "", "", "", 80},
        {"http:///p", false, "", "", "", 80},
        {"ftp://h/p", false, "", "", "", 80},
        {"http://h:0/p", false, "", "", "", 80},
        {"http://h:65536/p", false, "", "", "", 80},
        {"http://h:8x/p", false, "", "", "", 80},
        {"http://h:/p", false, "", "", "", 80},
        {"http://h/a b", false, "", "", "", 80},
        {"http://h/a\r\nX-Injected: 1", false, "", "", "", 80},
        {"http://h/a\tb", false, "", "", "", 80},
        {"http://h;rm/p", false, "", "", "", 80},
        {"http://-h/p", false, "", "", "", 80},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        FirmwareUrl u;
        ASSERT_EQ(parse_firmware_url(c.url, u), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(u.host, c.host);
        EXPECT_EQ(u.host_header, c.host_header);
        EXPECT_EQ(u.file, c.file);
        EXPECT_EQ(u.port, c.port);
    }
    EXPECT_EQ(firmware_url_for_log("http://user:secret@h:81/p@q"), "http://***@h:81/p@q");
    EXPECT_EQ(firmware_url_for_log("http://h/p@q"), "http://h/p@q");
}

TEST_F(FirmwareReceive, DownloadTakesOnlyAWhole200ReplyWithALengthWithinTheLimit)
{
    const std::string package = signed_package(kImages);
    struct Case {
        const char *name;
        std::string reply;
        int result;
    } cases[] = {
        {"200 with its length", "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                                    std::to_string(package.size()) + "\r\n\r\n" + package,
         1000},
        {"length with blanks and tabs", "HTTP/1.0 200 OK\r\ncontent-length: \t 5\r\n\r\nabcde", 1000},
        {"no length", "HTTP/1.1 200 OK\r\n\r\n" + package, -1006},
        {"a zero length", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", -1006},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n5\r\nabcde\r\n0\r\n\r\n", -1006},
        {"a length above the limit", "HTTP/1.1 200 OK\r\nContent-Length: 16777217\r\n\r\nabc", -1006},
        {"404", "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nnop", -1016},
        {"another status", "HTTP/1.1 302 Found\r\nLocation: http://x/\r\nContent-Length: 3\r\n\r\nabc", -1016},
        {"a 2000 status", "HTTP/1.1 2000 OK\r\nContent-Length: 3\r\n\r\nabc", -1016},
        {"the body cut short", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", -1015},
        {"a head cut short", "HTTP/1.1 200 OK\r\nContent-Len", -1015},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OneReplyServer server(c.reply);
        httpd_fd conn = {};
        conn.fd = -1;
        std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/dir/fw.bin&x=1";
        ASSERT_EQ(g_F_n_GetFWIn("GET", url.c_str(), &conn, 0), c.result);
        if (c.result == 1000) {
            std::string body = c.reply.substr(c.reply.find("\r\n\r\n") + 4);
            EXPECT_EQ(std::string(conn.cgi_file_start, static_cast<size_t>(conn.cgi_file_size)), body);
            EXPECT_EQ(conn.cgi_file_start, conn.upload_buffer);
            release_upload(&conn);
        } else {
            EXPECT_EQ(conn.upload_buffer, nullptr);
        }
        const std::string &req = server.request();
        EXPECT_EQ(req.substr(0, req.find("\r\n")), "GET /dir/fw.bin HTTP/1.1");
        EXPECT_NE(req.find("\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"), std::string::npos);
        EXPECT_NE(req.find("\r\nAccept-Encoding: identity\r\n"), std::string::npos);
    }
}

TEST_F(FirmwareReceive, DownloadFailuresBeforeAnyReply)
{
    httpd_fd conn = {};
    conn.fd = -1;
    EXPECT_EQ(g_F_n_GetFWIn("GET", "http://127.0.0.1/", &conn, 0), -1016);
    EXPECT_EQ(g_F_n_GetFWIn("GET", "http://127.0.0.1/a b", &conn, 0), -1016);
    // A port where nothing listens: bound but never listening.
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr *>(&a), len), 0);
    ASSERT_EQ(::getsockname(s, reinterpret_cast<sockaddr *>(&a), &len), 0);
    std::string url = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/fw.bin";
    EXPECT_EQ(g_F_n_GetFWIn("GET", url.c_str(), &conn, 0), -1015);
    ::close(s);
    EXPECT_EQ(conn.upload_buffer, nullptr);
}

}  // namespace
