#include "host/host_options.h"

#include <arpa/inet.h>
#include <cctype>

const char kHostUsage[] =
    "usage: camcgi-host [options]\n"
    "  --root DIR            path root of the camera's files (default var/root)\n"
    "  --listen HOST:PORT    IPv4 address and port to listen on (default 127.0.0.1:8080; port 0 picks one)\n"
    "  --flavour first|second  web flavour (default: second for the Brask brand, else first)\n"
    "  --simulate            simulated command runner and camera\n"
    "  --no-simulated-pipes  with --simulate: leave the daemons' pipes to another program (a test)\n"
    "  --fast-waits          the camera's waits (upgrade phases, restarts) pass at once\n"
    "  --product NAME        product profile sim/products/NAME.txt (default MD8563)\n"
    "  --set KEY=VALUE       setting applied before start (repeatable; Properties. keys included)\n"
    "  --local-tls-front     run as the camera's local TLS front end (loopback peers count as local)\n"
    "  --help                this text\n";

namespace {

bool parse_port(const std::string &text, uint16_t &port)
{
    if (text.empty() || text.size() > 5)
        return false;
    unsigned long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + static_cast<unsigned long>(c - '0');
    }
    if (v > 65535)
        return false;
    port = static_cast<uint16_t>(v);
    return true;
}

bool parse_listen(const std::string &text, HostOptions &out)
{
    size_t colon = text.rfind(':');
    if (colon == std::string::npos)
        return false;
    std::string host = text.substr(0, colon);
    struct in_addr addr;
    if (inet_pton(AF_INET, host.c_str(), &addr) != 1)
        return false;
    if (!parse_port(text.substr(colon + 1), out.listen_port))
        return false;
    out.listen_host = host;
    return true;
}

// A product name is a plain file name stem: it must not walk out of the profile folder.
bool valid_product_name(const std::string &name)
{
    if (name.empty() || name[0] == '.')
        return false;
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != '_' && c != '-' && c != '.')
            return false;
    return true;
}

}  // namespace

HostOptionsResult parse_host_options(const std::vector<std::string> &args)
{
    HostOptionsResult r;
    HostOptions &o = r.options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        bool takes_value = arg == "--root" || arg == "--listen" || arg == "--flavour" ||
                           arg == "--product" || arg == "--set";
        if (takes_value && i + 1 >= args.size()) {
            r.error = "option " + arg + " needs a value";
            return r;
        }
        if (arg == "--help") {
            o.help = true;
        } else if (arg == "--simulate") {
            o.simulate = true;
        } else if (arg == "--no-simulated-pipes") {
            o.simulated_pipes = false;
        } else if (arg == "--fast-waits") {
            o.fast_waits = true;
        } else if (arg == "--local-tls-front") {
            o.local_tls_front = true;
        } else if (arg == "--root") {
            o.root = args[++i];
            if (o.root.empty()) {
                r.error = "--root needs a directory";
                return r;
            }
        } else if (arg == "--listen") {
            const std::string &v = args[++i];
            if (!parse_listen(v, o)) {
                r.error = "--listen wants IPv4-ADDRESS:PORT, got '" + v + "'";
                return r;
            }
        } else if (arg == "--flavour") {
            const std::string &v = args[++i];
            if (v == "first") {
                o.flavour = Flavour::first;
            } else if (v == "second") {
                o.flavour = Flavour::second;
            } else {
                r.error = "--flavour wants first or second, got '" + v + "'";
                return r;
            }
        } else if (arg == "--product") {
            const std::string &v = args[++i];
            if (!valid_product_name(v)) {
                r.error = "--product wants a profile name, got '" + v + "'";
                return r;
            }
            o.product = v;
        } else if (arg == "--set") {
            const std::string &v = args[++i];
            size_t eq = v.find('=');
            if (eq == std::string::npos || eq == 0) {
                r.error = "--set wants KEY=VALUE, got '" + v + "'";
                return r;
            }
            o.settings[v.substr(0, eq)] = v.substr(eq + 1);
        } else {
            r.error = "unknown option '" + arg + "'";
            return r;
        }
    }
    return r;
}

std::string product_profile_path(const std::string &source_dir, const std::string &product)
{
    return source_dir + "/sim/products/" + product + ".txt";
}
