#include "settings/handler_common.h"

#include "platform/command_runner.h"
#include "platform/files.h"
#include "platform/nvram.h"
#include "platform/path_root.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include <filesystem>
#include <strings.h>
#include <vector>

namespace camcgi {

namespace fs = std::filesystem;

bool platform_is(const std::string &firmware_version, std::string_view code)
{
    return firmware_version.size() >= code.size() &&
           strncasecmp(firmware_version.c_str(), code.data(), code.size()) == 0;
}

bool firmware_contains(std::string_view part)
{
    std::string version = nvram_safe_get("Properties.Firmware.SoftwareVersion");
    auto same = [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); };
    return std::search(version.begin(), version.end(), part.begin(), part.end(), same) != version.end();
}

int firmware_major()
{
    return std::atoi(nvram_safe_get("Properties.Firmware.SoftwareVersion").c_str());
}

int kill_processes_matching(const char *first, const char *second)
{
    // "[l]um" matches "lum" but not the pipeline's own line, which holds the brackets.
    auto pattern = [](const char *word) { return std::string("'[") + word[0] + "]" + (word + 1) + "'"; };
    return run_command("kill -9 $(ps -w | grep " + pattern(first) + " | grep " + pattern(second) +
                       " | awk '{print $1}')");
}

void remove_matching_files(const std::string &dir, std::string_view suffix)
{
    if (dir.empty())
        return;  // "rm -f /*" was never meant
    std::error_code ec;
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(root_path(dir), ec)) {
        std::string name = entry.path().filename().string();
        if (name.empty() || name[0] == '.')
            continue;  // the shell's * does not match dot files
        if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        if (entry.is_directory(ec) && !entry.is_symlink(ec))
            continue;  // rm -f leaves folders
        names.push_back(name);
    }
    std::string base = dir.back() == '/' ? dir : dir + "/";
    for (const auto &name : names)
        remove_file(base + name);
}

}  // namespace camcgi
