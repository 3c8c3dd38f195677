#include "platform/admin_tools.h"

#include "platform/crypto.h"
#include "platform/nvram.h"

#include <cstring>
#include <mutex>
#include <string>

namespace {
constexpr size_t kKeyBytes = 32;

// The bytes of a key of exactly kKeyBytes in hexadecimal, or empty.
std::string key_bytes(const std::string &hex)
{
    if (hex.size() != 2 * kKeyBytes)
        return {};
    std::string key(kKeyBytes, '\0');
    for (size_t i = 0; i < kKeyBytes; ++i) {
        int high = hex_digit_value(hex[2 * i]), low = hex_digit_value(hex[2 * i + 1]);
        if (high < 0 || low < 0)
            return {};
        key[i] = static_cast<char>(high << 4 | low);
    }
    return key;
}

// The binding key's bytes from its hexadecimal setting; made and stored at the first call.
std::string binding_key()
{
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    std::string key = key_bytes(nvram_safe_get("%s", kBindKeySetting));
    if (!key.empty())
        return key;
    key.resize(kKeyBytes);
    if (!random_bytes(key.data(), key.size()))
        return {};
    nvram_set(kBindKeySetting, to_hex(key).c_str());
    return key;
}
}  // namespace

extern "C" int magic_gen(const unsigned char *in, unsigned char *out, int size)
{
    if (!out || size != static_cast<int>(kKeyBytes))
        return -1;
    std::memset(out, 0, kKeyBytes);
    if (!in)
        return -1;
    std::string key = binding_key();
    if (key.empty())
        return -1;
    std::string mac = hmac_sha256(key, std::string_view(reinterpret_cast<const char *>(in), kKeyBytes));
    if (mac.size() != kKeyBytes)
        return -1;
    std::memcpy(out, mac.data(), kKeyBytes);
    return 0;
}

extern "C" void g_S_CmdReplace(char *) {}
