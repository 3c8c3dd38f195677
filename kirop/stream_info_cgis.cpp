#include "kirop/stream_info_cgis.h"

#include "camera/dptz.h"
#include "core/template_engine.h"
#include "kirop/cgi_pattern.h"
#include "kirop/stream_handoff.h"
#include "kirop/whole_numbers.h"
#include "platform/clock.h"
#include "platform/nvram.h"
#include "platform/profile_library.h"
#include "settings/applier_text.h"
#include "settings/handler_common.h"
#include "settings/pipe_commands.h"
#include "settings/profile_rules.h"

#include <cctype>
#include <cstring>
#include <optional>
#include <string>
#include <strings.h>
#include <vector>

extern "C" const int vg_nVBitrateList[] = {64, 128, 200, 256, 512, 1024, 2048, 4096, 6144, 8192};
extern "C" const int vg_nVBitrateNum = 10;

namespace camcgi {
namespace {
constexpr int64_t kReconfigureWaitMs = 1000;
constexpr uint32_t kReloadNotice = 0xFFFFFFFF;

// Default sizes of profiles 1 to 4 ("" for none) for each aspect ratio.
struct SensorSizes {
    const char *sensor;
    const char *modes;  // "|"-joined profile modes, null for any
    const char *four_three[4];
    const char *sixteen_nine[4];
};
constexpr SensorSizes kSensorSizes[] = {
    {"imx291", "1080P WDR|1080P 30FPS", {"1280x960", "640x480", "320x240", "320x240"}, {"1920x1080", "640x360", "320x176", "320x176"}},
    {"imx291", nullptr, {"1280x960", "640x480", "", ""}, {"1920x1080", "640x360", "", ""}},
    {"ov5658", nullptr, {"2592x1944", "2592x1944", "640x480", "640x480"}, {"1920x1080", "1280x720", "640x360", "640x360"}},
    {"imx326", nullptr, {"2592x1944", "2592x1944", "640x480", "640x480"}, {"1920x1080", "1280x720", "640x360", "640x360"}},
};

std::vector<std::string> items_of(const std::string &list)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at <= list.size()) {
        size_t comma = list.find(',', at);
        std::string item = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        if (!item.empty())
            out.push_back(item);
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    return out;
}

std::string joined(const std::vector<std::string> &items)
{
    std::string out;
    for (size_t i = 0; i < items.size(); ++i)
        out += (i ? "," : "") + items[i];
    return out;
}

std::string profile_key(int n, const char *field)
{
    return "Image.I0.Appearance" + std::to_string(n) + "." + field;
}

std::string codec_list(const std::string &formats)
{
    std::vector<std::string> out;
    for (const char *c : {"mpeg4", "mjpeg", "h264", "h265"})
        if (formats.find(c) != std::string::npos) {
            std::string upper = c;
            for (char &ch : upper)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            out.push_back(upper);
        }
    return joined(out);
}

std::string counting_list(int m)
{
    std::string out;
    for (int i = 1; i <= m; ++i)
        out += (i > 1 ? "," : "") + std::to_string(i);
    return out;
}

std::string bitrate_list()
{
    std::string out;
    for (int i = 0; i < vg_nVBitrateNum; ++i)
        out += (i ? "," : "") + std::to_string(vg_nVBitrateList[i]);
    return out;
}

struct AudioName {
    const char *stored, *api, *bitrate;
};
constexpr AudioName kAudioFormats[] = {{"g711", "MU-LAW", "64"}, {"g721", "G726", "32"}, {"AAC", "AAC", "16"}};

const AudioName *audio_format(const std::string &stored)
{
    for (const AudioName &a : kAudioFormats)
        if (same_nocase(a.stored, stored.c_str()))
            return &a;
    return nullptr;
}

struct VideoUrl {
    const char *format, *api, *url;
};
constexpr VideoUrl kVideoUrls[] = {
    {"h264", "H264", "/video/QRVS-H264.cgi?profileid="},
    {"mjpeg", "MJPEG", "/video/mjpg.cgi?profileid="},
    {"mpeg4", "MPEG4", "/video/QRVS.cgi?profileid="},
    {"h265", "H265", "/video/QRVS-H265.cgi?profileid="},
};

struct AudioUrl {
    const char *codec, *api, *url;
    bool numbered;
};
constexpr AudioUrl kAudioUrls[] = {
    {"PCM", "PCM", "/audio/QRAS.cgi", false},
    {"g711", "MU-LAW", "/audio/QRAS-ULAW.cgi", false},
    {"g721", "G726", "/audio/audio.cgi?profileid=", true},
    {"AAC", "AAC", "/audio/QRAS-AAC.cgi", false},
};

int profile_count_limit()
{
    int fps = g_F_n_GetMaxFPSOfProfile(0);
    return fps == 30 || fps == 25 ? 3 : 2;
}

const SensorSizes *sensor_sizes()
{
    std::string sensor = nvram_safe_get("Properties.ImageSource.Sensor");
    std::string mode = nvram_safe_get("Properties.Image.ProfileMode");
    for (const SensorSizes &s : kSensorSizes) {
        if (!same_nocase(s.sensor, sensor.c_str()))
            continue;
        if (!s.modes)
            return &s;
        std::string modes = s.modes;
        size_t at = 0;
        while (true) {
            size_t bar = modes.find('|', at);
            if (same_nocase(modes.substr(at, bar == std::string::npos ? std::string::npos : bar - at).c_str(), mode.c_str()))
                return &s;
            if (bar == std::string::npos)
                break;
            at = bar + 1;
        }
    }
    return nullptr;
}

void store_default_sizes(bool sixteen_nine)
{
    const SensorSizes *s = sensor_sizes();
    if (!s)
        return;
    for (int i = 0; i < 4; ++i) {
        const char *size = sixteen_nine ? s->sixteen_nine[i] : s->four_three[i];
        if (!*size)
            continue;
        nvram_set(profile_key(i + 1, "Resolution").c_str(), size);
        nvram_set(profile_key(i + 1, "DefaultResolution").c_str(), size);
        nvram_set(profile_key(i + 1, "Type").c_str(), "Normal");
    }
}

void store_onvif_defaults(int m)
{
    std::string version = nvram_safe_get("Properties.Firmware.SoftwareVersion");
    const char *three_four = platform_is(version, "6.S") ? "1,2" : "1,3";
    const char *config[] = {"1", "1,2", "1,2,3", "1,2,3,4"};
    const char *encoder[] = {"1", "1,2", three_four, three_four};
    if (m < 1 || m > 4)
        return;
    nvram_set("Properties.DynamicParam.ONVIFDefaultConfigFromProfile", config[m - 1]);
    nvram_set("Properties.DynamicParam.ONVIFDefaultVEToONVIFProfile", encoder[m - 1]);
}

void stop_dptz_workers(int profile)
{
    stop_dptz_tour(profile);
    stop_dptz_autopan(profile);
}

void reconfigure()
{
    g_S_AdjustBraskProfilesFPS();
    send_stream_command(StreamPipeCommand::reconfig);
    sleep_ms(kReconfigureWaitMs);
    std::string version = nvram_safe_get("Onvif.Version");
    std::vector<char> deleted(8192);
    nvram_delgroup("Onvif", deleted.data(), static_cast<int>(deleted.size()));
    nvram_set("Onvif.Enabled", "yes");
    nvram_set("Onvif.Version", version.c_str());
    run_network_script(NetworkScriptVerb::ONVIF_restart);
}

void reset_dptz()
{
    for (int g = 1; g <= kDptzProfiles; ++g)
        nvram_set(("DGuardTour.G" + std::to_string(g) + ".Tour").c_str(), "");
    nvram_set("DPTZ.Tour.Status", "0");
    nvram_set("DPTZ.AutoPan.Status", "0");
    std::vector<char> deleted(8192);
    for (int g = 1; g <= kDptzProfiles; ++g)
        nvram_delgroup(("DPTZ.PresetEPos" + std::to_string(g)).c_str(), deleted.data(), static_cast<int>(deleted.size()));
    send_other_pipe_line(OtherPipeLine::snapshot_rec_restart);
}
}  // namespace

bool size_fits_ratio(int width, int height, std::string_view ratio)
{
    if (height <= 0)
        return false;
    float r = static_cast<float>(width) / static_cast<float>(height);
    bool wide = ratio.size() == 4 && strncasecmp(ratio.data(), "16:9", 4) == 0;
    return wide ? r > 4.0f / 3.0f : r <= 4.0f / 3.0f;
}

std::string sizes_of_ratio(const std::string &list, std::string_view ratio)
{
    std::vector<std::string> kept;
    for (const std::string &item : items_of(list)) {
        int w = 0, h = 0;
        g_S_ParseResolution(item.c_str(), &w, &h);
        if (size_fits_ratio(w, h, ratio))
            kept.push_back(item);
    }
    return joined(kept);
}

bool list_has_size(const std::string &list, const char *size)
{
    if (!size || !*size)
        return false;
    for (const std::string &item : items_of(list))
        if (same_nocase(item.c_str(), size))
            return true;
    return false;
}
}  // namespace camcgi

using namespace camcgi;

extern "C" int g_F_n_StreamInfoCGIIn(const char *method, const char *url, httpd_fd *conn,
                                     const char * /*authorization*/, int content_length)
{
    return kirop_parse(method, url, conn, content_length, "stream_info.cgi");
}

extern "C" void g_S_StreamInfoCGIOut(const char * /*path*/, httpd_fd *conn)
{
    if (!kirop_output_start("stream_info.cgi"))
        return;
    int profiles = get_max_profile();
    std::string ratio = nvram_safe_get("ImageSource.I0.Video.AspectRatio");
    auto per_profile = [&](KiropReply &r, const char *key, auto value) {
        for (int n = 1; n <= profiles; ++n)
            r.line(key + std::to_string(n), value(n));
    };
    KiropReply r;
    r.line("videos", codec_list(nvram_safe_get("Properties.Image.Format")));
    per_profile(r, "codeclist", [](int n) { return codec_list(nvram_safe_get("%s", profile_key(n, "SupportFormat").c_str())); });
    std::vector<const AudioName *> audios;
    for (const std::string &f : items_of(nvram_safe_get("Properties.Audio.Format")))
        if (const AudioName *a = audio_format(f))
            audios.push_back(a);
    std::vector<std::string> audio_names;
    for (const AudioName *a : audios)
        audio_names.push_back(a->api);
    r.line("audios", joined(audio_names));
    r.line("aspectratios", "4:3,16:9");
    r.line("resolutions", sizes_of_ratio(nvram_safe_get("Properties.Image.Resolution"), ratio));
    per_profile(r, "resolutionlist", [&](int n) {
        return sizes_of_ratio(nvram_safe_get("%s", profile_key(n, "SupportResolution").c_str()), ratio);
    });
    std::string bitrates = bitrate_list();
    r.line("vbitrates", bitrates);
    per_profile(r, "vbitratelist", [&](int) { return bitrates; });
    r.line("goplengths", "1...120");
    r.line("cvbrbitrates", bitrates);
    per_profile(r, "cvbrbitratelist", [&](int) { return bitrates; });
    r.line("qualitymodes", "CBR,Fixquality,CVBR");
    std::string rates = counting_list(g_F_n_GetMaxFPSOfProfile(0));
    r.line("framerates", rates);
    per_profile(r, "frameratelist", [&](int) { return rates; });
    r.line("qualities", "Standard,Good,Excellent");
    per_profile(r, "qualitylist", [](int) { return std::string("Standard,Good,Excellent"); });
    r.line("asamplerates", "8");
    for (const AudioName *a : audios)
        r.line(std::string("asamplerates_") + a->api, "8");
    r.line("abitrates", "128");
    for (const AudioName *a : audios)
        r.line(std::string("abitrates_") + a->api, a->bitrate);
    r.line("micvol", "1...100");
    r.line("cur_micvol", nvram_safe_get("AudioSource.A0.InputGain"));
    r.line("speakervol", "1...100");
    r.line("cur_speakervol", nvram_safe_get("AudioSource.A0.OutputGain"));
    r.line("vprofileformat", "1.5");
    r.line("vprofilenum", std::to_string(profiles));
    for (int n = 1; n <= profiles; ++n) {
        std::string format = nvram_safe_get("%s", profile_key(n, "Format").c_str());
        for (const VideoUrl &v : kVideoUrls)
            if (same_nocase(v.format, format.c_str())) {
                r.line("vprofile" + std::to_string(n), v.api);
                r.line("vprofileurl" + std::to_string(n), v.url + std::to_string(n));
            }
        r.line("vprofileres" + std::to_string(n), nvram_safe_get("%s", profile_key(n, "Resolution").c_str()));
    }
    std::string audio_profiles = nvram_safe_get("Audio.A0.ProfileNum");
    r.line("aprofilenum", audio_profiles);
    long count = whole_number_in(audio_profiles.c_str(), 0, 99).value_or(0);
    for (long a = 1; a <= count; ++a) {
        std::string codec = nvram_safe_get("Audio.A0.Profile%ldCodec", a);
        for (const AudioUrl &u : kAudioUrls)
            if (same_nocase(u.codec, codec.c_str())) {
                r.line("aprofile" + std::to_string(a), u.api);
                r.line("aprofileurl" + std::to_string(a), u.numbered ? u.url + std::to_string(a) : std::string(u.url));
            }
    }
    r.line("vban", "");
    r.send(conn);
    init_cgi(nullptr);
}

extern "C" int g_F_n_VideoTypeCGIIn(const char *method, const char *url, httpd_fd *conn,
                                    const char * /*authorization*/, int content_length)
{
    return kirop_parse(method, url, conn, content_length, "video_type.cgi");
}

extern "C" void g_S_VideoTypeCGIOut(const char * /*path*/, httpd_fd *conn)
{
    if (!kirop_output_start("video_type.cgi"))
        return;
    int limit = profile_count_limit();
    bool count_changed = false, ratio_changed = false;
    std::optional<long> k = whole_number_in(get_cgi("profilenumber"), 1, limit);
    if (k && std::to_string(*k) != nvram_safe_get("StreamProfile.MaxGroups")) {
        long m = limit == 2 ? *k : *k + 1;
        nvram_set("StreamProfile.MaxGroups", std::to_string(*k).c_str());
        nvram_set("Properties.DynamicParam.MaxProfile", std::to_string(m).c_str());
        store_onvif_defaults(static_cast<int>(m));
        count_changed = true;
    }
    const char *ratio = get_cgi("aspectratio");
    if ((same_nocase(ratio, "16:9") || same_nocase(ratio, "4:3")) && !stored_is("ImageSource.I0.Video.AspectRatio", ratio)) {
        nvram_set("ImageSource.I0.Video.AspectRatio", ratio);
        for (int p = 1; p <= limit; ++p)
            stop_dptz_workers(p);
        bool wide = same_nocase(ratio, "16:9");
        for (int i = 1; i <= (limit == 3 ? 4 : 2); ++i) {
            int w = 0, h = 0;
            g_S_ParseResolution(nvram_safe_get("%s", profile_key(i, "Resolution").c_str()).c_str(), &w, &h);
            if (h != 0 && !size_fits_ratio(w, h, ratio))
                store_default_sizes(wide);
        }
        ratio_changed = true;
    }
    if (count_changed) {
        int running = get_max_profile();
        for (int i = 1; i <= limit; ++i) {
            const char *enabled = i <= running ? "yes" : "no";
            if (i > running)
                stop_dptz_workers(i);
            if (!setting_equals(profile_key(i, "Enabled").c_str(), enabled))
                nvram_set(profile_key(i, "Enabled").c_str(), enabled);
        }
        reconfigure();
        send_snapshot_rec_profile_count(static_cast<int>(whole_number(nvram_safe_get("StreamProfile.MaxGroups").c_str()).value_or(0)));
        if (ratio_changed)
            reset_dptz();
    } else if (ratio_changed) {
        reconfigure();
        reset_dptz();
    }
    if (count_changed || ratio_changed) {
        if (conn)
            g_S_PassHTTPSpookData(conn->fd, 0, static_cast<int>(kReloadNotice), 1);
        update_www("asp/var.js", 0);
    }
    KiropReply r;
    r.line("profilenumber", std::to_string(get_max_profile()));
    r.line("aspectratio", nvram_safe_get("ImageSource.I0.Video.AspectRatio"));
    r.send(conn);
    init_cgi(nullptr);
}
