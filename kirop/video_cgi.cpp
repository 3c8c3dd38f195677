#include "kirop/video_cgi.h"

#include "kirop/cgi_pattern.h"
#include "kirop/stream_info_cgis.h"
#include "kirop/whole_numbers.h"
#include "platform/nvram.h"
#include "platform/profile_library.h"
#include "settings/applier_text.h"
#include "settings/onvif_profiles.h"
#include "settings/param_queue.h"
#include "settings/pipeline.h"
#include "settings/profile_rules.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace camcgi {
namespace {
struct Size {
    int width = 0, height = 0;
    long area() const { return static_cast<long>(width) * height; }
    std::string text() const { return std::to_string(width) + "x" + std::to_string(height); }
};

Size parsed(const std::string &text)
{
    Size s;
    g_S_ParseResolution(text.c_str(), &s.width, &s.height);
    return s;
}

std::string key(const char *group, int p, const char *field)
{
    return std::string("Image.I0.") + group + std::to_string(p) + "." + field;
}

std::string stored(const std::string &k)
{
    return nvram_safe_get("%s", k.c_str());
}

// A field that is one of the list's bit rates.
std::optional<long> listed_bitrate(const char *field)
{
    std::optional<long> n = whole_number(field);
    if (!n)
        return std::nullopt;
    for (int i = 0; i < vg_nVBitrateNum; ++i)
        if (vg_nVBitrateList[i] == *n)
            return n;
    return std::nullopt;
}

struct Codec {
    const char *api, *format;
};
constexpr Codec kCodecs[] = {{"H264", "h264"}, {"MJPEG", "mjpeg"}, {"MPEG4", "mpeg4"}, {"H265", "h265"}};

std::string rounded(const std::string &k)
{
    return std::to_string(bitrate_rounded_down(std::atol(stored(k).c_str())));
}

std::string first_bitrate()
{
    return std::to_string(vg_nVBitrateList[0]);
}
}  // namespace

int bitrate_rounded_down(long kbits)
{
    int out = vg_nVBitrateList[0];
    for (int i = 0; i < vg_nVBitrateNum; ++i)
        if (vg_nVBitrateList[i] <= kbits)
            out = vg_nVBitrateList[i];
    return out;
}
}  // namespace camcgi

using namespace camcgi;

extern "C" int g_F_b_CheckMaxMinBitRate(int profile, const char *max, const char *min)
{
    if (!max && !min)
        return 0;
    std::optional<long> hi = listed_bitrate(max);
    long high = hi ? *hi : std::atol(stored(key("RateControl", profile, "MaxTargetBitrate")).c_str());
    std::optional<long> lo = listed_bitrate(min);
    std::string min_key = key("RateControl", profile, "BraskMinTargetBitrate");
    if (!lo && stored(min_key).empty())
        nvram_set(min_key.c_str(), first_bitrate().c_str());
    long low = lo ? *lo : std::atol(stored(min_key).c_str());
    return low < high ? 1 : 0;
}

extern "C" int g_F_n_VideoCGIIn(const char *method, const char *url, httpd_fd *conn,
                                const char * /*authorization*/, int content_length)
{
    kirop_parse(method, url, conn, content_length, "video.cgi");
    if (whole_number_in(get_cgi("profileid"), 1, get_max_profile()))
        return CGI_DONE;
    init_cgi(nullptr);
    return CGI_BAD_COMMAND;
}

extern "C" void g_S_VideoCGIOut(const char * /*path*/, httpd_fd *conn)
{
    if (!kirop_output_start("video.cgi"))
        return;
    int p = static_cast<int>(whole_number(get_cgi("profileid")).value_or(1));
    if (p < 1)
        p = 1;
    std::string ratio = nvram_safe_get("ImageSource.I0.Video.AspectRatio");
    std::string supported = stored(key("Appearance", p, "SupportResolution"));
    std::string formats = stored(key("Appearance", p, "SupportFormat"));
    std::string stream_key = key("Appearance", p, "DefaultResolution");
    std::string window_key = key("Appearance", p, "Resolution");
    Size stream = parsed(stored(stream_key)), window = parsed(stored(window_key));
    kirop_begin_set();

    const char *resolution = get_cgi("resolution");
    if (list_has_size(supported, resolution) && !same_nocase(resolution, stored(stream_key).c_str())) {
        Size s = parsed(resolution);
        if (s.height > 0 && size_fits_ratio(s.width, s.height, ratio)) {
            nvram_set(stream_key.c_str(), resolution);
            stream = s;
        }
    }
    const char *viewwindow = get_cgi("viewwindow");
    if (list_has_size(supported, viewwindow) && stored_is(key("Appearance", p, "SupportROI").c_str(), "yes") &&
        !same_nocase(viewwindow, stored(window_key).c_str())) {
        Size s = parsed(viewwindow);
        if (s.height > 0 && size_fits_ratio(s.width, s.height, ratio) && s.area() <= stream.area()) {
            g_S_AddStrParam(window_key.c_str(), viewwindow);
            window = s;
        }
    }
    if ((viewwindow && window.area() > stream.area()) || (!viewwindow && resolution)) {
        g_S_AddStrParam(window_key.c_str(), stream.text().c_str());
        window = stream;
    }
    std::string type_key = key("Appearance", p, "Type");
    if (window.width == stream.width && window.height == stream.height) {
        if (stored(type_key) != "Normal")
            g_S_AddStrParam(type_key.c_str(), "Normal");
        nvram_set(key("Appearance", p, "Position").c_str(), "0x0");
    } else if (stored(type_key) != "ROI") {
        g_S_AddStrParam(type_key.c_str(), "ROI");
    }

    std::string format_key = key("Appearance", p, "Format");
    std::string format = stored(format_key);
    for (const Codec &c : kCodecs)
        if (same_nocase(get_cgi("codec"), c.api) && formats.find(c.format) != std::string::npos &&
            !same_nocase(format.c_str(), c.format)) {
            g_S_AddStrParam(format_key.c_str(), c.format);
            format = c.format;
        }
    std::string gop_key = key("MPEG", p, "PCount");
    if (std::optional<long> gop = whole_number_in(get_cgi("goplength"), 1, 120); gop && std::to_string(*gop) != stored(gop_key))
        g_S_AddIntParam(gop_key.c_str(), static_cast<int>(*gop));

    std::string mode_key = key("RateControl", p, "Mode");
    const char *field = get_cgi("qualitymode");
    const char *mode = same_nocase(field, "Fixquality") ? "VBR" : same_nocase(field, "CBR") ? "CBR"
                       : same_nocase(field, "CVBR")     ? "EVBR"
                                                        : nullptr;
    bool mjpeg = same_nocase(format.c_str(), "mjpeg");
    if (mode && !same_nocase(mode, stored(mode_key).c_str()) && !(mjpeg && std::string(mode) == "CBR"))
        g_S_AddStrParam(mode_key.c_str(), mode);
    if (mjpeg && !same_nocase(stored(mode_key).c_str(), "VBR"))
        g_S_AddStrParam(mode_key.c_str(), "VBR");

    std::string target_key = key("RateControl", p, "TargetBitrate");
    if (std::optional<long> b = listed_bitrate(get_cgi("bitrate")); b && std::to_string(*b) != stored(target_key))
        g_S_AddIntParam(target_key.c_str(), static_cast<int>(*b));
    const char *max = get_cgi("maxbitrate");
    const char *min = get_cgi("minbitrate");
    std::string max_key = key("RateControl", p, "MaxTargetBitrate");
    std::string min_key = key("RateControl", p, "BraskMinTargetBitrate");
    if (g_F_b_CheckMaxMinBitRate(p, max, min)) {
        if (std::optional<long> b = listed_bitrate(max); b && std::to_string(*b) != stored(max_key))
            g_S_AddIntParam(max_key.c_str(), static_cast<int>(*b));
        if (std::optional<long> b = listed_bitrate(min); b && std::to_string(*b) != stored(min_key))
            nvram_set(min_key.c_str(), std::to_string(*b).c_str());
    }
    std::string compression_key = key("Appearance", p, "Compression");
    const char *quality = get_cgi("quality");
    if (same_nocase(quality, "Excellent") || same_nocase(quality, "Good") || same_nocase(quality, "Standard"))
        g_S_AddIntParam(compression_key.c_str(), same_nocase(quality, "Excellent") ? 90 : same_nocase(quality, "Good") ? 75 : 50);

    std::string fps_key = key("Stream", p, "FPS");
    long fastest = g_F_n_GetMaxFPSOfProfile(p);
    std::optional<long> fps = whole_number_in(get_cgi("framerate"), 1, fastest);
    if (fps && std::to_string(*fps) != stored(fps_key))
        g_S_AddIntParam(fps_key.c_str(), static_cast<int>(*fps));
    else if (!fps && std::atol(stored(fps_key).c_str()) > fastest)
        g_S_AddIntParam(fps_key.c_str(), static_cast<int>(fastest));

    g_S_UpdateParam();
    g_S_UpdateONVIFParam(p);
    page_reload();

    if (stored(min_key).empty())
        nvram_set(min_key.c_str(), first_bitrate().c_str());
    KiropReply r;
    r.line("vprofileformat", "1.5");
    r.line("profileid", std::to_string(p));
    r.line("resolution", stored(stream_key));
    r.line("viewwindow", stored(window_key));
    r.line("bitrate", rounded(target_key));
    for (const Codec &c : kCodecs)
        if (stored_is(format_key.c_str(), c.format))
            r.line("codec", c.api);
    r.line("goplength", stored(gop_key));
    std::string m = stored(mode_key);
    r.line("qualitymode", same_nocase(m.c_str(), "VBR") ? "Fixquality" : same_nocase(m.c_str(), "EVBR") ? "CVBR" : "CBR");
    r.line("framerate", stored(fps_key));
    long compression = std::atol(stored(compression_key).c_str());
    r.line("quality", compression >= 90 ? "Excellent" : compression >= 75 ? "Good" : "Standard");
    r.line("maxbitrate", rounded(max_key));
    r.line("minbitrate", rounded(min_key));
    r.send(conn);
    kirop_end();
}
