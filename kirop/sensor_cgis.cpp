#include "kirop/sensor_cgis.h"

#include "kirop/cgi_pattern.h"
#include "kirop/whole_numbers.h"
#include "platform/mains_frequency.h"
#include "platform/nvram.h"
#include "settings/applier_text.h"
#include "settings/param_queue.h"
#include "settings/pipeline.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>

namespace camcgi {

namespace {

constexpr const char *kSensor = "ImageSource.I0.Sensor.";
constexpr const char *kDetectedType = "ImageSource.I0.Video.DetectedType";
constexpr const char *kVideoOutputType = "ImageSource.I0.Video.VideoOutputType";
constexpr const char *kRotation = "Image.I0.Appearance.Rotation";

// An API word and the store's word for it.
struct Word {
    const char *api;
    const char *stored;
};
constexpr Word kWhiteBalance[] = {
    {"Auto", "auto"}, {"Fluorescent", "tusqfluorescent"}, {"Outdoor", "outdoor"}, {"Indoor", "indoor"},
    {"Push Hold", "push-hold"},
};
constexpr Word kFlicker[] = {{"50", "pal"}, {"60", "ntsc"}};
constexpr Word kExposure[] = {
    {"Indoor", "braskindoor"},   {"Outdoor", "braskoutdoor"},   {"Night", "night"},
    {"Moving", "moving"},        {"Low_noise", "low_noise"},    {"Customize1", "customize1"},
    {"Customize2", "customize2"}, {"Customize3", "customize3"},
};

// A picture value of the request and its stored key, in the order they are queued.
struct PictureNumber {
    const char *field;
    const char *key;  // under kSensor
    long max;
};
constexpr PictureNumber kPictureNumbers[] = {
    {"brightness", "Brightness", 100}, {"contrast", "Contrast", 100},         {"saturation", "ColorLevel", 100},
    {"sharpness", "Sharpness", 100},   {"noisereduction", "2DNR_Strength", 9},
};

constexpr long kMaxShutters[] = {10000, 2000, 1000, 750, 500, 250, 120, 60, 30, 15, 8, 4, 2};
constexpr long kMinShutters[] = {10000, 2000, 1000, 750, 500, 250, 120, 60, 30};
constexpr long kMaxGain = 48;
constexpr long kMaxWdrLevel = 10;

constexpr const char *kInfoLines[] = {
    "brightness=0...100",
    "contrast=0...100",
    "saturation=0...100",
    "sharpness=0...100",
    "whitebalance=Auto,Outdoor,Indoor,Fluorescent,Push Hold",
    "exposuremode=Indoor,Outdoor,Night,Moving,Low_noise,Customize1,Customize2,Customize3",
    "maxshutter=10000,2000,1000,750,500,250,120,60,30,15,8,4,2",
    "minshutter=10000,2000,1000,750,500,250,120,60,30",
    "maxgain=0...48",
    "noisereduction=0...9",
    "wdrlevel=1...10",
    "flicker=50,60",
    "mirror=on,off",
    "flip=on,off",
};

template <size_t N>
const Word *by_api(const Word (&table)[N], const char *api)
{
    for (const Word &w : table)
        if (same_nocase(w.api, api))
            return &w;
    return nullptr;
}

template <size_t N>
const char *api_word(const Word (&table)[N], const std::string &stored)
{
    for (const Word &w : table)
        if (same_nocase(w.stored, stored.c_str()))
            return w.api;
    return "";
}

std::string sensor_key(const char *name)
{
    return std::string(kSensor) + name;
}

std::string sensor_value(const char *name)
{
    return nvram_safe_get("%s%s", kSensor, name);
}

void queue_sensor(const char *name, const char *value)
{
    g_S_AddStrParam(sensor_key(name).c_str(), value);
}

// Wide dynamic range by the camera's capability: the ATR-EX keys, else the ACC keys, else none.
enum class Wdr { atrex, acc, none };
Wdr wdr_kind()
{
    if (stored_is("Properties.ImageSource.ATR-EX", "yes"))
        return Wdr::atrex;
    return stored_is("Properties.ImageSource.ACC", "yes") ? Wdr::acc : Wdr::none;
}

// The k of a customised exposure ("customize2" gives 2); 0 for another mode.
int customize_index(std::string mode)
{
    std::transform(mode.begin(), mode.end(), mode.begin(), [](unsigned char c) { return std::tolower(c); });
    size_t at = mode.find("customize");
    if (at == std::string::npos || at + 9 >= mode.size())
        return 0;
    char k = mode[at + 9];
    return k >= '1' && k <= '3' ? k - '0' : 0;
}

template <size_t N>
bool listed(const long (&values)[N], long v)
{
    return std::find(std::begin(values), std::end(values), v) != std::end(values);
}

bool on_off(const char *field, bool &state)
{
    if (same_nocase(field, "on"))
        state = true;
    else if (same_nocase(field, "off"))
        state = false;
    else
        return false;
    return true;
}

void queue_exposure()
{
    const char *mode = get_cgi("exposuremode");
    const char *min_field = get_cgi("minshutter");
    const char *max_field = get_cgi("maxshutter");
    int k = 0;
    if (mode) {
        const Word *w = by_api(kExposure, mode);
        if (!w)
            return;
        queue_sensor("Exposure", w->stored);
        k = customize_index(w->stored);
    } else if (min_field || max_field) {
        k = customize_index(sensor_value("Exposure"));
    }
    if (k == 0)
        return;
    std::string min_key = "CustomizeMinShutter" + std::to_string(k);
    std::string max_key = "CustomizeMaxShutter" + std::to_string(k);
    std::optional<long> min = whole_number(min_field);
    std::optional<long> max = whole_number(max_field);
    if (!min)
        min = whole_number(sensor_value(min_key.c_str()).c_str());
    if (!max)
        max = whole_number(sensor_value(max_key.c_str()).c_str());
    if (!min || !max)
        return;  // a stored shutter that is no number gives no pair to compare
    ShutterStore store = shutters_to_store(*min, *max);
    if (store.min)
        queue_sensor(min_key.c_str(), std::to_string(*min).c_str());
    if (store.max)
        queue_sensor(max_key.c_str(), std::to_string(*max).c_str());
}

void queue_sensor_request(Wdr wdr)
{
    for (const PictureNumber &p : kPictureNumbers)
        if (std::optional<long> v = whole_number_in(get_cgi(p.field), 0, p.max))
            queue_sensor(p.key, std::to_string(*v).c_str());
    if (const Word *w = by_api(kWhiteBalance, get_cgi("whitebalance")))
        queue_sensor("WhiteBalance", w->stored);
    if (const Word *w = by_api(kFlicker, get_cgi("flicker")))
        g_S_AddStrParam(kDetectedType, w->stored);

    const char *mirror = get_cgi("mirror");
    const char *flip = get_cgi("flip");
    if (mirror || flip)
        g_S_AddStrParam(kRotation, requested_rotation(mirror, flip, nvram_safe_get("%s", kRotation)));

    queue_exposure();

    if (std::optional<long> v = whole_number_in(get_cgi("maxgain"), 0, kMaxGain))
        queue_sensor("AutoMaxGain", std::to_string(*v).c_str());
    const char *enable = get_cgi("wdrenable");
    bool on = false;
    if (on_off(enable, on)) {
        if (wdr == Wdr::atrex)
            queue_sensor("ATREX", enable);
        else if (wdr == Wdr::acc)
            queue_sensor("ACC", on ? "yes" : "no");
    }
    if (std::optional<long> v = whole_number_in(get_cgi("wdrlevel"), 1, kMaxWdrLevel)) {
        if (wdr == Wdr::atrex)
            queue_sensor("ATREX_Strength", std::to_string(*v).c_str());
        else if (wdr == Wdr::acc)
            queue_sensor("ACC_Strength", std::to_string(*v).c_str());
    }
}

void reply_sensor(KiropReply &r, Wdr wdr)
{
    r.line("brightness", sensor_value("Brightness"));
    r.line("contrast", sensor_value("Contrast"));
    r.line("saturation", sensor_value("ColorLevel"));
    r.line("whitebalance", api_word(kWhiteBalance, sensor_value("WhiteBalance")));
    r.line("noisereduction", sensor_value("2DNR_Strength"));
    r.line("sharpness", sensor_value("Sharpness"));
    r.line("flicker", stored_is(kDetectedType, "pal") ? "50" : "60");
    std::optional<MirrorFlip> mf = mirror_flip_of(nvram_safe_get("%s", kRotation));
    r.line("mirror", mf ? (mf->mirror ? "on" : "off") : "");
    r.line("flip", mf ? (mf->flip ? "on" : "off") : "");
    std::string exposure = api_word(kExposure, sensor_value("Exposure"));
    r.line("exposuremode", exposure);
    if (int k = exposure.find("Customize") != std::string::npos ? customize_index(exposure) : 0) {
        r.line("maxshutter", nvram_safe_get("%sCustomizeMaxShutter%d", kSensor, k));
        r.line("minshutter", nvram_safe_get("%sCustomizeMinShutter%d", kSensor, k));
    }
    r.line("maxgain", sensor_value("AutoMaxGain"));
    if (wdr == Wdr::atrex) {
        r.line("wdrenable", sensor_value("ATREX"));
        r.line("wdrlevel", sensor_value("ATREX_Strength"));
    } else if (wdr == Wdr::acc) {
        r.line("wdrenable", same_nocase(sensor_value("ACC").c_str(), "yes") ? "on" : "off");
        r.line("wdrlevel", sensor_value("ACC_Strength"));
    }
}

void queue_reset()
{
    for (const char *name : {"Brightness", "Hue", "Contrast", "ColorLevel", "Sharpness"})
        queue_sensor(name, "50");
    queue_sensor("2DNR_Strength", "1");
    queue_sensor("WhiteBalance", "auto");
    switch (g_F_n_GetFrequencyFromEnv()) {
    case 50:
        restore_defaults_nvram_set(kDetectedType, "pal");
        restore_defaults_nvram_set(kVideoOutputType, "pal");
        break;
    case 60:
        restore_defaults_nvram_set(kDetectedType, "ntsc");
        restore_defaults_nvram_set(kVideoOutputType, "ntsc");
        break;
    default: g_S_AddStrParam(kDetectedType, "ntsc"); break;
    }
    g_S_AddStrParam(kRotation, "0");
    queue_sensor("Exposure", "braskoutdoor");
    for (int k = 1; k <= 3; ++k) {
        queue_sensor(("CustomizeMinShutter" + std::to_string(k)).c_str(), "120");
        queue_sensor(("CustomizeMaxShutter" + std::to_string(k)).c_str(), "30");
    }
    for (const char *name : {"AutoMaxGain", "TmpBraskIndoorMaxGain", "TmpBraskOutdoorMaxGain"})
        queue_sensor(name, "30");
    queue_sensor("TmpNightMaxGain", "24");
    for (const char *name : {"TmpMovingMaxGain", "TmpLowNoiseMaxGain", "TmpC1MaxGain", "TmpC2MaxGain", "TmpC3MaxGain"})
        queue_sensor(name, "30");
    Wdr wdr = wdr_kind();
    if (wdr == Wdr::atrex) {
        queue_sensor("ATREX", "on");
        queue_sensor("ATREX_Strength", "3");
    } else if (wdr == Wdr::acc) {
        queue_sensor("ACC", "yes");
        queue_sensor("ACC_Strength", "3");
    }
    queue_sensor("NR_Strength", "3");

    for (const char *name : {"NightBrightness", "NightContrast", "NightColorLevel", "NightSharpness"})
        queue_sensor(name, "50");
    queue_sensor("Night2DNR_Strength", "1");
    queue_sensor("NightNR_Strength", "3");
    queue_sensor("NightExposure", "braskoutdoor");
    for (const char *name : {"NightAutoMaxGain", "NightTmpBraskIndoorMaxGain", "NightTmpBraskOutdoorMaxGain"})
        queue_sensor(name, "30");
    queue_sensor("NightTmpNightMaxGain", "24");
    for (const char *name : {"NightTmpMovingMaxGain", "NightTmpLowNoiseMaxGain", "NightTmpC1MaxGain",
                             "NightTmpC2MaxGain", "NightTmpC3MaxGain"})
        queue_sensor(name, "30");
}

}  // namespace

std::optional<MirrorFlip> mirror_flip_of(std::string_view rotation)
{
    if (rotation == "0")
        return MirrorFlip{false, false};
    if (rotation == "90")
        return MirrorFlip{true, false};
    if (rotation == "180")
        return MirrorFlip{true, true};
    if (rotation == "270")
        return MirrorFlip{false, true};
    return std::nullopt;
}

const char *rotation_of(MirrorFlip state)
{
    if (state.mirror)
        return state.flip ? "180" : "90";
    return state.flip ? "270" : "0";
}

const char *requested_rotation(const char *mirror, const char *flip, std::string_view stored)
{
    MirrorFlip state = mirror_flip_of(stored).value_or(MirrorFlip{});
    on_off(mirror, state.mirror);
    on_off(flip, state.flip);
    return rotation_of(state);
}

ShutterStore shutters_to_store(long min, long max)
{
    if (max >= min)
        return {};
    return {listed(kMinShutters, min), listed(kMaxShutters, max)};
}

}  // namespace camcgi

using namespace camcgi;

extern "C" int g_F_n_SensorInfoCGIIn(const char *method, const char *url, httpd_fd *conn,
                                     const char * /*authorization*/, int content_length)
{
    return kirop_parse(method, url, conn, content_length, "sensor_info.cgi");
}

extern "C" void g_S_SensorInfoCGIOut(const char * /*path*/, httpd_fd *conn)
{
    if (!kirop_output_start("sensor_info.cgi"))
        return;
    KiropReply r;
    for (const char *line : kInfoLines)
        r.text(std::string(line) + "\r\n");
    r.send(conn);
    kirop_end();
}

extern "C" int g_F_n_SensorCGIIn(const char *method, const char *url, httpd_fd *conn,
                                 const char * /*authorization*/, int content_length)
{
    return kirop_parse(method, url, conn, content_length, "sensor.cgi");
}

extern "C" void g_S_SensorCGIOut(const char * /*path*/, httpd_fd *conn)
{
    if (!kirop_output_start("sensor.cgi"))
        return;
    Wdr wdr = wdr_kind();
    kirop_begin_set();
    queue_sensor_request(wdr);
    kirop_apply_set();
    KiropReply r;
    reply_sensor(r, wdr);
    r.send(conn);
    kirop_end();
}

extern "C" int g_F_n_SensorResetCGIIn(const char *method, const char *url, httpd_fd *conn,
                                      const char * /*authorization*/, int content_length)
{
    kirop_parse(method, url, conn, content_length, "sensor_reset.cgi");
    if (same_nocase(get_cgi("reset"), "go"))
        return CGI_DONE;
    init_cgi(nullptr);
    return CGI_BAD_COMMAND;
}

extern "C" void g_S_SensorResetCGIOut(const char * /*path*/, httpd_fd *conn)
{
    if (!kirop_output_start("sensor_reset.cgi"))
        return;
    kirop_begin_set();
    queue_reset();
    kirop_apply_set();
    KiropReply r;
    r.line("reset", "yes");
    r.send(conn);
    kirop_end();
}
