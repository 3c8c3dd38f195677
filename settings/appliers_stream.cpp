// Appliers of stream, profile and audio keys: they mirror dependent keys and queue the tags after
// which the streaming daemon is reconfigured or restarted; a few act at once.
#include "settings/stand_ins.h"
#include "camera/fisheye.h"
#include "platform/clock.h"
#include "platform/command_runner.h"
#include "platform/message.h"
#include "platform/nvram.h"
#include "platform/profile_library.h"
#include "platform/syslog.h"
#include "settings/applier_text.h"
#include "settings/appliers.h"
#include "settings/handler_common.h"
#include "settings/param_validators.h"
#include "settings/pipe_commands.h"
#include "settings/pipeline.h"
#include "settings/profile_keys.h"
#include "streams/talkback.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

using namespace camcgi;

namespace {

constexpr size_t kDerivedKeyBuffer = 128;
constexpr size_t kFieldMost = 15;  // stream-profile fields are 16-byte buffers

const char *const kAlcKeys[] = {
    "Audio.A0.ALCAttackLevel", "Audio.A0.ALCRecoverLevel", "Audio.A0.ALCAttackSpeed",
    "Audio.A0.ALCAttackMode",  "Audio.A0.ALCRecoverSpeed", "Audio.A0.ALCCrossTmo",
    "Audio.A0.ALCAttackStep",  "Audio.A0.ALCRecoverStep",  "Audio.A0.ALCRecoverLimit",
};

// The keys of row 17 that restart the daemon only for these parts of their name.
const char *const kAppearanceRestartParts[] = {".Format", ".Resolution", ".H264Profile", ".Mpeg4Profile",
                                               ".H265Profile"};
const char *const kMulticastRestartParts[] = {".ProfileNumber", ".VAlwaysMulticast", ".VideoAddress",
                                              ".VideoPort",     ".VideoTTL",         ".AAlwaysMulticast",
                                              ".AudioAddress",  ".AudioPort",        ".AudioTTL"};

template <size_t N>
bool has_any(const char *key, const char *const (&parts)[N])
{
    for (const char *part : parts)
        if (has_text(key, part))
            return true;
    return false;
}

// key with its first "from" replaced by "to", stored as value when it fits the key buffer.
void mirror(const std::string &key, const char *from, const char *to, const char *value)
{
    size_t at = key.find(from);
    if (at == std::string::npos)
        return;
    std::string derived = key.substr(0, at) + to + key.substr(at + std::strlen(from));
    if (derived.size() >= kDerivedKeyBuffer)
        return;  // a cut name would be another key
    nvram_set(derived.c_str(), value);
}

// A stream-profile field taken when it differs from the stored key and is a whole number in range.
void apply_field(const std::string &field, const std::string &key, int lo, int hi)
{
    if (!is_int_in_range(field, lo, hi) || field == nvram_safe_get("%s", key.c_str()))
        return;
    nvram_set(key.c_str(), field.c_str());
}

struct StreamProfileFields {
    std::string codec, resolution, compression, fps, pcount, bitrate;
};

StreamProfileFields parse_stream_profile(const char *value)
{
    StreamProfileFields f;
    struct Name {
        const char *name;
        std::string StreamProfileFields::*field;
    };
    const Name names[] = {{"videocodec", &StreamProfileFields::codec},
                          {"resolution", &StreamProfileFields::resolution},
                          {"compression", &StreamProfileFields::compression},
                          {"fps", &StreamProfileFields::fps},
                          {"videokeyframeinterval", &StreamProfileFields::pcount},
                          {"videobitrate", &StreamProfileFields::bitrate}};
    std::string_view text = value ? value : "";
    while (!text.empty()) {
        size_t amp = text.find('&');
        std::string_view item = text.substr(0, amp);
        text.remove_prefix(amp == std::string_view::npos ? text.size() : amp + 1);
        size_t eq = item.find('=');
        if (eq == std::string_view::npos || eq + 1 == item.size())
            continue;
        std::string_view v = item.substr(eq + 1);
        if (v.size() > kFieldMost)
            continue;  // refused whole: a cut value would be another value
        std::string name(item.substr(0, eq));
        for (const Name &n : names)
            if (same_nocase(name.c_str(), n.name))
                f.*n.field = std::string(v);
    }
    return f;
}

// Switches every profile's audio from one stored value to the other.
void switch_profile_audio(const char *from, const char *to)
{
    int profiles = get_max_profile();
    for (int n = 1; n <= profiles; ++n) {
        std::string key = profile_key("Appearance", n, "AudioEnabled");
        if (stored_is(key.c_str(), from))
            nvram_set(key.c_str(), to);
    }
}

void audio_detection_follows()
{
    if (stored_is("Properties.Audio.Detection", "yes"))
        add_param_cgi_response("[AUDIODETECTION_CHANGE]");
}

bool line_out_controlled()
{
    return stored_is("Properties.Audio.LineOut", "yes") && stored_is("Properties.Audio.LineOutControl", "yes");
}

}  // namespace

extern "C" {

int set_default_streaming(const char *key, const char *value)
{
    if (same_nocase(key, "Image.I0.Appearance.Format"))
        nvram_set("Layout.DefaultVideoFormat", value);
    else if (same_nocase(key, "Layout.DefaultVideoFormat"))
        nvram_set("Image.I0.Appearance.Format", value);
    add_param_cgi_response("[DEFAULT_VIDEO_CHANGE]");
    return add_param_cgi_response("[SPOOK_RESTART]");
}

int set_spook_restart(const char *key, const char *value)
{
    add_param_cgi_response("[STREAMING_RESTART]");
    int rc = add_param_cgi_response("[SPOOK_RESTART]");
    if (has_text(key, "Format"))
        rc = add_param_cgi_response("[CHANGE_CODEC]");
    if (!has_text(key, "Network.RTP.R") || !value)
        return rc;
    std::string k = key;
    if (has_text(key, ".TTL")) {
        mirror(k, "TTL", "VideoTTL", value);
        mirror(k, "TTL", "AudioTTL", value);
    } else if (has_text(key, ".VideoTTL")) {
        mirror(k, "VideoTTL", "TTL", value);
    }
    if (has_text(key, ".AlwaysMulticast")) {
        mirror(k, "AlwaysMulticast", "VAlwaysMulticast", value);
        mirror(k, "AlwaysMulticast", "AAlwaysMulticast", value);
    }
    return rc;
}

int set_spook_restart_flag(const char *key, const char *)
{
    if (has_text(key, "Image.I0.Appearance") && !has_any(key, kAppearanceRestartParts))
        return 0;
    if (has_text(key, "Network.RTP.R") && !has_any(key, kMulticastRestartParts))
        return 0;
    int t = g_F_n_GetFileModifyTime("/tmp/spook.pid");
    if (t < 1)
        return 0;  // the daemon is not running
    std::string old = nvram_safe_get("RTSP.OldMTime");
    if (!old.empty() && std::atoi(old.c_str()) == t)
        return 0;
    nvram_set_no_modify_flag("RTSP.OldMTime", std::to_string(t).c_str());
    sleep_ms(100);
    return 0;
}

int set_spook_reconfig(const char *key, const char *value)
{
    if (same_nocase(key, "Image.I0.Appearance.Rotation"))
        return 0;
    std::string firmware = nvram_safe_get("Properties.Firmware.SoftwareVersion");
    if (platform_is(firmware, "6.X")) {
        g_F_n_CheckM3CFecDisplayMode(key, value);
    } else if (platform_is(firmware, "8.M")) {
        g_F_n_CheckHi3519FecDisplayMode(key, value);
        g_F_n_CheckHi3519FecResolution();
    }
    if (has_text(key, "Image.I0.Appearance") || has_text(key, "Image.I0.RateControl") ||
        has_text(key, "Image.I0.Stream") || has_text(key, "Image.I0.MPEG"))
        add_param_cgi_response("[CHANGE_DEFAULT_VIDEO]");
    if (has_text(key, "Fisheye.Position"))
        g_F_n_SetFisheyeDefault();
    add_param_cgi_response("[SPOOK_RESTART]");
    return 0;
}

int set_streamprofile(const char *, const char *value)
{
    StreamProfileFields f = parse_stream_profile(value);
    printf("%s\nformat: %s\nresolution: %s\ncompression: %s\nfps: %s\npcount: %s\nbitrate: %s\n", value ? value : "",
           f.codec.c_str(), f.resolution.c_str(), f.compression.c_str(), f.fps.c_str(), f.pcount.c_str(),
           f.bitrate.c_str());
    int profiles = get_max_profile();
    for (int n = 1; n <= profiles; ++n) {
        if (!same_nocase(profile_setting("Appearance", n, "Format").c_str(), f.codec.c_str()) ||
            !same_nocase(profile_setting("Appearance", n, "Resolution").c_str(), f.resolution.c_str()))
            continue;
        apply_field(f.compression, profile_key("Appearance", n, "Compression"), 1, 100);
        apply_field(f.bitrate, profile_key("RateControl", n, "TargetBitrate"), 1, 4096);
        apply_field(f.fps, profile_key("Stream", n, "FPS"), 1, 30);
        apply_field(f.pcount, profile_key("MPEG", n, "PCount"), 1, 60);
    }
    add_param_cgi_response("[SPOOK_RESTART]");
    return 0;
}

int set_dvm(const char *, const char *value)
{
    bool on = same_nocase(value, "yes");
    nvram_set("H264.EntropyEncModeP", on ? "0" : "1");
    nvram_set("H264.deblocking", on ? "0" : "1");
    nvram_set("H264.FixIDRPicID", on ? "1" : "0");
    return add_param_cgi_response("[SYSTEM_RESTART]");
}

int set_audio_reconfig(const char *key, const char *value)
{
    bool encoding = same_nocase(key, "AudioSource.A0.AudioEncoding");
    if (encoding && value) {
        int profiles = get_max_profile();
        for (int i = 0; i <= profiles; ++i) {
            std::string k = profile_key("Appearance", i, "AudioEncoding");
            if (nvram_get("%s", k.c_str()))
                nvram_set(k.c_str(), value);
        }
        int onvif = setting_number("Properties.DynamicParam.MaxONVIFProfile");
        for (int i = 1; i <= onvif; ++i) {
            std::string k = "Onvif.AudioEncoderConfig" + std::to_string(i) + ".Encoding";
            if (!stored_is(k.c_str(), value))
                nvram_set(k.c_str(), value);
        }
        if (!stored_is("Brand.Brand", "Qelt-PnP"))
            nvram_set("AudioSource.A0.AudioUploadEncoding", value);
        add_param_cgi_response("[STREAMING_RESTART]");
        stop_all_audio_tunnel();
    }
    bool alc = (same_nocase(key, "Audio.A0.ALC") && firmware_contains("6.T"));
    for (const char *k : kAlcKeys)
        alc = alc || same_nocase(key, k);
    if (alc)
        add_param_cgi_response("[MIXALC_CHANGE]");
    else if (!same_nocase(key, "Audio.A0.SpeakerOut"))
        add_param_cgi_response("[SPOOK_RESTART]");
    audio_detection_follows();
    if (same_nocase(key, "Audio.A0.AEC"))
        add_param_cgi_response("[STREAMING_RESTART]");
    return 0;
}

int set_audio(const char *key, const char *value)
{
    if (!key || !value)
        return 0;
    if (same_nocase(key, "AudioSource.A0.OutputGain")) {
        int n = std::atoi(value);
        if (stored_is("Properties.Hardware.Version", "MPEG4"))
            n = (n + 60) * 50 / 90 + 50;
        std::string line = "mixer2 -v " + std::to_string(n) + " &";  // a number only: nothing to quote
        sys_log(LOG_ERR, "%s", line.c_str());
        run_command(line);
    } else if (same_nocase(key, "Audio.A0.Enabled")) {
        if (!stored_is("Brand.Brand", "Zelm"))
            nvram_set("Audio.A0.OutputEnabled", value);
        bool on = !same_nocase(value, "no");
        if (!on)
            stop_all_audio_tunnel();
        switch_profile_audio(on ? "no" : "yes", on ? "yes" : "no");
        audio_detection_follows();
        // The line-out switch follows only while the line output is meant to be in that state.
        if (line_out_controlled() && stored_is("Audio.A0.OutputEnable", on ? "yes" : "no"))
            send_gpio_ctrl(GpioCtrlCommand::AudioOut, on);
    } else if (same_nocase(key, "Audio.DuplexMode")) {
        if (same_nocase(value, "get"))
            stop_all_audio_tunnel();
    } else if (same_nocase(key, "AudioSource.A0.InputGain") || same_nocase(key, "AudioSource.A0.InputType")) {
        add_param_cgi_response("[AUDIO_INPUT_CHANGE]");
    } else if (same_nocase(key, "AudioSource.A0.MuteOnPT")) {
        CameraSendMsg(same_nocase(value, "yes") ? 60 : 61, 0, 0, 0, 0, 0, 0);
    } else if (same_nocase(key, "Audio.A0.SpeakerOut")) {
        add_param_cgi_response("[AUDIO_OUTPUT_CHANGE]");
    }
    return 0;
}

}  // extern "C"
