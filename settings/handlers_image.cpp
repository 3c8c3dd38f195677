// Change handlers for image, day-and-night, detection-window and video-analytics settings: they
// re-apply a group through the image setters, drive the day-and-night hardware, draw the masks
// of the older sensor and switch the detectors.
#include "camera/exposure.h"
#include "camera/image_setters.h"
#include "platform/command_runner.h"
#include "platform/message.h"
#include "platform/nvram.h"
#include "platform/syslog.h"
#include "platform/window_checks.h"
#include "settings/applier_text.h"
#include "settings/handler_common.h"
#include "settings/handlers_image.h"
#include "settings/pipe_commands.h"
#include "settings/rotation.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace camcgi {

namespace {

// Message numbers of the video and audio detectors.
enum DetectorMessage {
    kAudioDetectionOn = 0,
    kAudioDetectionOff = 1,
    kTamperingOn = 7,
    kTamperingOff = 8,
    kMotionIntervalChanged = 15,
    kFaceDetectionOn = 20,
    kFaceDetectionOff = 21,
    kObjectDetectionOn = 22,
    kObjectDetectionOff = 23,
};

std::string firmware_version()
{
    return nvram_safe_get("Properties.Firmware.SoftwareVersion");
}

bool on_platform(const char *code)
{
    return platform_is(firmware_version(), code);
}

int setting_number(const char *fmt, int i)
{
    return std::atoi(nvram_safe_get(fmt, i).c_str());
}

void reconfig_stream()
{
    send_stream_command(StreamPipeCommand::reconfig);
}

// Named instances 0 .. max - 1 of a group whose name keys have the format (one %d).
int count_named(const char *name_format, const char *max_key)
{
    int max = std::atoi(nvram_safe_get("%s", max_key).c_str());
    int count = 0;
    for (int i = 0; i < max; ++i)
        count += !nvram_safe_get(name_format, i).empty();
    return count;
}

bool whole_number(const std::string &text)
{
    if (text.empty() || text.size() > 9)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Cross-line and object rules share the analytics switch of the video analytics.
int analytics_rules_change(const char *printed)
{
    printf("%s\n", printed);
    if (!on_platform("6.S") && !on_platform("6.T"))
        return 0;
    int rules = count_named("CrossLine.C%d.Name", "Properties.DynamicParam.MaxCrossLine") +
                count_named("ObjectDetection.O%d.Name", "Properties.DynamicParam.MaxObjectDetection");
    nvram_set("EventDetection.PemuriOD", rules > 0 ? "yes" : "no");
    g_F_n_SendMessageCommand(rules > 0 ? kObjectDetectionOn : kObjectDetectionOff);
    g_S_VARestart();
    return 0;
}

// "SENSOR:ccm:set:..." and the matrix lines, each also in the system log.
void send_ccm_logged(const char *item, const std::string &value)
{
    std::string line = sensor_set_line(item, value);
    if (line.empty())
        return;  // not a value the daemon can read as one field
    sys_log(LOG_ERR, "%s", line.c_str());
    send_pipe_msg(kSensorPipe, line.c_str());
}

}  // namespace

extern "C" {

int handle_serial_restart(void *, const char *)
{
    sys_log(LOG_ERR, "SERIAL_RESTART");
    CameraSendMsg(33, 0, 0, 0, 0, 0, 0);
    return 0;
}

int handle_motion_restart(void *, const char *)
{
    sys_log(LOG_ERR, "MOTION_RESTART");
    bool cells = has_text(nvram_safe_get("Properties.Motion.SupportType").c_str(), "cell") &&
                 stored_is("Motion.Type", "cell");
    if (!cells)
        validate_motion();  // windows only; a cell grid has none
    reconfig_stream();
    return 0;
}

int handle_motion_interval_restart(void *, const char *)
{
    sys_log(LOG_ERR, "MOTION_INTERVAL_RESTART");
    g_F_n_SendMessageCommand(kMotionIntervalChanged);
    return 0;
}

int handle_privacymask_restart(void *, const char *)
{
    sys_log(LOG_ERR, "PRIVACYMASK_RESTART");
    validate_privacymask();
    if (stored_is("Properties.ImageSource.Sensor", "sony_its")) {
        int max = std::atoi(nvram_safe_get("Properties.DynamicParam.MaxPrivacyMask").c_str());
        int rotation = std::atoi(nvram_safe_get("Image.I0.Appearance.Rotation").c_str());
        for (int i = 0; i < max; ++i) {
            if (!nvram_get("PrivacyMask.M%d.Name", i)) {
                g_F_n_SetPrivacyMaskEnable(i);
                continue;
            }
            camcgi::draw_sensor_mask(i, rotation, setting_number("PrivacyMask.M%d.Left", i),
                                     setting_number("PrivacyMask.M%d.Right", i), setting_number("PrivacyMask.M%d.Top", i),
                                     setting_number("PrivacyMask.M%d.Bottom", i),
                                     setting_number("PrivacyMask.M%d.Level", i));
        }
    }
    if (std::atoi(firmware_version().c_str()) >= 6) {
        sys_log(LOG_ERR, "PRIVACY_MASK_CHANGE");
        reconfig_stream();
    }
    return 0;
}

int handle_aoi_restart(void *, const char *)
{
    sys_log(LOG_ERR, "AOI_RESTART");
    validate_aoi();
    reconfig_stream();
    return 0;
}

int handle_icr_restart(void *, const char *)
{
    if (stored_is("Properties.ImageSource.PhotoSensor", "yes") &&
        stored_is("ImageSource.I0.DayNight.PhotoSensorMode", "on")) {
        kill_processes_matching("lum", "ICR");
        change_PhotoSensorMode("on");
        return 0;
    }
    change_PhotoSensorMode("off");
    trigger_icr(nvram_safe_get("ImageSource.I0.DayNight.ICR").c_str());
    return 0;
}

int handle_exposurecontrol_restart(void *, const char *)
{
    g_F_n_SetExposure();
    return 0;
}

int handle_imgctrl_restart(void *, const char *)
{
    trigger_imgctrl(nvram_safe_get("ImageSource.I0.DayNight.ImgCtrl").c_str());
    return 0;
}

int handle_ir_restart(void *, const char *)
{
    std::string mode = nvram_safe_get("ImageSource.I0.DayNight.IrCutFilter");
    if (same_nocase(mode.c_str(), "yes"))
        trigger_ir("on");
    else if (same_nocase(mode.c_str(), "no") || same_nocase(mode.c_str(), "schedule"))
        trigger_ir("off");
    else if (same_nocase(mode.c_str(), "auto"))
        trigger_ir("auto");
    return 0;
}

int handle_tampering_change(void *, const char *)
{
    printf("In handle_tampering_change\n");
    if (on_platform("6.S") || on_platform("6.T"))
        g_S_VARestart();
    else
        reconfig_stream();
    g_F_n_SendMessageCommand(stored_is("EventDetection.CameraTampering", "yes") ? kTamperingOn : kTamperingOff);
    return 0;
}

int handle_crossline_change(void *, const char *)
{
    return analytics_rules_change("In handle_crossline_change");
}

int handle_objdetection_change(void *, const char *)
{
    return analytics_rules_change("In handle_objdetection_change");
}

int handle_ADetection_change(void *, const char *)
{
    printf("In handle_ADetection_change\n");
    if (stored_is("Audio.A0.Enabled", "yes") && stored_is("EventDetection.AudioDetection", "yes")) {
        std::string level = nvram_safe_get("AudioSource.A0.AlarmLevel");
        std::string offset = nvram_safe_get("AudioSource.A0.AlarmOffset");
        if (whole_number(level) && (offset.empty() || whole_number(offset))) {
            std::string line = "killall adetector; adetector " + shell_quote(level);
            if (!offset.empty())
                line += " " + shell_quote(offset);
            run_command(line + "&");
        } else {
            sys_log(LOG_ERR, "audio detection: alarm level '%s' or offset '%s' is not a number, detector not started",
                    level.c_str(), offset.c_str());
        }
        g_F_n_SendMessageCommand(kAudioDetectionOn);
    } else {
        g_F_n_SendMessageCommand(kAudioDetectionOff);
        run_command("killall adetector&");
    }
    reconfig_stream();
    return 0;
}

int handle_facedetection_change(void *, const char *)
{
    if (!stored_is("Properties.FaceDetection.Detection", "yes"))
        return 0;
    bool found = count_named("FaceDetection.F%d.Name", "Properties.DynamicParam.MaxFaceDetection") > 0;
    if (!stored_is("Brand.Brand", "Brask"))
        nvram_set("EventDetection.FaceDetection", found ? "yes" : "no");
    if (on_platform("6.S"))
        g_S_VARestart();
    else
        reconfig_stream();
    bool on = found && stored_is("EventDetection.FaceDetection", "yes");
    g_F_n_SendMessageCommand(on ? kFaceDetectionOn : kFaceDetectionOff);
    return 0;
}

int handle_pemurivmd_change(void *, const char *)
{
    g_F_n_SendMessageCommand(stored_is("EventDetection.PemuriOD", "yes") ? kObjectDetectionOn : kObjectDetectionOff);
    if (on_platform("6.S") || on_platform("6.T"))
        g_S_VARestart();
    return 0;
}

int handle_DIS_change(void *, const char *)
{
    if (!stored_is("Properties.ImageSource.DIS", "yes"))
        return 0;
    sys_log(LOG_ERR, "DIS_RESTART");
    reconfig_stream();
    if (on_platform("6.S"))
        g_S_VARestart();
    return 0;
}

int handle_autoscene_restart(void *, const char *)
{
    if (stored_is("Properties.ImageSource.AutoScene", "yes"))
        send_other_pipe_line(OtherPipeLine::autoscene_reconfig);
    return 0;
}

int handle_ccm_change(void *, const char *)
{
    printf("In handle_ccm_change\n");
    std::string mode = nvram_safe_get("ImageSource.I0.Sensor.CCM");
    if (same_nocase(mode.c_str(), "auto")) {
        send_ccm_logged("ccm", "1");
    } else if (same_nocase(mode.c_str(), "manual")) {
        send_ccm_logged("ccm", "0");
        const char *const matrix[][2] = {
            {"ccm_rg", "ImageSource.I0.Sensor.CCMRG"}, {"ccm_rb", "ImageSource.I0.Sensor.CCMRB"},
            {"ccm_gr", "ImageSource.I0.Sensor.CCMGR"}, {"ccm_gb", "ImageSource.I0.Sensor.CCMGB"},
            {"ccm_br", "ImageSource.I0.Sensor.CCMBR"}, {"ccm_bg", "ImageSource.I0.Sensor.CCMBG"},
        };
        for (const auto &[item, key] : matrix)
            send_ccm_logged(item, nvram_safe_get("%s", key));
    }
    return 0;
}

int handle_wdr_change(void *, const char *)
{
    printf("In handle_wdr_change\n");
    g_F_n_SetATR();
    return 0;
}

int handle_awb_change(void *, const char *)
{
    printf("In handle_awb_change\n");
    g_F_n_SetAWB();
    return 0;
}

}  // extern "C"

}  // namespace camcgi
