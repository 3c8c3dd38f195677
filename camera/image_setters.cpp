// The image setters and the lines they send to the sensor, GPIO and streaming daemons.
#include "camera/image_setters.h"

#include "platform/files.h"
#include "platform/message.h"
#include "platform/nvram.h"
#include "platform/syslog.h"
#include "settings/applier_text.h"
#include "settings/handler_common.h"
#include "settings/pipe_commands.h"
#include "settings/pipeline.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace camcgi {

namespace {

const char *text(const char *s)
{
    return s ? s : "";
}

std::string firmware_version()
{
    return nvram_safe_get("Properties.Firmware.SoftwareVersion");
}

int major_version()
{
    return std::atoi(firmware_version().c_str());
}

// A value the setter passes on as it was stored; the schema has checked its form.
int pass_on(const char *item, const char *value)
{
    if (!value)
        return -1;
    return send_sensor_set(item, value);
}

int switch_line(const char *item, const char *value, const char *on_word)
{
    return send_sensor_set(item, same_nocase(value, on_word) ? 1 : 0);
}

int gpio_switch(GpioCtrlCommand word, const char *value, const char *on_word)
{
    return send_gpio_ctrl(word, same_nocase(value, on_word));
}

// A day key of a picture setting has a twin in the other group; both hold the same value.
void store_both(const char *key, const char *value, const char *sensor_key, const char *video_key)
{
    if (!value || !(same_nocase(key, sensor_key) || same_nocase(key, video_key)))
        return;  // a night key is only sent
    nvram_set(sensor_key, value);
    nvram_set(video_key, value);
}

// The line is also kept in the system log, as white balance and colour temperature are.
int send_logged(const char *item, const char *value)
{
    std::string line = sensor_set_line(item, text(value));
    if (line.empty())
        return -1;
    sys_log(LOG_ERR, "%s", line.c_str());
    return send_pipe_msg(kSensorPipe, line.c_str());
}

// A debug line naming the key, with the line that went out.
int send_with_debug(const char *item, const char *value, const char *key_name)
{
    if (!value)
        return -1;
    std::string line = sensor_set_line(item, value);
    printf("Set %s: %s\n", key_name, line.c_str());
    return line.empty() ? -1 : send_pipe_msg(kSensorPipe, line.c_str());
}

struct Word {
    const char *word;
    int number;
};

// The number of word in table, compared without case; -1 when it is not there.
template <size_t N>
int number_of(const Word (&table)[N], const char *word)
{
    for (const Word &w : table)
        if (same_nocase(word, w.word))
            return w.number;
    return -1;
}

constexpr Word kScenes[] = {
    {"Casino Table", 100},
    {"Casino Slot Machine(Front)", 101},
    {"Casino Slot Machine(Side)", 102},
    {"Casino Table (Top View 1)", 103},
    {"Casino Table (Top View 2)", 104},
};

constexpr Word kWhiteBalances[] = {
    {"hold", 0},        {"auto", 1},   {"manual", 2}, {"fluorescent", 3},     {"temperature", 3},
    {"fullopen", 4},    {"outdoor", 5}, {"indoor", 6}, {"tusqfluorescent", 7}, {"push-hold", 8},
};

struct DenoiseText {
    const char *word;
    const char *text;
};
constexpr DenoiseText kDenoiseTexts[] = {
    {"none", "0"},
    {"standard", "1 0x000"},
    {"centerweight_3", "1 0x100"},
    {"centerweight_5", "1 0x200"},
};
const char *const kDenoiseFiles[] = {"/proc/fcap/fcap_dev0/denoise", "/proc/fcap/fcap_dev1/denoise"};

// Platforms whose sensor daemon takes back-light compensation; the others switch it on the GPIO.
const char *const kSensorBlcPlatforms[] = {"6.N", "6.P", "6.J", "6.L", "6.T", "7.H",
                                           "7.I", "7.G", "8.M", "6.H", "6.M"};

struct DayNightSwitch {
    const char *capability;
    const char *mode_key;
    const char *day_word;  // the fixed mode that keeps the picture in colour
};
// Tried in this order; only the first the model has decides.
constexpr DayNightSwitch kDayNightSwitches[] = {
    {"Properties.ImageSource.ICR", "ImageSource.I0.DayNight.ICR", "day"},
    {"Properties.ImageSource.ImgCtrl", "ImageSource.I0.DayNight.ImgCtrl", "color"},
    {"Properties.IR.IR", "ImageSource.I0.DayNight.IrCutFilter", "no"},
};

}  // namespace

bool picture_in_colour()
{
    if (stored_is("Properties.ImageSource.Sensor", "dcm220"))
        return true;
    for (const DayNightSwitch &s : kDayNightSwitches) {
        if (!stored_is(s.capability, "yes"))
            continue;
        std::string mode = nvram_safe_get("%s", s.mode_key);
        if (same_nocase(mode.c_str(), "auto") || same_nocase(mode.c_str(), "schedule"))
            return !stored_is("Image.NightMode", "yes");
        return same_nocase(mode.c_str(), s.day_word);
    }
    return true;
}

extern "C" {

int g_F_n_SetExposureValue(const char *, const char *value)
{
    if (!value)
        return -1;
    nvram_set("ImageSource.I0.Sensor.ExposureValue", value);
    return send_sensor_set("aetarget", value);
}

int g_F_n_SetDenoise(const char *, const char *value)
{
    if (!value)
        return -1;
    if (major_version() > 5) {
        nvram_set("ImageSource.I0.Sensor.De-Noise", value);  // the encoder reads it on reconfig
        return send_stream_command(StreamPipeCommand::reconfig);
    }
    for (const DenoiseText &d : kDenoiseTexts) {
        if (!same_nocase(value, d.word))
            continue;
        int rc = 0;
        for (const char *file : kDenoiseFiles)
            rc = write_control_file(file, d.text) ? 0 : -1;
        return rc;
    }
    return 0;  // a word the driver has no setting for
}

int g_F_n_SetWDR(const char *, const char *value)
{
    return switch_line("hdr", value, "yes");
}

int g_F_n_SetATR(void)
{
    if (stored_is("ImageSource.I0.Sensor.ATREX", "off"))
        return send_sensor_set("acc_pwr", 0);
    return send_sensor_set("acc_pwr", nvram_safe_get("ImageSource.I0.Sensor.ATREX_Strength"));
}

int g_F_n_SetHue(const char *, const char *value)
{
    if (!value)
        return -1;
    int rc = send_sensor_set("hue", value);
    nvram_set("ImageSource.I0.Sensor.Hue", value);
    nvram_set("ImageSource.I0.Video.Hue", value);
    return rc;
}

int g_F_n_SetBrightness(const char *key, const char *value)
{
    int rc = pass_on("brightness", value);
    store_both(key, value, "ImageSource.I0.Sensor.Brightness", "ImageSource.I0.Video.Brightness");
    return rc;
}

int g_F_n_SetContrast(const char *key, const char *value)
{
    int rc = pass_on("contrast", value);
    store_both(key, value, "ImageSource.I0.Sensor.Contrast", "ImageSource.I0.Video.Contrast");
    return rc;
}

int g_F_n_SetSharpness(const char *key, const char *value)
{
    int rc = pass_on("sharpness", value);
    store_both(key, value, "ImageSource.I0.Sensor.Sharpness", "ImageSource.I0.Video.Sharpness");
    return rc;
}

int g_F_n_SetColorLevel(const char *key, const char *value)
{
    if (!value)
        return -1;
    if (camcgi::picture_in_colour() && !stored_is("ImageSource.I0.DayNight.ImageColor", "bw"))
        send_sensor_set("saturation", value);
    store_both(key, value, "ImageSource.I0.Sensor.ColorLevel", "ImageSource.I0.Video.ColorLevel");
    return 0;
}

int g_F_n_SetWDRExposureRatio(const char *, const char *value)
{
    return pass_on("acc_ratio", value);
}

int g_F_n_SetScn(const char *value)
{
    int scene = number_of(kScenes, value);
    return send_sensor_set("scn", scene < 0 ? 0 : scene);
}

int g_F_n_SetDefog(const char *, const char *value)
{
    return pass_on("afog", value);
}

int g_F_n_SetAntiFalseColor(const char *, const char *value)
{
    return pass_on("afc", value);
}

int g_F_n_SetAWB(void)
{
    std::string mode = nvram_safe_get("ImageSource.I0.Sensor.WhiteBalance").substr(0, 63);
    int awb = number_of(kWhiteBalances, mode.c_str());
    if (awb < 0)
        return 0;  // a mode the sensor has no number for
    int rc = send_logged("awb", std::to_string(awb).c_str());
    if (same_nocase(mode.c_str(), "manual")) {
        const char *const gains[][2] = {{"rgain", "ImageSource.I0.Sensor.RGain"},
                                        {"ggain", "ImageSource.I0.Sensor.GGain"},
                                        {"bgain", "ImageSource.I0.Sensor.BGain"}};
        for (const auto &[item, key] : gains) {
            std::string gain = nvram_safe_get("%s", key);
            if (!gain.empty())
                rc = send_logged(item, gain.c_str());
        }
    } else if (same_nocase(mode.c_str(), "auto") && stored_is("Properties.ImageSource.AWBOffset", "yes")) {
        send_logged("awb_offset_r", nvram_safe_get("ImageSource.I0.Sensor.AWBROffset").c_str());
        rc = send_logged("awb_offset_b", nvram_safe_get("ImageSource.I0.Sensor.AWBBOffset").c_str());
    }
    return rc;
}

int g_F_n_SetWBTemperature(const char *, const char *value)
{
    return value ? send_logged("awb_temperature", value) : -1;
}

int g_F_n_SetNight(const char *, const char *value)
{
    int night = 0;
    if (same_nocase(value, "on"))
        night = platform_is(firmware_version(), "6.N") ? 2 : 1;
    return send_sensor_set("night", night);
}

int g_F_n_SetAntiBlooming(const char *, const char *value)
{
    return switch_line("amtiblooming", value, "yes");
}

int g_F_n_SetAES(const char *, const char *value)
{
    return gpio_switch(GpioCtrlCommand::AES, value, "on");
}

int g_F_n_SetFlickless(const char *, const char *value)
{
    return gpio_switch(GpioCtrlCommand::FL, value, "on");
}

int g_F_n_SetOutdoor(const char *, const char *value)
{
    return switch_line("outdoor", value, "yes");
}

int g_F_n_SetVideoOut(const char *, const char *value)
{
    return gpio_switch(GpioCtrlCommand::VideoOut, value, "yes");
}

int g_F_n_SetXOffset(const char *, const char *value)
{
    return pass_on("xoffset", value);
}

int g_F_n_SetYOffset(const char *, const char *value)
{
    return pass_on("yoffset", value);
}

int g_F_n_SetBLC(const char *, const char *value)
{
    std::string version = firmware_version();
    for (const char *code : kSensorBlcPlatforms)
        if (platform_is(version, code))
            return switch_line("acc_bk", value, "on");
    return gpio_switch(GpioCtrlCommand::Backlight, value, "on");
}

int g_F_n_SetBLCStrength(const char *, const char *value)
{
    return pass_on("blc_pwr", value);
}

int g_F_n_SetFLCStrength(const char *, const char *value)
{
    return pass_on("flc_pwr", value);
}

int g_F_n_SetDBrightness(const char *, const char *value)
{
    return gpio_switch(GpioCtrlCommand::D_Brightness, value, "auto");
}

int g_F_n_SetLowLuxEnhance(const char *, const char *value)
{
    return gpio_switch(GpioCtrlCommand::Lowlux, value, "auto");
}

int g_F_n_SetYGamma(const char *, const char *value)
{
    return send_with_debug("preset", value, "ImageSource.I0.Sensor.YGamma");
}

int g_F_n_SetDDPC(const char *, const char *value)
{
    return send_with_debug("ddpc", same_nocase(value, "yes") ? "1" : "0", "ImageSource.I0.Sensor.DDPC");
}

int g_F_n_SetDIS(void)
{
    return add_param_cgi_response("[DIS_RESTART]");
}

int g_F_n_SetLDC(const char *, const char *value)
{
    return send_with_debug("ldc", value, "ImageSource.I0.Sensor.LDC");
}

int g_F_n_SetNR(const char *, const char *value)
{
    send_stream_command(StreamPipeCommand::reconfig);
    if (!same_nocase(value, "manual"))
        return send_sensor_set("anr", 1);
    send_sensor_set("anr", 0);
    return send_sensor_set("anr_pwr", nvram_safe_get("ImageSource.I0.Sensor.NR_Strength"));
}

int g_F_n_Set2DNRStrength(const char *, const char *value)
{
    return pass_on("2dnr", value);
}

int g_F_n_SetNrMVStrength(const char *, const char *value)
{
    if (!value)
        return -1;
    send_stream_command(StreamPipeCommand::reconfig);
    return send_sensor_set("anr_mv", value);
}

int g_F_n_SetAnrStartLevel(const char *, const char *value)
{
    return pass_on("anr_str", value);
}

int g_F_n_SetAnrStartStrength(const char *, const char *value)
{
    return pass_on("anr_pwr", value);
}

int g_F_n_SetACC(const char *, const char *value)
{
    if (!same_nocase(value, "yes"))
        return send_sensor_set("acc", 0);
    send_sensor_set("acc", 1);
    return send_sensor_set("acc_pwr", nvram_safe_get("ImageSource.I0.Sensor.ACC_Strength"));
}

int g_F_n_SetAccStrength(const char *, const char *value)
{
    return pass_on("acc_pwr", value);
}

int g_F_n_SetAccSpeed(const char *, const char *value)
{
    return pass_on("acc_speed", value);
}

int g_F_n_SetAccBackLight(const char *, const char *value)
{
    return pass_on("acc_bk", value);
}

int g_F_n_SetIrisOffset(const char *, const char *value)
{
    return pass_on("ai_cntval", value);
}

int g_F_n_SetHLC(const char *, const char *value)
{
    return switch_line("hlc", value, "on");
}

int g_F_n_SetPrivacyMaskEnable(int index)
{
    return send_sensor_set("mask" + std::to_string(index) + "_enable", 0);
}

int g_F_n_SetRotation(const char *, const char *value)
{
    auto model_text = [](const char *key) { return nvram_safe_get("%s", key).substr(0, 31); };
    std::string mirror_on = model_text("Properties.ImageSource.MirrorEnable");
    std::string mirror_off = model_text("Properties.ImageSource.MirrorDisable");
    std::string flip_on = model_text("Properties.ImageSource.FlipEnable");
    std::string flip_off = model_text("Properties.ImageSource.FlipDisable");
    const std::string *mirror = nullptr, *flip = nullptr;
    std::string_view rotation = text(value);
    if (rotation == "0") {
        mirror = &mirror_off, flip = &flip_off;
    } else if (rotation == "90") {
        mirror = &mirror_on, flip = &flip_off;
    } else if (rotation == "180") {
        mirror = &mirror_on, flip = &flip_on;
    } else if (rotation == "270") {
        mirror = &mirror_off, flip = &flip_on;
    } else {
        return 0;  // not an orientation of the picture
    }
    send_sensor_set("mirror", *mirror);
    int rc = send_sensor_set("flip", *flip);
    nvram_set("Properties.FaceDetection.Flip", *flip == "1" ? "yes" : "no");
    return rc;
}

int g_F_n_SetAEPhotometryMethod(const char *, const char *value)
{
    pass_on("ae_mode", value);
    return 0;
}

int g_F_n_SetGain(const char *, const char *value)
{
    pass_on("gain", value);
    return 0;
}

int g_F_n_SetPFC(const char *, const char *value)
{
    switch_line("pfc", value, "on");
    return 0;
}

int g_F_n_SetGamma(const char *, const char *value)
{
    pass_on("gamma", value);
    return 0;
}

}  // extern "C"

}  // namespace camcgi
