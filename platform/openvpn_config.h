// The OpenVPN client's files and the configuration generator the network service starts the
// client with.
#pragma once
#include <span>
#include <string>

// One kind of OpenVPN file: uploads stage "<folder>/<file>.bak" and record "<folder>/<file>"
// under key; the generator moves each staged file to its own name.
struct OpenVpnFile {
    const char *type;       // "cacert", as the CGI names it
    const char *file;       // "ca.crt"
    const char *key;        // "OpenVPN.CaFileName"; null for the generated configuration
    const char *directive;  // the client configuration line that names it; null for none
    bool secret;            // a private key: never sent back to a client
};
std::span<const OpenVpnFile> openvpn_files();
const OpenVpnFile *openvpn_file(const std::string &type);  // case ignored; null when unknown
inline constexpr char kOpenVpnGeneratedType[] = "sysconfig";

extern "C" {
// Moves the staged files to their names (0600, folder 0700) and writes
// "<OpenVPN.ConfigFolder>/sysclient.ovpn" from the OpenVPN.* settings. 0, or -1 when it could
// not be written.
int g_S_GenerateOpenVPNConfig(void);
}
