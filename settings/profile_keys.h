// Keys of the video profiles and small store steps the stream and profile code shares.
#pragma once
#include "platform/nvram.h"

#include <cstdlib>
#include <string>

namespace camcgi {

// "Image.I0.<group><n>.<name>"; profile 0, the default stream, has no number.
inline std::string profile_key(const char *group, int n, const char *name)
{
    std::string key = std::string("Image.I0.") + group;
    if (n > 0)
        key += std::to_string(n);
    return key + "." + name;
}

inline std::string profile_setting(const char *group, int n, const char *name)
{
    return nvram_safe_get("%s", profile_key(group, n, name).c_str());
}

inline int setting_number(const std::string &key)
{
    return std::atoi(nvram_safe_get("%s", key.c_str()).c_str());
}

// Stores value under key unless it is stored already (letter case counts); true when stored.
inline bool store_changed(const std::string &key, const std::string &value)
{
    if (nvram_get("%s", key.c_str()) == value)
        return false;
    nvram_set(key.c_str(), value.c_str());
    return true;
}

}  // namespace camcgi
