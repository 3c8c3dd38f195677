#include "platform/wireless_scan.h"

#include "platform/command_runner.h"

#include <map>
#include <mutex>

namespace {
enum Column { kMac, kSsid, kMode, kChannel, kEncryption, kSignal, kWpaMethod, kCipherMode };

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The text after key on the line, up to the next run of two blanks (iwlist's field gap).
std::string value_after(std::string_view line, std::string_view key)
{
    size_t at = line.find(key);
    if (at == std::string_view::npos)
        return {};
    std::string_view rest = line.substr(at + key.size());
    size_t gap = rest.find("  ");
    return std::string(trimmed(rest.substr(0, gap)));
}

struct Cell {
    WirelessScanRecord record;
    bool key_on = false;
    std::string wpa;  // "WPA" or "WPA2" when an information element names one
};

std::string encryption_of(const Cell &cell)
{
    if (!cell.key_on)
        return "none";
    return cell.wpa.empty() ? "WEP" : cell.wpa;
}

void read_line(Cell &cell, std::string_view line)
{
    if (line.starts_with("ESSID:")) {
        std::string_view v = line.substr(6);
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
            v = v.substr(1, v.size() - 2);  // quotes inside the name stay
        cell.record[kSsid] = std::string(v);
    } else if (line.starts_with("Mode:")) {
        cell.record[kMode] = std::string(trimmed(line.substr(5)));
    } else if (line.starts_with("Channel:")) {
        cell.record[kChannel] = std::string(trimmed(line.substr(8)));
    } else if (line.starts_with("Encryption key:")) {
        cell.key_on = trimmed(line.substr(15)) == "on";
    } else if (line.find("Signal level=") != std::string_view::npos) {
        cell.record[kSignal] = value_after(line, "Signal level=");
    } else if (line.starts_with("Authentication Suites")) {
        std::string_view suite = trimmed(line.substr(line.find(':') + 1));
        cell.record[kWpaMethod] = suite == "PSK" ? "PSK" : suite == "802.1x" ? "802.1x" : std::string(suite);
    } else if (line.starts_with("Pairwise Ciphers")) {
        std::string_view ciphers = line.substr(line.find(':') + 1);
        if (ciphers.find("CCMP") != std::string_view::npos)
            cell.record[kCipherMode] = "AES";
        else if (ciphers.find("TKIP") != std::string_view::npos)
            cell.record[kCipherMode] = "TKIP";
    } else if (line.starts_with("IE:")) {
        if (line.find("WPA2") != std::string_view::npos)
            cell.wpa = "WPA2";
        else if (line.find("WPA") != std::string_view::npos && cell.wpa.empty())
            cell.wpa = "WPA";
    }
}
}  // namespace

std::vector<WirelessScanRecord> parse_iwlist_scan(std::string_view output, size_t max)
{
    std::vector<WirelessScanRecord> records;
    Cell cell;
    bool open = false;
    auto finish = [&] {
        if (!open)
            return;
        cell.record[kEncryption] = encryption_of(cell);
        records.push_back(cell.record);
        cell = Cell{};
        open = false;
    };
    while (!output.empty()) {
        size_t nl = output.find('\n');
        std::string_view line = trimmed(output.substr(0, nl));
        output.remove_prefix(nl == std::string_view::npos ? output.size() : nl + 1);
        if (line.starts_with("Cell ")) {
            finish();
            if (records.size() >= max)
                break;
            open = true;
            cell.record[kMac] = value_after(line, "Address:");
            continue;
        }
        if (open)
            read_line(cell, line);
    }
    if (records.size() < max)
        finish();
    return records;
}

namespace {
std::mutex g_scans_mutex;
std::map<std::string, std::string> g_scans;  // command -> what its last run printed

std::string scan_output(const std::string &command)
{
    std::string out;
    if (run_command_output(command, out) < 0)
        out.clear();  // a scan that did not run found nothing
    return out;
}
}  // namespace

void update_iwlist_scanning(const std::string &command)
{
    std::string out = scan_output(command);
    std::lock_guard<std::mutex> lock(g_scans_mutex);
    g_scans[command] = std::move(out);
}

void process_iwlist_scanning(const std::string &command, WirelessScanTable &table)
{
    table.records.clear();
    table.last = -1;
    std::string out;
    bool kept = false;
    {
        std::lock_guard<std::mutex> lock(g_scans_mutex);
        auto found = g_scans.find(command);
        if (found != g_scans.end()) {
            out = found->second;
            kept = true;
        }
    }
    if (!kept) {
        out = scan_output(command);
        std::lock_guard<std::mutex> lock(g_scans_mutex);
        g_scans[command] = out;
    }
    table.records = parse_iwlist_scan(out, kWirelessScanMaxRecords);
    table.last = static_cast<int>(table.records.size()) - 1;
}

void clear_iwlist_scans()
{
    std::lock_guard<std::mutex> lock(g_scans_mutex);
    g_scans.clear();
}
