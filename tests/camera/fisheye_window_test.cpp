// The window texts of Fisheye.F<n>.Pos read into a profile's table of four windows, and the
// M3C curve of tilt ceilings and wall radii against fisheye_expected.py's own computation.
#include "camera/fisheye.h"
#include "tests/camera/fisheye_expected.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace camcgi;

namespace {

struct M3CReadCase {
    const char *text;
    M3CWindows windows;
};

bool same(const FisheyeWindowPos &a, const FisheyeWindowPos &b)
{
    return a.pan == b.pan && a.tilt == b.tilt && a.zoom == b.zoom && a.param1 == b.param1 && a.param2 == b.param2 &&
           a.param3 == b.param3;
}

std::string shown(const M3CWindows &t)
{
    return m3c_window_text(t, 4);
}

TEST(FisheyeWindowText, M3CReaderByLiteralCases)
{
    const M3CReadCase cases[] = {
        {"", {}},
        {"(1,2,0.5,0.65,0,0)", {{{1, 2, 0.5f, 0.65f, 0, 0}}}},
        {"(1,2,0.5,0.65,0,0),(-3,-4,1.5,0.65,0.1,0.2)", {{{1, 2, 0.5f, 0.65f, 0, 0}, {-3, -4, 1.5f, 0.65f, 0.1f, 0.2f}}}},
        // An incomplete piece is not counted, but what it yielded stays in its slot.
        {"(1,2,0.5,0.65,0,0),(5,5)", {{{1, 2, 0.5f, 0.65f, 0, 0}, {5, 5, 0, 0, 0, 0}}}},
        {"(5,5),(1,2,0.5,0.65,0,0)", {{{1, 2, 0.5f, 0.65f, 0, 0}}}},
        // A fifth window is never read.
        {"(1,1,1,1,1,1),(2,2,2,2,2,2),(3,3,3,3,3,3),(4,4,4,4,4,4),(5,5,5,5,5,5)",
         {{{1, 1, 1, 1, 1, 1}, {2, 2, 2, 2, 2, 2}, {3, 3, 3, 3, 3, 3}, {4, 4, 4, 4, 4, 4}}}},
        // Pieces are whatever lies between parentheses; blanks before a number are skipped.
        {"junk(1, 2, 0.5, 0.65, 0, 0)junk", {{{1, 2, 0.5f, 0.65f, 0, 0}}}},
        {"1,2,3,4,5,6", {{{1, 2, 3, 4, 5, 6}}}},
        {"((7,8,0.7,0,0,0)))", {{{7, 8, 0.7f, 0, 0, 0}}}},
        // A number beyond 32 bits, or a real that is not a finite single-precision number, is a field not found.
        {"(2147483647,-2147483648,3.6,0,0,0)", {{{INT32_MAX, INT32_MIN, 3.6f, 0, 0, 0}}}},
        {"(2147483648,1,1,1,1,1)", {}},
        {"(1,99999999999999999999,1,1,1,1)", {{{1, 0, 0, 0, 0, 0}}}},
        {"(1,2,nan,1,1,1)", {{{1, 2, 0, 0, 0, 0}}}},
        {"(1,2,1e39,1,1,1)", {{{1, 2, 0, 0, 0, 0}}}},
        {"(1,2,inf,1,1,1),(3,4,0.5,0,0,0)", {{{3, 4, 0.5f, 0, 0, 0}}}},
        {"(1 ,2,0.5,0,0,0)", {{{1, 0, 0, 0, 0, 0}}}},
    };
    for (const M3CReadCase &c : cases) {
        M3CWindows table{};
        read_m3c_windows(c.text, table);
        bool equal = true;
        for (size_t i = 0; i < table.size(); ++i)
            equal = equal && same(table[i], c.windows[i]);
        EXPECT_TRUE(equal) << "'" << c.text << "' read as " << shown(table) << ", not " << shown(c.windows);
    }
}

TEST(FisheyeWindowText, Hi3519ReaderByLiteralCases)
{
    struct Case {
        const char *text;
        HI3519Windows windows;
    } cases[] = {
        {"", {}},
        {"(270,190,2500,4095)", {{{270, 190, 2500, 4095}}}},
        {"(0,180,4095,4095),(180,180,4095,4095)", {{{0, 180, 4095, 4095}, {180, 180, 4095, 4095}}}},
        {"(1,2,3,4),(9,9,9)", {{{1, 2, 3, 4}, {9, 9, 9, 0}}}},
        {"(1,2,3,4),(5,6,7,8),(9,10,11,12),(13,14,15,16),(17,18,19,20)",
         {{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}}},
        {"(1,2,3.5,4)", {{{1, 2, 3, 0}}}},
        {"(1,2,3,-4294967296),(5,6,7,8)", {{{5, 6, 7, 8}}}},
    };
    for (const Case &c : cases) {
        HI3519Windows table{};
        read_hi3519_windows(c.text, table);
        EXPECT_EQ(hi3519_window_text(table, 4), hi3519_window_text(c.windows, 4)) << "'" << c.text << "'";
    }
}

TEST(FisheyeWindowText, M3CWritesRealsWithSixDecimals)
{
    M3CWindows table{{{-45, 25, 3.6f, 0.65f, 0, 0}, {1, 2, 0.01f, 0, 0, 0.8f}}};
    EXPECT_EQ(m3c_window_text(table, 2), "(-45,25,3.600000,0.650000,0.000000,0.000000),(1,2,0.010000,0.000000,0.000000,0.800000)");
    EXPECT_EQ(m3c_window_text(table, 0), "");
}

TEST(FisheyeCurve, MatchesTheIndependentComputation)
{
    std::vector<std::vector<std::string>> cases = fisheye_test::cases_of("curve", 3);
    ASSERT_GT(cases.size(), 10u) << "no cases from fisheye_expected.py";
    for (const std::vector<std::string> &c : cases) {
        double zoom = std::strtod(c[0].c_str(), nullptr), extra = std::strtod(c[1].c_str(), nullptr);
        EXPECT_DOUBLE_EQ(s_F_d_FisheyeM3C_ZoomCurve(zoom, extra), std::strtod(c[2].c_str(), nullptr))
            << "K(" << c[0] << ", " << c[1] << ")";
    }
    // The values the dewarper's documentation gives for the tilt ceiling.
    const std::pair<double, int> ceilings[] = {{0.01, 61}, {0.1, 57}, {0.5, 42}, {0.74, 36}, {1.0, 31}, {1.6, 24}, {3.6, 12}};
    for (auto [zoom, tilt] : ceilings)
        EXPECT_EQ(s_F_n_FisheyeM3C_ZoomCurveRound(zoom), tilt) << zoom;
}

}  // namespace
