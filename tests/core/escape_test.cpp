#include "core/escape.h"

#include <gtest/gtest.h>

#include <string>

using namespace camcgi;

namespace {
struct EscapeCase {
    std::string text;
    std::string html;             // escape_html
    std::string html_keep_breaks; // escape_html_keep_breaks
    std::string js;               // escape_js_string
};

const EscapeCase kCases[] = {
    {"plain text", "plain text", "plain text", "plain text"},
    {"", "", "", ""},
    {"a & b", "a &amp; b", "a &amp; b", "a & b"},
    {"<b>x</b>", "&lt;b&gt;x&lt;/b&gt;", "&lt;b&gt;x&lt;/b&gt;", "<b>x<\\/b>"},
    {"say \"hi\"", "say &quot;hi&quot;", "say &quot;hi&quot;", "say \\\"hi\\\""},
    {"it's", "it&#39;s", "it&#39;s", "it\\'s"},
    {"a\\b", "a\\b", "a\\b", "a\\\\b"},
    {"line1\nline2\r\n", "line1\nline2\r\n", "line1\nline2\r\n", "line1\\nline2\\r\\n"},
    {"one <br/> two", "one &lt;br/&gt; two", "one <br/> two", "one <br/> two"},
    // Only the exact "<br/>" is kept: other spellings and any other tag stay text.
    {"<br>", "&lt;br&gt;", "&lt;br&gt;", "<br>"},
    {"<BR/>", "&lt;BR/&gt;", "&lt;BR/&gt;", "<BR/>"},
    {"<br />", "&lt;br /&gt;", "&lt;br /&gt;", "<br />"},
    {"<br/<br/>>", "&lt;br/&lt;br/&gt;&gt;", "&lt;br/<br/>&gt;", "<br/<br/>>"},
    {"</script><script>alert(1)</script>", "&lt;/script&gt;&lt;script&gt;alert(1)&lt;/script&gt;",
     "&lt;/script&gt;&lt;script&gt;alert(1)&lt;/script&gt;", "<\\/script><script>alert(1)<\\/script>"},
    {"<!--<script>", "&lt;!--&lt;script&gt;", "&lt;!--&lt;script&gt;", "\\x3C!--<script>"},
    {"\xE2\x80\xA8|\xE2\x80\xA9", "\xE2\x80\xA8|\xE2\x80\xA9", "\xE2\x80\xA8|\xE2\x80\xA9", "\\u2028|\\u2029"},
    {"DDNS \xE2\x80\x93 Free \xE4\xB8\xAD", "DDNS \xE2\x80\x93 Free \xE4\xB8\xAD", "DDNS \xE2\x80\x93 Free \xE4\xB8\xAD",
     "DDNS \xE2\x80\x93 Free \xE4\xB8\xAD"},
    {"100%s %d", "100%s %d", "100%s %d", "100%s %d"},
    {"&amp;", "&amp;amp;", "&amp;amp;", "&amp;"},
};

TEST(EscapeTest, EscapesForEachPlace)
{
    for (const EscapeCase &c : kCases) {
        EXPECT_EQ(escape_html(c.text), c.html) << c.text;
        EXPECT_EQ(escape_html_keep_breaks(c.text), c.html_keep_breaks) << c.text;
        EXPECT_EQ(escape_js_string(c.text), c.js) << c.text;
    }
}

// The message pages apply both in turn: HTML for innerHTML, then the string literal around it.
TEST(EscapeTest, HtmlThenScriptLeavesNoWayOutOfTheLiteral)
{
    std::string out = escape_js_string(escape_html_keep_breaks("a\"b'c\\d\ne</script><br/>"));
    EXPECT_EQ(out, "a&quot;b&#39;c\\\\d\\ne&lt;/script&gt;<br/>");
}
}
