#include "platform/openvpn_config.h"

#include "platform/files.h"
#include "platform/nvram.h"
#include "platform/private_files.h"

#include <cctype>
#include <strings.h>

namespace {
const OpenVpnFile kFiles[] = {
    {"config", "client.ovpn", "OpenVPN.ConfigFileName", "config", false},
    {"sysconfig", "sysclient.ovpn", nullptr, nullptr, false},
    {"cacert", "ca.crt", "OpenVPN.CaFileName", "ca", false},
    {"clientcert", "client.crt", "OpenVPN.ClientCertFileName", "cert", false},
    {"clientkey", "client.key", "OpenVPN.ClientKeyFileName", "key", true},
    {"tlskey", "ta.key", "OpenVPN.TLSKeyFileName", "tls-auth", true},
    {"statickey", "static.key", "OpenVPN.StaticKeyFileName", "secret", true},
    {"pkc12key", "pkcs12.p12", "OpenVPN.PKC12KeyFileName", "pkcs12", true},
};

// A value written into the configuration must stay one word of one line.
bool plain_word(const std::string &value)
{
    if (value.empty() || value.size() > 255)
        return false;
    for (unsigned char c : value)
        if (!std::isalnum(c) && c != '.' && c != '-' && c != ':' && c != '_')
            return false;
    return true;
}

bool number(const std::string &value)
{
    if (value.empty() || value.size() > 5)
        return false;
    for (unsigned char c : value)
        if (!std::isdigit(c))
            return false;
    return true;
}
}  // namespace

std::span<const OpenVpnFile> openvpn_files()
{
    return kFiles;
}

const OpenVpnFile *openvpn_file(const std::string &type)
{
    for (const OpenVpnFile &f : kFiles)
        if (strcasecmp(f.type, type.c_str()) == 0)
            return &f;
    return nullptr;
}

extern "C" int g_S_GenerateOpenVPNConfig(void)
{
    std::string folder = nvram_safe_get("OpenVPN.ConfigFolder");
    if (folder.empty() || folder.front() != '/' || folder.find("..") != std::string::npos || !make_private_dir(folder))
        return -1;
    std::string config = "client\ndev tun\nnobind\npersist-key\npersist-tun\n";
    std::string protocol = nvram_safe_get("OpenVPN.Protocol");
    config += "proto " + std::string(strcasecmp(protocol.c_str(), "tcp") == 0 ? "tcp" : "udp") + "\n";
    std::string server = nvram_safe_get("OpenVPN.Server"), port = nvram_safe_get("OpenVPN.Port");
    if (plain_word(server))
        config += "remote " + server + " " + (number(port) ? port : "1194") + "\n";
    for (const OpenVpnFile &f : kFiles) {
        if (!f.key)
            continue;
        std::string path = folder + "/" + f.file;
        std::string staged = path + ".bak";
        if (std::optional<std::string> data = read_file(staged)) {
            if (write_private_file(path, *data))
                remove_file(staged);
        }
        if (f.directive && !nvram_safe_get("%s", f.key).empty() && file_exists(path))
            config += std::string(f.directive) + " \"" + path + "\"" + (std::string(f.directive) == "tls-auth" ? " 1" : "") + "\n";
    }
    return write_private_file(folder + "/sysclient.ovpn", config) ? 0 : -1;
}
