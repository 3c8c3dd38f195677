// Each product profile of the simulated camera against the capability keys the code reads: every
// capability a profile turns on reaches a command when a client asks for it.
#include "tests/support/host_process.h"
#include "tests/support/http_client.h"
#include "tests/support/wait.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The camera's MAC-derived account (the one account a Brask product takes first-flavour CGIs
// from) and a network share on the server "nas" of the simulation.
const std::vector<std::string> kAccount = {"--flavour", "first", "--set", "user.username_from_mac=mac0011",
                                           "--set", "user.password_from_mac=macpw", "--set", "Storage.S1.Address=nas",
                                           "--set", "Storage.S1.Path=rec", "--set", "Storage.S1.Anonymous=yes"};
const char kMacAuth[] = "Authorization: Basic bWFjMDAxMTptYWNwdw==\r\n";  // mac0011:macpw

struct Capability {
    const char *key;        // "yes" in the profile turns it on
    const char *target;     // the request that uses it
    const char *log;        // the simulated camera's log that records the command
    const char *command;    // the start of the line the command leaves there
};

const Capability kCapabilities[] = {
    {"Properties.PTZ.Zoom", "/ptz.cgi?rzoom=100", "messages.log", "g_F_n_CameraSendMsg "},
    {"Properties.PTZ1.Zoom", "/ptz.cgi?rzoom=-100", "messages.log", "g_F_n_CameraSendMsg 1 "},
    {"Properties.PTZ1.Focus", "/ptz.cgi?rfocus=100", "messages.log", "g_F_n_CameraSendMsg 1 "},
    {"Properties.SD.SD", "/mount.cgi?diskid=SD_DISK&action=umount", "commands.log", "umount -l "},
    {"Properties.Network.NetworkShare", "/mount.cgi?diskid=NetworkShare&action=mount", "commands.log", "mount "},
    {"Properties.ImageSource.Exposure", "/param.cgi?action=update&ImageSource.I0.Sensor.Exposure=manual", "messages.log",
     "/tmp/sensor_pipe SENSOR:ae:set:2"},
    {"Properties.ImageSource.ICR", "/param.cgi?action=update&ImageSource.I0.DayNight.ICR=night", "messages.log",
     "trigger_icr night"},
    {"Properties.IR.IR", "/param.cgi?action=update&ImageSource.I0.DayNight.IrCutFilter=yes", "messages.log",
     "trigger_ir on"},
};

std::map<std::string, std::string> profile(const std::filesystem::path &file)
{
    std::map<std::string, std::string> keys;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        size_t eq = line.find('=');
        if (!line.empty() && line[0] != '#' && eq != std::string::npos)
            keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return keys;
}

size_t lines_starting(const HostProcess &host, const std::string &log, const std::string &prefix)
{
    std::ifstream in(host.root().path("/.sim/" + log));
    size_t n = 0;
    for (std::string line; std::getline(in, line);)
        n += line.rfind(prefix, 0) == 0;
    return n;
}

TEST(ProductProfiles, EveryCapabilityAProfileTurnsOnReachesACommand)
{
    int checked = 0;
    for (const auto &entry : std::filesystem::directory_iterator(std::filesystem::path(CAMCGI_SOURCE_DIR) / "sim/products")) {
        std::string product = entry.path().stem().string();
        SCOPED_TRACE(product);
        std::map<std::string, std::string> keys = profile(entry.path());
        std::vector<std::string> args = {"--product", product};
        args.insert(args.end(), kAccount.begin(), kAccount.end());
        HostProcess host(args);
        ASSERT_TRUE(host.started()) << host.error();
        std::filesystem::create_directories(host.root().path("/.sim/shares/nas/rec"));
        for (const Capability &c : kCapabilities) {
            if (keys[c.key] != "yes")
                continue;
            SCOPED_TRACE(c.key);
            ++checked;
            size_t before = lines_starting(host, c.log, c.command);
            std::optional<HttpResponse> r = http_exchange(host.port(), http_get(c.target, kMacAuth), 20000);
            ASSERT_TRUE(r);
            EXPECT_EQ(r->status, 200);
            EXPECT_TRUE(wait_until([&] { return lines_starting(host, c.log, c.command) > before; }))
                << c.target << " sent no \"" << c.command << "\" line to " << c.log;
        }
    }
    EXPECT_GT(checked, 10);
}

}  // namespace
