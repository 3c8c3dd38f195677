// Start-up of the stand-in platform: path root, command backend and settings store.
#pragma once
#include <map>
#include <string>

struct PlatformOptions {
    std::string root = "/";
    bool simulate = false;                        // simulated command runner and camera
    std::string product_file;                     // product profile, or empty
    std::map<std::string, std::string> settings;  // applied to the store before start, Properties. included
};
bool platform_start(const PlatformOptions &options, std::string *error = nullptr);
void platform_stop();
