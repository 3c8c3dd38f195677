// The file senders in-process over socket pairs, and through the host's server over loopback.
#include "core/dispatch.h"
#include "core/page_tree.h"
#include "platform/nvram.h"
#include "tests/core/file_sender_fixture.h"
#include "tests/support/http_client.h"
#include "tests/support/inproc_host.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <filesystem>
#include <thread>

using namespace camcgi;

namespace {

std::string failed_list()
{
    return do_file_last_error ? std::string(do_file_last_error) : std::string();
}

std::string ims_with_build_date()
{
    return std::string(kBuildDate) + "; length=120";
}

class FileSenderTest : public ::testing::Test {
protected:
    LibraryRoot lib;
};

TEST_F(FileSenderTest, SendsATreeFileWhateverTheWorkingDirectory)
{
    std::string js = patterned(20000);
    lib.put("/tmp/www/js/a.js", js);
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir("/"), 0);
    FakeClient client;
    do_file_with_thread("js/a.js?v=3", &client.conn);
    EXPECT_EQ(client.conn.taken_over, 1);
    bool closed = false;
    EXPECT_EQ(client.read_all(10000, &closed), js);
    EXPECT_TRUE(closed);
    ASSERT_EQ(chdir(cwd), 0);
    ASSERT_TRUE(wait_file_senders_idle(10000));
    EXPECT_EQ(failed_list(), "");
}

TEST_F(FileSenderTest, RangeOnAPlaybackPathGoesOutInPiecesOf8192)
{
    std::string clip = patterned(30000);
    lib.put("/tmp/www/playmp4.cgi", clip);
    FakeClient client(SOCK_SEQPACKET);
    client.range(1000, 21000);
    do_file_with_thread("playmp4.cgi?f=/mnt/x.mp4", &client.conn);
    std::string got;
    std::vector<size_t> pieces = client.read_pieces(&got);
    EXPECT_EQ(pieces, (std::vector<size_t>{8192, 8192, 3617}));
    EXPECT_EQ(got, clip.substr(1000, 20001));  // both ends included
}

struct RangeCase {
    uint32_t start, end;
    size_t offset, length;
};

TEST_F(FileSenderTest, RangeStaysWithinTheFile)
{
    std::string clip = patterned(100);
    lib.put("/tmp/www/hls/seg.ts", clip);
    const RangeCase cases[] = {
        {0, 0, 0, 100},    // no end: to the end
        {10, 0, 10, 90},
        {10, 19, 10, 10},
        {5, 5, 5, 1},
        {90, 500, 90, 10},  // an end past the file stops at its last byte
        {99, 99, 99, 1},
        {100, 0, 0, 0},     // a start at or past the end sends nothing
        {150, 200, 0, 0},
        {20, 10, 0, 0},     // reversed
    };
    for (const RangeCase &c : cases) {
        FakeClient client;
        client.range(c.start, c.end);
        do_file_with_thread("hls/seg.ts", &client.conn);
        EXPECT_EQ(client.read_all(), clip.substr(c.offset, c.length)) << c.start << "-" << c.end;
    }
}

TEST_F(FileSenderTest, RangeIsIgnoredOnOtherPaths)
{
    std::string js = patterned(500);
    lib.put("/tmp/www/js/a.js", js);
    FakeClient client;
    client.range(10, 19);
    do_file_with_thread("js/a.js", &client.conn);
    EXPECT_EQ(client.read_all(), js);
}

TEST_F(FileSenderTest, OnlyFilesFlaggedTemporaryAreDeleted)
{
    lib.put("/tmp/backup.bin", "backup");
    lib.put("/tmp/Zelm/OEM/logo.gif", "logo");
    lib.put("/tmp/www/a/tmp/b.txt", "page text");
    lib.put("/mnt/sd/x.mp4", "clip");
    struct Send {
        void (*sender)(const char *, httpd_fd *);
        const char *path;
        const char *body;
        bool kept;
    };
    const Send sends[] = {
        {do_file_with_thread_delete_after, "/tmp/backup.bin", "backup", false},
        {do_file_with_thread_library, "/tmp/Zelm/OEM/logo.gif", "logo", true},
        {do_file_with_thread_library, "/mnt/sd/x.mp4", "clip", true},
        {do_file_with_thread, "a/tmp/b.txt", "page text", true},  // "/tmp/" in request text decides nothing
    };
    for (const Send &s : sends) {
        FakeClient client;
        s.sender(s.path, &client.conn);
        EXPECT_EQ(client.read_all(), s.body) << s.path;
        ASSERT_TRUE(wait_file_senders_idle(10000));
        std::string native = s.path[0] == '/' ? lib.root().path(s.path) : lib.root().path(std::string("/tmp/www/") + s.path);
        EXPECT_EQ(std::filesystem::exists(native), s.kept) << s.path;
    }
}

TEST_F(FileSenderTest, RequestPathsOutsideTheTreeReadNothing)
{
    lib.put("/tmp/secret.css", "SECRET");
    lib.put("/etc/passwd", "SECRET");
    lib.put("/tmp/www/a", "inside");
    const std::string refused[] = {
        "../secret.css",
        "js/../../secret.css",
        "/etc/passwd",
        "/tmp/secret.css",
        "%2e%2e/secret.css",
        "..%2fsecret.css",
        "a%00.css",
        "a%0a.css",
        std::string("a\x01.css"),
        std::string("a\n.css"),
        std::string(128, 'a'),  // longer than a job holds: a cut path would name another file
    };
    for (const std::string &path : refused) {
        FakeClient client;
        do_file_with_thread(path.c_str(), &client.conn);
        EXPECT_EQ(client.conn.taken_over, 0) << path;  // the host closes the connection
        EXPECT_EQ(client.read_all(20), "") << path;
    }
    EXPECT_EQ(file_senders_running(), 0);
    EXPECT_EQ(failed_list(), "");
}

TEST_F(FileSenderTest, ALinkPlantedAfterTheRowWasChosenSendsNothing)
{
    lib.put("/tmp/secret.css", "SECRET");
    lib.put("/tmp/www/css/real.css", "real");
    namespace fs = std::filesystem;
    fs::create_symlink(lib.root().path("/tmp/secret.css"), lib.root().path("/tmp/www/css/x.css"));
    fs::create_directory_symlink(lib.root().path("/tmp"), lib.root().path("/tmp/www/up"));
    EXPECT_TRUE(page_file_refused("css/x.css"));
    EXPECT_TRUE(page_file_refused("up/secret.css"));
    EXPECT_TRUE(page_file_refused("css"));  // no regular file
    EXPECT_FALSE(page_file_refused("css/real.css"));
    EXPECT_FALSE(page_file_refused("css/missing.css"));  // missing is answered as before
    for (const char *path : {"css/x.css", "up/secret.css"}) {
        FakeClient client;
        do_file_with_thread(path, &client.conn);
        bool closed = false;
        EXPECT_EQ(client.read_all(10000, &closed), "") << path;
        EXPECT_TRUE(closed) << path;
    }
    ASSERT_TRUE(wait_file_senders_idle(10000));
    EXPECT_EQ(failed_list(), "");  // a refused file is no failed send worth a retry
}

TEST_F(FileSenderTest, FailedSendIsAnsweredInFullOnce)
{
    FakeClient client;
    do_file_with_thread("css/missing.css", &client.conn);
    bool closed = false;
    EXPECT_EQ(client.read_all(10000, &closed), "");
    EXPECT_TRUE(closed);
    ASSERT_TRUE(wait_file_senders_idle(10000));
    EXPECT_EQ(failed_list(), "[10.0.0.5 css/missing.css]");
    std::string ims = ims_with_build_date();
    EXPECT_EQ(check_304_return("css/missing.css", "10.0.0.5", ims.c_str()), 0);
    EXPECT_EQ(failed_list(), "");
    EXPECT_EQ(check_304_return("css/missing.css", "10.0.0.5", ims.c_str()), 1);
}

TEST_F(FileSenderTest, WriteFailureIsRecorded)
{
    lib.put("/tmp/www/js/big.js", patterned(200000));
    FakeClient client;
    client.hang_up();
    do_file_with_thread("js/big.js", &client.conn);
    ASSERT_TRUE(wait_file_senders_idle(30000));
    EXPECT_EQ(failed_list(), "[10.0.0.5 js/big.js]");
}

TEST_F(FileSenderTest, StreamIsFlushedFirstAndClosed)
{
    lib.put("/tmp/www/js/a.js", "file");
    FakeClient client;
    client.conn.stream = fdopen(client.conn.fd, "r+");
    ASSERT_NE(client.conn.stream, nullptr);
    fputs("written through the stream|", client.conn.stream);
    do_file_with_thread("js/a.js", &client.conn);
    bool closed = false;
    EXPECT_EQ(client.read_all(10000, &closed), "written through the stream|file");
    EXPECT_TRUE(closed);
}

// The dispatcher's road for a file row: the file opened when the row is found, the head left to
// the sender, which writes it with the first piece.
TEST_F(FileSenderTest, APreparedFileGoesOutWithItsHeadInOneSendThenInPiecesOf8192)
{
    std::string js = patterned(20000);
    lib.put("/tmp/www/js/a.js", js);
    FakeClient client(SOCK_SEQPACKET);
    ASSERT_TRUE(prepare_row_file("js/a.js", client.conn.fd));
    ASSERT_TRUE(hold_head_for_row_file(client.conn.fd, "HEAD|", 5));
    std::filesystem::remove(lib.root().path("/tmp/www/js/a.js"));  // the sender sends what was opened
    do_file_with_thread("js/a.js?v=1", &client.conn);
    end_row_file();
    std::string bytes;
    EXPECT_EQ(client.read_pieces(&bytes), (std::vector<size_t>{5 + 8192, 8192, 3616}));
    EXPECT_EQ(bytes, "HEAD|" + js);
}

TEST_F(FileSenderTest, AHeldHeadGoesOutWhateverBecomesOfTheFile)
{
    lib.put("/tmp/www/js/empty.js", "");
    lib.put("/tmp/www/js/a.js", "file");
    struct Case {
        const char *name;
        std::string path;
        std::string before;  // written through the stream before the sender runs
        std::string reply;
        int taken_over;
    };
    const Case cases[] = {
        {"missing", "css/missing.css", "", "HEAD|", 1},
        {"empty", "js/empty.js", "", "HEAD|", 1},
        {"stream first", "js/a.js", "stream|", "HEAD|stream|file", 1},
        {"refused by the sender", std::string(130, 'a'), "", "HEAD|", 0},
    };
    for (const Case &c : cases) {
        FakeClient client;
        if (!c.before.empty()) {
            client.conn.stream = fdopen(client.conn.fd, "r+");
            ASSERT_NE(client.conn.stream, nullptr);
            fputs(c.before.c_str(), client.conn.stream);
        }
        ASSERT_TRUE(prepare_row_file(c.path, client.conn.fd)) << c.name;
        ASSERT_TRUE(hold_head_for_row_file(client.conn.fd, "HEAD|", 5)) << c.name;
        do_file_with_thread(c.path.c_str(), &client.conn);
        end_row_file();
        EXPECT_EQ(client.conn.taken_over, c.taken_over) << c.name;
        EXPECT_EQ(client.read_all(c.taken_over ? 10000 : 100), c.reply) << c.name;
        if (!c.taken_over && client.conn.stream)
            fclose(client.conn.stream);
    }
    ASSERT_TRUE(wait_file_senders_idle(10000));
    EXPECT_EQ(failed_list(), "[10.0.0.5 css/missing.css]");
}

TEST_F(FileSenderTest, OnlyAPreparedFileHoldsAHead)
{
    lib.put("/tmp/secret.css", "SECRET");
    std::filesystem::create_symlink(lib.root().path("/tmp/secret.css"), lib.root().path("/tmp/www/x.css"));
    FakeClient client, other;
    EXPECT_FALSE(hold_head_for_row_file(client.conn.fd, "HEAD|", 5));  // nothing prepared
    EXPECT_FALSE(prepare_row_file("x.css", client.conn.fd));           // a planted link is refused
    EXPECT_TRUE(prepare_row_file("index.asp", client.conn.fd));
    EXPECT_FALSE(hold_head_for_row_file(other.conn.fd, "HEAD|", 5));  // prepared for another connection
    end_row_file();
    EXPECT_EQ(other.read_all(100), "");
}

struct Check304Case {
    const char *name;
    std::string list;  // failed-send list before the call
    const char *path;
    const char *peer;
    const char *ims;
    int result;
    std::string list_after;
};

TEST_F(FileSenderTest, Check304Decides)
{
    const std::string ims = ims_with_build_date();
    const Check304Case cases[] = {
        {"cached script", "", "js/a.js", "10.0.0.5", ims.c_str(), 1, ""},
        {"cached style", "", "css/a.css?x=1", "10.0.0.5", ims.c_str(), 1, ""},
        {"cached gif", "", "images/a.gif", "10.0.0.5", ims.c_str(), 1, ""},
        {"png never", "", "images/a.png", "10.0.0.5", ims.c_str(), 0, ""},
        {"page never", "", "index.asp", "10.0.0.5", ims.c_str(), 0, ""},
        {"other build", "", "js/a.js", "10.0.0.5", "Mon, 01 Jan 2024 00:00:00 GMT", 0, ""},
        {"no date", "", "js/a.js", "10.0.0.5", "", 0, ""},
        {"null date", "", "js/a.js", "10.0.0.5", nullptr, 0, ""},
        {"null peer", "", "js/a.js", nullptr, ims.c_str(), 0, ""},
        {"null path", "", nullptr, "10.0.0.5", ims.c_str(), 0, ""},
        {"own failure", "[10.0.0.5 js/a.js][10.0.0.6 js/a.js]", "js/a.js", "10.0.0.5", ims.c_str(), 0,
         "[10.0.0.6 js/a.js]"},
        {"own before any", "[0.0.0.0 js/a.js][10.0.0.5 js/a.js]", "js/a.js", "10.0.0.5", ims.c_str(), 0,
         "[0.0.0.0 js/a.js]"},
        {"any peer", "[0.0.0.0 js/a.js][10.0.0.6 js/b.js]", "js/a.js", "10.0.0.5", ims.c_str(), 0,
         "[10.0.0.6 js/b.js]"},
        {"every copy", "[10.0.0.5 js/a.js][1.1.1.1 x.js][10.0.0.5 js/a.js]", "js/a.js", "10.0.0.5", ims.c_str(), 0,
         "[1.1.1.1 x.js]"},
        {"other peer's failure", "[10.0.0.6 js/a.js]", "js/a.js", "10.0.0.5", ims.c_str(), 1, "[10.0.0.6 js/a.js]"},
    };
    for (const Check304Case &c : cases) {
        snprintf(do_file_last_error, DO_FILE_LAST_ERROR_SIZE, "%s", c.list.c_str());
        EXPECT_EQ(check_304_return(c.path, c.peer, c.ims), c.result) << c.name;
        EXPECT_EQ(failed_list(), c.list_after) << c.name;
    }
}

TEST_F(FileSenderTest, FailedSendListKeepsAssetsOnceAndDropsTheOldest)
{
    add_do_file_last_error("css/a.css", "10.0.0.5");
    add_do_file_last_error("css/a.css", "10.0.0.5");
    add_do_file_last_error("index.asp", "10.0.0.5");   // pages are never answered 304
    add_do_file_last_error("backup.bin", "10.0.0.5");
    add_do_file_last_error("images/a.png", "10.0.0.5");
    EXPECT_EQ(failed_list(), "[10.0.0.5 css/a.css][10.0.0.5 images/a.png]");

    for (int i = 0; i < 400; ++i)
        add_do_file_last_error(("js/file" + std::to_string(i) + ".js").c_str(), "10.0.0.5");
    std::string list = failed_list();
    EXPECT_LT(list.size(), size_t(DO_FILE_LAST_ERROR_SIZE));
    EXPECT_EQ(list.find("[10.0.0.5 css/a.css]"), std::string::npos);  // the oldest made room
    EXPECT_EQ(list.front(), '[');
    EXPECT_NE(list.find("[10.0.0.5 js/file399.js]"), std::string::npos);
}

TEST_F(FileSenderTest, Check304WithoutABuildDateSaysNo)
{
    // Every reply then says Last-Modified with nothing in it; no If-Modified-Since proves a copy current.
    ASSERT_EQ(nvram_set("Properties.Firmware.BuildDate", ""), 0);
    EXPECT_EQ(check_304_return("js/a.js", "10.0.0.5", "anything"), 0);
}

struct PreprocessCase {
    const char *url;
    uint32_t range_start, range_end;
    std::string extra_before;
    std::string extra_after;
};

TEST_F(FileSenderTest, PreprocessAnnouncesTheLengthSent)
{
    lib.put("/tmp/www/js/a.js", patterned(1234));
    lib.put("/tmp/www/hls/a.js", patterned(1000));
    const PreprocessCase cases[] = {
        {"/js/a.js", 0, 0, "", "Content-Length: 1234"},
        {"/js/a.js?v=2", 0, 0, "X-One: 1", "X-One: 1\r\nContent-Length: 1234"},
        {"/js/a.js", 10, 19, "", "Content-Length: 1234"},    // the range is ignored here
        {"/hls/a.js", 10, 19, "", "Content-Length: 10"},     // and kept here
        {"/hls/a.js", 900, 0, "", "Content-Length: 100"},
        {"/js/missing.js", 0, 0, "", "Content-Length: 0"},
        {"/js/a.js", 0, 0, std::string(110, 'x'), std::string(110, 'x')},  // no room for the whole line
    };
    for (const PreprocessCase &c : cases) {
        FakeClient client;
        snprintf(client.conn.extra_header, sizeof client.conn.extra_header, "%s", c.extra_before.c_str());
        client.conn.range_start = c.range_start;
        client.conn.range_end = c.range_end;
        EXPECT_EQ(do_file_preprocess("GET", c.url, &client.conn, nullptr, 0), CGI_DONE) << c.url;
        EXPECT_EQ(std::string(client.conn.extra_header), c.extra_after) << c.url;
        EXPECT_EQ(client.read_all(10), "");
    }
}

TEST_F(FileSenderTest, PreprocessRefusesPathsOutsideTheTreeWith404)
{
    lib.put("/tmp/secret.css", "SECRET");
    for (const char *url : {"/../secret.css", "//tmp/secret.css", "/%2e%2e/secret.css", "/a%00.css", "/js/%0d.css"}) {
        FakeClient client;
        EXPECT_EQ(do_file_preprocess("GET", url, &client.conn, nullptr, 0), CGI_ERROR_PAGE_SENT) << url;
        EXPECT_EQ(client.conn.extra_header[0], '\0');
        std::string reply = client.read_all(20);
        EXPECT_EQ(reply.rfind("HTTP/1.1 404 Not Found\r\n", 0), 0u) << url;
        EXPECT_EQ(reply.find("SECRET"), std::string::npos);
    }
}

// The host's server in-process over loopback: the library's own dispatcher, or one over the
// library's page table and a file table of the test's own.
MimeHandlerRow g_test_files[] = {
    {"**playmp4.cgi**", nullptr, "video/mp4", nullptr, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"**.js", nullptr, "text/javascript", nullptr, do_file_preprocess, do_file_with_thread, nullptr, 0, 0},
    {"", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0},
};

int library_dispatch(httpd_fd *conn, const char *path, const char *url, const char *authorization,
                     int content_length, const char *method)
{
    return cgi_mime_handler(conn, path, url, authorization, content_length, method, 1);
}

int test_files_dispatch(httpd_fd *conn, const char *path, const char *url, const char *authorization,
                        int content_length, const char *method)
{
    return dispatch_first_flavour(mime_web_handlers, g_test_files, conn, path, url, authorization,
                                  content_length, method, 1);
}

InprocOptions with_build_date()
{
    InprocOptions o;
    o.settings["Properties.Firmware.BuildDate"] = kBuildDate;
    return o;
}

// The senders end before the host stops the library.
struct SenderHost {
    explicit SenderHost(DispatchFn dispatch) : host(std::move(dispatch), with_build_date()) {}
    ~SenderHost() { EXPECT_TRUE(wait_file_senders_idle(30000)); }
    uint16_t port() const { return host.port(); }
    const TempRoot &root() const { return host.root(); }
    InprocHost host;
};

void put(const SenderHost &host, const std::string &system_path, const std::string &content)
{
    std::filesystem::path native(host.root().path(system_path));
    std::filesystem::create_directories(native.parent_path());
    FILE *f = fopen(native.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(content.data(), 1, content.size(), f);
    fclose(f);
}


TEST(FileSenderHttp, StaticAssetsCarryTheirTypeAndLength)
{
    SenderHost host(library_dispatch);
    struct Asset {
        const char *system_path;
        const char *target;
        const char *type;
        std::string body;
    };
    const Asset assets[] = {
        {"/tmp/www/js/app.js", "/js/app.js", "text/javascript", "document.title = 'x';\n"},
        {"/tmp/www/css/site.css", "/css/site.css?v=1", "text/css", "body { color: #123; }\n"},
        {"/tmp/www/images/logo.png", "/images/logo.png", "image/png", "\x89PNG\r\n\x1a\n" + patterned(5000)},
    };
    for (const Asset &a : assets)
        put(host, a.system_path, a.body);
    for (const Asset &a : assets) {
        auto r = http_exchange(host.port(), http_get(a.target));
        ASSERT_TRUE(r) << a.target;
        EXPECT_EQ(r->status, 200) << a.target;
        EXPECT_EQ(r->header("Content-Type").value_or(""), a.type);
        EXPECT_EQ(r->header("Content-Length").value_or(""), std::to_string(a.body.size()));
        EXPECT_EQ(r->header("Last-Modified").value_or(""), kBuildDate);
        EXPECT_EQ(r->body, a.body) << a.target;
    }
}

TEST(FileSenderHttp, RangeGetsExactlyTheBytesAskedForOnAPlaybackPath)
{
    SenderHost host(test_files_dispatch);
    std::string clip = patterned(30000);
    put(host, "/tmp/www/playmp4.cgi", clip);
    put(host, "/tmp/www/js/app.js", clip);

    auto r = http_exchange(host.port(), http_get("/playmp4.cgi?f=/mnt/x.mp4", "Range: bytes=1000-21000\r\n"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 206);
    EXPECT_EQ(r->body, clip.substr(1000, 20001));

    r = http_exchange(host.port(), http_get("/playmp4.cgi?f=/mnt/x.mp4", "Range: bytes=29000-\r\n"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, clip.substr(29000));

    r = http_exchange(host.port(), http_get("/js/app.js", "Range: bytes=1000-21000\r\n"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->header("Content-Length").value_or(""), "30000");
    EXPECT_EQ(r->body, clip);
}

TEST(FileSenderHttp, IfModifiedSinceWithTheBuildDateGets304UnlessTheLastSendFailed)
{
    SenderHost host(library_dispatch);
    put(host, "/tmp/www/js/app.js", "var a;\n");
    put(host, "/tmp/www/images/logo.png", "png");
    std::string cached = "If-Modified-Since: " + std::string(kBuildDate) + "\r\n";

    auto r = http_exchange(host.port(), http_get("/js/app.js", cached));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 304);
    EXPECT_EQ(r->body, "");
    EXPECT_EQ(r->header("Last-Modified").value_or(""), kBuildDate);

    for (const char *target : {"/js/app.js", "/images/logo.png"}) {
        const std::string other = "If-Modified-Since: Mon, 01 Jan 2024 00:00:00 GMT\r\n";
        r = http_exchange(host.port(), http_get(target, std::string(target).ends_with(".png") ? cached : other));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200) << target;
    }

    // A missing file is answered 404 and recorded as no failed send.
    r = http_exchange(host.port(), http_get("/css/late.css"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);
    EXPECT_FALSE(failed_send_recorded("css/late.css", "127.0.0.1"));

    // A send fails when the client leaves mid-file; the next conditional request from that
    // peer gets the whole file once, then 304 again.
    const std::string big(4 << 20, 'a');
    put(host, "/tmp/www/css/big.css", big);
    {
        HttpClient leaving(host.port());
        ASSERT_TRUE(leaving.send(http_get("/css/big.css")));
        struct pollfd p = {leaving.fd(), POLLIN, 0};
        char first;
        ASSERT_EQ(poll(&p, 1, 5000), 1) << "the reply began";
        ASSERT_EQ(recv(leaving.fd(), &first, 1, 0), 1);
    }  // closed with the rest of the file unread
    ASSERT_TRUE(wait_until([] { return failed_send_recorded("css/big.css", "127.0.0.1"); }));
    r = http_exchange(host.port(), http_get("/css/big.css", cached));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body.size(), big.size());
    r = http_exchange(host.port(), http_get("/css/big.css", cached));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 304);
}

TEST(FileSenderHttp, TraversalGets404AndReadsNothingOutsideTheTree)
{
    SenderHost host(library_dispatch);
    put(host, "/tmp/secret.css", "SECRET");
    put(host, "/tmp/secret.js", "SECRET");
    put(host, "/etc/passwd", "SECRET");
    for (const char *target : {"/../secret.css", "/js/../../secret.js", "/%2e%2e/secret.css", "/%2E%2E/secret.js",
                               "//tmp/secret.css", "//etc/passwd", "/../../etc/passwd", "/secret%00.css",
                               "/js/%00/../../secret.js", "/a%0a.js", "/a%1b.css"}) {
        auto r = http_exchange(host.port(), http_get(target));
        ASSERT_TRUE(r) << target;
        EXPECT_EQ(r->status, 404) << target;
        EXPECT_EQ(r->body.find("SECRET"), std::string::npos) << target;
    }
    // Raw NUL and control bytes never reach the library: the host refuses the request line.
    for (std::string target : {std::string("/../secret.css\0.css", 19), std::string("/a\x01/../../secret.css")}) {
        auto r = http_exchange(host.port(), "GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n");
        ASSERT_TRUE(r);
        EXPECT_GE(r->status, 400);
        EXPECT_EQ(r->body.find("SECRET"), std::string::npos);
    }
}

TEST(FileSenderHttp, TraversalOnARowWithoutInputReadsNothing)
{
    SenderHost host(library_dispatch);
    put(host, "/tmp/secret.txt", "SECRET");
    auto r = http_exchange(host.port(), http_get("/../secret.txt"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);
    EXPECT_EQ(r->body.find("SECRET"), std::string::npos);
}

TEST(FileSenderHttp, RootRequestIsAnsweredWithTheRootPage)
{
    SenderHost host(library_dispatch);
    put(host, "/tmp/www/index.asp", "ROOT PAGE");
    auto r = http_exchange(host.port(), http_get("/", "Authorization: Basic YWRtaW46YWRtaW4=\r\n"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "ROOT PAGE");
}

// Many clients at once, some of which go away before their file is sent.
TEST(FileSenderThreads, ConcurrentSendsWithFailingClientsShareTheFailedList)
{
    LibraryRoot lib;
    std::string js = patterned(100000);
    lib.put("/tmp/www/js/a.js", js);
    constexpr int kClients = 24;
    std::vector<std::unique_ptr<FakeClient>> clients;
    for (int i = 0; i < kClients; ++i) {
        std::string peer = "10.0.0." + std::to_string(i % 3);  // three peers, eight sends each
        clients.push_back(std::make_unique<FakeClient>(SOCK_STREAM, peer.c_str()));
    }
    std::atomic<bool> stop{false};
    std::thread host_thread([&] {
        std::string ims = ims_with_build_date();
        while (!stop.load())
            check_304_return("css/other.css", "10.0.0.9", ims.c_str());
    });
    std::vector<std::thread> readers;
    for (int i = 0; i < kClients; ++i) {
        FakeClient &c = *clients[i];
        if (i % 2 == 0)
            c.hang_up();
        do_file_with_thread(i % 4 == 1 ? "js/missing.js" : "js/a.js", &c.conn);
        if (i % 2 == 1)
            readers.emplace_back([&c, i, &js] {
                std::string got = c.read_all();
                EXPECT_EQ(got, i % 4 == 1 ? "" : js) << i;
            });
    }
    for (std::thread &t : readers)
        t.join();
    ASSERT_TRUE(wait_file_senders_idle(30000));
    stop = true;
    host_thread.join();

    std::string list = failed_list();
    for (int p = 0; p < 3; ++p) {
        std::string peer = "10.0.0." + std::to_string(p);
        for (const char *path : {"js/a.js", "js/missing.js"}) {
            std::string entry = "[" + peer + " " + path + "]";
            size_t at = list.find(entry);
            ASSERT_NE(at, std::string::npos) << entry;
            EXPECT_EQ(list.find(entry, at + 1), std::string::npos) << entry << " twice";
            EXPECT_EQ(check_304_return(path, peer.c_str(), ims_with_build_date().c_str()), 0);
        }
    }
    EXPECT_EQ(failed_list(), "");
}

TEST(FileSenderThreads, ConcurrentClientsOverLoopback)
{
    SenderHost host(library_dispatch);
    std::string js = patterned(300000);
    put(host, "/tmp/www/js/big.js", js);
    std::vector<std::thread> clients;
    std::atomic<int> good{0};
    for (int i = 0; i < 8; ++i)
        clients.emplace_back([&] {
            auto r = http_exchange(host.port(), http_get("/js/big.js"), 20000);
            if (r && r->status == 200 && r->body == js)
                ++good;
        });
    for (std::thread &t : clients)
        t.join();
    EXPECT_EQ(good.load(), 8);
    EXPECT_TRUE(wait_file_senders_idle(30000));
}

}  // namespace
