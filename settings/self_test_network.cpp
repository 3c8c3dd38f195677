// The self-test tool's network tests: the test program's connection tests, the network
// script's DIP checks, the interfaces, the access points in range, IPv6 and the services.
#include "settings/self_test.h"

#include "core/field_cipher_abi.h"
#include "core/template_engine.h"
#include "platform/command_runner.h"
#include "platform/files.h"
#include "platform/link_state.h"
#include "platform/message.h"
#include "platform/nvram.h"
#include "platform/path_root.h"
#include "platform/syslog.h"
#include "platform/text_match.h"
#include "platform/timed_io.h"
#include "platform/web_alert.h"
#include "platform/wireless_scan.h"
#include "settings/applier_text.h"
#include "settings/handler_common.h"
#include "settings/pipe_commands.h"
#include "streams/snapshot_socket.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace camcgi {

namespace {
constexpr char kTestProgram[] = "test_ap";
constexpr size_t kPasswordMax = 255;
constexpr size_t kIwConfigLineMax = 511;
constexpr size_t kIwConfigMax = 2047;
constexpr size_t kIpv6InfoMax = 1024;
constexpr size_t kSsidMax = 511;
constexpr int kWriteTimeoutMs = 1000;

bool both_yes(const char *capability, const char *setting)
{
    return stored_is(capability, "yes") && stored_is(setting, "yes");
}

int dscp_mark()
{
    return both_yes("Properties.Network.QoS", "Network.QoS.Enabled")
               ? std::atoi(nvram_safe_get("Network.QoS.Class3.DSCP").c_str())
               : 0;
}

int priority_mark()
{
    if (!both_yes("Properties.Network.CoS", "Network.CoS.Enabled"))
        return 0;
    if (stored_is("Properties.Wireless.Wireless", "yes") && check_lan() != 1)
        return 0;  // the marks ride on the wired link only
    return std::atoi(nvram_safe_get("Network.CoS.Class3.Priority").c_str());
}

// The password field, deciphered with the login session's key when the request has one.
std::string test_password(const char *session_key)
{
    std::string pass = test_field("pass");
    if (!pass.empty() && session_key && *session_key) {
        char plain[256] = "";
        if (!g_F_s_AESDecrypt(session_key, pass.c_str(), plain, sizeof plain))
            plain[0] = '\0';  // a password that does not decipher is no password
        pass = plain;
        explicit_bzero(plain, sizeof plain);
    }
    return pass.substr(0, kPasswordMax);
}

// The test program's words, built in order; secret values are remembered for the logs.
class TestArgs {
public:
    explicit TestArgs(const char *action) { cmd_.argv = {kTestProgram, "-a", action}; }
    TestArgs &add(const char *option, const std::string &value)
    {
        cmd_.argv.push_back(option);
        cmd_.argv.push_back(value);
        return *this;
    }
    TestArgs &field(const char *option, const char *name, const char *fallback = "")
    {
        return add(option, test_field(name, fallback));
    }
    TestArgs &secret(const char *option, const std::string &value)
    {
        add(option, value);
        cmd_.secret_words.push_back(cmd_.argv.size() - 1);
        return *this;
    }
    TestArgs &word(const std::string &w)
    {
        cmd_.argv.push_back(w);
        return *this;
    }
    // -Q and -O, each only when its mark is above 0.
    TestArgs &marks_when_set(int dscp, int priority)
    {
        if (dscp > 0)
            add("-Q", std::to_string(dscp));
        if (priority > 0)
            add("-O", std::to_string(priority));
        return *this;
    }
    TestArgs &with_stderr()
    {
        cmd_.with_stderr = true;
        return *this;
    }
    int run(FILE *stream, int fd) const { return g_F_n_TestParseResult(stream, fd, cmd_); }

private:
    TestCommand cmd_;
};

// A name the wireless and network tools take as an interface, never as an option or a path.
bool interface_name_ok(const std::string &name)
{
    if (name.empty() || name.size() > 15)
        return false;
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != '.' && c != '_' && c != '-')
            return false;
    return name[0] != '-';
}

std::string wireless_interface()
{
    std::string name = nvram_safe_get("Network.Interface.I1.Interface");
    if (!interface_name_ok(name)) {
        sys_log(LOG_ERR, "self-test: the interface name \"%s\" is refused", name.c_str());
        return {};
    }
    return name;
}

// The DIP and DIPS checks of the network script.
int dip_check(FILE *stream, NetworkScriptVerb verb, bool answer_undecided)
{
    std::string out;
    if (run_network_script_output(verb, out) < 0) {
        websAlert(stream, "Test function fail", kTestCannotStart);
        return 0;
    }
    for (const std::string &raw : test_lines(out)) {
        std::string line = test_trimmed(raw);
        std::string lower = line;
        for (char &c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower.find("unknown") != std::string::npos || lower.find("error") != std::string::npos) {
            sys_log(LOG_ERR, "%s", line.c_str());
            websAlert(stream, line.c_str(), kTestFreeText);
            return 0;
        }
        if (line.find("100%") != std::string::npos) {
            sys_log(LOG_ERR, "%s", line.c_str());
            websAlert(stream, "Success", kTestSuccess);
            return 0;
        }
    }
    if (answer_undecided)
        websAlert(stream, "Error : Connection Error!", kTestConnectionError);
    return 0;
}

// Adds line and CR LF when it still fits in the IPv6 report.
void add_report_line(std::string &report, const std::string &line)
{
    if (report.size() + line.size() + 2 <= kIpv6InfoMax)
        report += line + "\r\n";
}

// The "Address=" lines of a device's IPv6 addresses; false when the tool could not run.
bool ipv6_addresses(const std::string &device, std::vector<std::string> &lines)
{
    std::string out;
    if (device.empty() || run_argv({"ip", "-6", "addr", "show", "dev", device}, &out) < 0)
        return false;
    for (const std::string &line : test_lines(out)) {
        size_t at = line.find("inet6 ");
        if (at != std::string::npos)
            lines.push_back("Address=" + std::string(line.substr(at + 6)));
    }
    return true;
}

void add_report_lines(std::string &report, const std::vector<std::string> &lines)
{
    for (const std::string &line : lines)
        add_report_line(report, line);
}

bool all_digits(const std::string &s)
{
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

std::string g_F_s_GetTestSnapshot(int profile)
{
    char path[kSnapshotPathSize] = "";
    if (platform_is(nvram_safe_get("Properties.Firmware.SoftwareVersion"), "6.S"))
        return g_F_s_PemuriGetJPEG(profile, path) ? std::string(path) : std::string();  // already ours
    if (!g_F_s_GetProfileSnapshot(profile, path, nullptr, nullptr) || !path[0])
        return {};
    return move_to_private_jpeg(path);  // the encoder's file becomes ours to delete
}

int g_F_n_TestDIP(FILE *stream)
{
    return dip_check(stream, NetworkScriptVerb::dip_test, false);
}

int g_F_n_TestDIPS(FILE *stream)
{
    return dip_check(stream, NetworkScriptVerb::dips_test, true);
}

int g_F_n_TestIP(FILE *stream)
{
    return TestArgs("ip").field("-s", "ipaddress").run(stream, -1);
}

int g_F_n_TestTcpPort(FILE *stream, int fd)
{
    return TestArgs("tcp_port").field("-p", "port", "-1").run(stream, fd);
}

int g_F_n_TestUdpPort(FILE *stream, int fd)
{
    return TestArgs("udp_port").field("-p", "port", "-1").run(stream, fd);
}

int g_F_n_TestNtp(FILE *stream, int fd)
{
    return TestArgs("ntp").field("-s", "server").run(stream, fd);
}

int g_F_n_TestTcp(FILE *stream, int fd)
{
    return TestArgs("tcp")
        .field("-s", "server")
        .marks_when_set(dscp_mark(), priority_mark())
        .field("-p", "port", "21")
        .with_stderr()
        .run(stream, fd);
}

int g_F_n_TestFtp(FILE *stream, int fd, const char *session_key)
{
    return TestArgs("ftp")
        .field("-s", "server")
        .field("-p", "port", "21")
        .field("-u", "user")
        .secret("-P", test_password(session_key))
        .field("-t", "to")
        .field("-i", "passive")
        .field("-o", "protocol")
        .marks_when_set(dscp_mark(), priority_mark())
        .run(stream, fd);
}

int g_F_n_TestSamba(FILE *stream, int fd, const char *session_key)
{
    TestArgs args("samba");
    args.field("-s", "server").field("-u", "user").secret("-P", test_password(session_key)).field("-t", "to");
    int dscp = dscp_mark(), priority = priority_mark();
    if (dscp > 0 || priority > 0)
        args.word("-Q" + std::to_string(dscp)).add("-O", std::to_string(priority));  // one word: "-Q46"
    return args.run(stream, fd);
}

int g_F_n_TestHttp(FILE *stream, int fd, const char *session_key)
{
    return TestArgs("http")
        .field("-s", "server")
        .field("-u", "user")
        .secret("-P", test_password(session_key))
        .field("-B", "proxy")
        .field("-C", "proxyport")
        .field("-D", "proxyuser")
        .secret("-E", test_field("proxypass"))
        .add("-c", "")
        .add("-S", "")
        .marks_when_set(dscp_mark(), priority_mark())
        .with_stderr()
        .run(stream, fd);
}

int g_F_n_TestSmtp(FILE *stream, int fd, const char *session_key)
{
    TestArgs args("smtp");
    args.field("-s", "server").field("-p", "port", "25");
    if (same_nocase(test_field("auth", "no").c_str(), "yes"))
        args.field("-u", "user").secret("-P", test_password(session_key));
    args.field("-f", "from").field("-t", "to").field("-S", "subject").field("-o", "ssl");
    int dscp = dscp_mark(), priority = priority_mark();
    if (dscp > 0 || priority > 0)
        args.add("-Q", std::to_string(dscp)).add("-O", std::to_string(priority));
    std::string snapshot = g_F_s_GetTestSnapshot(1);
    if (!snapshot.empty())
        args.add("-A", root_path(snapshot));
    int r = args.run(stream, fd);
    if (!snapshot.empty())
        remove_file(snapshot);  // ours alone: moved to a private name for this run
    return r;
}

int g_F_n_TestNetworkShare(FILE *stream, int fd)
{
    return TestArgs("networkshare")
        .add("-s", nvram_safe_get("Storage.S1.MountDir"))
        .add("-t", nvram_safe_get("Storage.S1.Folder"))
        .run(stream, fd);
}

int g_F_n_TesPublicIP(FILE *, int fd)
{
    nvram_set("testap.pubip", "");
    run_argv_background({kTestProgram, "-a", "pubip"});
    test_answer(nullptr, fd, "\r\n");
    return 0;
}

int g_F_n_TesAp(FILE *, int fd)
{
    update_www("asp/wireless.asp", 0);
    test_answer(nullptr, fd, "location.reload();");
    return 0;
}

int g_F_n_TestIwConfig(const char *word, FILE *, int fd)
{
    std::string iface = wireless_interface();
    const char *tool = nullptr;
    if (word && std::strstr(word, "iwconfig"))
        tool = "iwconfig";
    else if (word && std::strstr(word, "ifconfig"))
        tool = "ifconfig";
    std::string collected, out;
    if (tool && !iface.empty() && run_argv({tool, iface}, &out) >= 0) {
        std::string_view rest = out;
        while (!rest.empty()) {
            size_t nl = rest.find('\n');
            size_t take = std::min(nl == std::string_view::npos ? rest.size() : nl + 1, kIwConfigLineMax);
            std::string piece = std::string(rest.substr(0, take)) + "\n";
            rest.remove_prefix(take);
            if (collected.size() + piece.size() + 1 > kIwConfigMax)
                break;
            collected += piece;
        }
    }
    collected += "\n";
    test_answer(nullptr, fd, collected);
    return 0;
}

int g_F_n_TestSpook(FILE *, int fd)
{
    test_answer(nullptr, fd, check_spook_ok() == 1 ? "OK\n" : "FAIL\n");
    return 0;
}

int g_F_n_TestGb28181(FILE *, int fd)
{
    run_network_script(NetworkScriptVerb::GB28181_restart);
    test_answer(nullptr, fd, "OK");
    return 0;
}

int g_F_n_TestApInfo(const char *word, FILE *, int fd)
{
    std::string iface = wireless_interface();
    if (stored_is("Network.Wireless.Mode", "direct") || iface.empty()) {
        test_answer(nullptr, fd, "\r\n");
        return 0;
    }
    std::string scan = "iwlist " + shell_quote(iface) + " scanning";
    if (word && std::strcmp(word, "get_ap_info") == 0)
        update_iwlist_scanning(scan);
    WirelessScanTable table;
    process_iwlist_scanning(scan, table);
    if (table.last < 0) {
        test_answer(nullptr, fd, "\r\n");
        return 0;
    }
    for (int i = 0; i <= table.last; ++i) {
        const WirelessScanRecord &r = table.records[static_cast<size_t>(i)];
        std::string block = "MAC:" + r[0] + "\r\nSSID:" + url_encode(r[1]).substr(0, kSsidMax) + "\r\nMODE:" + r[2] +
                            "\r\nCHANNEL:" + std::to_string(std::atoi(r[3].c_str())) + "\r\nENCRYPTION:" + r[4] +
                            "\r\nSIGNAL:" + std::to_string(std::atoi(r[5].c_str())) + "\r\nWPAMETHOD:" + r[6] +
                            "\r\nCIPHERMODE:" + r[7] + "\r\n";
        if (write_with_timeout(fd, block.data(), static_cast<int>(block.size()), kWriteTimeoutMs) < 1)
            break;
    }
    test_answer(nullptr, fd, "\r\n");
    return 0;
}

int g_F_n_TestIPv6Info(FILE *, int fd)
{
    std::string report = "Interface=Wire\r\n";
    std::string wired = "eth0";
    if (both_yes("Properties.Network.CoS", "Network.CoS.Enabled")) {
        std::string vlan = nvram_safe_get("Network.CoS.VLANID");
        if (!all_digits(vlan))
            return 0;  // no device to ask
        wired = "eth0." + vlan;  // with the VLAN on, the addresses sit on its device
    }
    std::vector<std::string> wired_lines, wireless_lines, ppp_lines;
    bool wireless = stored_is("Properties.Wireless.Wireless", "yes");
    if (!ipv6_addresses(wired, wired_lines) || (wireless && !ipv6_addresses(wireless_interface(), wireless_lines)))
        return 0;  // a device that could not be asked ends the test with nothing written
    add_report_lines(report, wired_lines);
    if (wireless) {
        add_report_line(report, "Interface=Wireless");
        add_report_lines(report, wireless_lines);
        add_report_line(report, "");
    }
    add_report_line(report, "Interface=Gateway");
    std::string routes;
    if (run_argv({"route", "-A", "inet6"}, &routes) >= 0) {
        for (const std::string &line : test_lines(routes)) {
            if (line.find("::/0") == std::string::npos)
                continue;
            std::string_view from = line.size() > 4 ? std::string_view(line).substr(4) : std::string_view();
            size_t start = from.find_first_not_of(" \t");
            if (start != std::string_view::npos) {
                std::string_view gw = from.substr(start);
                gw = gw.substr(0, std::min(gw.find_first_of(" \t\r"), size_t{127}));
                add_report_line(report, "Address=" + std::string(gw));
            }
            break;  // only the first default route
        }
    }
    add_report_line(report, "Interface=DNS");
    const std::string resolv = read_file("/tmp/resolv.conf").value_or("");
    for (const std::string &line : test_lines(resolv)) {
        size_t at = line.find("nameserver");
        if (line.find(':') == std::string::npos || at == std::string::npos)
            continue;
        std::string_view rest = std::string_view(line).substr(at + std::strlen("nameserver"));
        if (!rest.empty() && rest[0] == ' ')
            rest.remove_prefix(1);
        add_report_line(report, "Address=" + std::string(rest));
    }
    if (stored_is("Network.PPPoE.Enabled", "yes")) {
        if (!ipv6_addresses("ppp0", ppp_lines))
            return 0;
        add_report_line(report, "Interface=PPPoE");
        add_report_lines(report, ppp_lines);
    }
    test_answer(nullptr, fd, report);
    return 0;
}

}  // namespace camcgi
