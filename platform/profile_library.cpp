// The video-profile library of the camera platform, played from the stored profile keys and
// the product tables of sim/profile_tables.txt (compiled in with the platform data).
#include "platform/profile_library.h"

#include "platform/nvram.h"
#include "platform/nvram_schema.h"
#include "platform/path_root.h"
#include "platform/sim_log.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <strings.h>
#include <sys/stat.h>

namespace {

constexpr int kMostProfiles = 99;  // the profile keys carry one or two digits
constexpr int kProfileSlots = 4;   // profiles a camera can run at once

struct NamedSize {
    const char *name;
    int width, height;
    int ntsc_height;  // 0: the same in every standard
};

// Resolution names the camera's pages and stream-profile texts use.
constexpr NamedSize kSizes[] = {
    {"QQVGA", 160, 120, 0},   {"QCIF", 176, 144, 120},  {"QVGA", 320, 240, 0},    {"CIF", 352, 288, 240},
    {"2CIF", 704, 288, 240},  {"VGA", 640, 480, 0},     {"4CIF", 704, 576, 480},  {"D1", 720, 576, 480},
    {"SVGA", 800, 600, 0},    {"XGA", 1024, 768, 0},    {"720P", 1280, 720, 0},   {"SXGA", 1280, 1024, 0},
    {"UXGA", 1600, 1200, 0},  {"1080P", 1920, 1080, 0}, {"QXGA", 2048, 1536, 0},  {"3M", 2048, 1536, 0},
    {"5M", 2592, 1944, 0},
};

struct CodecKind {
    const char *codec;
    int kind;
};
constexpr CodecKind kKinds[] = {{"h264", 1}, {"mpeg4", 2}, {"mjpeg", 3}, {"h265", 4}};

std::optional<int> whole_number(std::string_view text)
{
    int v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return v;
}

// "<W>x<H>" with two whole numbers.
bool parse_size(std::string_view text, int &width, int &height)
{
    size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos)
        return false;
    auto w = whole_number(text.substr(0, x)), h = whole_number(text.substr(x + 1));
    if (!w || !h || *w <= 0 || *h <= 0)
        return false;
    width = *w;
    height = *h;
    return true;
}

int number_of(const std::string &text)
{
    return std::atoi(text.c_str());
}

void copy_text(char *out, size_t size, const std::string &text)
{
    std::snprintf(out, size, "%s", text.c_str());
}

// The keys of profile index: "Image.I0.Appearance<n>.<name>" and the same under RateControl,
// Stream and MPEG; index 0 has no number.
std::string profile_key(const char *group, int index, const char *name)
{
    std::string key = std::string("Image.I0.") + group;
    if (index > 0)
        key += std::to_string(index);
    return key + "." + name;
}

std::string profile_value(const char *group, int index, const char *name)
{
    return nvram_safe_get("%s", profile_key(group, index, name).c_str());
}

// ---- the product tables ----

struct Tables {
    std::vector<ProductModelRow> models;
    std::vector<SupportSensorRow> sensors;
    std::vector<CustomizeSensorRow> customize;
};

Tables parse_tables(std::string_view text)
{
    Tables t;
    std::vector<ProfileListEntry> *list = nullptr;
    for_each_data_line(text, [&](int number, std::string_view line) {
        std::vector<std::string_view> f = split_tabs(line);
        if (f[0] == "end") {
            list = nullptr;
        } else if (f[0] == "set" && list && f.size() == 3) {
            list->push_back({std::string(f[1]), std::string(f[2])});
        } else if (f[0] == "model" && f.size() == 2) {
            list = &t.models.emplace_back(ProductModelRow{std::string(f[1]), {}}).list;
        } else if (f[0] == "sensor" && f.size() == 4) {
            list = &t.sensors.emplace_back(SupportSensorRow{std::string(f[1]), std::string(f[2]), {}, std::string(f[3])}).list;
        } else if (f[0] == "customize" && f.size() == 4) {
            list = &t.customize
                        .emplace_back(CustomizeSensorRow{std::string(f[1]), std::string(f[2]), std::string(f[3]), {}})
                        .list;
        } else {
            std::fprintf(stderr, "profile_tables.txt: line %d not understood\n", number);
        }
    });
    return t;
}

const Tables &tables()
{
    static const Tables *t = [] {
        auto text = platform_data_file("profile_tables.txt");
        return new Tables(text ? parse_tables(*text) : Tables{});  // kept for the life of the process
    }();
    return *t;
}

CallRecorder &mode_changes()
{
    static CallRecorder *r = new CallRecorder("messages.log");  // kept for the life of the process
    return *r;
}

std::string owner_key(int index, int kind)
{
    return std::string("Onvif.") + (kind == 0 ? "AudioEncoderConfig" : "VideoEncoderConfig") + std::to_string(index) +
           ".OwnerProfile";
}

// The numbers of an owner list; empty items are dropped.
std::vector<std::string> owner_items(std::string_view list)
{
    std::vector<std::string> items;
    for (size_t pos = 0; pos <= list.size();) {
        size_t comma = std::min(list.find(',', pos), list.size());
        if (comma > pos)
            items.emplace_back(list.substr(pos, comma - pos));
        pos = comma + 1;
    }
    return items;
}

std::string joined(const std::vector<std::string> &items)
{
    std::string out;
    for (const std::string &item : items)
        out += (out.empty() ? "" : ",") + item;
    return out;
}

}  // namespace

extern "C" int get_max_profile(void)
{
    // video_type.cgi sets the count; the stored formats count only on a camera without one.
    std::string max = nvram_safe_get("Properties.DynamicParam.MaxProfile");
    if (max.size() == 1 && max[0] >= '1' && max[0] <= '0' + kProfileSlots)
        return max[0] - '0';
    int n = 0;
    while (n < kMostProfiles && !profile_value("Appearance", n + 1, "Format").empty())
        ++n;
    return n;
}

extern "C" int query_resolution(const char *name, int *width, int *height, int standard, const char *,
                                const char *mode)
{
    if (!name || !width || !height)
        return -1;
    for (const NamedSize &s : kSizes) {
        if (strcasecmp(name, s.name) != 0)
            continue;
        *width = s.width;
        *height = standard == 1 && s.ntsc_height ? s.ntsc_height : s.height;
        return 0;
    }
    int w = 0, h = 0;
    // A codec's callers ("any", "mjpeg", ...) pass size texts as well; the empty text only names.
    if (mode && *mode && parse_size(name, w, h)) {
        *width = w;
        *height = h;
        return 0;
    }
    return -1;
}

extern "C" int resolution_similar(const char *a, const char *b)
{
    if (!a || !b)
        return 1;
    if (strcasecmp(a, b) == 0)
        return 0;
    int standard = strcasecmp(nvram_safe_get("ImageSource.I0.Video.DetectedType").c_str(), "ntsc") == 0 ? 1 : 0;
    int aw = 0, ah = 0, bw = 0, bh = 0;
    if (query_resolution(a, &aw, &ah, standard, "", "any") != 0 || query_resolution(b, &bw, &bh, standard, "", "any") != 0)
        return 1;
    return aw == bw && ah == bh ? 0 : 1;
}

extern "C" int qelt_get_profile_info(int index, VideoProfileInfo *info)
{
    if (!info || index < 0 || index > get_max_profile())
        return -1;
    *info = VideoProfileInfo{};
    std::string mode = profile_value("RateControl", index, "Mode");
    info->rate_mode = strcasecmp(mode.c_str(), "vbr") == 0 ? 1 : 0;
    info->bitrate = number_of(profile_value("RateControl", index, "TargetBitrate"));
    info->max_bitrate = number_of(profile_value("RateControl", index, "MaxTargetBitrate"));
    info->max_bitrate_duration = number_of(profile_value("RateControl", index, "ReactionDelay"));
    info->fps = number_of(profile_value("Stream", index, "FPS"));
    info->gop = number_of(profile_value("MPEG", index, "PCount"));
    info->quality = number_of(profile_value("Appearance", index, "Compression"));
    std::string codec = profile_value("Appearance", index, "Format");
    for (const CodecKind &k : kKinds)
        if (strcasecmp(codec.c_str(), k.codec) == 0)
            info->kind = k.kind;
    // The default stream is always on.
    info->enabled = index == 0 || strcasecmp(profile_value("Appearance", index, "Enabled").c_str(), "yes") == 0;
    std::string resolution = profile_value("Appearance", index, "Resolution");
    int standard = strcasecmp(nvram_safe_get("ImageSource.I0.Video.DetectedType").c_str(), "ntsc") == 0 ? 1 : 2;
    query_resolution(resolution.c_str(), &info->width, &info->height, standard, "", "any");
    copy_text(info->rate_control, sizeof info->rate_control, mode);
    copy_text(info->codec, sizeof info->codec, codec);
    copy_text(info->fec, sizeof info->fec, profile_value("Appearance", index, "Fec"));
    copy_text(info->default_codec, sizeof info->default_codec, profile_value("Appearance", index, "DefaultCodec"));
    copy_text(info->resolution, sizeof info->resolution, resolution);
    copy_text(info->default_resolution, sizeof info->default_resolution,
              profile_value("Appearance", index, "DefaultResolution"));
    copy_text(info->type, sizeof info->type, profile_value("Appearance", index, "Type"));
    copy_text(info->roi_path, sizeof info->roi_path, profile_value("Appearance", index, "ROIPath"));
    copy_text(info->multicast, sizeof info->multicast,
              index > 0 ? nvram_safe_get("Network.RTP.R%d.ProfileNumber", index) : std::string());
    copy_text(info->name, sizeof info->name, profile_value("Appearance", index, "Name"));
    info->profile = index;
    return 0;
}

extern "C" int g_F_n_GetFileModifyTime(const char *path)
{
    struct stat st;
    if (!path || ::stat(root_path(path).c_str(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mtime);
}

extern "C" void g_S_ChangeProfileMode(void)
{
    mode_changes().add("g_S_ChangeProfileMode " + nvram_safe_get("Properties.Image.ProfileMode"));
}

std::string add_profileNo_to_ownerprofile(std::string_view list, int profile)
{
    std::vector<std::string> items = owner_items(list);
    std::string number = std::to_string(profile);
    if (std::find(items.begin(), items.end(), number) == items.end())
        items.push_back(number);
    return joined(items);
}

extern "C" void remove_profile_from_config(int profile, int index, int kind)
{
    std::string key = owner_key(index, kind);
    std::string list = nvram_safe_get("%s", key.c_str());
    std::vector<std::string> items = owner_items(list);
    std::erase(items, std::to_string(profile));
    std::string out = joined(items);
    if (out != list)
        nvram_set(key.c_str(), out.c_str());
}

std::span<const ProductModelRow> models()
{
    return tables().models;
}

std::span<const SupportSensorRow> support_sensors()
{
    return tables().sensors;
}

std::span<const CustomizeSensorRow> vg_tSupportCustomizeSensors()
{
    return tables().customize;
}

std::vector<std::string> profile_mode_changes_recorded()
{
    return mode_changes().calls();
}

void profile_mode_changes_clear()
{
    mode_changes().clear();
}
