#include "platform/profile_library.h"

#include "platform/nvram.h"

#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <strings.h>

namespace {

struct ResolutionName {
    const char *name;
    int width, height;        // any standard and NTSC
    int pal_width, pal_height;
};

const ResolutionName kResolutions[] = {
    {"QQVGA", 160, 120, 160, 120},    {"QVGA", 320, 240, 320, 240},    {"QCIF", 176, 120, 176, 144},
    {"CIF", 352, 240, 352, 288},      {"VGA", 640, 480, 640, 480},     {"4CIF", 704, 480, 704, 576},
    {"D1", 720, 480, 720, 576},       {"SVGA", 800, 600, 800, 600},    {"XGA", 1024, 768, 1024, 768},
    {"720p", 1280, 720, 1280, 720},   {"HD720", 1280, 720, 1280, 720}, {"SXGA", 1280, 1024, 1280, 1024},
    {"UXGA", 1600, 1200, 1600, 1200}, {"1080p", 1920, 1080, 1920, 1080}, {"HD1080", 1920, 1080, 1920, 1080},
    {"QXGA", 2048, 1536, 2048, 1536}, {"5M", 2592, 1944, 2592, 1944},
};

bool parse_size(std::string_view text, int &w, int &h)
{
    size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos || x == 0 || x + 1 >= text.size())
        return false;
    auto number = [](std::string_view s, int &out) {
        auto r = std::from_chars(s.data(), s.data() + s.size(), out);
        return r.ec == std::errc() && r.ptr == s.data() + s.size() && out > 0;
    };
    int pw = 0, ph = 0;
    if (!number(text.substr(0, x), pw) || !number(text.substr(x + 1), ph))
        return false;
    w = pw;
    h = ph;
    return true;
}

int to_int(const std::string &s)
{
    int v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

template <size_t N>
void copy_text(char (&dst)[N], const std::string &src)
{
    size_t n = src.size() < N - 1 ? src.size() : N - 1;
    std::memcpy(dst, src.data(), n);
    dst[n] = '\0';
}

std::string key(const char *group, int index, const char *name)
{
    return index > 0 ? std::string(group) + std::to_string(index) + "." + name : std::string(group) + "." + name;
}

}  // namespace

extern "C" int get_max_profile(void)
{
    int n = 0;
    while (nvram_get("Image.I0.Appearance%d.Format", n + 1))
        ++n;
    return n;
}

extern "C" int query_resolution(const char *resolution, int *width, int *height, int standard, const char *,
                                const char *)
{
    if (!resolution || !width || !height)
        return -1;
    int w = 0, h = 0;
    if (parse_size(resolution, w, h)) {
        *width = w;
        *height = h;
        return 0;
    }
    for (const ResolutionName &r : kResolutions) {
        if (strcasecmp(r.name, resolution) != 0)
            continue;
        *width = standard == 2 ? r.pal_width : r.width;
        *height = standard == 2 ? r.pal_height : r.height;
        return 0;
    }
    return -1;
}

extern "C" int resolution_similar(const char *a, const char *b)
{
    int aw = 0, ah = 0, bw = 0, bh = 0;
    if (!a || !b || query_resolution(a, &aw, &ah, 0, nullptr, nullptr) != 0 ||
        query_resolution(b, &bw, &bh, 0, nullptr, nullptr) != 0)
        return 1;
    return aw == bw && ah == bh ? 0 : 1;
}

extern "C" int qelt_get_profile_info(int index, VideoProfileInfo *info)
{
    if (!info || index < 0 || index > get_max_profile())
        return -1;
    std::memset(info, 0, sizeof *info);
    auto get = [index](const char *group, const char *name) { return nvram_safe_get("%s", key(group, index, name).c_str()); };
    std::string rate_control = get("Image.I0.RateControl", "Mode");
    info->rate_control_mode = strcasecmp(rate_control.c_str(), "vbr") == 0 ? 1 : 0;
    info->bitrate = to_int(get("Image.I0.RateControl", "TargetBitrate"));
    info->max_bitrate = to_int(get("Image.I0.RateControl", "MaxBitrate"));
    info->fps = to_int(get("Image.I0.Stream", "FPS"));
    info->gop = to_int(get("Image.I0.Stream", "GOV"));
    info->quality = to_int(get("Image.I0.Appearance", "Compression"));
    std::string codec = get("Image.I0.Appearance", "Format");
    info->kind = strcasecmp(codec.c_str(), "mjpeg") == 0 ? 1 : strcasecmp(codec.c_str(), "mpeg4") == 0 ? 2 : 0;
    info->enabled = strcasecmp(get("Image.I0.Appearance", "Enabled").c_str(), "yes") == 0 ? 1 : 0;
    std::string resolution = get("Image.I0.Appearance", "Resolution");
    query_resolution(resolution.c_str(), &info->width, &info->height, 0, nullptr, codec.c_str());
    copy_text(info->rate_control, rate_control);
    copy_text(info->codec, codec);
    copy_text(info->default_codec, nvram_safe_get("Image.I0.Appearance.Format"));
    copy_text(info->resolution, resolution);
    copy_text(info->type, get("Image.I0.Appearance", "Type"));
    copy_text(info->name, get("Image.I0.Appearance", "Name"));
    info->profile = index;
    return 0;
}
