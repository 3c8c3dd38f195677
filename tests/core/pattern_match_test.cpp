#include "camcgi/httpd.h"

#include <gtest/gtest.h>

namespace {
struct MatchCase {
    const char *pattern;
    const char *text;
    int expected;
};

const MatchCase kCases[] = {
    {"**.js", "js/a/b.js", 1},
    {"*.js", "js/a/b.js", 0},
    {"*.js", "b.js", 1},
    {"dir/*.asp", "dir/x.asp", 1},
    {"dir/*.asp", "dir/a/x.asp", 0},
    {"a?c", "abc", 1},
    {"a?c", "ac", 0},
    {"index.asp", "index.asp2", 0},
    {"index.asp", "index.asp", 1},
    {"**folderlist.cgi**", "cgi-bin/folderlist.cgi?y", 1},
    {"**folderlist.cgi**", "folderlist.cgi", 1},
    {"**folderlist.cgi**", "folderlist.cg", 0},
    {"one.cgi|two.cgi", "two.cgi", 1},
    {"one.cgi|two.cgi", "three.cgi", 0},
    {"", "", 1},
    {"", "x", 0},
    {"a|", "", 1},          // an empty alternative matches only the empty text
    {"?", "", 0},
    {"*", "", 1},
    {"*", "a/b", 0},
    {"**", "a/b", 1},
    {"Index.asp", "index.asp", 0},  // case-sensitive
    {"*/*/*.cgi", "a/b/c.cgi", 1},
    {"**.asp**", "asp/unknown.asp", 1},
    {"admin/*.asp", "admin/x/y.asp", 0},
    {"**image.jpg**", "image.jpg", 1},
};

TEST(PatternMatch, TableOfCases)
{
    for (const MatchCase &c : kCases)
        EXPECT_EQ(match(c.pattern, c.text), c.expected) << "pattern '" << c.pattern << "' text '" << c.text << "'";
}

TEST(PatternMatch, MatchOneUsesOnlyTheGivenLength)
{
    EXPECT_EQ(match_one("abc|def", 3, "abc"), 1);
    EXPECT_EQ(match_one("abc|def", 3, "def"), 0);
    EXPECT_EQ(match_one("abc", 0, ""), 1);
}

TEST(PatternMatch, NullArgumentsNeverMatch)
{
    EXPECT_EQ(match(nullptr, "a"), 0);
    EXPECT_EQ(match("a", nullptr), 0);
}
}
