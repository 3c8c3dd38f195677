// The template expander, its statement and argument rules, ejArgs and page generation.
#include "core/ej_parser.h"
#include "tests/core/page_fixture.h"

#include <atomic>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace camcgi;

namespace {

// ---- pure parsing ----

struct SplitCase {
    const char *text;
    std::vector<std::string> args;
};

TEST(EjParser, SplitsArguments)
{
    const SplitCase cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a,", {"a"}},
        {"a, ", {"a", ""}},
        {",", {""}},
        {",,", {"", ""}},
        {"a,,b", {"a", "", "b"}},
        {" a , b ", {"a", "b"}},
        {"\"  spaced  \"", {"spaced"}},
        {"\" \"a\"b\" \"", {"a\"b"}},
        {"\"x,y\", \"p)q\"", {"x,y", "p)q"}},
        {"\"a;b\"", {"a;b"}},
        {"\t\"\" \"", {""}},
        {"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16",
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16"}},
        {"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18",
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16"}},
    };
    for (const SplitCase &c : cases)
        EXPECT_EQ(ej_split_args(c.text), c.args) << "[" << c.text << "]";
}

TEST(EjParser, FindsOnlyUnquotedNeedles)
{
    EXPECT_EQ(ej_find_unquoted("a;b", ";"), 1u);
    EXPECT_EQ(ej_find_unquoted("\"a;\";", ";"), 4u);
    EXPECT_EQ(ej_find_unquoted("\"%>\" %>", "%>"), 5u);
    EXPECT_EQ(ej_find_unquoted("\"open;", ";"), std::string_view::npos);
    EXPECT_EQ(ej_find_unquoted("", ";"), std::string_view::npos);
}

struct StatementCase {
    const char *block;
    std::vector<std::pair<std::string, size_t>> calls;  // name, argument count
};

TEST(EjParser, CutsStatements)
{
    const StatementCase cases[] = {
        {" f(a); ", {{"f", 1}}},
        {" f(a) ", {}},                                  // no ";"
        {" f (a); ", {{"f ", 1}}},                       // the blank stays part of the name
        {" f(); g(a,b); ", {{"f", 0}, {"g", 2}}},
        {" junk; f(x); ", {{"f", 1}}},                   // no "(": skipped, the rest still runs
        {" f(x; g(y); ", {{"g", 1}}},                    // "f(x" has no ")": skipped
        {" f(\"a;b)\") trailing; ", {{"f", 1}}},         // text after ")" is ignored
        {"\n\tf(a);\r\n f(b); g(c) ", {{"f", 1}, {"f", 1}}},
        {" f)(; ", {}},
    };
    for (const StatementCase &c : cases) {
        std::vector<EjCall> calls = ej_statements(c.block);
        ASSERT_EQ(calls.size(), c.calls.size()) << "[" << c.block << "]";
        for (size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].name, c.calls[i].first) << c.block;
            EXPECT_EQ(calls[i].args.size(), c.calls[i].second) << c.block;
        }
    }
}

// ---- ejArgs ----

TEST(EjArgs, ConvertsByFormat)
{
    char a0[] = "12x", a1[] = "word", a2[] = "7";
    char *argv[] = {a0, a1, a2, nullptr};
    int n = -1;
    char *s = nullptr;
    EXPECT_EQ(ejArgs(3, argv, "%d %s", &n, &s), 2);
    EXPECT_EQ(n, 12);
    EXPECT_STREQ(s, "word");

    s = nullptr;
    EXPECT_EQ(ejArgs(3, argv, "%x %s", &s), 2);  // another letter takes an argument, stores nothing
    EXPECT_STREQ(s, "word");

    char *t = nullptr;
    EXPECT_EQ(ejArgs(1, argv, "%s %s", &s, &t), 1);  // stops when the arguments run out
    EXPECT_EQ(t, nullptr);

    EXPECT_EQ(ejArgs(0, argv, "%s", &s), 0);
    EXPECT_EQ(ejArgs(3, nullptr, "%s", &s), 0);
    EXPECT_EQ(ejArgs(3, argv, "", &s), 0);
    EXPECT_EQ(ejArgs(3, argv, nullptr, &s), 0);
}

// ---- expansion ----

class TemplateTest : public PageTest {
protected:
    void SetUp() override
    {
        start({{"K", "1"}, {"S", ";,)"}, {"Q", "%>"}});
    }
};

struct ExpandCase {
    std::string text;
    std::string page;
};

TEST_F(TemplateTest, ExpandsBlocksByTheRules)
{
    const ExpandCase cases[] = {
        {"a <% nvram_get(K); %> b", "a 1 b"},
        {"<% nvram_get(K) %>", ""},
        {"<% nvram_get (K); %>", ""},
        {"x<% nvram_get(K); nvram_get(K) %>y", "x1y"},
        {"<% nope(K); nvram_get(K); %>", "1"},
        {"<% junk; nvram_get(K); %>", "1"},
        {"<% nvram_get(K) junk; %>", "1"},
        {"<%\n nvram_get(K);\n\tnvram_get(K);\n%>\n", "11\n"},
        {"<<% x(); %>", "<<% x(); %>"},
        {"a<b <c> %> d", "a<b <c> %> d"},
        {"<% nvram_choice(S, \";,)\", \"a,b)c\", other); %>", "a,b)c"},
        {"<% nvram_choice(K, 1, \"%>\", no); %>!", "%>!"},
        {"<% nvram_choice(K, \"  1  \", yes, no); %>", "yes"},
        {"<% nvram_choice(K, 1, t, f, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17); %>", "t"},
        {"<% nvram_get(); %>", "Insufficient args\n"},
        {"<% NVRAM_GET(K); %>", ""},
        {"head <% nvram_get(K);", "head "},
        {"tail<", "tail"},
        {"<%%>", ""},
    };
    for (const ExpandCase &c : cases)
        EXPECT_EQ(expand(c.text), c.page) << "template: " << c.text;
}

TEST_F(TemplateTest, OverlongBlockIsWrittenAsText)
{
    // 998 characters from "<%" through "%>" still make a block; 999 do not.
    std::string call = "<% nvram_get(K); ";
    std::string fits = call + std::string(998 - call.size() - 2, ' ') + "%>";
    ASSERT_EQ(fits.size(), 998u);
    EXPECT_EQ(expand(fits + "."), "1.");
    std::string too_long = call + std::string(999 - call.size() - 2, ' ') + "%>";
    EXPECT_EQ(expand(too_long), too_long);
}

TEST_F(TemplateTest, MissingTemplateWritesNothing)
{
    std::string page = capture([](FILE *f) { EXPECT_EQ(do_ej("/www/none.asp", f), 0); });
    EXPECT_EQ(page, "");
}

// ---- page generation ----

TEST_F(TemplateTest, GeneratesPagesIntoTheServedTree)
{
    write_template("asp/view.asp", "v=<% nvram_get(K); %>");
    EXPECT_EQ(update_www("asp/view.asp", 0), 1000);
    EXPECT_EQ(served("asp/view.asp"), "v=1");
    for (const char *dir : {"/tmp/www/root", "/tmp/www/admin", "/tmp/www/viewer"})
        EXPECT_TRUE(std::filesystem::is_directory(root_path(dir))) << dir;

    set("K", "2");
    EXPECT_EQ(update_www("asp/view.asp", 0), 1000);
    EXPECT_EQ(served("asp/view.asp"), "v=2");
    // Nothing but the page is left beside it.
    size_t entries = 0;
    for (auto &e : std::filesystem::directory_iterator(root_path("/tmp/www/asp")))
        entries += e.path().filename() == "view.asp" ? 0 : 1;
    EXPECT_EQ(entries, 0u);
    EXPECT_FALSE(file_exists("/tmp/LCK"));
}

TEST_F(TemplateTest, MissingSourceRemovesTheServedPage)
{
    make_dirs("/tmp/www/asp");
    ASSERT_TRUE(write_file_atomic("/tmp/www/asp/old.asp", "stale"));
    EXPECT_EQ(update_www("asp/old.asp", 0), 1000);
    EXPECT_FALSE(file_exists("/tmp/www/asp/old.asp"));
}

TEST_F(TemplateTest, ModeOneLinksTheSource)
{
    write_template("asp/network.asp", "<% nvram_get(K); %>");
    EXPECT_EQ(update_www("asp/network.asp", 1), 1000);
    std::filesystem::path link = root_path("/tmp/www/asp/network.asp");
    ASSERT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), root_path("/www/asp/network.asp"));
    EXPECT_EQ(served("asp/network.asp"), "<% nvram_get(K); %>");
}

TEST_F(TemplateTest, WirelessPageIsEmptyWithoutWireless)
{
    write_template("asp/wireless.asp", "wireless <% nvram_get(K); %>");
    set("Properties.Wireless.Wireless", "no");
    EXPECT_EQ(update_www("asp/wireless.asp", 0), 1000);
    EXPECT_EQ(served("asp/wireless.asp"), "");
    set("Properties.Wireless.Wireless", "YES");
    EXPECT_EQ(update_www("asp/wireless.asp", 0), 1000);
    EXPECT_EQ(served("asp/wireless.asp"), "wireless 1");
}

TEST_F(TemplateTest, TargetThatCannotBeCreatedFails)
{
    write_template("extra/page.asp", "x");  // no such folder in the served tree
    testing::internal::CaptureStderr();
    EXPECT_EQ(update_www("extra/page.asp", 0), 1002);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Can't open /tmp/www/extra/page.asp"), std::string::npos) << err;
    EXPECT_FALSE(file_exists("/tmp/LCK"));
}

TEST_F(TemplateTest, StaleLockIsBrokenAfterTenAttempts)
{
    write_template("index.asp", "<% nvram_get(K); %>");
    ASSERT_TRUE(write_file_atomic("/tmp/LCK", ""));
    clock_use_fake(true);
    int64_t before = monotonic_ms();
    testing::internal::CaptureStderr();
    EXPECT_EQ(update_www("index.asp", 0), 1000);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_GE(monotonic_ms() - before, 2000);
    EXPECT_NE(err.find("FAIL: index.asp"), std::string::npos) << err;
    EXPECT_EQ(served("index.asp"), "1");
    EXPECT_FALSE(file_exists("/tmp/LCK"));
}

TEST_F(TemplateTest, PageNamesStayInsideTheTrees)
{
    // A name that leaves the tree must neither delete nor write anything outside it.
    ASSERT_TRUE(write_file_atomic("/tmp/keep", "keep"));
    write_template("x.asp", "x");
    for (const char *name : {"../keep", "asp/../../keep", "/tmp/keep", "..", "a\nb", "%2e%2e/keep", ""})
        EXPECT_EQ(update_www(name, 0), 1000) << name;
    EXPECT_EQ(read_file("/tmp/keep").value_or(""), "keep");
    EXPECT_EQ(update_www(nullptr, 0), 1000);
}

TEST_F(TemplateTest, DoFileCopiesToTheDescriptorAfterTheBufferedHead)
{
    std::string body(20000, 'b');
    ASSERT_TRUE(write_file_atomic("/tmp/www/big.bin", body));
    FILE *f = tmpfile();
    ASSERT_NE(f, nullptr);
    fputs("HEAD\n", f);  // still in the stream's buffer
    do_file("/tmp/www/big.bin", f);
    do_file("/tmp/www/none.bin", f);
    do_file("/tmp/www/big.bin", nullptr);
    fflush(f);
    rewind(f);
    std::string got;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        got.append(buf, n);
    fclose(f);
    EXPECT_EQ(got, "HEAD\n" + body);
}

// ---- concurrency ----

class TemplateThreadsTest : public TemplateTest {};

TEST_F(TemplateThreadsTest, ReaderNeverMeetsAMissingOrPartialPage)
{
    const std::string text(100000, 'p');
    write_template("asp/big.asp", text + "<% nvram_get(K); %>");
    ASSERT_EQ(update_www("asp/big.asp", 0), 1000);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 40; ++i) {
            set("K", i % 2 ? "1" : "2");
            update_www("asp/big.asp", 0);
        }
        done = true;
    });
    int bad = 0, reads = 0;
    while (!done) {
        std::string page = served("asp/big.asp");
        ++reads;
        if (page != text + "1" && page != text + "2")
            ++bad;
    }
    writer.join();
    EXPECT_EQ(bad, 0) << "of " << reads << " reads";
}

TEST_F(TemplateThreadsTest, GeneratorsTakeTurns)
{
    // Each expansion of the page runs two scripted commands; interleaved pairs would show two
    // generators at work at the same time.
    set("Network.Interface.I1.Interface", "wlan0");
    write_template("asp/scan.asp", "<% ap(); %>");
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 15; ++i)
                EXPECT_EQ(update_www("asp/scan.asp", 0), 1000);
        });
    for (std::thread &t : threads)
        t.join();
    std::vector<std::string> cmds = sim_recorded_commands();
    ASSERT_EQ(cmds.size(), 60u);
    for (size_t i = 0; i < cmds.size(); ++i)
        EXPECT_EQ(cmds[i].rfind(i % 2 ? "iwlist" : "ifconfig", 0), 0u) << i << ": " << cmds[i];
    EXPECT_EQ(served("asp/scan.asp").rfind("<table>", 0), 0u);
}

TEST_F(TemplateThreadsTest, EachRedirectSendsItsOwnTags)
{
    write_template("asp/autoredirect.asp", "tags=<% auto_redirect(event); %>;" + std::string(5000, '.'));
    auto run = [](const std::string &tags, int *wrong) {
        for (int i = 0; i < 20; ++i) {
            FILE *f = tmpfile();
            do_redirect(f, tags.c_str());
            rewind(f);
            char buf[64] = {};
            size_t n = fread(buf, 1, sizeof buf - 1, f);
            fclose(f);
            if (std::string(buf, n).rfind("tags=" + tags + ";", 0) != 0)
                ++*wrong;
        }
    };
    int wrong_a = 0, wrong_b = 0;
    std::thread a(run, "[SYSTEM_RESTART]", &wrong_a);
    std::thread b(run, "[NETWORK_RESTART]", &wrong_b);
    a.join();
    b.join();
    EXPECT_EQ(wrong_a, 0);
    EXPECT_EQ(wrong_b, 0);
}

}  // namespace
