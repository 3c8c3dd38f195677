// The account validators: what a name, a password, a group and a PTZ entry may hold.
#include "platform/account_validators.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int kValid = 1001;
constexpr int kInvalid = 1003;

TEST(AccountValidators, NamesAndPasswordsKeepTheListsApart)
{
    struct Case {
        std::string text;
        int name, password;
    } cases[] = {
        {"admin", kValid, kValid},
        {"Guest 2~x.y@z", kValid, kValid},
        {std::string(63, 'n'), kValid, kValid},
        {std::string(64, 'n'), kInvalid, kInvalid},  // the record holds 64 bytes
        {"", kInvalid, kInvalid},
        {"a,b", kInvalid, kInvalid},                   // a comma would shift every list
        {"a:b", kInvalid, kValid},                     // Basic credentials end the name at ":"
        {"a\"b", kInvalid, kValid},
        {"a\\b", kInvalid, kValid},
        {"a\tb", kInvalid, kInvalid},
        {"a\nb", kInvalid, kInvalid},
        {"a\x7f", kInvalid, kInvalid},
        {"caf\xC3\xA9", kInvalid, kValid},
        {"</script>'", kValid, kValid},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(validate_user_pass(c.text.c_str(), kValidateUserName), c.name);
        EXPECT_EQ(validate_user_pass(c.text.c_str(), kValidatePassword), c.password);
    }
    EXPECT_EQ(validate_user_pass("admin", 1000), kInvalid);  // no such kind
    EXPECT_EQ(validate_user_pass(nullptr, kValidateUserName), kInvalid);
}

TEST(AccountValidators, GroupsAndPtzEntriesAreTheWordsTheAccountCheckKnows)
{
    for (const char *g : {"administrator", "operator", "viewer"})
        EXPECT_EQ(validate_grp(g), kValid) << g;
    for (const char *g : {"Administrator", "admin", "", "viewer ", "ptz"})
        EXPECT_EQ(validate_grp(g), kInvalid) << g;
    EXPECT_EQ(validate_grp(nullptr), kInvalid);
    EXPECT_EQ(validate_sgrp("ptz"), kValid);
    EXPECT_EQ(validate_sgrp(""), kValid);
    for (const char *p : {"PTZ", "noptz", " ptz"})
        EXPECT_EQ(validate_sgrp(p), kInvalid) << p;
    EXPECT_EQ(validate_sgrp(nullptr), kInvalid);
}

}  // namespace
