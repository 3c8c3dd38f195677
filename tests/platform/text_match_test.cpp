// The platform's regular-expression match with its groups, the field copy and letter case.
#include "platform/text_match.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextMatch, GroupsOfAMatchAreCopiedOutWithinTheirBuffers)
{
    const char *text = "Gate~x:17:0:0:0:0:0:0:0:0:home";
    regmatch_t m[13];
    ASSERT_EQ(regmatch(text, "(.*)~(.*):(.*):(.*):(.*):(.*):(.*):(.*):(.*):(.*):(.*):(.*)", m, 13), 1);
    char field[8];
    g_S_substr(field, sizeof field, text, static_cast<int>(m[1].rm_so), static_cast<int>(m[1].rm_eo));
    EXPECT_STREQ(field, "Gate");
    g_S_substr(field, sizeof field, text, static_cast<int>(m[3].rm_so), static_cast<int>(m[3].rm_eo));
    EXPECT_STREQ(field, "17");
    g_S_substr(field, sizeof field, text, static_cast<int>(m[12].rm_so), static_cast<int>(m[12].rm_eo));
    EXPECT_STREQ(field, "home");
    g_S_substr(field, 4, text, 0, 30);  // cut to the buffer
    EXPECT_STREQ(field, "Gat");

    EXPECT_EQ(regmatch("no fields", "(.*)~(.*):(.*)", m, 13), 0);
    EXPECT_EQ(regmatch("x", "(", m, 13), -1);
    EXPECT_EQ(regmatch("Error: disk full", "(Error[ :]{1,5}.{1,100})", nullptr, 0), 1);
    EXPECT_EQ(regmatch(nullptr, "x", m, 13), 0);
}

TEST(TextMatch, SubstringsStayWithinTheirSource)
{
    struct Case {
        int start, end;
        const char *copied;
    } cases[] = {{0, 2, "12"}, {3, 5, "45"}, {3, 99, "45"}, {-4, 1, "1"}, {4, 2, ""}, {9, 12, ""}};
    for (const Case &c : cases) {
        char out[16] = "unchanged";
        g_S_substr(out, sizeof out, "12:45", c.start, c.end);
        EXPECT_STREQ(out, c.copied) << c.start << "," << c.end;
    }
    char out[4] = "abc";
    g_S_substr(out, sizeof out, nullptr, 0, 2);
    EXPECT_STREQ(out, "");
}

TEST(TextMatch, LetterCaseChangesAsciiLettersOnly)
{
    std::string text = "<option value=\"1\">h264 / 1920x1080 \xC3\xA9</option>";
    EXPECT_STREQ(strtoupper(text.data()), "<OPTION VALUE=\"1\">H264 / 1920X1080 \xC3\xA9</OPTION>");
    EXPECT_STREQ(strtolower(text.data()), "<option value=\"1\">h264 / 1920x1080 \xC3\xA9</option>");
}

}  // namespace
