// The pure conversions of the Kirop settings CGIs, as tables of literal cases: motion windows
// between pixels and the detector's 0..9999 scale, access-list ranges and positions, and the
// DDNS provider words.
#include "kirop/access_list_cgis.h"
#include "kirop/motion_cgi.h"
#include "kirop/network_cgis.h"
#include "settings/profile_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

class WindowConversion : public testing::Test {
protected:
    void SetUp() override
    {
        saved_ = vg_tMaxResolution;
        vg_tMaxResolution = {1920, 1080};
    }
    void TearDown() override { vg_tMaxResolution = saved_; }

private:
    MaxResolution saved_{};
};

TEST_F(WindowConversion, DetectorCornersBecomePixelWindowsClampedAndAtLeastTen)
{
    struct Case {
        int left, top, right, bottom;
        const char *text;
    } cases[] = {
        {0, 0, 1000, 1600, "0,0,192,172"},
        {0, 0, 9999, 9999, "0,0,1920,1080"},
        {0, 0, 0, 0, "0,0,10,10"},            // raised to 10
        {5000, 5000, 5001, 5001, "960,540,10,10"},
        {9999, 9999, 0, 0, "1920,1080,1920,1080"},  // the size of a reversed window is its distance
        {-50, 20000, 30000, -9999, "0,1080,1920,1080"},  // clamped to the picture
    };
    for (const Case &c : cases) {
        char out[kWindowTextSize];
        EXPECT_STREQ(g_F_s_ConvertWindowParam(c.left, c.top, c.right, c.bottom, out), c.text) << c.text;
    }
    EXPECT_EQ(g_F_s_ConvertWindowParam(0, 0, 10, 10, nullptr), nullptr);
}

TEST_F(WindowConversion, PixelWindowsInsideThePictureBecomeCornerAndSize)
{
    struct Case {
        const char *text;
        int ok, x = 0, y = 0, w = 0, h = 0;
    } cases[] = {
        {"0,0,1920,1080", 1, 0, 0, 9999, 9999},
        {"100,100,400,300", 1, 520, 925, 2083, 2777},
        {"1910,1070,10,10", 1, 9946, 9906, 52, 92},
        {"0,0,10,10", 1, 0, 0, 52, 92},
        {"1900,0,40,40", 0},        // x + w beyond the width
        {"0,1050,40,40", 0},        // y + h beyond the height
        {"0,0,9,9", 0},             // below 10
        {"0,0,1921,10", 0},
        {"0,0,10", 0},
        {"0,0,10,10,", 0},
        {"0,0,10,10,10", 0},
        {",0,10,10", 0},
        {"+1,0,10,10", 0},
        {"0,0,4294967306,10", 0},   // would wrap to 10 in 32 bits
        {"10", 0},
        {"", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        int x = -1, y = -1, w = -1, h = -1;
        ASSERT_EQ(g_F_n_GetWindowParam(c.text, &x, &y, &w, &h), c.ok);
        if (c.ok) {
            EXPECT_EQ(x, c.x);
            EXPECT_EQ(y, c.y);
            EXPECT_EQ(w, c.w);
            EXPECT_EQ(h, c.h);
        }
    }
}

TEST_F(WindowConversion, APictureOfUnknownSizeRefusesEveryWindow)
{
    vg_tMaxResolution = {0, 0};
    int x, y, w, h;
    EXPECT_EQ(g_F_n_GetWindowParam("0,0,0,0", &x, &y, &w, &h), 0);
    EXPECT_EQ(g_F_n_GetWindowParam("0,0,10,10", &x, &y, &w, &h), 0);
    char out[kWindowTextSize];
    EXPECT_STREQ(g_F_s_ConvertWindowParam(0, 0, 9999, 9999, out), "0,0,0,0");
}

TEST(AccessListConversion, RangesAreStoredLowFirst)
{
    struct Case {
        const char *range;
        std::optional<std::string> stored;
    } cases[] = {
        {"10.0.0.1~10.0.0.9", "10.0.0.1-10.0.0.9"},
        {"10.0.0.9~10.0.0.1", "10.0.0.1-10.0.0.9"},
        {"10.0.0.5~10.0.0.5", "10.0.0.5-10.0.0.5"},
        {"fe80::9~fe80::1", "fe80::1-fe80::9"},
        {"10.0.0.1-10.0.0.9", std::nullopt},
        {"10.0.0.1~", std::nullopt},
        {"10.0.0.1~fe80::1", std::nullopt},
        {"10.0.0.1~10.0.0.2~10.0.0.3", std::nullopt},
        {"10.0.0.256~10.0.0.1", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(camcgi::stored_range(c.range), c.stored) << c.range;
}

TEST(AccessListConversion, PositionsAreZeroOrLeadingDigitsOfOneOrMore)
{
    struct Case {
        const char *text;
        std::optional<size_t> index;
    } cases[] = {
        {"0", 0},        {"1", 1},          {"12", 12},           {"3x", 3},           {"007", 7},
        {"00", std::nullopt}, {"0x", std::nullopt}, {"abc", std::nullopt}, {"-2", std::nullopt},
        {"", std::nullopt},   {" 1", std::nullopt}, {"99999999999999999999", SIZE_MAX},
    };
    for (const Case &c : cases)
        EXPECT_EQ(camcgi::list_index(c.text), c.index) << c.text;
}

TEST(DdnsProviderWords, StandForTheirHostNamesBothWays)
{
    struct Case {
        const char *word, *server;
    } in[] = {
        {"braskddns", camcgi::kBraskDdnsHost}, {"BraskDDNS", camcgi::kBraskDdnsHost},
        {"dyndns", camcgi::kDynDnsHost},       {"DynDNS", camcgi::kDynDnsHost},
        {"ddns.example.net", "ddns.example.net"}, {"", ""},
    };
    for (const Case &c : in)
        EXPECT_EQ(camcgi::ddns_server_for(c.word), c.server) << c.word;
    struct Out {
        const char *server, *word;
    } out[] = {
        {camcgi::kBraskDdnsHost, "braskddns"}, {"DDNS.BRASKCAM.NET", "braskddns"},
        {camcgi::kDynDnsHost, "dyndns"},       {camcgi::kOldDynDnsHost, "dyndns"},
        {"Members.DynDNS.com", "dyndns"},      {"ddns.example.net", "ddns.example.net"},
        {"braskddns", "braskddns"},            {"", ""},
    };
    for (const Out &c : out)
        EXPECT_EQ(camcgi::ddns_word_for(c.server), c.word) << c.server;
}

}  // namespace
