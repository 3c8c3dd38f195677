// Building the page tree from the web root, per brand.
#include "core/page_tree.h"
#include "platform/command_runner.h"
#include "tests/core/file_sender_fixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace camcgi;

namespace fs = std::filesystem;

namespace {

class PageTreeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr); }
    void TearDown() override { ASSERT_EQ(chdir(cwd_), 0); }

    // A small web root: the linked folders, a page of each mode and files named like the
    // wildcard rows, which must not be taken for pages.
    void make_web_root(const LibraryRoot &lib)
    {
        for (const char *dir : {"js", "css", "images", "classes", "newui", "lang", "licenses", "control", "live", "setup"})
            lib.put(std::string("/www/") + dir + "/file.txt", dir);
        lib.put("/www/index.asp", "<html>home</html>\n");
        lib.put("/www/index-2.asp", "<html>home 2</html>\n");
        lib.put("/www/asp/var.js", "var x = 1;\n");
        lib.put("/www/asp/view.asp", "<html>view</html>\n");      // mode 0
        lib.put("/www/asp/network.asp", "<html>network</html>\n"); // mode 1
        lib.put("/www/**.asp**", "wildcard");
        lib.put("/www/admin/*.asp", "wildcard");
    }

    std::string read(const LibraryRoot &lib, const std::string &system_path)
    {
        std::ifstream in(lib.root().path(system_path), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    bool linked_to_web_root(const LibraryRoot &lib, const std::string &name)
    {
        std::error_code ec;
        fs::path link = lib.root().path("/tmp/www/" + name);
        return fs::is_symlink(link, ec) && fs::read_symlink(link, ec) == fs::path(lib.root().path("/www/" + name));
    }

    char cwd_[PATH_MAX];
};

TEST_F(PageTreeTest, OtherBrandsLinkTheFoldersAndRenderEveryPageRow)
{
    LibraryRoot lib(Settings{{"Brand.Brand", "Generic"}});
    make_web_root(lib);
    lib.put("/tmp/www/js", "an old file where the link goes");
    ASSERT_EQ(create_www(), 0);

    char now[PATH_MAX];
    ASSERT_NE(getcwd(now, sizeof now), nullptr);
    EXPECT_EQ(fs::path(now), fs::canonical(lib.root().path("/tmp/www")));
    for (const char *name : {"js", "classes", "images", "css"})
        EXPECT_TRUE(linked_to_web_root(lib, name)) << name;
    for (const char *name : {"newui", "lang", "licenses", "control"})
        EXPECT_FALSE(fs::exists(lib.root().path(std::string("/tmp/www/") + name))) << name;
    EXPECT_EQ(read(lib, "/tmp/www/js/file.txt"), "js");

    EXPECT_EQ(read(lib, "/tmp/www/index.asp"), "<html>home</html>\n");
    EXPECT_FALSE(fs::is_symlink(lib.root().path("/tmp/www/asp/view.asp")));
    EXPECT_EQ(read(lib, "/tmp/www/asp/view.asp"), "<html>view</html>\n");
    EXPECT_TRUE(fs::is_symlink(lib.root().path("/tmp/www/asp/network.asp")));  // www_mode 1
    EXPECT_EQ(read(lib, "/tmp/www/asp/network.asp"), "<html>network</html>\n");
    EXPECT_FALSE(fs::exists(lib.root().path("/tmp/www/**.asp**")));
    EXPECT_FALSE(fs::exists(lib.root().path("/tmp/www/admin/*.asp")));
    EXPECT_FALSE(fs::exists(lib.root().path("/tmp/www/index-2.asp")));  // no row names it
}

TEST_F(PageTreeTest, BraskRendersItsThreePagesOnly)
{
    LibraryRoot lib(Settings{{"Brand.Brand", "brask"}});
    make_web_root(lib);
    ASSERT_EQ(create_www(), 0);
    for (const char *name : {"newui", "js", "classes", "images", "css"})
        EXPECT_TRUE(linked_to_web_root(lib, name)) << name;
    EXPECT_EQ(read(lib, "/tmp/www/index.asp"), "<html>home</html>\n");
    EXPECT_EQ(read(lib, "/tmp/www/index-2.asp"), "<html>home 2</html>\n");
    EXPECT_EQ(read(lib, "/tmp/www/asp/var.js"), "var x = 1;\n");
    EXPECT_FALSE(fs::exists(lib.root().path("/tmp/www/asp/view.asp")));
}

TEST_F(PageTreeTest, ZelmUnpacksItsArchiveInsteadOfLinkingAssets)
{
    LibraryRoot lib(Settings{{"Brand.Brand", "ZELM"}});
    make_web_root(lib);
    lib.put("/mnt/mtd/www.tgz", "archive");
    sim_clear_recorded();
    ASSERT_EQ(create_www(), 0);
    for (const char *name : {"js", "classes", "control", "live", "setup"})
        EXPECT_TRUE(linked_to_web_root(lib, name)) << name;
    for (const char *name : {"images", "css", "lang", "licenses"})
        EXPECT_FALSE(fs::exists(lib.root().path(std::string("/tmp/www/") + name))) << name;
    std::vector<std::string> commands = sim_recorded_commands();
    std::string tar = "tar zxvf " + shell_quote(lib.root().path("/mnt/mtd/www.tgz")) + " -C " +
                      shell_quote(lib.root().path("/tmp/www/")) + " &";
    EXPECT_NE(std::find(commands.begin(), commands.end(), tar), commands.end()) << tar;
}

TEST_F(PageTreeTest, ZelmWithoutArchiveLinksLanguagesAndLicenses)
{
    LibraryRoot lib(Settings{{"Brand.Brand", "Zelm"}});
    make_web_root(lib);
    sim_clear_recorded();
    ASSERT_EQ(create_www(), 0);
    for (const char *name : {"js", "classes", "control", "live", "setup", "lang", "licenses", "images", "css"})
        EXPECT_TRUE(linked_to_web_root(lib, name)) << name;
    EXPECT_TRUE(sim_recorded_commands().empty());
}

TEST_F(PageTreeTest, TreeFilesAreSentThroughTheLinks)
{
    LibraryRoot lib(Settings{{"Brand.Brand", "Generic"}});
    make_web_root(lib);
    ASSERT_EQ(create_www(), 0);
    ASSERT_EQ(chdir("/"), 0);  // another root's tree may be the working directory: nothing depends on it
    for (const char *path : {"js/file.txt", "index.asp"}) {
        FakeClient client;
        do_file_with_thread(path, &client.conn);
        EXPECT_EQ(client.read_all(), read(lib, std::string("/tmp/www/") + path)) << path;
    }
}

}  // namespace
