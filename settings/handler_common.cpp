#include "settings/handler_common.h"

#include "platform/command_runner.h"
#include "platform/nvram.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <strings.h>

namespace camcgi {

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

namespace {
// "[l]um" matches "lum" but not the pipeline's own line, which holds the brackets.
std::string own_line_excluded(const char *word)
{
    return std::string("'[") + word[0] + "]" + (word + 1) + "'";
}
}  // namespace

int kill_processes_matching(const char *first, const char *second)
{
    return run_command("kill -9 $(ps -w | grep " + own_line_excluded(first) + " | grep " + own_line_excluded(second) +
                       " | awk '{print $1}')");
}

int kill_processes_matching(const char *word)
{
    return run_command("kill -9 $(ps -w | grep " + own_line_excluded(word) + " | awk '{print $1}')");
}

}  // namespace camcgi
