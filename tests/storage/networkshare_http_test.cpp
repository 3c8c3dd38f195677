// A change of the share settings on a "Brask" camera through camcgi-host: the change handler
// unmounts and mounts the share on the simulated camera's CIFS server, and the account's
// password reaches the server without showing in any command, log or file left behind.
#include "tests/storage/share_commands.h"
#include "tests/support/host_process.h"
#include "tests/support/http_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testing::HasSubstr;
using testing::Not;
using Lines = std::vector<std::string>;

const char kMacAccount[] = "Authorization: Basic bWFjMDAxMTptYWNwdw==\r\n";  // mac0011:macpw

std::string read_text(const std::string &path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string percent_encoded(const std::string &text)
{
    std::string out;
    for (unsigned char c : text) {
        char hex[4];
        snprintf(hex, sizeof hex, "%%%02X", c);
        out += std::isalnum(c) ? std::string(1, static_cast<char>(c)) : hex;
    }
    return out;
}

struct ShareCase {
    const char *name;
    std::vector<std::string> host_args;
    const char *account;  // the server's account file, null for a guest server
    const char *anonymous;
    std::string password;
    Lines commands;  // the credentials file's random name shown as /tmp/.cifs-X
    const char *status;
};

void PrintTo(const ShareCase &c, std::ostream *os)
{
    *os << c.name;
}

class NetworkShareHttp : public ::testing::TestWithParam<ShareCase> {};

TEST_P(NetworkShareHttp, AShareSettingsChangeMountsTheShareAgain)
{
    const ShareCase &c = GetParam();
    // The "Brask" camera's share settings go through the first flavour's parameter API here.
    std::vector<std::string> args = {"--product", "BK3110", "--flavour", "first",
                                     "--set", "user.username_from_mac=mac0011", "--set", "user.password_from_mac=macpw",
                                     "--set", "Storage.S0.MountOnBoot=no"};  // the share's mount alone
    args.insert(args.end(), c.host_args.begin(), c.host_args.end());
    HostProcess host(args);
    ASSERT_TRUE(host.started()) << host.error();
    const TempRoot &root = host.root();
    std::filesystem::create_directories(root.path("/.sim/shares/nas/rec"));
    if (c.account)
        std::ofstream(root.path("/.sim/shares/nas/.account")) << c.account;

    std::string set = "/setparam.cgi?Storage.S1.Address=nas&Storage.S1.Path=rec&Storage.S1.Login=cam"
                      "&Storage.S1.Anonymous=" + std::string(c.anonymous) + "&Storage.S1.Password=" +
                      percent_encoded(c.password);
    std::optional<HttpResponse> r = http_exchange(host.port(), http_get(set, kMacAccount));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "OK\r\n");
    // Requests are handled one at a time: this answer comes after the change handlers ran.
    r = http_exchange(host.port(), http_get("/param.cgi?action=list&group=Storage.S1.Status", kMacAccount));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "Storage.S1.Status=" + std::string(c.status) + "\r\n\n\r\n");

    Lines commands;
    std::istringstream log(read_text(root.path("/.sim/commands.log")));
    for (std::string line; std::getline(log, line);) {
        if (line.rfind("mount ", 0) == 0 || line.rfind("umount ", 0) == 0 || line.rfind("'ping' ", 0) == 0)
            commands.push_back(with_credentials_named_x(line));
    }
    EXPECT_EQ(commands, c.commands);
    EXPECT_EQ(read_text(root.path("/proc/mounts")),
              std::string(c.status) == "Online" ? "//nas/rec /mnt/smb cifs rw 0 0\n" : "");

    // Nothing is left behind: no test file on the share, no credentials file, and the password
    // only where it is kept (the settings and the server's own account).
    std::error_code ec;
    for (const auto &e : std::filesystem::directory_iterator(root.path("/mnt/smb"), ec))
        ADD_FAILURE() << "left on the share: " << e.path();
    for (const auto &e : std::filesystem::directory_iterator(root.path("/tmp"), ec))
        EXPECT_THAT(e.path().filename().string(), Not(HasSubstr(".cifs-")));
    EXPECT_EQ(host.stop(), 0);
    if (c.password.empty())
        return;
    EXPECT_THAT(host.output(), Not(HasSubstr(c.password)));
    for (auto it = std::filesystem::recursive_directory_iterator(root.dir(), ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::string name = it->path().string().substr(root.dir().size());
        bool kept_there = name == "/mnt/mtd/settings.conf" || name == "/.sim/shares/nas/.account";
        if (it->is_regular_file(ec) && !kept_there && name.rfind("/dev/", 0) != 0) {  // not the card's device nodes
            EXPECT_THAT(read_text(it->path()), Not(HasSubstr(c.password))) << name;
        }
    }
}

const std::string kAwkward = "p'a \"s$HOME,w";

INSTANTIATE_TEST_SUITE_P(
    Cases, NetworkShareHttp,
    ::testing::Values(
        ShareCase{"account", {}, "cam\np'a \"s$HOME,w\n", "no", kAwkward, {kUmount, kPing, kAccountMount}, "Online"},
        ShareCase{"empty_password_retried_once_with_the_fallback", {}, "cam\n5073\n", "no", "",
                  {kUmount, kPing, kAccountMount, kPing, kAccountMount}, "Online"},
        ShareCase{"guest_not_retried", {}, "cam\n5073\n", "yes", "", {kUmount, kPing, kGuestMount}, "Offline"},
        ShareCase{"guest_server", {}, nullptr, "yes", "", {kUmount, kPing, kGuestMount}, "Online"},
        ShareCase{"refused_by_the_ip_filter",
                  {"--set", "Network.Filter.Enabled=yes", "--set", "Network.Filter.Input.Policy=deny", "--set",
                   "Network.Filter.Input.AcceptAddresses=10.0.0.9 nas"},
                  "cam\npw\n", "no", "pw", {kUmount, kUmount}, "Offline"}),
    [](const ::testing::TestParamInfo<ShareCase> &info) { return std::string(info.param.name); });

}  // namespace
