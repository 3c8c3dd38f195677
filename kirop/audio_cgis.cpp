#include "kirop/audio_cgis.h"

#include "kirop/cgi_pattern.h"
#include "kirop/whole_numbers.h"
#include "platform/command_runner.h"
#include "platform/nvram.h"
#include "platform/validators.h"
#include "settings/applier_text.h"
#include "settings/param_queue.h"
#include "settings/pipeline.h"

#include <cstdlib>
#include <string>

namespace camcgi {

namespace {

constexpr long kMaxVolume = 100;
constexpr const char *kMute = "mixer2 -L 1 -M 1";
constexpr const char *kUnmute = "mixer2 -L 0 -M 0";

// A codec as the API names it, as the store holds it, the format word that allows it (none
// for PCM, always allowed) and its bit rate in kbit/s.
struct Codec {
    const char *api;
    const char *stored;
    const char *format;
    const char *bitrate;
};
constexpr Codec kCodecs[] = {
    {"G726", "g721", "g721", "32"},
    {"MU-LAW", "g711", "g711", "64"},
    {"AAC", "AAC", "AAC", "16"},
    {"PCM", "PCM", nullptr, "128"},
};

const Codec *codec_by_api(const char *api)
{
    for (const Codec &c : kCodecs)
        if (same_nocase(c.api, api))
            return &c;
    return nullptr;
}

const Codec *codec_by_stored(const std::string &stored)
{
    for (const Codec &c : kCodecs)
        if (same_nocase(c.stored, stored.c_str()))
            return &c;
    return nullptr;
}

// A stored number with its sign (the gains reach below 0); nullopt when the text is none.
std::optional<long> stored_number(const char *key)
{
    std::string text = nvram_safe_get("%s", key);
    if (!g_F_n_IsSNumStr(text.c_str()) || text.empty() || text == "-" || text == "+")
        return std::nullopt;
    if (std::optional<long> n = whole_number(text.c_str() + (text[0] == '-' || text[0] == '+')))
        return text[0] == '-' ? -*n : *n;
    return std::nullopt;
}

bool is_empty(const char *key)
{
    return nvram_safe_get("%s", key).empty();
}

// "yes" or "no" in any case, as the client wrote it.
bool yes_no_field(const char *field)
{
    return same_nocase(field, "yes") || same_nocase(field, "no");
}

void queue_gain(const char *key, long gain)
{
    kirop_begin_set();
    g_S_AddIntParam(key, static_cast<int>(gain));
    kirop_apply_set();
}

void reply_enable_volume(httpd_fd *conn, const char *enable_key, const char *volume_key)
{
    KiropReply r;
    r.line("enable", nvram_safe_get("%s", enable_key));
    r.line("volume", nvram_safe_get("%s", volume_key));
    r.send(conn);
    kirop_end();
}

}  // namespace

long mic_gain_of(long volume)
{
    return volume * 80 / 100;
}

const char *mic_mixer_command(std::optional<long> stored, long gain)
{
    if (!stored || *stored == gain)
        return nullptr;
    if (gain == 0 && *stored >= 1)
        return kMute;
    if (gain >= 1 && *stored == 0)
        return kUnmute;
    return nullptr;
}

}  // namespace camcgi

using namespace camcgi;

extern "C" int g_F_n_AudioCGIIn(const char *method, const char *url, httpd_fd *conn,
                                const char * /*authorization*/, int content_length)
{
    kirop_parse(method, url, conn, content_length, "audio.cgi");
    std::optional<long> profiles = whole_number(nvram_safe_get("Audio.A0.ProfileNum").c_str());
    if (profiles && whole_number_in(get_cgi("profileid"), 1, *profiles))
        return CGI_DONE;
    init_cgi(nullptr);
    return CGI_BAD_COMMAND;
}

extern "C" void g_S_AudioCGIOut(const char * /*path*/, httpd_fd *conn)
{
    if (!kirop_output_start("audio.cgi"))
        return;
    long p = whole_number(get_cgi("profileid")).value_or(0);
    std::string key = "Audio.A0.Profile" + std::to_string(p) + "Codec";
    if (const Codec *c = codec_by_api(get_cgi("codec"))) {
        std::string formats = nvram_safe_get("Properties.Audio.Format");
        if (!c->format || formats.find(c->format) != std::string::npos)
            nvram_set(key.c_str(), c->stored);
    }
    const Codec *stored = codec_by_stored(nvram_safe_get("%s", key.c_str()));
    KiropReply r;
    r.line("profileid", std::to_string(p));
    if (stored)
        r.line("codec", stored->api);
    r.line("samplerate", "8");
    r.line("channel", "1");
    if (stored)
        r.line("bitrate", stored->bitrate);
    r.line("bit_depth", "16");
    r.send(conn);
    init_cgi(nullptr);
}

extern "C" int g_F_n_MicCGIIn(const char *method, const char *url, httpd_fd *conn,
                              const char * /*authorization*/, int content_length)
{
    return kirop_parse(method, url, conn, content_length, "mic.cgi");
}

extern "C" void g_S_MicCGIOut(const char * /*path*/, httpd_fd *conn)
{
    constexpr const char *kEnable = "AudioSource.A0.InputEnable";
    constexpr const char *kGain = "AudioSource.A0.InputGain";
    constexpr const char *kVolume = "AudioSource.A0.InputTmpGain";
    if (!kirop_output_start("mic.cgi"))
        return;
    if (is_empty(kEnable))
        nvram_set(kEnable, nvram_safe_get("Audio.A0.Enabled").c_str());
    std::optional<long> gain;
    std::optional<long> stored_gain = stored_number(kGain);
    const char *enable = get_cgi("enable");
    if (yes_no_field(enable)) {
        nvram_set(kEnable, enable);
        if (same_nocase(enable, "no"))
            gain = 0;
        else if (std::optional<long> kept = stored_number(is_empty(kVolume) ? kGain : kVolume))
            gain = mic_gain_of(*kept);
    }
    std::optional<long> volume = whole_number_in(get_cgi("volume"), 1, kMaxVolume);
    if (volume && volume != stored_gain) {
        gain = stored_is(kEnable, "yes") ? mic_gain_of(*volume) : 0;
        nvram_set(kVolume, std::to_string(*volume).c_str());
    }
    if (is_empty(kVolume) && stored_gain)
        nvram_set(kVolume, std::to_string(*stored_gain <= 80 ? *stored_gain * 100 / 80 : *stored_gain).c_str());
    if (gain) {
        if (const char *mixer = mic_mixer_command(stored_gain, *gain))
            run_command(mixer);
        queue_gain(kGain, *gain);
    }
    reply_enable_volume(conn, kEnable, kVolume);
}

extern "C" int g_F_n_SpeakerCGIIn(const char *method, const char *url, httpd_fd *conn,
                                  const char * /*authorization*/, int content_length)
{
    return kirop_parse(method, url, conn, content_length, "speaker.cgi");
}

extern "C" void g_S_SpeakerCGIOut(const char * /*path*/, httpd_fd *conn)
{
    constexpr const char *kEnable = "AudioSource.A0.OutputEnable";
    constexpr const char *kGain = "AudioSource.A0.OutputGain";
    constexpr const char *kVolume = "AudioSource.A0.OutputTmpGain";
    if (!kirop_output_start("speaker.cgi"))
        return;
    std::optional<long> gain;
    std::optional<long> stored_gain = stored_number(kGain);
    const char *enable = get_cgi("enable");
    if (yes_no_field(enable)) {
        nvram_set(kEnable, enable);
        if (same_nocase(enable, "no"))
            gain = 0;
        else
            gain = stored_number(is_empty(kVolume) ? kGain : kVolume);
    }
    std::optional<long> volume = whole_number_in(get_cgi("volume"), 1, kMaxVolume);
    if (volume && volume != stored_gain) {
        gain = stored_is(kEnable, "yes") ? *volume : 0;
        nvram_set(kVolume, std::to_string(*volume).c_str());
    }
    if (is_empty(kEnable))
        nvram_set(kEnable, nvram_safe_get("Audio.A0.Enabled").c_str());
    if (is_empty(kVolume))
        nvram_set(kVolume, nvram_safe_get("%s", kGain).c_str());
    if (gain)
        queue_gain(kGain, *gain);
    reply_enable_volume(conn, kEnable, kVolume);
}
