// Scanning for wireless access points with the wireless tools.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

constexpr size_t kWirelessScanMaxRecords = 200;

// One access point: MAC address, SSID, mode, channel, encryption, signal strength, then the
// WPA method ("PSK", "802.1x") and the cipher mode ("AES", "TKIP") of a WPA network.
using WirelessScanRecord = std::array<std::string, 8>;

struct WirelessScanTable {
    std::vector<WirelessScanRecord> records;  // at most kWirelessScanMaxRecords
    int last = -1;                            // index of the last record, -1 when none
};

// Runs the scan command (an "iwlist <interface> scanning" line, its words quoted) through the
// command runner and keeps what it printed as the last scan of that command.
void update_iwlist_scanning(const std::string &command);
// Fills table from the last scan of command, scanning first when there is none.
void process_iwlist_scanning(const std::string &command, WirelessScanTable &table);
// Forgets the kept scans (tests).
void clear_iwlist_scans();

// The access points of iwlist's scan output, in the order listed, at most max of them.
std::vector<WirelessScanRecord> parse_iwlist_scan(std::string_view output, size_t max);
