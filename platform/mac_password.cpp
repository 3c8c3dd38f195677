#include "platform/mac_password.h"

#include "platform/crypto.h"
#include "platform/nvram.h"
#include "platform/syslog.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <string>

namespace {
constexpr size_t kKeyBytes = 32;
constexpr size_t kPasswordBytes = 12;  // 24 hexadecimal digits

bool is_key_text(const std::string &hex)
{
    return hex.size() == 2 * kKeyBytes &&
           std::all_of(hex.begin(), hex.end(), [](char c) { return hex_digit_value(c) >= 0; });
}

// The secret's hexadecimal text; made and stored at the first call, empty when none can be made.
std::string password_key()
{
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    std::string key = nvram_safe_get("%s", kMacPasswordKeySetting);
    if (is_key_text(key))
        return key;
    std::string bytes(kKeyBytes, '\0');
    if (!random_bytes(bytes.data(), bytes.size()))
        return {};
    key = to_hex(bytes);
    nvram_set(kMacPasswordKeySetting, key.c_str());
    return key;
}
}  // namespace

extern "C" int generate_pass_from_mac(void)
{
    std::string mac = nvram_safe_get("Network.Interface.I0.Active.MACAddress");
    if (mac.empty()) {
        sys_log(LOG_ERR, "generate_pass_from_mac: no MAC address, password left as it is");
        return -1;
    }
    std::transform(mac.begin(), mac.end(), mac.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    std::string key = password_key();
    if (key.empty()) {
        sys_log(LOG_ERR, "generate_pass_from_mac: no secret could be made, password left as it is");
        return -1;
    }
    std::string digest = hmac_sha256(key, mac);
    if (digest.size() < kPasswordBytes)
        return -1;
    nvram_set("user.password_from_mac", to_hex(digest.substr(0, kPasswordBytes)).c_str());
    return 0;
}
