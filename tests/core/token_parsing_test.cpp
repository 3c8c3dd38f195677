#include "core/token_parsing.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace camcgi;

namespace {
struct ListDeleter {
    void operator()(TokenList *list) const { free_token(list); }
};
using ListPtr = std::unique_ptr<TokenList, ListDeleter>;

std::vector<std::string> tokens_of(const TokenList &list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.count; ++i)
        out.push_back(list.tokens[i] ? list.tokens[i] : "<null>");
    return out;
}

struct SplitCase {
    const char *text;
    const char *delimiters;
    std::vector<std::string> tokens;
};

const SplitCase kSplitCases[] = {
    {"a,b", ",", {"a", "b"}},
    {"a,", ",", {"a", ""}},
    {",a", ",", {"", "a"}},
    {"a,,b", ",", {"a", "", "b"}},
    {"", ",", {""}},
    {",", ",", {"", ""}},
    {"admin", ",", {"admin"}},
    {"a,b\nc", ",", {"a", "b"}},        // without "\n" among the delimiters the text ends there
    {"\na,b", ",", {""}},
    {"a,b\nc", ",\n", {"a", "b", "c"}},
    {"a\n", "\n", {"a", ""}},
    {"1:2;3:4", ":;", {"1", "2", "3", "4"}},
    {"08:00-12:00 ,x", " -,", {"08:00", "12:00", "", "x"}},
    {"a,b", "", {"a,b"}},
};

TEST(TokenParsingTest, SplitsIntoTokensKeepingEmptyOnes)
{
    for (const SplitCase &c : kSplitCases) {
        ListPtr list(token_parsing(c.text, c.delimiters));
        ASSERT_NE(list, nullptr) << c.text;
        EXPECT_EQ(tokens_of(*list), c.tokens) << "text \"" << c.text << "\" delimiters \"" << c.delimiters << "\"";
    }
}

TEST(TokenParsingTest, LeavesTheTextUnchanged)
{
    char text[] = "a,b\nc";
    ListPtr list(token_parsing(text, ","));
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(text, "a,b\nc");
    EXPECT_NE(list->tokens[0], text);  // tokens are copies
}

TEST(TokenParsingTest, AcceptsAtMostAThousandTokens)
{
    ListPtr full(token_parsing(std::string(999, ',').c_str(), ","));
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->count, TOKEN_MAX);
    for (int i = 0; i < full->count; ++i)
        EXPECT_STREQ(full->tokens[i], "") << i;

    std::string words;
    for (int i = 0; i < TOKEN_MAX; ++i)
        words += (i ? "," : "") + std::to_string(i);
    ListPtr numbered(token_parsing(words.c_str(), ","));
    ASSERT_NE(numbered, nullptr);
    EXPECT_STREQ(numbered->tokens[TOKEN_MAX - 1], "999");

    // One more token refuses the whole text; the sanitizer build checks nothing made so far leaks.
    EXPECT_EQ(token_parsing(std::string(1000, ',').c_str(), ","), nullptr);
    EXPECT_EQ(token_parsing((words + ",x").c_str(), ","), nullptr);
    // Delimiters past the newline do not count.
    ListPtr cut(token_parsing((std::string(999, ',') + "\n,,").c_str(), ","));
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->count, TOKEN_MAX);
}

TEST(TokenParsingTest, NullInputsGiveNoList)
{
    EXPECT_EQ(token_parsing(nullptr, ","), nullptr);
    EXPECT_EQ(token_parsing("a,b", nullptr), nullptr);
    free_token(nullptr);
}
}
