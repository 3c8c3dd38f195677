// The Kirop text validators with their messages, the IP range check and the user count.
#include "kirop/validators.h"
#include "platform/nvram.h"
#include "platform/platform.h"
#include "platform/syslog.h"
#include "tests/support/temp_root.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

using validator_fn = int (*)(const char *);

struct Told {
    int result;
    std::string out;                // standard output
    std::vector<std::string> log;   // system log lines
};

Told run(validator_fn fn, const char *text)
{
    syslog_ring_clear();
    testing::internal::CaptureStdout();
    int r = fn(text);
    return {r, testing::internal::GetCapturedStdout(), syslog_ring()};
}

const std::string k33(33, 'a');
const std::string k31(31, 'x');
const std::string k33Upper(33, 'A');

struct Case {
    const char *what;
    validator_fn fn;
    const char *text;
    int result;
    const char *message;  // the refusal, or nullptr when accepted
};

const Case kCases[] = {
    {"camera name of 32", g_F_b_ValidateCameraName, "Lobby-2-abcdefghijklmnopqrstuvwx", 1, nullptr},
    {"camera name lower case", g_F_b_ValidateCameraName, "lobby", 1, nullptr},
    {"camera name LOBBY-1", g_F_b_ValidateCameraName, "LOBBY-1", 1, nullptr},
    {"camera name of 33", g_F_b_ValidateCameraName, k33.c_str(), 0,
     "[KIROP] Length of camera name is incorrect. Length 33 is not in the range  1 ~ 32)"},
    {"empty camera name", g_F_b_ValidateCameraName, "", 0,
     "[KIROP] Length of camera name is incorrect. Length 0 is not in the range  1 ~ 32)"},
    {"camera name with a blank", g_F_b_ValidateCameraName, "Lobby 2", 0,
     "[KIROP] Camera name (Lobby 2) is invalid. (Valid characters: a-z,A-Z,0-9,-)"},
    {"camera name NULL", g_F_b_ValidateCameraName, nullptr, 0, "[KIROP] Camera name is NULL"},
    {"empty OSD label", g_F_b_ValidateOSDLabel, "", 1, nullptr},
    {"OSD label LOBBY-1", g_F_b_ValidateOSDLabel, "LOBBY-1", 1, nullptr},
    {"OSD label lower case", g_F_b_ValidateOSDLabel, "lobby", 0,
     "[KIROP] OSD label (lobby) is invalid. (Valid characters: A-Z,0-9,-)"},
    {"OSD label of 33", g_F_b_ValidateOSDLabel, k33Upper.c_str(), 0,
     "[KIROP] Length of OSD label is incorrect. Length 33 is not in the range  0 ~ 32)"},
    {"OSD label NULL", g_F_b_ValidateOSDLabel, nullptr, 0, "[KIROP] OSD label is NULL"},
    {"PPPoE user of the printable range", g_F_b_ValidatePPPoEUser, "!user~name", 1, nullptr},
    {"PPPoE user with a blank", g_F_b_ValidatePPPoEUser, "my user", 0,
     "[KIROP] PPPoE user (my user) is invalid. (Valid characters: !~~)"},
    {"PPPoE user of 31", g_F_b_ValidatePPPoEUser, k31.c_str(), 0,
     "[KIROP] Length of PPPoE user is incorrect. Length 31 is not in the range  1 ~ 30)"},
    {"DDNS user NULL", g_F_b_ValidateDDNSUser, nullptr, 0, "[KIROP] DDNS user is NULL"},
    {"DDNS user with a tab", g_F_b_ValidateDDNSUser, "dd\tns", 0,
     "[KIROP] DDNS user (dd\tns) is invalid. (Valid characters: !~~)"},
    {"PPPoE password", g_F_b_ValidatePPPoEPwd, "s3cr3t!", 1, nullptr},
    {"PPPoE password with a blank", g_F_b_ValidatePPPoEPwd, "my secret", 0,
     "[KIROP] PPPoE password is invalid. (Valid characters: !~~)"},
    {"empty DDNS password", g_F_b_ValidateDDNSPwd, "", 0,
     "[KIROP] Length of DDNS password is incorrect. Length 0 is not in the range  1 ~ 30)"},
    {"DDNS password with a byte above ~", g_F_b_ValidateDDNSPwd, "caf\xc3\xa9", 0,
     "[KIROP] DDNS password is invalid. (Valid characters: !~~)"},
    {"DDNS password NULL", g_F_b_ValidateDDNSPwd, nullptr, 0, "[KIROP] DDNS password is NULL"},
};

TEST(KiropValidators, AcceptOrRefuseWithTheirMessageOnStandardOutputAndInTheLog)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.what);
        Told t = run(c.fn, c.text);
        EXPECT_EQ(t.result, c.result);
        if (c.message) {
            EXPECT_EQ(t.out, std::string(c.message) + "\n");
            EXPECT_THAT(t.log, ElementsAre(c.message));
        } else {
            EXPECT_EQ(t.out, "");
            EXPECT_TRUE(t.log.empty());
        }
    }
}

TEST(KiropValidators, NoPasswordReachesAMessage)
{
    for (validator_fn fn : {g_F_b_ValidatePPPoEPwd, g_F_b_ValidateDDNSPwd})
        for (const char *secret : {"pass word", "p\x01ssword", "a-very-long-password-of-31-char"}) {
            SCOPED_TRACE(secret);
            Told t = run(fn, secret);
            EXPECT_EQ(t.result, 0);
            EXPECT_THAT(t.out, Not(HasSubstr(secret)));
            ASSERT_EQ(t.log.size(), 1u);
            EXPECT_THAT(t.log[0], Not(HasSubstr(secret)));
        }
}

TEST(KiropIpRange, OrderFamilyAndSwappedText)
{
    struct RangeCase {
        const char *range;
        int result;
        const char *swapped;  // written to out for 0
    } cases[] = {
        {"10.0.0.1~10.0.0.9", 1, nullptr},
        {"10.0.0.9~10.0.0.1", 0, "10.0.0.1~10.0.0.9"},
        {"10.0.0.5~10.0.0.5", 1, nullptr},
        {"9.255.255.255~10.0.0.0", 1, nullptr},  // as numbers, not as texts
        {"10.0.0.0~9.255.255.255", 0, "9.255.255.255~10.0.0.0"},
        {"fe80::2~fe80::10", 1, nullptr},
        {"2001:db8::ff~2001:db8::1", 0, "2001:db8::1~2001:db8::ff"},
        {"10.0.0.1~fe80::1", -1, nullptr},
        {"fe80::1~10.0.0.1", -1, nullptr},
        {"10.0.0.1", -1, nullptr},
        {"10.0.0.1~10.0.0.2~10.0.0.3", -1, nullptr},
        {"10.0.0.1~", -1, nullptr},
        {"~10.0.0.1", -1, nullptr},
        {"10.0.0.256~10.0.0.1", -1, nullptr},
        {"010.0.0.1~10.0.0.2", -1, nullptr},
        {"10.0.0.1~10.0.0.2\nx", -1, nullptr},
        {"host~10.0.0.1", -1, nullptr},
        {"", -1, nullptr},
    };
    for (const RangeCase &c : cases) {
        SCOPED_TRACE(c.range);
        char out[kIpRangeTextSize] = "untouched";
        EXPECT_EQ(g_F_n_ValidateIPRange(c.range, out), c.result);
        EXPECT_STREQ(out, c.swapped ? c.swapped : "untouched");
        EXPECT_EQ(g_F_n_ValidateIPRange(c.range, nullptr), c.result);
    }
    EXPECT_EQ(g_F_n_ValidateIPRange(nullptr, nullptr), -1);
    // The longest texts of two addresses fit the swapped range.
    const std::string wide = "ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255";
    char out[kIpRangeTextSize];
    ASSERT_EQ(g_F_n_ValidateIPRange((wide + "~::1").c_str(), out), 0);
    EXPECT_EQ(std::string(out), "::1~" + wide);
}

TEST(KiropUsers, CountsTheEntriesOfTheUserList)
{
    TempRoot root;
    PlatformOptions options;
    options.root = root.dir();
    options.simulate = true;
    ASSERT_TRUE(platform_start(options));
    for (auto [list, count] : std::vector<std::pair<const char *, int>>{
             {"admin", 1}, {"admin,guest,oper", 3}, {"", 1}, {"admin,,guest", 3}}) {
        nvram_set("user.username", list);
        EXPECT_EQ(g_F_n_GetUserNum(), count) << list;
    }
    platform_stop();
}
}  // namespace
