#include "settings/param_validators.h"

#include "camcgi/httpd.h"
#include "tests/settings/applier_fixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace camcgi;

namespace {

struct FormCase {
    bool (*form)(std::string_view);
    const char *name;
    std::string value;
    bool ok;
};

TEST(ParamValidators, ValueFormsByLiteralCases)
{
    const FormCase cases[] = {
        {is_port_text, "port", "1", true},
        {is_port_text, "port", "65535", true},
        {is_port_text, "port", "0", false},
        {is_port_text, "port", "65536", false},
        {is_port_text, "port", "080", false},
        {is_port_text, "port", "+80", false},
        {is_port_text, "port", "80 ", false},
        {is_port_text, "port", "", false},
        {is_port_text, "port", "8o", false},
        {is_ipv4_text, "ipv4", "192.168.0.1", true},
        {is_ipv4_text, "ipv4", "0.0.0.0", true},
        {is_ipv4_text, "ipv4", "255.255.255.255", true},
        {is_ipv4_text, "ipv4", "256.1.1.1", false},
        {is_ipv4_text, "ipv4", "1.2.3", false},
        {is_ipv4_text, "ipv4", "1.2.3.4.5", false},
        {is_ipv4_text, "ipv4", "01.2.3.4", false},
        {is_ipv4_text, "ipv4", "1..3.4", false},
        {is_ipv4_text, "ipv4", "1.2.3.4;reboot", false},
        {is_host_text, "host", "pool.ntp.org", true},
        {is_host_text, "host", "10.0.0.1", true},
        {is_host_text, "host", "my-cam", true},
        {is_host_text, "host", "-cam", false},
        {is_host_text, "host", "cam-", false},
        {is_host_text, "host", "a..b", false},
        {is_host_text, "host", "1.2.3.999", false},
        {is_host_text, "host", "$(reboot)", false},
        {is_host_text, "host", "a b", false},
        {is_host_text, "host", "", false},
        {is_host_text, "host", std::string(64, 'a') + ".org", false},
        {is_product_name, "product", "Front Door", true},
        {is_product_name, "product", "MD8563", true},
        {is_product_name, "product", "Front  Door", true},
        {is_product_name, "product", " Front", false},
        {is_product_name, "product", "Front/Door", false},
        {is_product_name, "product", "", false},
        {is_product_name, "product", std::string(63, 'a'), true},
        {is_product_name, "product", std::string(64, 'a'), false},
        {is_mac_text, "mac", "00:11:22:aa:BB:ff", true},
        {is_mac_text, "mac", "00:11:22:aa:BB:f", false},
        {is_mac_text, "mac", "00-11-22-aa-bb-ff", false},
        {is_mac_text, "mac", "00:11:22:33:44:5;", false},
        {is_zone_text, "zone", "GMT+08:00", true},
        {is_zone_text, "zone", "CST6CDT,M3.2.0,M11.1.0", true},
        {is_zone_text, "zone", "-Q962", false},
        {is_zone_text, "zone", "GMT 8", false},
        {is_zone_text, "zone", "", false},
        {is_date_text, "date", "2024-01-02", true},
        {is_date_text, "date", "2024/1/2", true},
        {is_date_text, "date", "24-01-02", false},
        {is_date_text, "date", "2024-01-02 --x", false},
        {is_time_text, "time", "10:11:12", true},
        {is_time_text, "time", "2:0", true},
        {is_time_text, "time", "-10:11", false},
        {is_time_text, "time", "10:11:12:13", false},
        {is_plain_text, "text", "any text, with commas", true},
        {is_plain_text, "text", "", true},
        {is_plain_text, "text", "two\nlines", false},
        {is_plain_text, "text", "cr\r", false},
        {is_plain_text, "text", "tab\t", false},
        {is_plain_text, "text", std::string(1023, 'x'), true},
        {is_plain_text, "text", std::string(1024, 'x'), false},
        {is_number_text, "number", "1920", true},
        {is_number_text, "number", "-0.000123", true},
        {is_number_text, "number", ".5", true},
        {is_number_text, "number", "2.5e-3", true},
        {is_number_text, "number", "", false},
        {is_number_text, "number", "-", false},
        {is_number_text, "number", "1.2.3", false},
        {is_number_text, "number", "1e", false},
        {is_number_text, "number", "0x10", false},
        {is_number_text, "number", "nan", false},
        {is_number_text, "number", " 1", false},
        {is_number_text, "number", "1<b>", false},
        {is_list_item, "item", "door", true},
        {is_list_item, "item", "front,door", false},
        {is_list_item, "item", "front\r\ndoor", false},
    };
    for (const FormCase &c : cases)
        EXPECT_EQ(c.form(c.value), c.ok) << c.name << " '" << c.value << "'";
}

TEST(ParamValidators, RangeNamesCarryTheirBounds)
{
    long lo = 0, hi = 0;
    ASSERT_TRUE(range_of_validator("validate_range_1_12", lo, hi));
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 12);
    ASSERT_TRUE(range_of_validator("validate_range_m10_10", lo, hi));
    EXPECT_EQ(lo, -10);
    for (const char *bad : {"validate_range_1", "validate_range_a_2", "validate_range_5_1", "validate_port", "validate_range__3"})
        EXPECT_FALSE(range_of_validator(bad, lo, hi)) << bad;

    EXPECT_TRUE(is_int_in_range("12", 1, 12));
    EXPECT_TRUE(is_int_in_range("-3", -10, 10));
    EXPECT_FALSE(is_int_in_range("13", 1, 12));
    EXPECT_FALSE(is_int_in_range("", 0, 1));
    EXPECT_FALSE(is_int_in_range("1e3", 0, 5000));
    EXPECT_FALSE(is_int_in_range("99999999999999999999", 0, 5));
}

// A schema row naming a validator that nothing binds would store any value unchecked.
TEST(ParamValidators, EverySchemaValidatorNameIsBound)
{
    int named = 0;
    for (const ParamSchemaRow *r = variables; r && r->group; ++r) {
        if (!r->validator_name)
            continue;
        ++named;
        EXPECT_NE(r->validator, nullptr) << r->group << "." << (r->name ? r->name : "") << " names "
                                         << r->validator_name;
    }
    EXPECT_GT(named, 50);
    for (const DynamicParamTemplate *t = template_params; t && t->fields; ++t)
        for (const DynamicParamTemplate *level = t; level && level->fields; level = level->child)
            for (const ParamSchemaRow *r = level->fields; r->group; ++r) {
                if (r->validator_name) {
                    EXPECT_NE(r->validator, nullptr) << level->group_name << " field " << r->validator_name;
                }
            }
}

const ParamSchemaRow *row_of(const char *group, const char *name)
{
    for (const ParamSchemaRow *r = variables; r && r->group; ++r)
        if (std::string(r->group) == group && r->name && std::string(r->name) == name)
            return r;
    return nullptr;
}

TEST(ParamValidators, SchemaRowsAnswerWithTheirOwnValidator)
{
    struct Case {
        const char *group, *name, *value;
        int verdict;
    };
    const Case cases[] = {
        {"HTTPS", "Enabled", "YES", CGI_VALID},
        {"HTTPS", "Enabled", "maybe", CGI_INVALID},
        {"Time.DST", "StartMonth", "12", CGI_VALID},
        {"Time.DST", "StartMonth", "13", CGI_INVALID},
        {"Network.UPnP", "FriendlyName", "cam one", CGI_VALID},
        {"Network.UPnP", "FriendlyName", "cam,one", CGI_INVALID},
        {"user", "username", "admin,bob", CGI_VALID},
        {"user", "username", "admin\nroot", CGI_INVALID},
        {"System", "BoaProtViewer", "anonymous", CGI_VALID},
        {"System", "BoaProtViewer", "everyone", CGI_INVALID},
    };
    for (const Case &c : cases) {
        const ParamSchemaRow *row = row_of(c.group, c.name);
        ASSERT_NE(row, nullptr) << c.group << "." << c.name;
        ASSERT_NE(row->validator, nullptr) << c.group << "." << c.name;
        EXPECT_EQ(row->validator(nullptr, c.value, row, c.name), c.verdict) << c.group << "." << c.name << "=" << c.value;
    }
}

class PortInUse : public SimulatedCamera {};

TEST_F(PortInUse, IsValidatePortRefusesTheWebServersPortOnlyWhenAsked)
{
    start({{"System.BoaPort", "8000"}});
    EXPECT_EQ(IsValidatePort("8443", 1), CGI_VALID);
    EXPECT_EQ(IsValidatePort("8000", 1), CGI_INVALID);
    EXPECT_EQ(IsValidatePort("8000", 0), CGI_VALID);
    EXPECT_EQ(IsValidatePort("0", 0), CGI_INVALID);
    EXPECT_EQ(IsValidatePort(nullptr, 0), CGI_INVALID);
}

}  // namespace
