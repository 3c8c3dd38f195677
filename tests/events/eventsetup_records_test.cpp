// The event-setup record fields read as literal cases: weekday masks, the media field, the two
// time spans and the UNC split, and the forms a stored field and a share folder must have.
#include "events/eventsetup_records.h"
#include "storage/media_paths.h"

#include <gtest/gtest.h>

namespace {
using namespace camcgi;

TEST(EventSetupRecords, WeekdayMasksAndMediaCharacters)
{
    struct {
        const char *hex, *days;
    } weekdays[] = {{"3e", "0111110"}, {"7f", "1111111"}, {"01", "1000000"}, {"", "0000000"}, {"zz", "0000000"},
                    {"ff", "1111111"}};
    for (const auto &c : weekdays)
        EXPECT_EQ(setup_weekdays(c.hex), c.days) << c.hex;
    struct {
        char c;
        int no;
    } media[] = {{'f', 0}, {'0', 1}, {'9', 10}, {'a', 11}, {'e', 15}, {'F', 16}, {'x', 1}};
    for (const auto &c : media)
        EXPECT_EQ(setup_recorder_no(c.c), c.no) << c.c;
}

TEST(EventSetupRecords, TimeSpans)
{
    struct {
        const char *span, *start, *duration;
    } rules[] = {
        {"080000180000", "8:0", "10:0"},   {"220000020000", "22:0", "4:0"}, {"000000000000", "0:0", "24:0"},
        {"101530101530", "10:15", "24:0"}, {"083000083100", "8:30", "0:1"},
    };
    for (const auto &c : rules) {
        std::optional<SetupWindow> w = setup_rule_window(c.span);
        ASSERT_TRUE(w) << c.span;
        EXPECT_EQ(w->start + " " + w->duration, std::string(c.start) + " " + c.duration) << c.span;
    }
    EXPECT_FALSE(setup_rule_window("0000240000")) << "ten digits set no window";
    std::optional<SetupStartStop> r = setup_recording_window("083000240000");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->start + " " + r->stop, "08:30 24:00");
    EXPECT_FALSE(setup_recording_window("0000240000"));
    for (const char *bad : {"-1-1-1-1-1-1", "08000018000x", "250000010000", "240100000000", "086000100000",
                            "080060100000", "080000240001", " 80000180000"}) {
        EXPECT_FALSE(setup_span_ok(bad)) << bad;
        EXPECT_FALSE(setup_rule_window(bad)) << bad;
        EXPECT_FALSE(setup_recording_window(bad)) << bad;
    }
    EXPECT_TRUE(setup_span_ok("000000240000"));
}

TEST(EventSetupRecords, UncSplitAndFieldForms)
{
    struct {
        const char *unc, *host, *path, *folder;
    } cases[] = {
        {"\\\\nas\\video\\cam\\day", "nas", "video", "cam/day"},
        {"//nas/video", "nas", "video", ""},
        {"xxnas", "nas", "", ""},
        {"\\\\", "", "", ""},
        {"\\\\nas\\video\\", "nas", "video", ""},
    };
    for (const auto &c : cases) {
        UncParts p = split_unc(c.unc);
        EXPECT_EQ(p.host + "|" + p.path + "|" + p.folder, std::string(c.host) + "|" + c.path + "|" + c.folder) << c.unc;
    }
    EXPECT_EQ(split_unc("\\\\" + std::string(70, 'h')).host.size(), 63u);

    for (const char *ok : {"cam", "cam/day", "a.b/c"})
        EXPECT_TRUE(plain_subfolder(ok)) << ok;
    for (const char *bad : {"", "/cam", "cam/", "cam//day", "cam/../etc", ".", "a/./b"})
        EXPECT_FALSE(plain_subfolder(bad)) << bad;
    for (const char *ok : {"", "Name 1", "a|b", "x@y.z"})
        EXPECT_TRUE(setup_text_ok(ok)) << ok;
    for (const char *bad : {"a;b", "a,b", "a\rb", "a\nb", "a\x7f"})
        EXPECT_FALSE(setup_text_ok(bad)) << bad;
}

}  // namespace
