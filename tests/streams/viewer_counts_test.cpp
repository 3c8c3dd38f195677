// Viewer counts: lines written to /tmp/message as the camera's programs write them, read by the
// library's own reader thread and reported by message_retrieve.
#include "platform/fifo.h"
#include "platform/nvram.h"
#include "platform/platform.h"
#include "streams/viewer_counts.h"
#include "tests/support/temp_root.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace {

class ViewerCounts : public testing::Test {
protected:
    void start(std::map<std::string, std::string> settings = {})
    {
        PlatformOptions options;
        options.root = root.dir();
        options.simulate = true;
        options.settings = std::move(settings);
        ASSERT_TRUE(platform_start(options));
        ASSERT_EQ(message_init(), 0);
    }
    void TearDown() override
    {
        camcgi::message_stop();
        platform_stop();
    }
    static std::string reply()
    {
        char *buf = nullptr;
        size_t size = 0;
        FILE *out = open_memstream(&buf, &size);
        message_retrieve(-1, out);
        fclose(out);
        std::string text(buf, size);
        free(buf);
        return text;
    }
    static bool reply_becomes(const std::string &expected)
    {
        return wait_until([&] { return reply() == expected; });
    }
    std::string file(const std::string &system_path) const
    {
        std::ifstream in(root.path(system_path), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    TempRoot root;
};

TEST_F(ViewerCounts, CountsOfOneWriteAddUpAndReachStatusKeysAndFiles)
{
    start();
    EXPECT_EQ(reply(), "VIEWER=0\nINFO=1:\n") << "before any line: counter 1, empty text";
    ASSERT_EQ(fifo_write("/tmp/message", "STREAM_VIEWER:3\nstillimage_viewer:2\nHTTPSTREAM_VIEWER:1\n"), 0);
    ASSERT_TRUE(reply_becomes("VIEWER=6\nINFO=1:\n")) << reply();
    EXPECT_EQ(file("/tmp/stream_cnt"), "3");
    EXPECT_EQ(file("/tmp/still_image_cnt"), "2");
    EXPECT_EQ(nvram_safe_get("STREAM_VIEWER"), "3");
    EXPECT_EQ(nvram_safe_get("STILLIMAGE_VIEWER"), "2");
    EXPECT_EQ(nvram_safe_get("HTTPSTREAM_VIEWER"), "1");

    // Lines without ":" or of another key change nothing; a value that is no number counts 0.
    ASSERT_EQ(fifo_write("/tmp/message", "STREAM_VIEWER 9\nOTHER:4\nHTTPSTREAM_VIEWER:x\n"), 0);
    ASSERT_TRUE(reply_becomes("VIEWER=5\nINFO=1:\n")) << reply();
}

TEST_F(ViewerCounts, InfoLinesCountAndKeepTheirTextEvenWhenAWriteCutsThem)
{
    start();
    ASSERT_EQ(fifo_write("/tmp/message", "INFO:first\nINFO:100% %s %n"), 0);
    ASSERT_TRUE(reply_becomes("VIEWER=0\nINFO=2:first\n")) << reply();
    ASSERT_EQ(fifo_write("/tmp/message", " done\n"), 0);
    ASSERT_TRUE(reply_becomes("VIEWER=0\nINFO=3:100% %s %n done\n")) << reply();
}

TEST_F(ViewerCounts, OneBrandAlsoReportsTheInputAndOutputStates)
{
    start({{"Brand.Brand", "calderwyn-folvex"}, {"Input.I0.Active", "closed"}, {"Output.O0.Active", "open"}});
    EXPECT_EQ(reply(), "VIEWER=0\nINFO=1:\nINPUT=Active\nOUTPUT=Inactive\n");
}

TEST_F(ViewerCounts, TheStreamCountResumesFromItsFileAndTheStillCountStartsAfresh)
{
    std::string mk = "mkdir -p '" + root.path("/tmp") + "'";
    ASSERT_EQ(system(mk.c_str()), 0);
    std::ofstream(root.path("/tmp/stream_cnt")) << "4";
    std::ofstream(root.path("/tmp/still_image_cnt")) << "7";
    start();
    EXPECT_EQ(reply(), "VIEWER=4\nINFO=1:\n");
    struct stat st;
    EXPECT_NE(stat(root.path("/tmp/still_image_cnt").c_str(), &st), 0) << "removed at start";
    ASSERT_EQ(stat(root.path("/tmp/message").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0660u & ~mask) << "only the camera's own programs may post";
}

TEST(ViewerCountFiles, FirstNumberOfTheFileOrZero)
{
    TempRoot root;
    PlatformOptions options;
    options.root = root.dir();
    ASSERT_TRUE(platform_start(options));
    struct Case {
        const char *content;  // null: no file
        int count;
    } cases[] = {{nullptr, 0}, {"", 0}, {"12", 12}, {"  7 viewers", 7}, {"none", 0}, {"x3y", 3}};
    for (const Case &c : cases) {
        remove(root.path("/count").c_str());
        if (c.content)
            write_file("/count", "w", c.content, static_cast<int>(std::string(c.content).size()));
        EXPECT_EQ(get_file_count("/count"), c.count) << (c.content ? c.content : "(missing)");
    }
    platform_stop();
}

}  // namespace
