// Repairs after removals of indexed instances, and the stops of a guard tour.
#include "settings/dynamic_params.h"

#include "camera/image_setters.h"
#include "platform/nvram.h"
#include "platform/syslog.h"
#include "settings/pipe_commands.h"
#include "settings/pipeline.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <strings.h>
#include <vector>

namespace camcgi {

namespace {

constexpr int kMaxTours = 32;
constexpr int kMaxPresets = 256;
constexpr int kMaxStopsOfTour = 64;
constexpr long kMaxWaitSeconds = 86400;
constexpr int kScratchSize = 8192;

int setting_number(const char *key)
{
    return std::atoi(nvram_safe_get("%s", key).c_str());
}

bool stored(const std::string &key)
{
    return nvram_get("%s", key.c_str()).has_value();
}

// The first run of decimal digits in text ("G2" and "2" both name 2).
std::optional<long> number_in(const std::string &text)
{
    auto digit = std::find_if(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
    if (digit == text.end())
        return std::nullopt;
    return std::strtol(&*digit, nullptr, 10);
}

// A decimal number of the whole text, no sign and no blanks.
std::optional<long> whole_number(const std::string &text)
{
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
        return std::nullopt;
    return std::strtol(text.c_str(), nullptr, 10);
}

bool input_exists(const std::string &input)
{
    std::string type = nvram_safe_get("Motion.Type");
    if (strcasecmp(type.c_str(), "block") == 0)
        return stored("Motion." + input + ".Name");
    if (strcasecmp(type.c_str(), "cell") == 0)
        return strcasecmp(input.c_str(), "M0") == 0;
    return true;
}

// Whether the action's target still exists; true for protocols that name no instance.
bool action_target_exists(const std::string &action, const std::string &protocol)
{
    const char *p = protocol.c_str();
    if (strcasecmp(p, "GUARDTOUR") == 0) {
        auto n = number_in(nvram_safe_get("%s.Name", action.c_str()));
        return n && stored("GuardTour.G" + std::to_string(*n) + ".Name");
    }
    if (strcasecmp(p, "PTZ") == 0) {
        auto n = number_in(nvram_safe_get("%s.Preset", action.c_str()));
        return n && stored("PTZ.PresetPos.P" + std::to_string(*n) + ".Pos");
    }
    for (const char *server : {"FTP", "TCP", "HTTP", "SAMBA"})
        if (strcasecmp(p, server) == 0)
            return stored(std::string("EventServers.") + server + "." + nvram_safe_get("%s.Server", action.c_str()) +
                          ".Name");
    if (strcasecmp(p, "SMTP") == 0)
        return !nvram_safe_get("SMTP.MailServer1").empty();
    return true;
}

}  // namespace

extern "C" void sync_event_action(void)
{
    int emax = setting_number("Properties.DynamicParam.MaxEvent");
    int amax = setting_number("Properties.DynamicParam.MaxEventAction");
    for (int i = 0; i < emax; ++i) {
        std::string rule = "Event.E" + std::to_string(i);
        if (!stored(rule + ".Name"))
            continue;
        std::string input = nvram_safe_get("%s.SWInput", rule.c_str());
        if (!input.empty() && input != "x" && !input_exists(input))
            param_nvram_set((rule + ".SWInput").c_str(), "x");
        for (int j = 0; j < amax; ++j) {
            std::string action = rule + ".Actions.A" + std::to_string(j);
            std::string protocol = nvram_safe_get("%s.Protocol", action.c_str());
            if (protocol.empty() || action_target_exists(action, protocol))
                continue;
            param_nvram_set((action + ".Protocol").c_str(), "");
        }
    }
}

extern "C" void sync_preset_parameter(void)
{
    int gmax = std::min(setting_number("Properties.DynamicParam.MaxTour"), kMaxTours);
    int pmax = std::min(setting_number("Properties.DynamicParam.MaxPreset"), kMaxPresets);
    int smax = std::min(setting_number("Properties.DynamicParam.MaxPresetOfTour"), kMaxStopsOfTour);
    std::vector<bool> preset_exists(static_cast<size_t>(std::max(pmax, 0)), false);
    for (int p = 0; p < pmax; ++p)
        preset_exists[static_cast<size_t>(p)] = stored("PTZ.PresetPos.P" + std::to_string(p) + ".Pos");

    for (int g = 0; g < gmax; ++g) {
        std::string tour = "GuardTour.G" + std::to_string(g);
        if (!stored(tour + ".Name"))
            continue;
        std::vector<long> kept;
        bool rewrite = false;
        for (int s = 0; s < smax; ++s) {
            auto n = whole_number(nvram_safe_get("%s.Tour.T%d.PresetNbr", tour.c_str(), s));
            if (n && *n >= 1 && *n <= pmax && preset_exists[static_cast<size_t>(*n - 1)])
                kept.push_back(*n);
            else
                rewrite = true;
        }
        if (!rewrite)
            continue;
        for (int s = 0; s < smax; ++s) {
            std::string key = tour + ".Tour.T" + std::to_string(s) + ".PresetNbr";
            if (static_cast<size_t>(s) < kept.size())
                nvram_set(key.c_str(), std::to_string(kept[static_cast<size_t>(s)]).c_str());
            else
                nvram_set(key.c_str(), nullptr);
        }
    }
}

extern "C" int sync_privacymask(int index)
{
    printf("Vok ==> sync_privacymask: index = %d\n", index);
    if (index < 0 || index >= setting_number("Properties.DynamicParam.MaxPrivacyMask"))
        return 0;
    if (nvram_safe_get("Properties.ImageSource.Sensor") == "sony_its")
        g_F_n_SetPrivacyMaskEnable(index);
    if (setting_number("Properties.Firmware.SoftwareVersion") >= 6) {
        sys_log(LOG_INFO, "PRIVACY_MASK_CHANGE");
        send_stream_command(StreamPipeCommand::reconfig);
    }
    return 0;
}

extern "C" int add_preset_to_tour(const char *tour_stops)
{
    if (!tour_stops)
        return CGI_FAIL;
    int maxp = setting_number("Properties.DynamicParam.MaxPreset");
    int tour = std::atoi(tour_stops);
    std::string stops = "GuardTour.G" + std::to_string(tour) + ".Tour";
    std::vector<char> scratch(kScratchSize, '\0');
    nvram_delgroup(stops.c_str(), scratch.data(), kScratchSize);

    const char *colon = std::strchr(tour_stops, ':');
    if (!colon)
        return CGI_FAIL;  // the old stops are gone already, as the tour is rewritten whole
    std::string rest(colon + 1);
    int stop = 0;
    for (size_t start = 0; start <= rest.size();) {
        size_t comma = rest.find(',', start);
        std::string item = rest.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        start = comma == std::string::npos ? rest.size() + 1 : comma + 1;
        size_t underscore = item.find('_');
        if (underscore == std::string::npos)
            continue;
        std::string preset_text = item.substr(0, underscore), wait_text = item.substr(underscore + 1);
        auto preset = whole_number(preset_text), wait = whole_number(wait_text);
        if (!preset || !wait || *preset < 1 || *preset > maxp || *wait > kMaxWaitSeconds)
            continue;
        std::string base = stops + ".T" + std::to_string(stop++);
        std::string preset_key = base + ".PresetNbr", wait_key = base + ".WaitTime";
        nvram_set(preset_key.c_str(), preset_text.c_str());
        nvram_set(wait_key.c_str(), wait_text.c_str());
        printf("%s = %s, %s = %s\n", preset_key.c_str(), preset_text.c_str(), wait_key.c_str(), wait_text.c_str());
    }
    return CGI_DONE;
}

}  // namespace camcgi
