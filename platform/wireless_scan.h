// Scanning for wireless access points with the wireless tools.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

constexpr size_t kWirelessScanMaxRecords = 200;

// One access point: MAC address, SSID, mode, channel, encryption, signal strength.
using WirelessScanRecord = std::array<std::string, 6>;

struct WirelessScanTable {
    std::vector<WirelessScanRecord> records;  // at most kWirelessScanMaxRecords
    int last = -1;                            // index of the last record, -1 when none
};

// Runs the scan command (an "iwlist <interface> scanning" line, its words quoted) through the
// command runner and fills table from what it prints.
void process_iwlist_scanning(const std::string &command, WirelessScanTable &table);

// The access points of iwlist's scan output, in the order listed, at most max of them.
std::vector<WirelessScanRecord> parse_iwlist_scan(std::string_view output, size_t max);
