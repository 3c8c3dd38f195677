// The default stream and its profile, and the stream-profile texts clients read and send back.
#include "settings/default_stream.h"

#include "platform/nvram.h"
#include "platform/profile_library.h"
#include "settings/applier_text.h"
#include "settings/profile_keys.h"
#include "settings/profile_rules.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <strings.h>
#include <vector>

using namespace camcgi;

namespace {

constexpr size_t kValueBuffer = 15;  // the default values are copied into 16-byte buffers

// The settings a default stream and a profile have in common, as text.
struct StreamValues {
    std::string resolution, compression, bitrate, rate_mode, fps, pcount;
};

StreamValues read_values(int n, size_t most = std::string::npos)
{
    auto get = [&](const char *group, const char *name) { return profile_setting(group, n, name).substr(0, most); };
    return {get("Appearance", "Resolution"), get("Appearance", "Compression"), get("RateControl", "TargetBitrate"),
            get("RateControl", "Mode"),      get("Stream", "FPS"),             get("MPEG", "PCount")};
}

bool same(const std::string &a, const std::string &b)
{
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

const char *rate_mode_text(const VideoProfileInfo &info)
{
    return info.rate_mode == 1 ? "vbr" : "cbr";
}

void store(const std::string &key, const std::string &value)
{
    nvram_set(key.c_str(), value.c_str());
}

void store_default_number(const char *group, const char *name, int value)
{
    store(profile_key(group, 0, name), std::to_string(value));
}

std::vector<VideoProfileInfo> profile_infos()
{
    int profiles = get_max_profile();
    std::vector<VideoProfileInfo> infos(static_cast<size_t>(std::max(profiles, 0)) + 1);
    for (int i = 0; i <= profiles; ++i)
        qelt_get_profile_info(i, &infos[static_cast<size_t>(i)]);
    return infos;
}

// The first profile of the default stream's codec and resolution that is not a window of interest.
int matching_profile(const std::vector<VideoProfileInfo> &infos)
{
    const VideoProfileInfo &d = infos[0];
    for (size_t n = 1; n < infos.size(); ++n)
        if (infos[n].kind == d.kind && same(infos[n].resolution, d.resolution) && !same(infos[n].type, "ROI"))
            return static_cast<int>(n);
    return 0;
}

void push_defaults_h264()
{
    std::vector<VideoProfileInfo> infos = profile_infos();
    const VideoProfileInfo &d = infos[0];
    if (int n = matching_profile(infos)) {
        store(profile_key("RateControl", n, "TargetBitrate"), std::to_string(d.bitrate));
        store(profile_key("Appearance", n, "Compression"), std::to_string(d.quality));
        store(profile_key("MPEG", n, "PCount"), std::to_string(d.gop));
        store(profile_key("Stream", n, "FPS"), std::to_string(d.fps));
        store(profile_key("RateControl", n, "Mode"), rate_mode_text(d));
        store("Image.I0.Appearance.Name", infos[static_cast<size_t>(n)].name);
        return;
    }
    // No profile of that codec and size: the one whose defaults are that size takes the codec back.
    if (!d.codec[0])
        return;  // an empty codec would empty the profile's
    for (size_t n = 1; n < infos.size(); ++n) {
        if (same(infos[n].default_resolution, d.resolution) && strcasestr(infos[n].default_codec, d.codec)) {
            store(profile_key("Appearance", static_cast<int>(n), "Format"), d.codec);
            store(profile_key("Appearance", static_cast<int>(n), "Type"), "Normal");
            return;
        }
    }
}

void pull_profile_h264()
{
    std::vector<VideoProfileInfo> infos = profile_infos();
    if (infos.size() < 2)
        return;  // no profile to take values from: the default stream keeps its own
    if (int n = matching_profile(infos)) {
        const VideoProfileInfo &p = infos[static_cast<size_t>(n)];
        store_default_number("RateControl", "TargetBitrate", p.bitrate);
        store_default_number("Appearance", "Compression", p.quality);
        store_default_number("MPEG", "PCount", p.gop);
        store_default_number("Stream", "FPS", p.fps);
        store(profile_key("RateControl", 0, "Mode"), rate_mode_text(p));
        return;
    }
    store("Image.I0.Appearance.Resolution", infos[1].resolution);
    store("Image.I0.Appearance.Format", infos[1].codec);
}

void push_defaults_mpeg4(const std::string &codec)
{
    StreamValues d = read_values(0, kValueBuffer);
    if (resolution_similar(d.resolution.c_str(), "sxga") == 0) {
        // The encoder serves this size in a smaller picture and at no more than 15 frames a second.
        if (std::atoi(d.fps.c_str()) > 15)
            d.fps = "15";
        d.resolution = same(codec, "mpeg4") ? "1024x768" : "1280x1024";
    } else if (same(codec, "mjpeg")) {
        store("Image.I0.Appearance4.Resolution", d.resolution);
    }
    check_profile_mode(1001);
    int profiles = get_max_profile();
    for (int n = 1; n <= profiles; ++n) {
        if (!same(profile_setting("Appearance", n, "Format"), codec) ||
            !same(profile_setting("Appearance", n, "Resolution"), d.resolution))
            continue;
        store_changed(profile_key("RateControl", n, "TargetBitrate"), d.bitrate);
        store_changed(profile_key("Appearance", n, "Compression"), d.compression);
        store_changed(profile_key("Stream", n, "FPS"), d.fps);
        store_changed(profile_key("RateControl", n, "Mode"), d.rate_mode);
        store_changed(profile_key("MPEG", n, "PCount"), d.pcount);
    }
}

void pull_profile_mpeg4(const std::string &codec)
{
    StreamValues d = read_values(0, kValueBuffer);
    StreamValues c = d;
    int profiles = get_max_profile();
    for (int n = 1; n <= profiles; ++n) {
        if (!same(profile_setting("Appearance", n, "Format"), codec) ||
            !stored_is(profile_key("Appearance", n, "Enabled").c_str(), "yes"))
            continue;
        StreamValues p = read_values(n);
        c.resolution = p.resolution;
        c.fps = p.fps;
        c.pcount = p.pcount;
        c.compression = p.compression;
        c.bitrate = p.bitrate;
        if (same(p.resolution, d.resolution))
            break;
    }
    auto take = [](const char *group, const char *name, const std::string &value, const std::string &old) {
        if (value != old)
            store(profile_key(group, 0, name), value);
    };
    take("Appearance", "Resolution", c.resolution, d.resolution);
    take("Appearance", "Compression", c.compression, d.compression);
    take("Stream", "FPS", c.fps, d.fps);
    take("RateControl", "TargetBitrate", c.bitrate, d.bitrate);
    take("MPEG", "PCount", c.pcount, d.pcount);
}

void set_status(const std::string &key, const char *value)
{
    if (!value) {
        nvram_set_no_modify_flag(key.c_str(), nullptr);
        return;
    }
    if (nvram_get("%s", key.c_str()) != value)
        nvram_set_no_modify_flag(key.c_str(), value);
}

}  // namespace

extern "C" void check_default_video(int mode)
{
    if (stored_is("Properties.Hardware.Version", "MPEG4"))
        check_default_video_mpeg4(mode);
    else
        check_default_video_h264(mode);
}

extern "C" void check_default_video_mpeg4(int mode)
{
    std::string codec = nvram_safe_get("Layout.DefaultVideoFormat");
    if (mode == kDefaultVideoChanged) {
        printf("is_default_video_change == TRUE\n");
        push_defaults_mpeg4(codec);
    } else {
        printf("is_default_video_change == FALSE\n");
        pull_profile_mpeg4(codec);
    }
}

extern "C" void check_default_video_h264(int mode)
{
    if (mode == kDefaultVideoChanged) {
        printf("is_default_video_change == TRUE\n");
        check_profile_mode(1001);
        push_defaults_h264();  // the descriptions are read after the profiles were re-initialised
    } else {
        pull_profile_h264();
    }
}

extern "C" void generate_rude_multiprofile_parameter(void)
{
    int profiles = get_max_profile();
    int s = 0;
    for (int n = 1; n <= profiles; ++n) {
        if (!stored_is(profile_key("Appearance", n, "Enabled").c_str(), "yes"))
            continue;
        std::string format = profile_setting("Appearance", n, "Format");
        std::string resolution = profile_setting("Appearance", n, "Resolution");
        std::string description = format + " " + resolution;
        std::string parameters = "videocodec=" + format + "&resolution=" + resolution +
                                 "&compression=" + profile_setting("Appearance", n, "Compression") +
                                 "&fps=" + profile_setting("Stream", n, "FPS") +
                                 "&videokeyframeinterval=" + profile_setting("MPEG", n, "PCount") +
                                 "&videobitrate=" + profile_setting("RateControl", n, "TargetBitrate");
        std::string group = "StreamProfile.S" + std::to_string(s) + ".";
        set_status(group + "Name", profile_setting("Appearance", n, "Name").c_str());
        set_status(group + "Description", description.c_str());
        set_status(group + "Default.Name", description.c_str());
        set_status(group + "Default.Description", description.c_str());
        set_status(group + "Parameters", parameters.c_str());
        set_status(group + "Default.Parameters", parameters.c_str());
        ++s;
    }
    for (; s < profiles; ++s) {
        std::string group = "StreamProfile.S" + std::to_string(s) + ".";
        for (const char *name : {"Name", "Description", "Parameters", "Default.Name", "Default.Description",
                                 "Default.Parameters"})
            set_status(group + name, nullptr);
    }
}
