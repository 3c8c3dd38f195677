// The parser of the wireless tools' scan output.
#include "platform/wireless_scan.h"

#include <gtest/gtest.h>

namespace {

const char kTwoCells[] =
    "wlan0     Scan completed :\n"
    "          Cell 01 - Address: 00:1A:2B:3C:4D:01\n"
    "                    Channel:6\n"
    "                    Frequency:2.437 GHz (Channel 6)\n"
    "                    Quality=66/70  Signal level=-44 dBm  \n"
    "                    Encryption key:on\n"
    "                    ESSID:\"Camera \"Lab\"\"\n"
    "                    Mode:Master\n"
    "                    IE: WPA Version 1\n"
    "          Cell 02 - Address: 00:1A:2B:3C:4D:02\n"
    "                    Channel:11\n"
    "                    Quality=41/70  Signal level=-69 dBm\n"
    "                    Encryption key:off\n"
    "                    ESSID:\"\"\n"
    "                    Mode:Ad-Hoc\n"
    "          Cell 03 - Address: 00:1A:2B:3C:4D:03\n"
    "                    Encryption key:on\n";

TEST(WirelessScan, ReadsEachCellInColumnOrder)
{
    auto records = parse_iwlist_scan(kTwoCells, kWirelessScanMaxRecords);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0], (WirelessScanRecord{"00:1A:2B:3C:4D:01", "Camera \"Lab\"", "Master", "6", "WPA", "-44 dBm"}));
    EXPECT_EQ(records[1], (WirelessScanRecord{"00:1A:2B:3C:4D:02", "", "Ad-Hoc", "11", "none", "-69 dBm"}));
    EXPECT_EQ(records[2], (WirelessScanRecord{"00:1A:2B:3C:4D:03", "", "", "", "WEP", ""}));
}

TEST(WirelessScan, WpaMethodAndCipherModeOfAWpaNetwork)
{
    const char cells[] =
        "          Cell 01 - Address: 00:1A:2B:3C:4D:01\n"
        "                    Encryption key:on\n"
        "                    IE: IEEE 802.11i/WPA2 Version 1\n"
        "                        Group Cipher : CCMP\n"
        "                        Pairwise Ciphers (2) : TKIP CCMP\n"
        "                        Authentication Suites (1) : PSK\n"
        "          Cell 02 - Address: 00:1A:2B:3C:4D:02\n"
        "                    Encryption key:on\n"
        "                    IE: WPA Version 1\n"
        "                        Pairwise Ciphers (1) : TKIP\n"
        "                        Authentication Suites (1) : 802.1x\n";
    auto records = parse_iwlist_scan(cells, kWirelessScanMaxRecords);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0][6], "PSK");
    EXPECT_EQ(records[0][7], "AES");
    EXPECT_EQ(records[1][4], "WPA");
    EXPECT_EQ(records[1][6], "802.1x");
    EXPECT_EQ(records[1][7], "TKIP");
}

TEST(WirelessScan, KeepsAtMostTheTablesRoom)
{
    EXPECT_EQ(parse_iwlist_scan(kTwoCells, 2).size(), 2u);
    EXPECT_TRUE(parse_iwlist_scan("wlan0     No scan results\n", 200).empty());
    EXPECT_TRUE(parse_iwlist_scan("", 200).empty());
    std::string many;
    for (int i = 0; i < 250; ++i)
        many += "Cell " + std::to_string(i) + " - Address: 00:00:00:00:00:01\n";
    EXPECT_EQ(parse_iwlist_scan(many, kWirelessScanMaxRecords).size(), kWirelessScanMaxRecords);
}

}  // namespace
