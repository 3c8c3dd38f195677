// The window checks the change handlers run before a detection or mask change goes out.
#include "platform/window_checks.h"

#include "platform/nvram.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string>

namespace {

constexpr long kSpace = 10000;

// A stored coordinate as a number within the space; text that is not a number reads as 0.
long coordinate(const std::string &key)
{
    std::string text = nvram_safe_get("%s", key.c_str());
    long n = 0;
    std::from_chars(text.data(), text.data() + text.size(), n);
    return std::clamp(n, 0L, kSpace);
}

// group "Motion.M", max-count key: repairs instances 0 .. max - 1 that have a name.
int check_windows(const char *group, const char *max_key)
{
    int max = std::atoi(nvram_safe_get("%s", max_key).c_str());
    int repaired = 0;
    for (int i = 0; i < max; ++i) {
        std::string base = group + std::to_string(i) + ".";
        if (nvram_safe_get("%sName", base.c_str()).empty())
            continue;
        const char *names[4] = {"Left", "Right", "Top", "Bottom"};
        long v[4];
        for (int k = 0; k < 4; ++k)
            v[k] = coordinate(base + names[k]);
        if (v[0] > v[1])
            std::swap(v[0], v[1]);
        if (v[2] > v[3])
            std::swap(v[2], v[3]);
        bool changed = false;
        for (int k = 0; k < 4; ++k) {
            std::string key = base + names[k];
            std::string want = std::to_string(v[k]);
            if (nvram_safe_get("%s", key.c_str()) != want) {
                nvram_set(key.c_str(), want.c_str());
                changed = true;
            }
        }
        repaired += changed;
    }
    return repaired;
}

}  // namespace

extern "C" {

int validate_motion(void)
{
    return check_windows("Motion.M", "Properties.DynamicParam.MaxMotion");
}

int validate_aoi(void)
{
    return check_windows("AOI.A", "Properties.DynamicParam.MaxAOI");
}

int validate_privacymask(void)
{
    return check_windows("PrivacyMask.M", "Properties.DynamicParam.MaxPrivacyMask");
}

}  // extern "C"
