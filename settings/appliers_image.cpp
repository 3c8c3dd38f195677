// Image, sensor and on-screen text appliers: a changed image key goes to its setter at once, or
// queues the tag whose handler applies its group as a whole.
#include "camera/exposure.h"
#include "camera/image_setters.h"
#include "camera/ptz_channel.h"
#include "camera/ptz_commands.h"
#include "platform/command_runner.h"
#include "platform/message.h"
#include "platform/nvram.h"
#include "settings/applier_text.h"
#include "settings/appliers_image.h"
#include "settings/handler_common.h"
#include "settings/handlers_reboot.h"
#include "settings/pipe_commands.h"
#include "settings/pipeline.h"
#include "settings/profile_rules.h"
#include "settings/rotation.h"
#include "settings/stand_ins.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <string>

namespace camcgi {

namespace {

using setter_fn = int (*)(const char *key, const char *value);

// The six picture settings with a night variant, in the order they are re-sent.
struct PictureSetting {
    const char *video_key;  // the day key's twin, or null
    const char *day_key;
    const char *night_key;
    setter_fn setter;
};
constexpr PictureSetting kPicture[] = {
    {"ImageSource.I0.Video.Brightness", "ImageSource.I0.Sensor.Brightness", "ImageSource.I0.Sensor.NightBrightness",
     g_F_n_SetBrightness},
    {"ImageSource.I0.Video.Contrast", "ImageSource.I0.Sensor.Contrast", "ImageSource.I0.Sensor.NightContrast",
     g_F_n_SetContrast},
    {"ImageSource.I0.Video.Sharpness", "ImageSource.I0.Sensor.Sharpness", "ImageSource.I0.Sensor.NightSharpness",
     g_F_n_SetSharpness},
    {"ImageSource.I0.Video.ColorLevel", "ImageSource.I0.Sensor.ColorLevel", "ImageSource.I0.Sensor.NightColorLevel",
     g_F_n_SetColorLevel},
    {nullptr, "ImageSource.I0.Sensor.2DNR_Strength", "ImageSource.I0.Sensor.Night2DNR_Strength",
     g_F_n_Set2DNRStrength},
    {nullptr, "ImageSource.I0.Sensor.NR_Strength", "ImageSource.I0.Sensor.NightNR_Strength",
     g_F_n_SetAnrStartStrength},
};

bool night_mode()
{
    return stored_is("Properties.ImageSource.NightMode", "yes") && stored_is("ImageSource.I0.Sensor.NightModeEnabled", "yes") &&
           stored_is("ImageSource.I0.Sensor.NightModeStatus", "on");
}

// The picture setter for key in the active group, or null: the other group is only stored.
const PictureSetting *active_picture_setting(const char *key)
{
    bool night = night_mode();
    for (const PictureSetting &p : kPicture) {
        bool hit = night ? same_nocase(key, p.night_key) : (same_nocase(key, p.day_key) || same_nocase(key, p.video_key));
        if (hit)
            return &p;
    }
    return nullptr;
}

// The built-in lens is channel 1 unless a PTZ device drives port 0.
const char *sensor_motor_channel()
{
    std::string driver = nvram_safe_get("PTZ.SerDrivers.Ser0Driver");
    return driver.empty() || same_nocase(driver.c_str(), "none") ? "1" : "0";
}

int night_mode_status(const char *, const char *value)
{
    add_param_cgi_response("[EXCONTROL_RESTART]");
    bool on = same_nocase(value, "on");
    if (!on && !same_nocase(value, "off"))
        return 0;
    for (const PictureSetting &p : kPicture) {
        const char *key = on ? p.night_key : p.day_key;
        p.setter(key, nvram_safe_get("%s", key).c_str());
    }
    const char *step_key = on ? "ImageSource.I0.NightIrisControl.ManualStep" : "ImageSource.I0.IrisControl.ManualStep";
    return g_F_n_CameraSendMsg(sensor_motor_channel(), 81, std::atoi(nvram_safe_get("%s", step_key).c_str()), 0, 0,
                               0, 0, 0);
}

std::atomic<bool> g_wdr_reboot_running{false};
std::atomic<int> g_wdr_reboots_started{0};

void *wdr_reboot(void *)
{
    do_reboot(nullptr);
    g_wdr_reboot_running.store(false, std::memory_order_release);  // the simulated camera lives on
    return nullptr;
}

// At exit: seeing a finished reboot thread's flag orders all it wrote before the destructors of
// the store and the logs it used; a thread still waiting is left to the exit.
void settle_wdr_reboot()
{
    if (g_wdr_reboot_running.load(std::memory_order_acquire))
        fprintf(stderr, "Debug: exit while the WDR mode reboot still waits\n");
}

int wdr_mode(const char *, const char *)
{
    add_param_cgi_response("[WDRMODE_CHANGE_REBOOT]");
    bool idle = false;
    if (!g_wdr_reboot_running.compare_exchange_strong(idle, true, std::memory_order_acq_rel))
        return 0;  // the reboot is on its way already
    static std::once_flag at_exit;
    std::call_once(at_exit, [] { std::atexit(settle_wdr_reboot); });
    pthread_t thread;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    int rc = pthread_create(&thread, &attr, wdr_reboot, nullptr);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        g_wdr_reboot_running.store(false, std::memory_order_release);
        return -1;
    }
    g_wdr_reboots_started.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

enum class Match {
    whole,     // the key after "ImageSource.I0.", without case
    contains,  // the whole key holds the text, letter case included
};

struct SensorRow {
    const char *key;
    Match match;
    setter_fn setter;  // called with (key, value), or null
    const char *tag;   // queued after the setter, or null
};

// First match wins.
constexpr SensorRow kSensorRows[] = {
    {"Sensor.NightModeStatus", Match::whole, night_mode_status, nullptr},
    {"Sensor.De-Noise", Match::whole, g_F_n_SetDenoise, nullptr},
    {"Sensor.WDR", Match::whole, g_F_n_SetWDR, nullptr},
    {"Sensor.ATREX_Strength", Match::whole, nullptr, "[WDR_RESTART]"},
    {"Sensor.ATREX", Match::whole, nullptr, "[WDR_RESTART]"},
    {"Video.Hue", Match::whole, g_F_n_SetHue, nullptr},
    {"Sensor.Hue", Match::whole, g_F_n_SetHue, nullptr},
    {"Sensor.Defog", Match::whole, g_F_n_SetDefog, nullptr},
    {"Sensor.AntiFalseColor", Match::whole, g_F_n_SetAntiFalseColor, nullptr},
    {"Sensor.NightVision", Match::whole, g_F_n_SetNight, nullptr},
    {"Sensor.WhiteBalance", Match::whole, nullptr, "[AWB_CHANGE]"},
    {"Sensor.AWBROffset", Match::whole, nullptr, "[AWB_CHANGE]"},
    {"Sensor.AWBBOffset", Match::whole, nullptr, "[AWB_CHANGE]"},
    {"Sensor.RGain", Match::whole, nullptr, "[AWB_CHANGE]"},
    {"Sensor.BGain", Match::whole, nullptr, "[AWB_CHANGE]"},
    {"Sensor.GGain", Match::whole, nullptr, "[AWB_CHANGE]"},
    {"Sensor.WBTemperature", Match::whole, g_F_n_SetWBTemperature, nullptr},
    {"Sensor.AntiBlooming", Match::whole, g_F_n_SetAntiBlooming, nullptr},
    {"Sensor.AES", Match::whole, g_F_n_SetAES, nullptr},
    {"Sensor.Flickless", Match::whole, g_F_n_SetFlickless, nullptr},
    {"Sensor.Outdoor", Match::whole, g_F_n_SetOutdoor, nullptr},
    {"Sensor.LocalOutput", Match::whole, g_F_n_SetVideoOut, "[SPOOK_RESTART]"},
    {"Video.XOffset", Match::whole, g_F_n_SetXOffset, nullptr},
    {"Video.YOffset", Match::whole, g_F_n_SetYOffset, nullptr},
    {"Sensor.BLC", Match::whole, g_F_n_SetBLC, nullptr},
    {"Sensor.BLC_Strength", Match::whole, g_F_n_SetBLCStrength, nullptr},
    {"Sensor.FLC_Strength", Match::whole, g_F_n_SetFLCStrength, nullptr},
    {"Sensor.D-Brightness", Match::whole, g_F_n_SetDBrightness, nullptr},
    {"Sensor.LowLuxEnhance", Match::whole, g_F_n_SetLowLuxEnhance, nullptr},
    {"Sensor.YGamma", Match::whole, g_F_n_SetYGamma, nullptr},
    {"Sensor.DDPC", Match::whole, g_F_n_SetDDPC, nullptr},
    {"Sensor.DIS", Match::whole, [](const char *, const char *) { return g_F_n_SetDIS(); }, nullptr},
    {"Sensor.LDC", Match::whole, g_F_n_SetLDC, nullptr},
    {"IrisControl.Enabled", Match::whole, [](const char *, const char *v) { return g_F_n_IrisControlEnable(v); },
     nullptr},
    {"IrisControl.Type", Match::whole, [](const char *, const char *v) { return g_F_n_IrisControlType(v); }, nullptr},
    {"Sensor.IrisOffset", Match::whole, g_F_n_SetIrisOffset, nullptr},
    {"Sensor.NR", Match::whole, g_F_n_SetNR, nullptr},
    {"Sensor.NR_MVStrength", Match::whole, g_F_n_SetNrMVStrength, nullptr},
    {"Sensor.ANR_StartLevel", Match::whole, g_F_n_SetAnrStartLevel, nullptr},
    {"Sensor.ANR_StartStrength", Match::whole, g_F_n_SetAnrStartStrength, nullptr},
    {"Sensor.ACC", Match::whole, g_F_n_SetACC, nullptr},
    {"Sensor.ACC_Strength", Match::whole, g_F_n_SetAccStrength, nullptr},
    {"Sensor.ACC_Speed", Match::whole, g_F_n_SetAccSpeed, nullptr},
    {"Sensor.ACC_BackLight", Match::whole, g_F_n_SetAccBackLight, nullptr},
    {"Sensor.HLC", Match::whole, g_F_n_SetHLC, nullptr},
    {"Sensor.AEPhotometry", Match::whole, g_F_n_SetAEPhotometryMethod, nullptr},
    {"Sensor.PFC", Match::whole, g_F_n_SetPFC, nullptr},
    {"ImageSource.I0.Sensor.CCM", Match::contains, nullptr, "[CCM_CHANGE]"},
    {"ImageSource.I0.Sensor.Gamma", Match::contains, g_F_n_SetGamma, nullptr},
    {"Sensor.Scn", Match::whole, [](const char *, const char *v) { return g_F_n_SetScn(v); }, nullptr},
    {"Sensor.WdrExposureRatio", Match::whole, g_F_n_SetWDRExposureRatio, nullptr},
    {"Sensor.WdrMode", Match::whole, wdr_mode, nullptr},
};

bool row_matches(const SensorRow &row, const char *key)
{
    if (row.match == Match::contains)
        return std::strstr(key, row.key) != nullptr;
    constexpr char prefix[] = "ImageSource.I0.";
    return strncasecmp(key, prefix, sizeof prefix - 1) == 0 && same_nocase(key + sizeof prefix - 1, row.key);
}

void queue_autoscene()
{
    if (stored_is("Properties.ImageSource.AutoScene", "yes"))
        add_param_cgi_response("[AUTOSCENE_RESTART]");
}

// The rotation's mirror and flip settings as the motor controller turns a PTZ camera's picture.
void reverse_ptz_picture(const char *rotation)
{
    std::string mirror_on = nvram_safe_get("Properties.ImageSource.MirrorEnable");
    std::string mirror_off = nvram_safe_get("Properties.ImageSource.MirrorDisable");
    std::string flip_on = nvram_safe_get("Properties.ImageSource.FlipEnable");
    std::string flip_off = nvram_safe_get("Properties.ImageSource.FlipDisable");
    if (std::strcmp(rotation, "0") == 0)
        ptz_camera_reverse(flip_off.c_str(), mirror_off.c_str());
    else if (std::strcmp(rotation, "90") == 0)
        ptz_camera_reverse(flip_off.c_str(), mirror_on.c_str());
    else if (std::strcmp(rotation, "180") == 0)
        ptz_camera_reverse(flip_on.c_str(), mirror_on.c_str());
    else if (std::strcmp(rotation, "270") == 0)
        ptz_camera_reverse(flip_on.c_str(), mirror_off.c_str());
}

bool is_hex_digit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hex_value(char c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

bool overlay_ascii_byte(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::strchr("-./:=?%\\ ", c) != nullptr || c == 0xB0;
}

}  // namespace

int wdr_mode_reboots_started()
{
    return g_wdr_reboots_started.load(std::memory_order_relaxed);
}

bool wdr_mode_reboot_pending()
{
    return g_wdr_reboot_running.load(std::memory_order_acquire);
}

std::string url_decode_overlay(const char *value)
{
    std::string out;
    for (const char *p = value; *p && out.size() < kOverlayTextMax; ++p) {
        if (p[0] == '%' && is_hex_digit(p[1]) && is_hex_digit(p[2])) {
            char byte = static_cast<char>(hex_value(p[1]) * 16 + hex_value(p[2]));
            if (byte == '\0')
                break;  // the stored text would end there
            out += byte;
            p += 2;
        } else {
            out += *p;  // a "%" without two hex digits stays as it is
        }
    }
    return out;
}

extern "C" {

int set_sensor(const char *key, const char *value)
{
    if (!key || !value)
        return -1;
    fprintf(stderr, "Debug: cgi_lib.c:%d set_sensor ==> %s: %s\n", __LINE__, key, value);
    if (const PictureSetting *p = active_picture_setting(key))
        p->setter(key, value);
    for (const SensorRow &row : kSensorRows) {
        if (!row_matches(row, key))
            continue;
        if (row.setter)
            row.setter(key, value);
        if (row.tag)
            add_param_cgi_response(row.tag);
        break;
    }
    queue_autoscene();
    return 0;
}

int set_exposurecontrol(const char *key, const char *value)
{
    if (!key || !value)
        return 1002;
    fprintf(stderr, "Debug: cgi_lib.c:%d set_exposurecontrol ==> %s: %s\n", __LINE__, key, value);
    if (same_nocase(key, "ImageSource.I0.Sensor.ExposureValue")) {
        g_F_n_SetExposureValue(key, value);
    } else if (same_nocase(key, "ImageSource.I0.Video.DetectedMethod")) {
        g_F_n_SetDetectedMethod(key, value);
    } else if (same_nocase(key, "ImageSource.I0.Video.DetectedType")) {
        g_F_n_nChangeFreqency(key, value);
        g_F_n_CheckMaxFps(1, value);
        add_param_cgi_response("[EXCONTROL_RESTART]");
        if (platform_is(nvram_safe_get("Properties.Firmware.SoftwareVersion"), "6.V"))
            add_param_cgi_response("[SYSTEM_RESTART]");
    } else {
        add_param_cgi_response("[EXCONTROL_RESTART]");
    }
    queue_autoscene();
    return 0;
}

int set_ir(const char *key, const char *value)
{
    if (!key || !value)
        return 1002;
    if (same_nocase(key, "ImageSource.I0.DayNight.IrCutFilter") && !same_nocase(value, "auto")) {
        trigger_ir(same_nocase(value, "yes") ? "on" : "off");
        return 0;
    }
    add_param_cgi_response("[IR_RESTART]");
    return 0;
}

int set_imgctrl(const char *key, const char *value)
{
    if (!key || !value)
        return 1002;
    if (same_nocase(key, "ImageSource.I0.DayNight.ImgCtrl") && !same_nocase(value, "auto")) {
        trigger_imgctrl(value);
        return 0;
    }
    add_param_cgi_response("[IMGCTRL_RESTART]");
    return 0;
}

int set_rotation(const char *key, const char *value)
{
    if (!value)
        return 0;
    int old_angle = std::atoi(nvram_safe_get("Image.I0.Appearance.Rotation").c_str());
    if (stored_is("Properties.PTZ.Rotation", "0,90,180,270")) {
        reverse_ptz_picture(value);  // the motor controller turns a PTZ camera's picture
        return 0;
    }
    if (!stored_is("Properties.Image.Rotation", "0,90,180,270"))
        return 0;
    g_F_n_SetRotation(key, value);
    int new_angle = std::atoi(value);
    int changed = g_F_nRotatePrivacymask(new_angle, old_angle) + g_F_nRotateMotion(new_angle, old_angle) +
                  g_F_nRotateAOI(new_angle, old_angle) + g_F_nRotateROI(new_angle, old_angle);
    if (changed > 0)
        send_stream_command(StreamPipeCommand::reconfig);
    add_param_cgi_response("[FACEDETECTION_CHANGE]");
    return 0;
}

int set_mount_type(const char *, const char *value)
{
    const char *line = "pictl L2 &";
    if (same_nocase(value, "C"))
        line = "pictl L0 &";
    else if (same_nocase(value, "CS"))
        line = "pictl L1 &";
    else if (same_nocase(value, "MINI"))
        line = "pictl L3 &";
    return run_command(line);
}

int g_F_n_SetIrisPos(const char *key, const char *value)
{
    if (!key || !value)
        return -1;
    int n = std::atoi(value);
    if (same_nocase(key, "Motor.Iris.HomeCount"))
        return g_F_n_PtzGoPosIris("1", n);
    if (same_nocase(key, "Motor.Iris.Reverse")) {
        nvram_set("Motor.Iris.Reverse", value);  // the motor controller reads it back
        return g_F_n_PtzPIrisReverse("1", n);
    }
    return 0;
}

int set_facedetection(const char *key, const char *value)
{
    static const bool brask = stored_is("Brand.Brand", "Brask");  // seen once per process
    if (key && value && brask && !stored_is("Image.NightMode", "yes")) {
        if (std::strcmp(key, "FaceDetection.FDSensitivity") == 0)
            nvram_set("FaceDetection.Sensitivity", value);
        else if (std::strcmp(key, "FaceDetection.FDMinDetectionSize") == 0)
            nvram_set("FaceDetection.MinDetectionSize", value);
        else if (std::strcmp(key, "FaceDetection.FDMaxDetectionSize") == 0)
            nvram_set("FaceDetection.MaxDetectionSize", value);
    }
    return add_param_cgi_response("[FACEDETECTION_CHANGE]");
}

int set_osd(const char *key, const char *value)
{
    struct Copy {
        const char *key;
        const char *text_key;
    };
    static constexpr Copy kDateTimeCopies[] = {
        {"Image.DateFormat", "Image.I0.Text.DateFormat"},
        {"Image.OwnDateFormat", "Image.I0.Text.OwnDateFormat"},
        {"Image.OwnDateFormatEnabled", "Image.I0.Text.OwnDateFormatEnabled"},
        {"Image.TimeFormat", "Image.I0.Text.TimeFormat"},
        {"Image.OwnTimeFormat", "Image.I0.Text.OwnTimeFormat"},
        {"Image.OwnTimeFormatEnabled", "Image.I0.Text.OwnTimeFormatEnabled"},
    };
    if (key && value) {
        if (same_nocase(key, "Image.I0.Text.UTF8String"))
            g_S_SetUTF8String(value);
        std::string version = nvram_safe_get("Properties.Firmware.SoftwareVersion");
        const Copy *copy = nullptr;
        for (const Copy &c : kDateTimeCopies)
            if (same_nocase(key, c.key))
                copy = &c;
        if (same_nocase(key, "Image.I0.Text.String")) {
            nvram_set("Image.I0.Text.TextType", "ASCII");
        } else if (copy) {
            nvram_set(copy->text_key, value);
        } else if (!platform_is(version, "6.S") && !platform_is(version, "7.I")) {
            if (same_nocase(key, "Image.I0.Overlay.TextEnabled")) {
                nvram_set("Image.I0.Text.TextEnabled", value);
            } else if (same_nocase(key, "Image.I0.Overlay.TextString")) {
                if (stored_is("Properties.Image.SupportUTF8Str", "yes"))
                    g_S_SetUTF8String(value);
                else
                    nvram_set("Image.I0.Text.String", value);
            }
        }
    }
    return add_param_cgi_response("[OSD_CHANGE]");
}

void g_S_SetUTF8String(const char *value)
{
    if (!value || !stored_is("Properties.Image.SupportUTF8Str", "yes"))
        return;
    std::string decoded = camcgi::url_decode_overlay(value);
    nvram_set("Image.I0.Text.String", decoded.c_str());
    bool ascii = true;
    for (unsigned char c : decoded)
        ascii = ascii && overlay_ascii_byte(c);
    nvram_set("Image.I0.Text.TextType", ascii ? "ASCII" : "Unicode");
}

}  // extern "C"

}  // namespace camcgi
