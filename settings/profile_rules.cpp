// Video-profile rules: keep the stored profiles inside what the sensor's profile mode allows.
#include "settings/profile_rules.h"

#include "core/token_parsing.h"
#include "platform/nvram.h"
#include "platform/profile_library.h"
#include "platform/sensor_mode.h"
#include "settings/applier_text.h"
#include "settings/handler_common.h"
#include "settings/profile_keys.h"
#include "settings/regex_cache.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <strings.h>

extern "C" {
MaxResolution vg_tMaxResolution = {-1, -1};
}

using namespace camcgi;

namespace {

// The stored text of key, cut to the buffer the rules copy it into.
std::string copied(const char *key, size_t most)
{
    return nvram_safe_get("%s", key).substr(0, most);
}

bool contains_nocase(const std::string &text, const std::string &part)
{
    return strcasestr(text.c_str(), part.c_str()) != nullptr;
}

// Splits text at "x" into exactly two numbers; false for any other count of parts.
bool two_numbers(const std::string &text, int &a, int &b)
{
    Tokens parts(token_parsing(text.c_str(), "x"));
    if (!parts || parts->count != 2 || !parts->tokens[0] || !parts->tokens[1])
        return false;
    a = std::atoi(parts->tokens[0]);
    b = std::atoi(parts->tokens[1]);
    return true;
}

// The video standard query_resolution reads: 1 NTSC or 2 PAL for a CCD sensor, else 0.
int video_standard()
{
    if (!stored_is("Properties.ImageSource.SensorType", "CCD"))
        return 0;
    return stored_is("ImageSource.I0.Video.DetectedType", "ntsc") ? 1 : 2;
}

void apply_list(const std::vector<ProfileListEntry> &list, const std::vector<ProfileListEntry> &overrides)
{
    for (const ProfileListEntry &entry : list) {
        nvram_set(entry.key.c_str(), entry.value.c_str());
        for (const ProfileListEntry &o : overrides)
            if (o.key == entry.key)
                nvram_set(o.key.c_str(), o.value.c_str());  // the model's value wins
    }
}

// The list of the product's model row, when it says something about the image.
std::vector<ProfileListEntry> model_overrides()
{
    std::string product = nvram_safe_get("Brand.ProdNbr");
    for (const ProductModelRow &row : models()) {
        if (!same_nocase(row.product.c_str(), product.c_str()))
            continue;
        for (const ProfileListEntry &e : row.list)
            if (e.key.find("Image.I0.") != std::string::npos)
                return row.list;
        return {};  // only the first row of the product counts
    }
    return {};
}

int reinitialise_profiles(const std::string &resolution)
{
    if (match_profilemode(nvram_safe_get("Properties.Image.Resolution").c_str(), resolution.c_str()) == 1)
        return 0;  // the resolution fits the current mode
    std::vector<ProfileListEntry> overrides = model_overrides();
    std::string sensor = nvram_safe_get("Properties.ImageSource.Sensor");
    std::string mode;
    for (const SupportSensorRow &row : support_sensors()) {
        if (!same_nocase(row.sensor.c_str(), sensor.c_str()) ||
            match_profilemode(row.resolutions.c_str(), resolution.c_str()) != 1)
            continue;
        mode = row.mode.substr(0, 15);
        apply_list(row.list, overrides);
    }
    if (mode.empty())
        return 0;
    std::string brand = nvram_safe_get("Brand.Brand");
    for (const CustomizeSensorRow &row : vg_tSupportCustomizeSensors()) {
        if (same_nocase(row.brand.c_str(), brand.c_str()) && same_nocase(row.sensor.c_str(), sensor.c_str()) &&
            same_nocase(row.mode.c_str(), mode.c_str())) {
            apply_list(row.list, overrides);
            break;
        }
    }
    return 0;
}

// True when no profile's stored switch or resolution differs from what the row's list sets.
bool row_fits(const SupportSensorRow &row, int profiles)
{
    for (int n = 1; n <= profiles; ++n) {
        std::string enabled = profile_key("Appearance", n, "Enabled");
        std::string resolution = profile_key("Appearance", n, "Resolution");
        for (const ProfileListEntry &e : row.list) {
            bool tested = same_nocase(e.key.c_str(), enabled.c_str()) || same_nocase(e.key.c_str(), resolution.c_str());
            if (tested && nvram_safe_get("%s", e.key.c_str()) != e.value)
                return false;
        }
    }
    return true;
}

int report_profile_mode()
{
    std::string sensor = nvram_safe_get("Properties.ImageSource.Sensor");
    int profiles = get_max_profile();
    for (const SupportSensorRow &row : support_sensors()) {
        if (!same_nocase(row.sensor.c_str(), sensor.c_str()) || !row_fits(row, profiles))
            continue;
        if (!stored_is("Properties.Image.ProfileMode", row.mode.c_str()))
            printf("init_profile_parameters : %s %s\n", sensor.c_str(), row.mode.c_str());
        return 0;
    }
    return 0;
}

// The cap of the mode table shared by the 7.H, 7.G and 7.I platforms.
int mode_table_cap(const std::string &mode, bool ntsc, int profiles)
{
    auto mode_is = [&](const char *m) { return same_nocase(mode.c_str(), m); };
    if (mode_is("3 MEGA 30FPS") || mode_is("3 MEGA 25FPS") || mode_is("3 MEGA"))
        return ntsc ? 30 : 25;
    if (mode_is("5 MEGA")) {
        if (stored_is("ImageSource.I0.Sensor.WdrMode", "wdr frame"))
            return 15;
        for (int n = 1; n <= profiles; ++n)
            nvram_set(profile_key("MPEG", n, "PCount").c_str(), ntsc ? "30" : "25");
        return ntsc ? 30 : 25;
    }
    if (mode_is("2 MEGA")) {
        if (firmware_contains("7.H") || firmware_contains("7.I"))
            return ntsc ? 60 : 50;
        return ntsc ? 30 : 25;
    }
    if (mode_is("720P"))
        return ntsc ? 60 : 50;
    return 30;
}

// A frame rate above the cap comes down to it; with force, any other than the cap becomes it.
void limit_rate(const std::string &key, int cap, bool mjpeg, bool force)
{
    int rate = setting_number(key);
    if (rate > cap || (force && !mjpeg))
        nvram_set(key.c_str(), std::to_string(cap).c_str());
}

}  // namespace

extern "C" int match_profilemode(const char *list, const char *resolution)
{
    if (!list || !resolution)
        return 0;
    Tokens items(token_parsing(list, ","));
    if (!items)
        return 0;
    for (int i = 0; i < items->count; ++i)
        if (items->tokens[i] && resolution_similar(items->tokens[i], resolution) == 0)
            return 1;
    return 0;
}

extern "C" int check_profilemode(void)
{
    int profiles = get_max_profile();
    if (profiles < 1)
        return 0;
    std::string supported = copied("Properties.Image.SupportProfileMode", 255);
    std::string current = copied("Properties.Image.ProfileMode", 31);
    std::string allowed = copied("Properties.Image.Resolution", 295);
    bool misfit = false;
    for (int n = 1; n <= profiles && !misfit; ++n)
        misfit = same_nocase(profile_setting("Appearance", n, "Enabled").c_str(), "yes") &&
                 !contains_nocase(allowed, profile_setting("Appearance", n, "Resolution"));
    if (!misfit)
        return 0;
    Tokens modes(token_parsing(supported.c_str(), ","));
    for (int i = 0; modes && i < modes->count; ++i) {
        if (modes->tokens[i] && !same_nocase(modes->tokens[i], current.c_str())) {
            nvram_set("Properties.Image.ProfileMode", modes->tokens[i]);
            break;
        }
    }
    return 0;
}

extern "C" int check_profile_mode(int mode)
{
    if (mode == 1001)
        return reinitialise_profiles(nvram_safe_get("Image.I0.Appearance.Resolution"));
    return report_profile_mode();
}

extern "C" int g_F_n_CheckMaxFps(int mode, const char *standard)
{
    std::string pm = nvram_safe_get("Properties.Image.ProfileMode");
    auto mode_is = [&](const char *m) { return same_nocase(pm.c_str(), m); };
    bool ntsc = same_nocase(standard, "ntsc");
    int profiles = setting_number("Properties.DynamicParam.MaxProfile");
    int cap = 30;
    if (firmware_contains("8.M"))
        cap = mode_is("9 MEGA") || mode_is("8 MEGA") ? (ntsc ? 30 : 25) : mode_is("12 MEGA") ? 22 : 30;
    else if (firmware_contains("7.H"))
        cap = mode_is("2592x1520") ? (ntsc ? 30 : 25) : mode_table_cap(pm, ntsc, profiles);
    else if (firmware_contains("7.G") || firmware_contains("7.I"))
        cap = mode_is("2592x1520") ? (firmware_contains("7.I") ? (ntsc ? 30 : 25) : 20) : mode_table_cap(pm, ntsc, profiles);
    else if (firmware_contains("6.W"))
        cap = ntsc ? 30 : 25;
    else
        return 0;  // other platforms keep their rates

    bool force = mode == 1;
    std::string capped = std::to_string(cap);
    for (int n = 1; n <= profiles; ++n) {
        std::string max_fps = profile_key("RateControl", n, "MaxFPS");
        if (setting_number(max_fps) != cap || force)
            nvram_set(max_fps.c_str(), capped.c_str());
        limit_rate(profile_key("Stream", n, "FPS"), cap, stored_is(profile_key("Appearance", n, "Format").c_str(), "mjpeg"),
                   force);
        std::string onvif = "Onvif.VideoEncoderConfig" + std::to_string(n);
        limit_rate(onvif + ".RateControl.FrameRateLimit", cap, stored_is((onvif + ".Encoding").c_str(), "mjpeg"), force);
    }
    return 0;
}

extern "C" void g_S_CheckBufferSizeCBR(void)
{
    int profiles = get_max_profile();
    std::string hardware = nvram_safe_get("Properties.Hardware.Version");
    for (int n = 1; n <= profiles; ++n) {
        if (!same_nocase(profile_setting("RateControl", n, "Mode").c_str(), "cbr"))
            continue;
        int width = 0, height = 0;  // each profile's own size: an unknown one is skipped, not capped by another's
        std::string resolution = profile_setting("Appearance", n, "Resolution").substr(0, 127);
        if (cached_regex_match("^([0-9]{1,4})x([0-9]{1,4})$", resolution.c_str()))
            two_numbers(resolution, width, height);
        else
            query_resolution(resolution.c_str(), &width, &height, video_standard(), hardware.c_str(), "");
        if (width == 0 || height == 0) {
            fprintf(stderr, "Debug: cgi_lib.c:%d query_resolution Fail!!\n", __LINE__);
            continue;
        }
        int fps = setting_number(profile_key("Stream", n, "FPS"));
        if (fps < 1)
            continue;  // no frame rate, nothing to cap by
        int q = width * height / 2048;
        double limit = fps * q * 0.8 * 8.0;
        std::string target = profile_key("RateControl", n, "TargetBitrate");
        if (setting_number(target) > limit)
            nvram_set(target.c_str(), std::to_string(static_cast<long>(limit)).c_str());
    }
}

extern "C" void g_S_InititalMaxResolution(void)
{
    if (vg_tMaxResolution.width >= 0 && vg_tMaxResolution.height >= 0)
        return;
    vg_tMaxResolution = {0, 0};
    std::string text = copied("Properties.Image.SupportMaxResolution", 63);
    int width = 0, height = 0;
    if (text.find('x') != std::string::npos && two_numbers(text, width, height))
        vg_tMaxResolution = {width, height};
}

extern "C" void g_S_ParseResolution(const char *text, int *width, int *height)
{
    if (!width || !height)
        return;
    *width = *height = 0;
    if (!text)
        return;
    std::string t = text;
    if (t.find('x') != std::string::npos)
        two_numbers(t, *width, *height);
    if (*width != 0 && *height != 0)
        return;
    *width = *height = 0;  // half a size is no size
    std::string hardware = copied("Properties.Hardware.Version", 15);
    query_resolution(text, width, height, video_standard(), hardware.c_str(), "any");
}

extern "C" void g_S_ParseResolutionByProfile(int profile, int *width, int *height)
{
    std::string resolution = profile_setting("Appearance", profile, "Resolution").substr(0, 15);
    g_S_ParseResolution(resolution.c_str(), width, height);
}

extern "C" void g_S_ParsePosition(int profile, int *x, int *y)
{
    if (!x || !y)
        return;
    *x = *y = 0;
    two_numbers(profile_setting("Appearance", profile, "Position").substr(0, 63), *x, *y);
}

extern "C" int g_F_n_GetMaxFPSOfProfile(int)
{
    int highest = 0;
    int profiles = get_max_profile();
    for (int n = 1; n <= profiles; ++n)
        highest = std::max(highest, setting_number(profile_key("RateControl", n, "MaxFPS")));
    return highest;
}

extern "C" int g_F_n_GetMaxFPS(void)
{
    return g_F_n_GetMaxFPSOfProfile(0);
}

extern "C" void g_S_AdjustBraskProfilesFPS(void)
{
    int highest = g_F_n_GetMaxFPS();
    if (highest < 1)
        return;  // no profile states a limit: a rate of 0 would stop every stream
    int profiles = get_max_profile();
    for (int n = 1; n <= profiles; ++n) {
        std::string fps = profile_key("Stream", n, "FPS");
        if (setting_number(fps) > highest)
            nvram_set(fps.c_str(), std::to_string(highest).c_str());
    }
}

extern "C" int g_F_n_GetMjpegMaxFPS(const char *codec, int width, int quality)
{
    int highest = g_F_n_GetMaxFPS();
    if (width < 800 || !same_nocase(codec, "mjpeg"))
        return highest;
    if (isMegaMode() == 1)
        quality = quality * 5 / 6 + 1;
    int v = highest * (116 - quality) / 115;
    int step = 1;
    for (int s : {60, 50, 30, 25, 20, 15, 10, 7, 5, 4}) {
        if (v >= s) {
            step = s;
            break;
        }
    }
    return std::min(step, highest);
}
