// The platform's preset and number validators, against literal values.
#include "platform/validators.h"
#include "tests/platform/nvram_fixture.h"

#include <string>

namespace {

using PresetValidators = StoreRootTest;

TEST_F(PresetValidators, NamesAndNumbers)
{
    StoreOptions o = options();
    o.properties = {{"Properties.DynamicParam.MaxPreset", "12"}};
    ASSERT_TRUE(nvram_open(o));
    const std::string longest(63, 'n');
    const struct {
        const char *name;
        int result;
    } names[] = {
        {"Door", 1001}, {"Preset 12", 1001}, {"Tür", 1001}, {longest.c_str(), 1001}, {"", 1003}, {nullptr, 1003},
        // ":" and "~" separate the fields of a stored preset.
        {"a:b", 1003}, {"a~b", 1003}, {"a\nb", 1003}, {"a\tb", 1003}, {"a\x7f", 1003},
    };
    for (const auto &c : names)
        EXPECT_EQ(validate_presetname(c.name), c.result) << (c.name ? c.name : "(null)");
    EXPECT_EQ(validate_presetname((longest + "n").c_str()), 1003) << "64 characters";

    const struct {
        const char *number;
        int result;
    } numbers[] = {
        {"1", 1001}, {"12", 1001}, {"13", 1003}, {"0", 1003}, {"01", 1003}, {"-1", 1003}, {"+1", 1003},
        {"1x", 1003}, {"", 1003},  {nullptr, 1003}, {"99999999999999999999", 1003},
    };
    for (const auto &c : numbers)
        EXPECT_EQ(validate_presetno(c.number), c.result) << (c.number ? c.number : "(null)");
}

TEST(NumberForms, SignedUnsignedWholeAndFraction)
{
    const struct {
        const char *text;
        bool num, snum, fl, sfl;
    } cases[] = {
        {"0", true, true, true, true},       {"120", true, true, true, true},
        {"-5", false, true, false, true},    {"+7", false, true, false, true},
        {"1.5", false, false, true, true},   {"-0.5", false, false, false, true},
        {".5", false, false, true, true},    {"3.", false, false, true, true},
        {"1.2.3", false, false, false, false}, {".", false, false, false, false},
        {"-", false, false, false, false},   {"", false, false, false, false},
        {"1e3", false, false, false, false}, {" 1", false, false, false, false},
        {"--1", false, false, false, false}, {"0x10", false, false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(g_F_n_IsNumStr(c.text) != 0, c.num);
        EXPECT_EQ(g_F_n_IsSNumStr(c.text) != 0, c.snum);
        EXPECT_EQ(g_F_n_IsFloatStr(c.text) != 0, c.fl);
        EXPECT_EQ(g_F_n_IsSFloatStr(c.text) != 0, c.sfl);
    }
    EXPECT_FALSE(g_F_n_IsNumStr(nullptr) || g_F_n_IsSNumStr(nullptr) || g_F_n_IsFloatStr(nullptr) ||
                 g_F_n_IsSFloatStr(nullptr));
}

}  // namespace
