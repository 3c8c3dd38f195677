#include "platform/nvram_format.h"

#include <gtest/gtest.h>

namespace {

TEST(NvramFormat, StoreLinesRoundTripAndKeepKindsApart)
{
    struct Case {
        StoreLineKind kind;
        std::string key, value, line;
    } cases[] = {
        {StoreLineKind::value, "Network.HTTP.Port", "80", "Network.HTTP.Port=80\n"},
        {StoreLineKind::value, "A.b", "x=y", "A.b=x=y\n"},
        {StoreLineKind::value, "A.b", "one\ntwo\rthree", "A.b=one\\ntwo\\rthree\n"},
        {StoreLineKind::value, "A.b", "back\\slash\\n", "A.b=back\\\\slash\\\\n\n"},
        {StoreLineKind::value, "k=ey", "", "k\\=ey=\n"},
        {StoreLineKind::value, "!k", "v", "\\!k=v\n"},
        {StoreLineKind::value, "@k", "v", "\\@k=v\n"},
        {StoreLineKind::value, "#sha256", "v", "\\#sha256=v\n"},
        {StoreLineKind::value, "a!b", "v", "a!b=v\n"},
        {StoreLineKind::changed_default, "ImageSource.I0.Video.DetectedType", "pal",
         "@ImageSource.I0.Video.DetectedType=pal\n"},
        {StoreLineKind::deleted, "HTTPS.Port", "", "!HTTPS.Port\n"},
        {StoreLineKind::deleted, "a=b", "", "!a\\=b\n"},
    };
    for (const auto &c : cases) {
        std::string line = store_line(c.kind, c.key, c.value);
        EXPECT_EQ(line, c.line);
        auto back = parse_store_line(std::string_view(line).substr(0, line.size() - 1));
        ASSERT_TRUE(back) << line;
        EXPECT_EQ(back->kind, c.kind) << line;
        EXPECT_EQ(back->key, c.key) << line;
        EXPECT_EQ(back->value, c.value) << line;
    }
}

TEST(NvramFormat, MalformedStoreLinesAreRefused)
{
    for (const char *line : {"", "no separator", "=value", "@=v", "@novalue", "!", "!a=b", "\\=only"})
        EXPECT_FALSE(parse_store_line(line)) << line;
    auto trailing = parse_store_line("a=b\\");  // a lone backslash at the end stays as it is
    ASSERT_TRUE(trailing);
    EXPECT_EQ(trailing->value, "b\\");
}

TEST(NvramFormat, GroupMatchingUsesWholeComponents)
{
    struct Case {
        const char *key, *groups;
        bool in;
    } cases[] = {
        {"P1", "P1", true},          {"P1.a", "P1", true},       {"P1.a.b", "P1", true},
        {"P10", "P1", false},        {"P1x", "P1", false},       {"P", "P1", false},
        {"P1.a", "P1.", true},       {"P10", "P1.", false},      {"anything", "", true},
        {"B.x", "A,B", true},        {"C.x", "A,,B", false},     {"A", ",", false},
        {"HTTPS.Port", "HTTP", false}, {"HTTPS.Port", "HTTPS.Port", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(key_in_groups(c.key, c.groups), c.in) << c.key << " in " << c.groups;
}

TEST(NvramFormat, PasswordKeysByTheirLastComponent)
{
    struct Case {
        const char *key;
        bool secret;
    } cases[] = {
        {"user.password", true},
        {"user.password_from_mac", true},
        {"Network.PPPoE.Password", true},
        {"Network.SNMP.RWUser.AuthPwd", true},
        {"Network.SNMP.ROUser.EncryPwd", true},
        {"Storage.S1.Password", true},
        {"user.username", false},
        {"Password.Policy.MinLength", false},
        {"Network.PwdServer.Address", false},
        {"Network.PPPoE.Username", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(is_password_key(c.key), c.secret) << c.key;
}

TEST(NvramFormat, CopiesWholeLinesWithinSize)
{
    struct Case {
        const char *text;
        int size;
        const char *out;
    } cases[] = {
        {"a=1\r\nb=2\r\n", 100, "a=1\r\nb=2\r\n"},
        {"a=1\r\nb=2\r\n", 11, "a=1\r\nb=2\r\n"},
        {"a=1\r\nb=2\r\n", 10, "a=1\r\n"},
        {"a=1\r\nb=2\r\n", 6, "a=1\r\n"},
        {"a=1\r\nb=2\r\n", 5, ""},
        {"a=1\r\nb=2\r\n", 1, ""},
        {"", 1, ""},
    };
    for (const auto &c : cases) {
        std::string buf(static_cast<size_t>(c.size) + 4, '#');
        int n = copy_whole_lines(c.text, buf.data(), c.size);
        EXPECT_STREQ(buf.c_str(), c.out) << c.size;
        EXPECT_EQ(n, static_cast<int>(std::string(c.out).size()));
        EXPECT_EQ(buf.substr(static_cast<size_t>(c.size)), "####");
    }
    char one;
    EXPECT_EQ(copy_whole_lines("a\n", &one, 0), -1);
    EXPECT_EQ(copy_whole_lines("a\n", nullptr, 4), -1);
}

TEST(NvramFormat, BackupBodyChecksAndFindsKeys)
{
    std::vector<std::pair<std::string, std::string>> entries = {
        {"Brand.ProdNbr", "MD8563"}, {"A.b", "x=y\nz"}, {"#sha256", "sneaky"}};
    std::string body = backup_body(entries);
    EXPECT_EQ(body.substr(0, 4), "CS1\n");
    EXPECT_EQ(body.find("Brand.ProdNbr=MD8563\n"), 4u);
    EXPECT_EQ(parse_backup_body(body), entries);

    EXPECT_EQ(find_backup_key(body.c_str() + 4, "A.b"), std::optional<std::string>("x=y\nz"));
    EXPECT_EQ(find_backup_key(body.c_str() + 4, "#sha256"), std::optional<std::string>("sneaky"));
    EXPECT_EQ(find_backup_key(body.c_str(), "Brand.ProdNbr"), std::optional<std::string>("MD8563"));
    EXPECT_EQ(find_backup_key(body.c_str() + 4, "Missing"), std::nullopt);
    EXPECT_EQ(find_backup_key("A.b=1\r\n#sha256=00\nC.d=2\n", "C.d"), std::nullopt);  // stops at the end line
    EXPECT_EQ(find_backup_key("A.b=1\r\n", "A.b"), std::optional<std::string>("1"));

    EXPECT_TRUE(parse_backup_body(backup_body({})));
    for (std::string bad : {std::string(), std::string("CS1\n"), body.substr(0, body.size() - 1), body + "\n",
                            "CS2" + body.substr(3)})
        EXPECT_FALSE(parse_backup_body(bad)) << bad;
}

TEST(NvramFormat, ProductProfileLines)
{
    auto p = parse_product_profile("# comment\n\n Brand.Brand = Morik \r\nProperties.System.Realm=\nA=b=c\n");
    ASSERT_TRUE(p);
    std::vector<std::pair<std::string, std::string>> want = {
        {"Brand.Brand", "Morik"}, {"Properties.System.Realm", ""}, {"A", "b=c"}};
    EXPECT_EQ(*p, want);
    std::string error;
    EXPECT_FALSE(parse_product_profile("A=1\nwords\n", &error));
    EXPECT_EQ(error, "line 2: expected key=value");
    EXPECT_FALSE(parse_product_profile(" =1\n"));
}

}  // namespace

TEST(NvramFormat, ListedTextWritesLineBreaksAsTwoCharacters)
{
    EXPECT_EQ(listed_text("plain"), "plain");
    EXPECT_EQ(listed_text("a\r\nb=c\nd\re"), "a\\r\\nb=c\\nd\\re");
    EXPECT_EQ(listed_text(""), "");
}
