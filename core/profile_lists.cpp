// The stream-profile lists of the live-view, video and recording pages. Setting texts are
// escaped for where they land: option text as HTML, script strings by the string rules, and
// both where a script writes the string into the page.
#include "core/profile_lists.h"

#include "core/ej_handlers.h"
#include "core/escape.h"
#include "core/setting_readers.h"
#include "core/template_engine.h"
#include "platform/nvram.h"
#include "platform/profile_library.h"
#include "platform/text_match.h"

#include <algorithm>
#include <cstdlib>
#include <span>
#include <string>
#include <strings.h>
#include <vector>

namespace camcgi {

namespace {
bool ieq(const char *a, const char *b)
{
    return strcasecmp(a, b) == 0;
}

int number_of(const std::string &text)
{
    return std::atoi(text.c_str());
}

std::string upper(std::string text)
{
    strtoupper(text.data());
    return text;
}

std::string lower(std::string text)
{
    strtolower(text.data());
    return text;
}

struct Profile {
    int number;
    VideoProfileInfo info;
};

// The enabled profiles first to last, as the profile library describes them.
std::vector<Profile> enabled_profiles(int first)
{
    std::vector<Profile> profiles;
    int max = get_max_profile();
    for (int n = first; n <= max; ++n) {
        Profile p{n, {}};
        if (qelt_get_profile_info(n, &p.info) == 0 && p.info.enabled)
            profiles.push_back(p);
    }
    return profiles;
}

bool is_roi(const VideoProfileInfo &info)
{
    return ieq(info.type, "ROI");
}

// The option text of write_profile, upper case in full, for the major firmware version.
std::string selector_option(const Profile &p, int version)
{
    const VideoProfileInfo &i = p.info;
    std::string n = std::to_string(p.number);
    auto text = [](const char *value) { return escape_html(upper(value)); };
    std::string head = "<OPTION VALUE=\"" + n + "\">";
    if (version >= 6)
        return head + text(i.name) + " " + text(i.codec) + " / " + text(i.resolution) + "</OPTION>\n";
    if (version == 5) {
        std::string roi = is_roi(i) ? text(i.roi_path) : "";
        std::string size = std::to_string(i.width) + "x" + std::to_string(i.height);
        std::string shown = roi + " " + text(i.codec) + " / " + text(i.resolution);
        if (ieq(i.resolution, size.c_str()))
            return head + shown + "</OPTION>\n";
        return head + shown + " (" + upper(size) + ")</OPTION>\n";
    }
    if (ieq(i.resolution, "CIF"))
        return head + text(i.codec) + " / QVGA</OPTION>\n";
    if (ieq(i.resolution, "QCIF"))
        return head + text(i.codec) + " / QQVGA</OPTION>\n";
    return head + text(i.codec) + " / " + text(i.resolution) + "</OPTION>\n";
}

// The stream path of a profile as a script string, its quotes included.
std::string stream_path(const VideoProfileInfo &i, int version)
{
    if (version >= 6)
        return "\"/media.amp?streamprofile=" + escape_js_string(i.name) + "\"";
    std::string path;
    if (is_roi(i))
        path = std::string("/") + i.roi_path;
    else if (ieq(i.codec, "mpeg4"))
        path = std::string("/media.amp?videocodec=mpeg4&resolution=") + i.resolution;
    else if (ieq(i.codec, "h264"))
        path = std::string("/media.amp?videocodec=h264&resolution=") + i.resolution;
    else
        path = std::string("/media.amp?videocodec=jpeg&resolution=") + i.resolution;
    return "\"" + escape_js_string(lower(path)) + "\"";
}

std::string script_arrays(const Profile &p, int version)
{
    const VideoProfileInfo &i = p.info;
    std::string n = std::to_string(p.number);
    auto line = [&](const char *array, const std::string &value) {
        return std::string(array) + "[" + n + "] = \"" + value + "\";\n";
    };
    return line("profile_ratecontrol", escape_js_string(i.rate_control)) +
           line("profile_bitrate", std::to_string(i.bitrate)) +
           line("profile_max_bitrate", std::to_string(i.max_bitrate)) +
           line("profile_max_bitrate_duration", std::to_string(i.max_bitrate_duration)) +
           line("profile_resolution", escape_js_string(i.resolution)) + line("profile_codec", escape_js_string(i.codec)) +
           line("profile_fps", std::to_string(i.fps)) + line("profile_fec", escape_js_string(i.fec)) +
           line("profile_quality", std::to_string(i.quality)) + line("multicast_profile", escape_js_string(i.multicast)) +
           "profile_path[" + n + "] = " + stream_path(i, version) + ";\n";
}

// "document.write(...)" lines of the option lists, one per enabled profile that keep accepts.
template <typename Keep, typename Text>
void write_options(FILE *out, Keep keep, Text text)
{
    for (const Profile &p : enabled_profiles(1))
        if (keep(p))
            ej_put(out, "document.write(\"<option value='" + std::to_string(p.number) + "'>" + text(p.info) +
                            "</option>\");\n");
}

std::string name_codec_resolution(const VideoProfileInfo &i)
{
    return escape_html_in_js(i.name) + " " + escape_html_in_js(i.codec) + " / " + escape_html_in_js(i.resolution);
}

// The arrays of profile(), in the order they are declared.
const char *const kDeclared[] = {
    "profile_enable", "profile_format", "profile_resolution", "profile_quality", "profile_bitrate",
    "profile_max_bitrate", "profile_max_bitrate_duration", "profile_fps", "profile_maxfps", "profile_gop",
    "profile_ratecontrol", "profile_roi", "profile_name", "profile_default", "profile_default_resolution",
    "profile_default_codec", "profile_support_roi", "profile_fec", "multicast_always", "multicast_video_address",
    "multicast_video_port", "multicast_audio_address", "multicast_audio_port", "multicast_ttl", "multicast_profile",
};

struct ArrayKey {
    const char *array;
    const char *key;  // %d: the profile number
};
// The arrays of profile() in the order each profile's block fills them, with their keys.
const ArrayKey kFilled[] = {
    {"profile_enable", "Image.I0.Appearance%d.Enabled"},
    {"profile_format", "Image.I0.Appearance%d.Format"},
    {"profile_ratecontrol", "Image.I0.RateControl%d.Mode"},
    {"profile_bitrate", "Image.I0.RateControl%d.TargetBitrate"},
    {"profile_max_bitrate", "Image.I0.RateControl%d.MaxTargetBitrate"},
    {"profile_max_bitrate_duration", "Image.I0.RateControl%d.ReactionDelay"},
    {"profile_resolution", "Image.I0.Appearance%d.Resolution"},
    {"profile_fps", "Image.I0.Stream%d.FPS"},
    {"profile_maxfps", "Image.I0.RateControl%d.MaxFPS"},
    {"profile_gop", "Image.I0.MPEG%d.PCount"},
    {"profile_quality", "Image.I0.Appearance%d.Compression"},
    {"profile_roi", "Image.I0.Appearance%d.Type"},
    {"profile_name", "Image.I0.Appearance%d.Name"},
    {"profile_default", "Image.I0.Appearance%d.IsDefault"},
    {"profile_default_resolution", "Image.I0.Appearance%d.DefaultResolution"},
    {"profile_default_codec", "Image.I0.Appearance%d.DefaultCodec"},
    {"profile_support_roi", "Image.I0.Appearance%d.SupportROI"},
    {"profile_fec", "Image.I0.Appearance%d.Fec"},
    {"multicast_always", "Network.RTP.R%d.AlwaysMulticast"},
    {"multicast_video_address", "Network.RTP.R%d.VideoAddress"},
    {"multicast_video_port", "Network.RTP.R%d.VideoPort"},
    {"multicast_audio_address", "Network.RTP.R%d.AudioAddress"},
    {"multicast_audio_port", "Network.RTP.R%d.AudioPort"},
    {"multicast_ttl", "Network.RTP.R%d.TTL"},
    {"multicast_profile", "Network.RTP.R%d.ProfileNumber"},
};
static_assert(std::size(kDeclared) == 25 && std::size(kFilled) == 25);

constexpr int kFifteen[] = {15, 10, 7, 5, 4, 3, 2, 1};
constexpr int kTwentyFive[] = {25, 20, 12, 6, 5, 4, 3, 2, 1};
constexpr int kThirty[] = {30, 20, 15, 10, 7, 6, 5, 4, 3, 2, 1};
}  // namespace

extern "C" int fps(int, FILE *out, int argc, char **argv)
{
    char *stream = nullptr;
    if (ejArgs(argc, argv, "%s", &stream) < 1)
        return ej_insufficient_args(out);
    int s = std::atoi(stream);
    int current = number_of(nvram_safe_get("Image.I0.Stream%d.FPS", s));
    std::span<const int> rates = kTwentyFive;
    if (s == 5 || s == 6)
        rates = kFifteen;
    else if (ieq(nvram_safe_get("ImageSource.I0.Video.DetectedType").c_str(), "ntsc") ||
             ieq(nvram_safe_get("Properties.ImageSource.SensorType").c_str(), "CMOS"))
        rates = kThirty;
    std::string options;
    bool selected = false;
    for (size_t k = 0; k < rates.size(); ++k) {
        std::string rate = std::to_string(rates[k]);
        int next = k + 1 < rates.size() ? rates[k + 1] : 0;
        if (!selected && next < current) {
            selected = true;
            options += "<option value=" + rate + " selected>" + rate + "</option>";
        } else {
            options += "<option value=" + rate + ">" + rate + "</option>";
        }
    }
    ej_put(out, options);
    return 0;
}

extern "C" int get_max_fps(int, FILE *out, int, char **)
{
    int highest = 0;
    for (int n = 1, max = get_max_profile(); n <= max; ++n)
        highest = std::max(highest, number_of(nvram_safe_get("Image.I0.RateControl%d.MaxFPS", n)));
    ej_put(out, "<script>var maxfps = " + std::to_string(highest) + ";</script>");
    return 0;
}

extern "C" int write_profile(int, FILE *out, int argc, char **argv)
{
    char *unused = nullptr;
    if (ejArgs(argc, argv, "%s", &unused) < 1)
        return ej_insufficient_args(out);
    int version = number_of(nvram_safe_get("Properties.Firmware.SoftwareVersion"));
    std::vector<Profile> profiles = enabled_profiles(0);

    std::string page = "<select name=\"profile\" id=\"profile\" size=\"1\" "
                       "onChange=\"change_profile(this.options[this.selectedIndex].value);\" "
                       "class=\"view_profile_select\">\n";
    for (const Profile &p : profiles)
        if (p.number >= 1)
            page += selector_option(p, version);
    page += "</select>\n<script>\nvar profile_path = new Array();\nvar profile_resolution = new Array();\n"
            "var profile_quality = new Array();\nvar profile_bitrate = new Array();\nvar profile_max_bitrate = new "
            "Array();\nvar profile_max_bitrate_duration = new Array();\nvar profile_fps = new Array();\nvar "
            "profile_fec = new Array();\nvar profile_ratecontrol = new Array();\nvar multicast_profile = new "
            "Array();\nvar profile_codec = new Array();\n";
    for (const Profile &p : profiles)
        page += script_arrays(p, version);
    page += "</script>";
    ej_put(out, page);
    return 0;
}

extern "C" int write_profile_option(int, FILE *out, int, char **)
{
    write_options(out, [](const Profile &) { return true; }, name_codec_resolution);
    return 0;
}

extern "C" int timelapse_write_profile_option(int, FILE *out, int, char **)
{
    write_options(out, [](const Profile &) { return true; },
                  [](const VideoProfileInfo &i) { return escape_html_in_js(i.name) + " " + escape_html_in_js(i.resolution); });
    return 0;
}

extern "C" int write_H264Baseline_profile_option(int, FILE *out, int, char **)
{
    auto baseline = [](const Profile &p) {
        return ieq(p.info.codec, "h264") &&
               ieq(nvram_safe_get("Image.I0.Appearance%d.H264Profile", p.number).c_str(), "Baseline");
    };
    write_options(out, baseline, name_codec_resolution);
    return 0;
}

extern "C" int setting_profile_name(int, FILE *out, int, char **)
{
    for (const Profile &p : enabled_profiles(1)) {
        if (!is_roi(p.info)) {
            ej_put(out, "media.amp?streamprofile=" + setting_char_refs(p.info.name));
            return 0;
        }
    }
    ej_put(out, setting_char_refs(nvram_safe_get("Image.I0.Appearance1.Name")));
    return 0;
}

extern "C" int has_mjpeg_profile(int, FILE *out, int, char **)
{
    for (const Profile &p : enabled_profiles(0)) {
        if (ieq(p.info.codec, "mjpeg") && !is_roi(p.info)) {
            ej_put(out, "yes");
            return 0;
        }
    }
    ej_put(out, "no");
    return 0;
}

extern "C" int profile(int, FILE *out, int, char **)
{
    std::string page = "\n";
    for (const char *array : kDeclared)
        page += std::string("\tvar ") + array + " = new Array();\n";
    page += "\n";
    for (int n = 1, groups = number_of(nvram_safe_get("StreamProfile.MaxGroups")); n <= groups; ++n) {
        if (nvram_safe_get("Image.I0.Appearance%d.Enabled", n).empty())
            continue;
        std::string number = std::to_string(n);
        for (const ArrayKey &a : kFilled) {
            char key[128];
            snprintf(key, sizeof key, a.key, n);
            page += std::string("\t") + a.array + "[" + number + "] = \"" + escape_js_string(nvram_safe_get("%s", key)) +
                    "\";\n";
        }
        page += "\n";
    }
    ej_put(out, page);
    return 0;
}

}  // namespace camcgi
