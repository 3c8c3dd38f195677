// Change handlers of the stream, overlay, audio and recording settings: they repair settings the
// streaming daemon cannot serve, then tell the daemons, the mixer and the recorders.
#include "settings/stand_ins.h"
#include "camera/fisheye.h"
#include "core/template_engine.h"
#include "platform/clock.h"
#include "platform/command_runner.h"
#include "platform/files.h"
#include "platform/nvram.h"
#include "platform/profile_library.h"
#include "platform/reboot.h"
#include "platform/syslog.h"
#include "settings/applier_text.h"
#include "settings/default_stream.h"
#include "settings/handler_common.h"
#include "settings/handlers_stream.h"
#include "settings/pipe_commands.h"
#include "settings/profile_keys.h"
#include "settings/profile_rules.h"
#include "settings/stream_handoff.h"
#include "streams/still_image.h"
#include "streams/talkback.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <strings.h>

using namespace camcgi;

namespace {

constexpr char kOverlayFile[] = "/mnt/mtd/overlay0";
constexpr char kEncoderOverlayFile[] = "/tmp/venc_info/overlay0";
constexpr int kOverlayWaitMs = 5;

const char *const kRoiFreePlatforms[] = {"6.A", "6.V", "6.U", "7.H", "8.M", "7.I", "7.G"};

// Microphone gains of firmware below major version 5: stored gain and mixer value.
struct MicGain {
    int gain, mixer;
};
constexpr MicGain kMicGains[] = {{-60, 0}, {-40, 6}, {-20, 12}, {0, 20}, {30, 30}};

// Recorder keys the recorder of other brands reads under Recorder.R1.
const char *const kRecorderCopies[] = {"ProfileNo",          "Type",        "PostTriggerSize", "PreTriggerSize",
                                       "BestEffortDuration", "MaxFileSize", "JpegFrameSize",   "Prefix",
                                       "BufferSize",         "CopyToSDUDelay"};

// The ALC options of the mixer and the keys that give their values, in order after -A.
struct MixerOption {
    const char *option, *key;
};
const MixerOption kAlcOptions[] = {
    {"-K", "Audio.A0.ALCAttackLevel"}, {"-k", "Audio.A0.ALCRecoverLevel"}, {"-S", "Audio.A0.ALCAttackSpeed"},
    {"-s", "Audio.A0.ALCRecoverSpeed"}, {"-m", "Audio.A0.ALCAttackMode"},  {"-C", "Audio.A0.ALCCrossTmo"},
    {"-E", "Audio.A0.ALCAttackStep"},  {"-e", "Audio.A0.ALCRecoverStep"},  {"-T", "Audio.A0.ALCRecoverLimit"},
};

const char *const kResolutionPages[] = {"asp/view.asp", "asp/record.asp", "asp/continuousrecording.asp"};

bool is_yes(const char *key)
{
    return stored_is(key, "yes");
}

std::string recorder_profile_format()
{
    return profile_setting("Appearance", setting_number("Recorder.ProfileNo"), "Format");
}

// A jpeg recorder cannot record an h264 profile: it records avi instead.
bool jpeg_recorder_on_h264()
{
    return stored_is("Recorder.Type", "jpeg") && same_nocase(recorder_profile_format().c_str(), "h264");
}

void roi_profiles_to_h264(int profiles)
{
    if (!is_yes("Properties.ROI.ROI"))
        return;
    for (const char *p : kRoiFreePlatforms)
        if (firmware_contains(p))
            return;
    for (int n = 1; n <= profiles; ++n)
        if (stored_is(profile_key("Appearance", n, "Type").c_str(), "ROI"))
            nvram_set(profile_key("Appearance", n, "Format").c_str(), "h264");
}

// Profiles that can carry a window of interest keep their default resolution on cameras that
// cannot change it.
void keep_default_resolutions(int profiles)
{
    if (is_yes("Properties.Image.SupportResolutionChange"))
        return;
    bool changed = false;
    for (int n = 1; n <= profiles; ++n) {
        std::string resolution = profile_setting("Appearance", n, "Resolution");
        std::string fallback = profile_setting("Appearance", n, "DefaultResolution");
        if (!stored_is(profile_key("Appearance", n, "SupportROI").c_str(), "yes") ||
            !stored_is(profile_key("Appearance", n, "Type").c_str(), "Normal") ||
            same_nocase(resolution.c_str(), fallback.c_str()))
            continue;
        nvram_set(profile_key("Appearance", n, "Resolution").c_str(), fallback.c_str());
        nvram_set(profile_key("Appearance", n, "Position").c_str(), "0x0");
        changed = true;
    }
    if (!changed)
        return;
    for (const char *page : kResolutionPages)
        update_www(page, 0);
    if (is_yes("Properties.Network.GB28181"))
        update_www("asp/gb28181.asp", 0);
}

void widen_rtp_ports()
{
    int start = setting_number("Network.RTP.StartPort");
    if (setting_number("Network.RTP.EndPort") <= start + 39)
        store_changed("Network.RTP.EndPort", std::to_string(start + 39));
}

// The colour as the encoder reads it: the stored text without its first four characters.
std::string overlay_colour(const char *key)
{
    std::string colour = nvram_safe_get("%s", key);
    return colour.size() > 4 ? colour.substr(4) : std::string();
}

int overlay_text_height()
{
    if (!is_yes("Image.I0.Text.ClockEnabled") && !is_yes("Image.I0.Text.DateEnabled"))
        return 0;
    std::string size = nvram_safe_get("Image.I0.Text.Size");
    size_t x = size.find('x');
    return x == std::string::npos ? 0 : std::atoi(size.c_str() + x + 1);
}

std::string overlay_file_text()
{
    char y[16];
    std::snprintf(y, sizeof y, "%d", overlay_text_height());
    return std::string("x=0\n") + "y=" + y + "\n" + "transparent=" + nvram_safe_get("Image.I0.Text.Transparent") +
           "\n" + "bgcolor=0x" + overlay_colour("Image.I0.Text.BGColor") + "\n" + "profile=all\n" +
           "text=" + nvram_safe_get("Image.I0.Overlay.TextString") + "\n" + "fgcolor=0x" +
           overlay_colour("Image.I0.Text.Color") + "\n";
}

void tell_overlay_changed()
{
    send_stream_command(StreamPipeCommand::reconfig_dynamic_overlay);
    sleep_ms(kOverlayWaitMs);
}

void update_overlay_file()
{
    if (is_yes("Image.I0.Overlay.TextEnabled") && !nvram_safe_get("Image.I0.Overlay.TextString").empty()) {
        if (!write_file_atomic(kOverlayFile, overlay_file_text()))
            return;
        make_dirs("/tmp/venc_info");
        copy_file(kOverlayFile, kEncoderOverlayFile);
        tell_overlay_changed();
        return;
    }
    remove_file(kOverlayFile);
    if (read_file(kEncoderOverlayFile).value_or("").empty())
        return;
    remove_file(kEncoderOverlayFile);
    tell_overlay_changed();
}

void run_mixer(const std::string &line)
{
    sys_log(LOG_ERR, "%s", line.c_str());
    run_command(line);
}

// The storage a recording path lies in: the path is the mount directory or below it.
bool inside_mount(const std::string &path, const std::string &mount)
{
    if (mount.empty())
        return false;  // an unset mount directory holds nothing
    std::string dir = mount.back() == '/' ? mount.substr(0, mount.size() - 1) : mount;
    return path == dir || path.compare(0, dir.size() + 1, dir + "/") == 0;
}

struct StorageLimits {
    bool found = false;
    int free_space = 0, cycling_space = 0;
    void take(int c)
    {
        int f = setting_number("ContinuousRecording.C" + std::to_string(c) + ".MaxFreeSpace");
        int s = setting_number("ContinuousRecording.C" + std::to_string(c) + ".MaxCyclingSpace");
        free_space = found ? std::max(free_space, f) : f;
        cycling_space = found ? std::max(cycling_space, s) : s;
        found = true;
    }
    void store(const char *storage) const
    {
        std::string prefix = std::string("Storage.") + storage + ".";
        nvram_set_no_modify_flag((prefix + "RecordMaxFreeSpace").c_str(), found ? std::to_string(free_space).c_str() : "1000");
        nvram_set_no_modify_flag((prefix + "RecordMaxCyclingSpace").c_str(),
                                 found ? std::to_string(cycling_space).c_str() : "1000");
    }
};

}  // namespace

extern "C" {

int handle_parameter_timelapse_change(void *, const char *)
{
    sys_log(LOG_ERR, "TIMELAPSE_PARAMETER_CHANGE");
    send_other_pipe_line(OtherPipeLine::timelapse_changed);
    return 0;
}

int handle_default_video_change(void *, const char *)
{
    sys_log(LOG_ERR, "handle_default_video_change");
    check_default_video(kDefaultVideoChanged);
    return 0;
}

int handle_still_image_change(void *, const char *)
{
    update_still_image();
    g_S_StopHTTPSpook(1);
    return 0;
}

int handle_spook_restart(void *, const char *pending_tags)
{
    if (has_text(pending_tags, "[MEGAMODE_CHANGE]"))
        return 0;  // the profile-mode change reboots the camera
    std::string firmware = nvram_safe_get("Properties.Firmware.SoftwareVersion");
    if (platform_is(firmware, "6.X"))
        g_F_n_CheckM3CFecResolution();
    else if (platform_is(firmware, "8.M"))
        g_F_n_CheckHi3519FecResolution();
    int profiles = get_max_profile();
    roi_profiles_to_h264(profiles);
    keep_default_resolutions(profiles);
    widen_rtp_ports();
    if (jpeg_recorder_on_h264()) {
        nvram_set("Recorder.Type", "avi");
        nvram_set("Recorder.R1.Type", "avi");
    }
    if (!firmware_contains("6.S"))
        g_S_CheckBufferSizeCBR();
    generate_rude_multiprofile_parameter();
    if (has_text(pending_tags, "[CHANGE_DEFAULT_VIDEO]") && !has_text(pending_tags, "[DEFAULT_VIDEO_CHANGE]"))
        check_default_video(1003);
    if (is_yes("Properties.Audio.Audio") && is_yes("Properties.Audio.LineOut") && stored_is("Audio.DuplexMode", "full"))
        stop_all_audio_tunnel();
    send_wdt_command(WdtFifoCommand::WDT_PAUSE_TIMEOUT);
    sys_log(LOG_ERR, "SPOOK_RESTART");
    send_stream_command(StreamPipeCommand::reconfig);
    return 0;
}

int handle_zelmspook_restart(void *, const char *)
{
    send_other_pipe_line(OtherPipeLine::zelmspook_profilechange);
    return 0;
}

int handle_osd_change(void *, const char *pending_tags)
{
    if (is_yes("Image.UserDefStringEnabled"))
        nvram_set("Image.I0.Text.String", nvram_safe_get("Image.I0.Text.BackupString").c_str());
    nvram_set("Image.I0.Overlay.OverlayNo", is_yes("Image.I0.Overlay.Enabled") ? "1" : "0");
    std::string firmware = nvram_safe_get("Properties.Firmware.SoftwareVersion");
    if (platform_is(firmware, "6.S") || platform_is(firmware, "7.I"))
        update_overlay_file();
    if (has_text(pending_tags, "[SPOOK_RESTART]"))
        return 0;  // the daemon's reconfiguration reads the on-screen text as well
    sys_log(LOG_ERR, "OSD_CHANGE");
    send_stream_command(StreamPipeCommand::reconfig_osd);
    return 0;
}

int handle_event_restart(void *, const char *)
{
    sys_log(LOG_ERR, "EVENT_RESTART");
    send_event_message(EventPipeMessage::eventReset);
    return 0;
}

int handle_recorder_change(void *, const char *pending_tags)
{
    if (stored_is("Brand.Brand", "Zelm")) {
        sys_log(LOG_ERR, "RECORDER_CHANGE");
        send_event_message(EventPipeMessage::recordReset);
        return 0;
    }
    int post = setting_number("Recorder.BestEffortDuration") - setting_number("Recorder.PreTriggerSize");
    if (post >= 0)
        store_changed("Recorder.PostTriggerSize", std::to_string(post));
    if (firmware_major() >= 6 && jpeg_recorder_on_h264())
        nvram_set("Recorder.Type", "avi");
    if (stored_is("Brand.Brand", "Brask")) {
        send_other_pipe_line(OtherPipeLine::snapshot_rec_restart);
    } else {
        for (const char *name : kRecorderCopies)
            nvram_set(("Recorder.R1." + std::string(name)).c_str(),
                      nvram_safe_get("Recorder.%s", name).c_str());
        nvram_set("Recorder.R1.RecordPath", "/tmp");
    }
    if (has_text(pending_tags, "[SPOOK_RESTART]"))
        return 0;
    sys_log(LOG_ERR, "RECORDER_CHANGE");
    send_stream_command(StreamPipeCommand::reconfig);
    return 0;
}

int handle_audio_input_change(void *, const char *)
{
    int gain = setting_number("AudioSource.A0.InputGain");
    int major = firmware_major();
    std::string type = nvram_safe_get("AudioSource.A0.InputType");
    if (same_nocase(type.c_str(), "line")) {
        if (stored_is("Properties.Hardware.Version", "MPEG4"))
            gain = (gain + 60) * 100 / 90;
        run_mixer("mixer2 -g " + std::to_string(gain) + " -r line&");
    } else if (same_nocase(type.c_str(), "mic")) {
        if (major >= 6) {
            run_mixer("mixer2 -g " + std::to_string(gain) + " -r mic&");
        } else if (major == 5) {
            run_mixer("mixer2 -X " + std::to_string(gain) + " -r mic&");
        } else {
            auto row = std::find_if(std::begin(kMicGains), std::end(kMicGains),
                                    [gain](const MicGain &g) { return g.gain == gain; });
            if (row != std::end(kMicGains))
                run_mixer("mixer2 -X " + std::to_string(row->mixer) + " -r mic&");
        }
    }
    send_stream_command(StreamPipeCommand::reconfig);
    return 0;
}

int handle_audio_output_change(void *, const char *)
{
    if (!is_yes("Properties.Audio.SpeakerOut"))
        return 0;
    send_gpio_ctrl(GpioCtrlCommand::SpeakerCtrl, !stored_is("Audio.A0.SpeakerOut", "off"));
    return 0;
}

int handle_streaming_restart(void *arg, const char *pending_tags)
{
    sys_log(LOG_ERR, "STREAM_RESTART");
    if (firmware_contains("6.B") && has_text(pending_tags, "[CHANGE_CODEC]"))
        REBOOT(arg);
    return 0;
}

int handle_profile_enable_change(void *arg, const char *pending_tags)
{
    check_profilemode();
    return handle_profilemode_change(arg, pending_tags);
}

int handle_profilemode_change(void *arg, const char *pending_tags)
{
    printf("handle_profilemode_change %s\n", pending_tags ? pending_tags : "");
    g_S_ChangeProfileMode();
    sys_log(LOG_ERR, "SYSTEM_RESTART");
    REBOOT(arg);
    return 0;
}

int handle_MixALC_change(void *, const char *)
{
    printf("handle_MixALC_change\n");
    std::string line = "mixer2 -i 1 -v " + shell_quote(nvram_safe_get("AudioSource.A0.OutputGain")) + " -g " +
                       shell_quote(nvram_safe_get("AudioSource.A0.InputGain")) + " -A " +
                       (is_yes("Audio.A0.ALC") ? "1" : "0");
    for (const MixerOption &o : kAlcOptions)
        line += std::string(" ") + o.option + " " + shell_quote(nvram_safe_get("%s", o.key));
    run_command(line);
    return 0;
}

int handle_continuosrecording_size_chage(void *, const char *)
{
    std::string most = nvram_safe_get("Properties.DynamicParam.MaxContinuousRecording");
    int recordings = most.empty() ? 1 : std::atoi(most.c_str());
    std::string sd = nvram_safe_get("Storage.S0.MountDir");
    std::string share = nvram_safe_get("Storage.S1.MountDir");
    StorageLimits sd_limits, share_limits;
    for (int c = 1; c <= recordings; ++c) {
        std::string group = "ContinuousRecording.C" + std::to_string(c) + ".";
        if (!is_yes((group + "Enabled").c_str()))
            continue;
        std::string path = nvram_safe_get("%s", (group + "RecordPath").c_str());
        if (inside_mount(path, sd))
            sd_limits.take(c);
        else if (inside_mount(path, share))
            share_limits.take(c);
    }
    if (stored_is("Brand.Brand", "Brask"))
        return 0;
    sd_limits.store("S0");
    share_limits.store("S1");
    return 0;
}

int handle_continuosrecording_param_chage(void *, const char *)
{
    send_event_message(EventPipeMessage::ContinuousRecord);
    return 0;
}

}  // extern "C"
