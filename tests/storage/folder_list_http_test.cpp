// folderlist.cgi and recordlist.cgi through camcgi-host on the simulated camera: the listing of a
// folder of the storage media byte for byte, and every other path answered as unreadable.
#include "tests/support/host_process.h"
#include "tests/support/http_client.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

const char kAdmin[] = "Authorization: Basic YWRtaW46YWRtaW4=\r\n";  // admin:admin
const char kGuest[] = "Authorization: Basic Z3Vlc3Q6Z3Vlc3Q=\r\n";  // guest:guest, a viewer

class FolderListHttp : public ::testing::Test {
protected:
    FolderListHttp()
        : host({"--product", "MD8563", "--set", "user.username=admin,guest", "--set", "user.password=admin,guest",
                "--set", "user.group=administrator,viewer", "--set", "user.ptzcontrol=ptz,ptz"})
    {
    }
    void SetUp() override { ASSERT_TRUE(host.started()) << host.error(); }

    void put(const std::string &system_path, size_t bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(host.root().path(system_path)).parent_path());
        std::ofstream(host.root().path(system_path)) << std::string(bytes, 'x');
    }
    void folder(const std::string &system_path) { std::filesystem::create_directories(host.root().path(system_path)); }
    std::optional<HttpResponse> get(const std::string &target, const char *auth = kAdmin)
    {
        return http_exchange(host.port(), http_get(target, auth));
    }
    std::string body(const std::string &target)
    {
        std::optional<HttpResponse> r = get(target);
        return r ? r->body : "<no response>";
    }

    HostProcess host;
};

TEST_F(FolderListHttp, ListsAFolderOfTheCardInAlphabeticalOrder)
{
    folder("/mnt/sd/20240102");
    folder("/mnt/sd/20240101");
    put("/mnt/sd/datelist.xml", 120);
    std::optional<HttpResponse> r = get("/folderlist.cgi?path=/mnt/sd");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->header("Content-Type").value_or(""), "text/plain");
    EXPECT_EQ(r->body, "path=/mnt/sd\r\nnum=3\r\nitems=20240101:20240102:datelist.xml,120\r\n\n\r\n");
    EXPECT_EQ(body("/folderlist.cgi?path=/mnt/sd/"),
              "path=/mnt/sd/\r\nnum=3\r\nitems=20240101:20240102:datelist.xml,120\r\n\n\r\n");
    EXPECT_EQ(get("/folderlist.cgi?path=/mnt/sd", kGuest)->status, 401);
}

TEST_F(FolderListHttp, ListsOnlyFilesAndFoldersWithPlainNames)
{
    folder("/mnt/sd/mixed/sub");
    put("/mnt/sd/mixed/a.mp4", 7);
    put("/mnt/sd/mixed/bad\nname", 1);
    std::filesystem::create_symlink(host.root().path("/mnt/sd/mixed/a.mp4"), host.root().path("/mnt/sd/mixed/link"));
    ASSERT_EQ(::mkfifo(host.root().path("/mnt/sd/mixed/pipe").c_str(), 0600), 0);
    EXPECT_EQ(body("/folderlist.cgi?path=/mnt/sd/mixed"), "path=/mnt/sd/mixed\r\nnum=2\r\nitems=a.mp4,7:sub\r\n\n\r\n");
}

TEST_F(FolderListHttp, AnyOtherPathAnswersAsAFolderThatCannotBeRead)
{
    folder("/mnt/sd/empty");
    folder("/mnt/sdx");
    folder("/mnt/smb");
    std::filesystem::create_directory_symlink(host.root().path("/etc"), host.root().path("/mnt/sd/out"));
    struct Case {
        const char *target;
        const char *reply;
    } cases[] = {
        {"/folderlist.cgi", "path=/\r\nnum=-1\r\nitems=\r\n\n\r\n"},
        {"/folderlist.cgi?path=", "path=/\r\nnum=-1\r\nitems=\r\n\n\r\n"},
        {"/folderlist.cgi?path=/mnt/sd/empty", "path=/mnt/sd/empty\r\nnum=0\r\nitems=\r\n\n\r\n"},
        {"/folderlist.cgi?path=/mnt/smb", "path=/mnt/smb\r\nnum=0\r\nitems=\r\n\n\r\n"},  // the share's folder
        {"/folderlist.cgi?path=/etc", "path=/etc\r\nnum=-1\r\nitems=\r\n\n\r\n"},
        {"/folderlist.cgi?path=/", "path=/\r\nnum=-1\r\nitems=\r\n\n\r\n"},
        {"/folderlist.cgi?path=/mnt", "path=/mnt\r\nnum=-1\r\nitems=\r\n\n\r\n"},
        {"/folderlist.cgi?path=/mnt/sdx", "path=/mnt/sdx\r\nnum=-1\r\nitems=\r\n\n\r\n"},
        {"/folderlist.cgi?path=/mnt/sd/../../etc", "path=/mnt/sd/../../etc\r\nnum=-1\r\nitems=\r\n\n\r\n"},
        {"/folderlist.cgi?path=/mnt/sd/out", "path=/mnt/sd/out\r\nnum=-1\r\nitems=\r\n\n\r\n"},
        {"/folderlist.cgi?path=mnt/sd", "path=mnt/sd\r\nnum=-1\r\nitems=\r\n\n\r\n"},
        {"/folderlist.cgi?path=/mnt/sd/nothing", "path=/mnt/sd/nothing\r\nnum=-1\r\nitems=\r\n\n\r\n"},
        {"/folderlist.cgi?path=/mnt/sd%0D%0Anum=5", "path=/\r\nnum=-1\r\nitems=\r\n\n\r\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(body(c.target), c.reply) << c.target;
}

TEST_F(FolderListHttp, RecordListAnswersWithAnEmptyBody)
{
    for (const char *target : {"/recordlist.cgi?action=GetRaw", "/recordlist.cgi?action=QueryLS&redirect=x.asp"}) {
        std::optional<HttpResponse> r = get(target);
        ASSERT_TRUE(r) << target;
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(r->header("Content-Type").value_or(""), "text/html");
        EXPECT_EQ(r->body, "");
    }
}

}  // namespace
