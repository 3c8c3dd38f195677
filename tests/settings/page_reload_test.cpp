#include "settings/pipeline.h"
#include "tests/settings/pipeline_fixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(PageReload, KeyListsMatchByPrefixOrWholeKeyIgnoringCase)
{
    struct Case {
        const char *key, *list;
        int exact, matches;
    };
    const Case cases[] = {
        {"HTTPS.Port", "HTTPS.", 0, 1},
        {"https.port", "HTTPS.", 0, 1},
        {"HTTPSX", "HTTPS.", 0, 0},
        {"Audio.A0.Enabled", "Audio.|", 0, 1},   // one item, "Audio."
        {"Network.RTP.R0", "Network.RTSP|Network.RTP", 0, 1},
        {"Network.RTSPort", "Network.RTSP|Network.RTP", 0, 1},
        {"Anything", "|", 0, 0},                  // empty items match nothing
        {"Anything", "", 0, 0},
        {"Anything.At.All", "*", 0, 1},
        {"Anything.At.All", "*", 1, 1},
        {"System.BoaPort", "System.BoaPort", 1, 1},
        {"system.boaport", "System.BoaPort", 1, 1},
        {"System.BoaPortX", "System.BoaPort", 1, 0},
        {"System.Boa", "System.BoaPort", 0, 0},
        {"Brand.ProdNbr", "Brand.Brand|Brand.ProdNbr", 1, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(check_validate_page(c.key, c.list, c.exact), c.matches) << c.key << " in '" << c.list << "' exact " << c.exact;
    EXPECT_EQ(check_validate_page(nullptr, "*", 0), 0);
    EXPECT_EQ(check_validate_page("x", nullptr, 0), 0);
}

TEST(PageReload, TheTableHoldsItsRowsEndedByANullKeyList)
{
    int rows = 0;
    std::multiset<std::string> pages;
    for (const PageReloadRow *row = validate_page_reloads; row->key_list; ++row, ++rows)
        pages.insert(row->page);
    EXPECT_EQ(rows, 28);
    EXPECT_EQ(pages.count("asp/onvifprofile.asp"), 2u);
    EXPECT_STREQ(validate_page_reloads[27].page, "asp/var.js");
    EXPECT_STREQ(validate_page_reloads[2].key_list, "Network.InterfaceSelectMode|Network.Wireless|Network.Interface.I1");
}

class PageMarks : public SettingsPipeline {};

TEST_F(PageMarks, AStoredKeyMarksThePagesThatDependOnIt)
{
    start();
    check_page_reload("System.BoaPort");
    std::set<std::string> marked;
    for (const PageReloadRow *row = validate_page_reloads; row->key_list; ++row)
        if (row->dirty)
            marked.insert(row->page);
    EXPECT_EQ(marked, (std::set<std::string>{"asp/view.asp", "asp/facedetection.asp", "asp/roi.asp",
                                             "asp/motion.asp", "asp/var.js"}));
}

TEST_F(PageMarks, TheBraskEditionRerendersOnlyItsScriptPage)
{
    start({{"Brand.Brand", "Brask"}});
    check_page_reload("System.BoaPort");
    check_page_reload("Time.TimeZone");
    EXPECT_EQ(dirty_count(), 1);
    EXPECT_TRUE(dirty("asp/var.js"));
}

TEST_F(PageMarks, RenderingClearsTheMarksOfTheRenderedPages)
{
    start();
    check_page_reload("Time.TimeZone");
    ASSERT_TRUE(dirty("asp/datetime.asp"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(page_reload(), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(dirty_count(), 0);
    EXPECT_NE(err.find("page_reload asp/datetime.asp"), std::string::npos) << err;
}

}  // namespace
