#include "camcgi/httpd.h"
#include "core/key_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace camcgi;

namespace {
// Parses text with init_cgi and ends the table when the test ends.
class KeyTableTest : public ::testing::Test {
protected:
    void TearDown() override { init_cgi(nullptr); }
    void parse(const std::string &text)
    {
        buffers_.emplace_back(text.begin(), text.end());
        buffers_.back().push_back('\0');
        init_cgi(buffers_.back().data());
    }
    std::string get(const char *name)
    {
        const char *v = get_cgi(name);
        return v ? v : "<absent>";
    }
    std::vector<std::vector<char>> buffers_;
};

struct UnescapeCase {
    const char *in;
    const char *out;
};

TEST(Unescape, TableOfCases)
{
    const UnescapeCase cases[] = {
        {"a+b%2Bc", "a b+c"},
        {"%41%42", "AB"},
        {"%2541", "%41"},  // a decoded "%" is never decoded again
        {"100%", "100%"},
        {"%4", "%4"},
        {"%zz", "%zz"},
        {"%4g1", "%4g1"},
        {"", ""},
        {"%%41", "%A"},
        {"%e2%82%ac", "\xe2\x82\xac"},
    };
    for (const UnescapeCase &c : cases) {
        std::string buf = c.in;
        std::vector<char> text(buf.begin(), buf.end());
        text.push_back('\0');
        unescape(text.data());
        EXPECT_STREQ(text.data(), c.out) << "input '" << c.in << "'";
    }
}

TEST_F(KeyTableTest, FirstValueOfANameWins)
{
    parse("a=1&a=2");
    EXPECT_EQ(get("a"), "1");
}

TEST_F(KeyTableTest, RootPrefixIsDropped)
{
    parse("root.Network.HTTP.Port=80&ROOT.x=1");
    EXPECT_EQ(get("Network.HTTP.Port"), "80");
    EXPECT_EQ(get("x"), "1");
}

TEST_F(KeyTableTest, DecodingComesBeforeTheSplit)
{
    parse("x=a+b%2Bc&y%3Dz=1&amp=%26");
    EXPECT_EQ(get("x"), "a b+c");
    EXPECT_EQ(get("y"), "z=1");
    EXPECT_EQ(get("amp"), "&");  // an encoded "&" never splits pieces
}

TEST_F(KeyTableTest, PiecesWithoutEqualsAndEmptyPiecesAreSkipped)
{
    parse("a&b=2");
    EXPECT_EQ(get("a"), "<absent>");
    EXPECT_EQ(get("b"), "2");
    init_cgi(nullptr);
    parse("&&c=3&&");
    EXPECT_EQ(get("c"), "3");
    EXPECT_EQ(key_table_size(), 1u);
}

TEST_F(KeyTableTest, NamesAreCaseSensitiveAndEmptyValuesKept)
{
    parse("Key=1&key=2&empty=");
    EXPECT_EQ(get("Key"), "1");
    EXPECT_EQ(get("key"), "2");
    EXPECT_EQ(get("empty"), "");
}

TEST_F(KeyTableTest, ClearedTableAnswersNothing)
{
    parse("a=1");
    init_cgi(nullptr);
    EXPECT_EQ(get_cgi("a"), nullptr);
    EXPECT_FALSE(key_table_exists());
    char name[] = "n", value[] = "v";
    set_cgi(name, value);  // no table: nothing happens
    EXPECT_EQ(get_cgi("n"), nullptr);
}

TEST_F(KeyTableTest, SecondParseIntoTheSameBufferKeepsEarlierPairsIntact)
{
    char buf[64];
    std::strcpy(buf, "first=one&shared=old");
    init_cgi(buf);
    std::strcpy(buf, "second=two&shared=new");  // overwrites the text the first pairs came from
    init_cgi(buf);
    EXPECT_EQ(get("first"), "one");
    EXPECT_EQ(get("shared"), "old");  // existing names keep their values
    EXPECT_EQ(get("second"), "two");
}

TEST_F(KeyTableTest, SecondParseBeyondFirstCapacityIsDropped)
{
    parse("a=1");  // capacity: two pieces... one piece plus one
    parse("b=2&c=3&d=4");
    EXPECT_EQ(get("a"), "1");
    EXPECT_EQ(key_table_size(), 2u);
}

TEST_F(KeyTableTest, ManyPiecesAndLongQueriesAreParsedWithoutOverrun)
{
    std::string many;
    for (int i = 0; i < 1000; ++i)
        many += "k" + std::to_string(i) + "=" + std::to_string(i) + "&";
    parse(many);
    EXPECT_EQ(get("k0"), "0");
    EXPECT_EQ(get("k999"), "999");
    EXPECT_EQ(key_table_size(), 1000u);
    init_cgi(nullptr);

    std::string amps(1000, '&');
    parse(amps);
    EXPECT_EQ(key_table_size(), 0u);
    init_cgi(nullptr);

    // 256 "&" in all (a count that wraps a byte), then letters to a length of 16 bytes' multiple.
    std::string wrapping;
    for (int i = 0; i < 100; ++i)
        wrapping += "k" + std::to_string(i) + "=" + std::to_string(i) + "&";
    wrapping += std::string(156, '&');
    wrapping += std::string(16 - wrapping.size() % 16, 'x');
    parse(wrapping);
    EXPECT_EQ(key_table_size(), 100u);
    EXPECT_EQ(get("k99"), "99");
    init_cgi(nullptr);

    parse("long=" + std::string(9999, 'x') + "&pct=%&pct2=%4&tail=%");
    EXPECT_EQ(get("long").size(), 9999u);
    EXPECT_EQ(get("pct"), "%");
    EXPECT_EQ(get("pct2"), "%4");
    EXPECT_EQ(get("tail"), "%");
}

TEST_F(KeyTableTest, EncodedNulEndsTheValue)
{
    parse("a=x%00y&b=2");
    EXPECT_EQ(get("a"), "x");
    EXPECT_EQ(get("b"), "2");
}

// cgi_in reads the query of a GET and the body of a POST from the request record.
class CgiInTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(cgi_lib_init(), 0);
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0);
        conn_ = {};
        conn_.fd = fds_[0];
        conn_.stream = fdopen(dup(fds_[0]), "r+");
    }
    void TearDown() override
    {
        init_cgi(nullptr);
        fclose(conn_.stream);
        close(fds_[0]);
        close(fds_[1]);
        cgi_lib_uninit();
    }
    int fds_[2];
    httpd_fd conn_;
};

TEST_F(CgiInTest, GetTakesTheTextAfterTheCgiName)
{
    EXPECT_EQ(cgi_in("GET", "/setparam.cgi?a=1&b=2", &conn_, 0, "setparam.cgi"), CGI_DONE);
    EXPECT_STREQ(get_cgi("a"), "1");
    EXPECT_STREQ(get_cgi("b"), "2");
}

TEST_F(CgiInTest, GetWithoutQueryGivesAnEmptyTable)
{
    EXPECT_EQ(cgi_in("get", "/ptz.cgi", &conn_, 0, "ptz.cgi"), CGI_DONE);
    EXPECT_TRUE(key_table_exists());
    EXPECT_EQ(key_table_size(), 0u);
}

TEST_F(CgiInTest, GetWhoseUrlLacksTheNameFails)
{
    EXPECT_EQ(cgi_in("GET", "/other.cgi?a=1", &conn_, 0, "setparam.cgi"), CGI_FAIL);
}

TEST_F(CgiInTest, MissingStreamFails)
{
    conn_.stream = nullptr;
    EXPECT_EQ(cgi_in("GET", "/x.cgi?a=1", &conn_, 0, "x.cgi"), CGI_FAIL);
    conn_.stream = fdopen(dup(fds_[0]), "r+");
}

TEST_F(CgiInTest, OverlongGetQueryIsCutToTheBuffer)
{
    std::string url = "/x.cgi?v=" + std::string(20000, 'y');
    EXPECT_EQ(cgi_in("GET", url.c_str(), &conn_, 0, "x.cgi"), CGI_DONE);
    ASSERT_NE(get_cgi("v"), nullptr);
    EXPECT_EQ(std::strlen(get_cgi("v")), POST_BUF_SIZE - 1 - 2);
}

TEST_F(CgiInTest, PostReadsTheBodyAndLeavesNothingBehind)
{
    const char body[] = "a=1&b=hello+world";
    ASSERT_EQ(write(fds_[1], body, sizeof body - 1), static_cast<ssize_t>(sizeof body - 1));
    EXPECT_EQ(cgi_in("POST", "/x.cgi", &conn_, static_cast<int>(sizeof body - 1), "x.cgi"), CGI_DONE);
    EXPECT_STREQ(get_cgi("b"), "hello world");
}

TEST_F(CgiInTest, PostWithShortBodyFails)
{
    ASSERT_EQ(write(fds_[1], "a=1", 3), 3);
    EXPECT_EQ(cgi_in("POST", "/x.cgi", &conn_, 50, "x.cgi"), CGI_FAIL);
}

TEST_F(CgiInTest, OtherMethodsParseNothing)
{
    EXPECT_EQ(cgi_in("HEAD", "/x.cgi?a=1", &conn_, 0, "x.cgi"), CGI_DONE);
    EXPECT_EQ(get_cgi("a"), nullptr);
}
}
