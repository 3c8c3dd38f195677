// The IP filter's address checks: which entry lists validate_cidr takes, with and without IPv6.
#include "platform/ip_address.h"

#include <gtest/gtest.h>

namespace {

TEST(ValidateCidr, TakesBlankSeparatedAddressesAndNetworks)
{
    struct Case {
        const char *text;
        int ipv4_only, with_ipv6;  // 1001 valid, 1003 invalid
    } cases[] = {
        {"192.168.1.10", 1001, 1001},
        {"192.168.1.0/24 10.0.0.1", 1001, 1001},
        {"0.0.0.0/0", 1001, 1001},
        {"10.0.0.0/32", 1001, 1001},
        {"10.0.0.0/33", 1003, 1003},
        {"10.0.0.0/", 1003, 1003},
        {"10.0.0.0/+8", 1003, 1003},
        {"10.0.0.0/8/8", 1003, 1003},
        {"10.0.0.256", 1003, 1003},
        {"010.0.0.1", 1003, 1003},
        {"10.0.0", 1003, 1003},
        {"", 1003, 1003},
        {"10.0.0.1 ", 1003, 1003},        // a trailing blank leaves an empty entry
        {"10.0.0.1  10.0.0.2", 1003, 1003},  // so do two blanks
        {"10.0.0.1\t10.0.0.2", 1003, 1003},
        {"camera.example", 1003, 1003},
        {"fe80::1", 1003, 1001},
        {"FE80::1%eth0", 1003, 1001},
        {"fe80::1%", 1003, 1003},
        {"fe80::1%eth0;x", 1003, 1003},
        {"2001:db8::/32 10.0.0.1", 1003, 1001},
        {"2001:db8::/129", 1003, 1003},
        {"::ffff:10.0.0.1", 1003, 1001},
        {"2001:db8:::1", 1003, 1003},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(validate_cidr(c.text, 0), c.ipv4_only);
        EXPECT_EQ(validate_cidr(c.text, 1), c.with_ipv6);
    }
    EXPECT_EQ(validate_cidr(nullptr, 1), 1003);
}

TEST(ChkIPInSubnet, ComparesWholePrefixBitsOfOneFamily)
{
    EXPECT_TRUE(g_F_nChkIPInSubnet("10.1.2.3", "10.1.0.0", 16));
    EXPECT_TRUE(g_F_nChkIPInSubnet("10.1.255.255", "10.1.0.0", 17) == 0);
    EXPECT_TRUE(g_F_nChkIPInSubnet("10.1.127.255", "10.1.0.0", 17));
    EXPECT_FALSE(g_F_nChkIPInSubnet("10.1.2.3", "10.1.0.0", 33));
    EXPECT_FALSE(g_F_nChkIPInSubnet("10.1.2.3", "10.1.0.0", -1));
    EXPECT_TRUE(g_F_nChkIPInSubnet("2001:db8:ff::1", "2001:db8::", 32));
    EXPECT_FALSE(g_F_nChkIPInSubnet("2001:db8:ff::1", "2001:db8::", 48));
    EXPECT_FALSE(g_F_nChkIPInSubnet("10.1.2.3", "2001:db8::", 0)) << "families never mix";
}

}  // namespace
