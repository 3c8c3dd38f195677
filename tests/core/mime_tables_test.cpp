// The first flavour's dispatch tables as a client meets them through camcgi-host: a path and
// the row it reaches, shown by who may have it, its type and caching, how its page is made, and
// 404 for a row whose handler is not built yet.
#include "camcgi/httpd.h"
#include "tests/support/host_process.h"
#include "tests/support/http_client.h"
#include "tests/support/temp_root.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

enum class Who { anyone, viewer, admin, super };

std::string credentials(Who who)
{
    switch (who) {
    case Who::viewer: return "Authorization: Basic dmlldzp2aWV3\r\n";   // view:view
    case Who::admin: return "Authorization: Basic YWRtaW46YWRtaW4=\r\n";  // admin:admin
    case Who::super: return "Authorization: Basic cm9vdDpyb290\r\n";      // root:root
    case Who::anyone: break;
    }
    return "";
}

// Three accounts: a viewer, an administrator, and the super user (an administrator too).
const std::vector<std::string> kAccounts = {
    "--set", "user.username=admin,view,root", "--set", "user.password=admin,view,root",
    "--set", "user.group=administrator,viewer,administrator", "--set", "user.ptzcontrol=ptz,ptz,ptz",
    "--set", "user.superusername=root",
};

// A page template: expanded, it names the product; linked unchanged, it keeps the call.
const char kTemplate[] = "page <% nvram_get(Brand.ProdNbr); %>\n";

void write(const TempRoot &root, const std::string &system_path, const std::string &text)
{
    std::filesystem::path native(root.path(system_path));
    std::filesystem::create_directories(native.parent_path());
    std::ofstream(native) << text;
}

class DispatchTables : public testing::Test {
protected:
    void SetUp() override
    {
        // Pages of the page rows in the web root, which the host builds the page tree from;
        // pages no row renders, and files, straight in the page tree.
        for (const char *page : {"index.asp", "asp/setlogin.asp", "asp/view.asp", "play_mjpeg.asp",
                                 "asp/network.asp", "asp/scn.asp", "asp/user.asp", "factory.asp",
                                 "asp/progress.asp"})
            write(root, std::string("/www/") + page, kTemplate);
        for (const char *page : {"edevicedesc.xml", "asp/unknown.asp", "admin/x.asp", "viewer/x.asp", "root/x.asp"})
            write(root, std::string("/tmp/www/") + page, kTemplate);
        for (const char *file : {"a.css", "a.gif", "a.jpg", "image.jpg", "a.png", "a.txt", "a.lpk", "a.dmg",
                                 "a.exe", "a.cab"})
            write(root, std::string("/www/images/") + file, "bytes");
        write(root, "/www/js/a.js", "var a;");
        write(root, "/www/js/jquery-1.10.2.min.map", "{}");
        std::vector<std::string> args = {"--root", root.dir()};
        args.insert(args.end(), kAccounts.begin(), kAccounts.end());
        host.emplace(args);
        ASSERT_TRUE(host->started()) << host->error();
    }

    std::optional<HttpResponse> get(const std::string &target, Who who)
    {
        return http_exchange(host->port(), http_get(target, credentials(who)));
    }

    TempRoot root;
    std::optional<HostProcess> host;
};

struct AccessCase {
    const char *target;
    Who refused;  // the highest account still refused (401); Who::anyone when nobody is
    Who granted;  // the lowest account answered 200
};

TEST_F(DispatchTables, APathReachesTheRowWhoseLevelItNeeds)
{
    const AccessCase cases[] = {
        // Pages without authentication, and pages of each level.
        {"/index.asp", Who::anyone, Who::anyone},
        {"/asp/setlogin.asp", Who::anyone, Who::anyone},
        {"/asp/progress.asp", Who::anyone, Who::anyone},
        {"/edevicedesc.xml", Who::anyone, Who::anyone},
        {"/asp/view.asp", Who::anyone, Who::viewer},
        {"/play_mjpeg.asp", Who::anyone, Who::viewer},
        {"/asp/network.asp", Who::viewer, Who::admin},
        {"/asp/user.asp", Who::admin, Who::super},
        {"/factory.asp", Who::admin, Who::super},
        // A page without a row of its own falls to the catch-all rows of its folder.
        {"/asp/unknown.asp", Who::viewer, Who::admin},
        {"/viewer/x.asp", Who::anyone, Who::viewer},
        {"/admin/x.asp", Who::viewer, Who::admin},
        {"/root/x.asp", Who::admin, Who::super},
        // The root page is the viewer's.
        {"/", Who::anyone, Who::viewer},
        // Files need nobody.
        {"/images/a.jpg", Who::anyone, Who::anyone},
        {"/js/jquery-1.10.2.min.map", Who::anyone, Who::anyone},
        // The parameter CGI by its own name and, from the host's second walk, its older one.
        {"/config.cgi?action=list&group=user", Who::viewer, Who::admin},
        {"/param.cgi?action=list&group=user", Who::viewer, Who::admin},
        {"/getparam.cgi?Network.UPnP.FriendlyName", Who::anyone, Who::viewer},
    };
    for (const AccessCase &c : cases) {
        SCOPED_TRACE(c.target);
        if (c.refused != Who::anyone || c.granted != Who::anyone) {
            std::optional<HttpResponse> refused = get(c.target, c.refused);
            ASSERT_TRUE(refused);
            EXPECT_EQ(refused->status, 401);
        }
        std::optional<HttpResponse> granted = get(c.target, c.granted);
        ASSERT_TRUE(granted);
        EXPECT_EQ(granted->status, 200);
    }
}

struct ReplyCase {
    const char *target;
    const char *type;  // the Content-Type the row gives
    bool no_cache;     // the row's extra header forbids caching
};

TEST_F(DispatchTables, ARowGivesItsTypeAndCaching)
{
    const ReplyCase cases[] = {
        {"/index.asp", "text/html", true},
        {"/edevicedesc.xml", "text/xml", true},
        {"/images/a.css", "text/css", false},
        {"/images/a.gif", "image/gif", false},
        {"/images/a.jpg", "image/jpeg", false},
        {"/images/a.png", "image/png", false},
        {"/js/a.js", "text/javascript", false},
        {"/js/jquery-1.10.2.min.map", "text/javascript", false},
        {"/images/a.txt", "text/plain", false},
        {"/images/a.lpk", "text/plain", false},
        {"/images/a.dmg", "application/octet-stream", false},
        {"/images/a.exe", "application/octet-stream", false},
        {"/images/a.cab", "application/octet-stream", false},
        {"/getparam.cgi?Network.UPnP.FriendlyName", "text/plain", true},
    };
    for (const ReplyCase &c : cases) {
        SCOPED_TRACE(c.target);
        std::optional<HttpResponse> r = get(c.target, Who::super);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(r->header("Content-Type").value_or(""), c.type);
        EXPECT_EQ(r->header("Cache-Control").has_value(), c.no_cache);
        if (c.no_cache) {
            EXPECT_EQ(r->header("Cache-Control").value_or(""), "no-cache,no-store");
        }
    }
}

TEST_F(DispatchTables, APageRowSaysWhetherItsPageIsExpandedOrLinked)
{
    const struct {
        const char *target;
        bool expanded;
    } cases[] = {
        {"/asp/scn.asp", true}, {"/asp/network.asp", false}, {"/asp/user.asp", true},
        {"/factory.asp", false},     {"/asp/progress.asp", false}, {"/index.asp", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.target);
        std::optional<HttpResponse> r = get(c.target, Who::super);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->body, c.expanded ? std::string("page MD8563\n") : std::string(kTemplate));
    }
}

TEST_F(DispatchTables, AnEarlierRowAnswersItsNamesBeforeALaterFileRow)
{
    // "/iscsi.cgi.txt" meets the iSCSI row before the later "**.txt" file row, which serves the
    // same file under a name of its own.
    write(root, "/tmp/www/iscsi.cgi.txt", "bytes");
    write(root, "/tmp/www/iscsi.txt", "bytes");
    std::optional<HttpResponse> cgi = get("/iscsi.cgi.txt", Who::super);
    ASSERT_TRUE(cgi);
    EXPECT_NE(cgi->body, "bytes") << "the file row never answers the CGI's name";
    std::optional<HttpResponse> file = get("/iscsi.txt", Who::anyone);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->status, 200);
    std::optional<HttpResponse> broad = get("/anyconfig.cgi?action=list&group=Brand", Who::admin);
    ASSERT_TRUE(broad);
    EXPECT_EQ(broad->status, 200) << "the broader row answers a name of its own";
}

TEST(MimeTables, NoCacheTexts)
{
    EXPECT_STREQ(no_cache, "Cache-Control: no-cache,no-store\r\nPragma: no-cache\r\nExpires: 0");
    EXPECT_EQ(sizeof "Cache-Control: no-cache,no-store\r\nPragma: no-cache\r\nExpires: 0", 63u);
    EXPECT_STREQ(cache, "Cache-Control: max-age=3600, must-revalidate");
}

}  // namespace
