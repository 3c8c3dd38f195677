// The prepared row search against the walk with match(): over every row of the library's tables
// and spellings made from each row's own patterns, over literal paths and the rows they reach,
// and over every short text of a small alphabet against patterns of every form.
#include "core/row_search.h"

#include "core/dispatch_second.h"
#include "core/mime_tables_second.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace camcgi;

namespace {

struct Table {
    const char *name;
    MimeHandlerRow *rows;
};

const Table kTables[] = {
    {"mime_web_handlers", mime_web_handlers},
    {"mime_handlers", mime_handlers},
    {"vg_tMimeBraskWebHandlers", vg_tMimeBraskWebHandlers},
    {"vg_tMimeKiropHandlers", vg_tMimeKiropHandlers},
};

// Texts a pattern's alternatives stand for: each run and "?" filled a few ways, with the
// neighbours a text may have around a literal.
void add_spellings(const char *pattern, std::vector<std::string> &out)
{
    if (!pattern)
        return;
    const char *fills[][3] = {{"", "", ""}, {"a/", "x", "b"}, {"d/e/", "yz", "c"}};
    std::string all(pattern);
    size_t start = 0;
    while (start <= all.size()) {
        size_t bar = all.find('|', start);
        std::string alt = all.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        for (const auto &f : fills) {
            std::string text;
            for (size_t i = 0; i < alt.size(); ++i) {
                if (alt.compare(i, 2, "**") == 0) {
                    text += f[0];
                    ++i;
                } else if (alt[i] == '*') {
                    text += f[1];
                } else if (alt[i] == '?') {
                    text += f[2];
                } else {
                    text += alt[i];
                }
            }
            out.push_back(text);
            out.push_back(text + "x");
            out.push_back("x" + text);
            if (!text.empty()) {
                out.push_back(text.substr(1));
                out.push_back(text.substr(0, text.size() - 1));
            }
        }
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
}

const char *const kPaths[] = {
    "", "/", "index.asp", "index.asp2", "asp/view.asp", "a.aspx", "x.asp.bak", "edevicedesc.xml",
    "cgi-bin/folderlist.cgi", "setparam.cgi", "param.cgi", "cgi-bin/param.cgi", "config.cgi", "admin/x.asp",
    "admin/a/x.asp", "viewer/y.asp", "root/z.asp", "js/a/b.js", "js/jquery-1.10.2.min.map", "x/ConfigMng",
    "ConfigMng", "a.ts", "a.m3u8", "video.mjpg", "image.jpg", "version.shtml", "index.html", "asp/var.js",
    "config/camera_info.cgi", "video/mjpg.cgi", "ptz/ptz_move.cgi", "newui/asp/view.asp", "greece/zeus",
    "config/thermal_detection.cgi", "config/thermal_detection.cgix", "cgi-bin/admin/settings/page.html",
};

TEST(RowSearch, AgreesWithTheWalkOverEveryRowOfTheLibrarysTables)
{
    for (const Table &t : kTables) {
        ASSERT_NE(prepared_row_search(t.rows), nullptr) << t.name << " is prepared when filled";
        std::vector<std::string> texts(std::begin(kPaths), std::end(kPaths));
        for (const MimeHandlerRow *r = t.rows; r->pattern && r->pattern[0]; ++r) {
            add_spellings(r->pattern, texts);
            add_spellings(r->alt_pattern, texts);
        }
        for (const std::string &text : texts)
            for (int alt = 0; alt <= 1; ++alt)
                EXPECT_EQ(find_table_row(t.rows, text.c_str(), alt), walk_table_row(t.rows, text.c_str(), alt))
                    << t.name << " text '" << text << "' alternatives " << alt;
    }
}

struct Reach {
    MimeHandlerRow *table;
    const char *path;
    int try_alternative;
    const char *pattern;  // of the row reached; null for none
};

TEST(RowSearch, PathsReachTheFirstRowThatTakesThem)
{
    const Reach kReach[] = {
        {mime_handlers, "cgi-bin/folderlist.cgi", 0, "**folderlist.cgi**"},
        {mime_handlers, "setparam.cgi", 0, "**setparam.cgi**"},
        {mime_handlers, "setparam.cgi", 1, "**config.cgi**"},  // its alternative "**param.cgi**" stands earlier
        {mime_handlers, "param.cgi", 0, nullptr},
        {mime_handlers, "param.cgi", 1, "**config.cgi**"},
        {mime_handlers, "cgi-bin/innerconfig.cgi", 0, "**innerconfig.cgi**"},
        {mime_handlers, "js/a/b.js", 0, "**.js"},
        {mime_handlers, "js/jquery-1.10.2.min.map", 0, "js/jquery-1.10.2.min.map"},
        {mime_handlers, "a/ConfigMng", 0, "**ConfigMng"},
        {mime_handlers, "/", 0, "/"},
        {mime_handlers, "index.html", 1, nullptr},
        {mime_handlers, "cgi-bin/image.jpg", 0, "**image.jpg**"},  // a CGI row before the file row "**.jpg"
        {mime_web_handlers, "index.asp", 0, "index.asp"},
        {mime_web_handlers, "admin/x.asp", 0, "admin/*.asp"},
        {mime_web_handlers, "admin/a/x.asp", 0, "**.asp**"},
        {mime_web_handlers, "asp/view.asp", 0, "asp/view.asp"},
        {vg_tMimeKiropHandlers, "config/camera_info.cgi", 0, "config/camera_info.cgi**"},
        {vg_tMimeKiropHandlers, "ptz/ptz_move.cgi", 0, nullptr},
        {vg_tMimeKiropHandlers, "ptz/ptz_move.cgi", 1, "config/ptz_move.cgi**"},
        {vg_tMimeKiropHandlers, "config/thermal_detection.cgix", 0, nullptr},  // its row has no run at the end
        {vg_tMimeBraskWebHandlers, "asp/var.js", 0, "asp/var.js"},
    };
    for (const Reach &c : kReach) {
        const MimeHandlerRow *row = find_table_row(c.table, c.path, c.try_alternative);
        EXPECT_STREQ(row ? row->pattern : nullptr, c.pattern) << c.path << " alternatives " << c.try_alternative;
    }
}

MimeHandlerRow row_of(const char *pattern, const char *alt = nullptr)
{
    return {pattern, alt, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0};
}

// Every short text over a, b and "/" against rows of every form, in an order where general
// rows, literals and alternatives stand before and after each other.
TEST(RowSearch, AgreesWithTheWalkOverEveryShortText)
{
    MimeHandlerRow table[] = {
        row_of("a?b"),     row_of("ab**", "**b/"), row_of("**ba"),  row_of("b|a/|"),   row_of("**a/b**"),
        row_of("*/a"),     row_of("bb"),           row_of("**bab**"), row_of("a|**a"), row_of("b**", "a**"),
        row_of("**/"),     row_of("***a"),         row_of("a/**"),  row_of("**"),      row_of(""),
    };
    const char alphabet[] = {'a', 'b', '/'};
    RowSearch search(table);
    EXPECT_EQ(search.rows(), 14u);
    std::vector<std::string> texts = {""};
    for (size_t n = 0; n < texts.size(); ++n)
        if (texts[n].size() < 6)
            for (char c : alphabet)
                texts.push_back(texts[n] + c);
    for (const std::string &text : texts) {
        for (int alt = 0; alt <= 1; ++alt) {
            MimeHandlerRow *walked = walk_table_row(table, text.c_str(), alt);
            size_t found = search.find(text.c_str(), alt != 0);
            EXPECT_EQ(found, walked ? static_cast<size_t>(walked - table) : search.rows())
                << "text '" << text << "' alternatives " << alt;
        }
    }
}

TEST(RowSearch, MarkedRowsAreListedInTableOrder)
{
    MimeHandlerRow table[] = {row_of("a**"), row_of("Video/MJPG.cgi**"), row_of("b"), row_of("video/mjpg.cgi**"),
                              row_of("")};
    RowSearch search(table, offers_custom_urls);
    ASSERT_EQ(search.marked_rows().size(), 2u);
    EXPECT_EQ(search.marked_rows()[0], 1);
    EXPECT_EQ(search.marked_rows()[1], 3);
    EXPECT_EQ(search.find(nullptr, true), search.rows());
}
}  // namespace
