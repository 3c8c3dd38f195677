// Command-line options of camcgi-host.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

enum class Flavour { automatic, first, second };

struct HostOptions {
    std::string root = "var/root";
    std::string listen_host = "127.0.0.1";
    uint16_t listen_port = 8080;  // 0 picks a free port
    Flavour flavour = Flavour::automatic;
    bool simulate = false;
    bool simulated_pipes = true;  // with simulate: the simulated camera makes and reads the daemons' pipes
    bool fast_waits = false;  // the library's sleeps return at once (the clock moves on by them)
    std::string product = "MD8563";  // name of a profile in sim/products
    std::map<std::string, std::string> settings;
    bool local_tls_front = false;
    bool help = false;
};

struct HostOptionsResult {
    HostOptions options;
    std::string error;  // empty when the arguments were good
};

// Parses the arguments after the program name.
HostOptionsResult parse_host_options(const std::vector<std::string> &args);

// The profile file of a product name under the source tree.
std::string product_profile_path(const std::string &source_dir, const std::string &product);

extern const char kHostUsage[];
