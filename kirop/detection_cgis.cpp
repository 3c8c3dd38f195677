#include "kirop/detection_cgis.h"

#include "kirop/cgi_pattern.h"
#include "platform/nvram.h"
#include "settings/applier_text.h"
#include "settings/param_queue.h"
#include "streams/event_data.h"

#include <string>

namespace camcgi {

namespace {
constexpr int kAudioDetectionRecord = 1;
constexpr int kWaitForSample = 2;  // one sample, at most one sample period away

// The level the audio detector measures now; 0 unless the input and the detector are both on.
int sound_level()
{
    if (!stored_is("Audio.A0.Enabled", "yes") || !stored_is("EventDetection.AudioDetection", "yes"))
        return 0;
    EventDetectionData record = {};
    record.type = kAudioDetectionRecord;
    record.sequence = -1;
    int level = 0;
    if (g_F_n_GetEventDetectionData(kWaitForSample, 1, &record) > 0)
        level = record.values[0];
    g_S_CloseEventDetectionData(1, &record);
    return level;
}
}  // namespace

extern "C" {

int g_F_n_AudioDetectionCGIIn(const char *method, const char *url, httpd_fd *conn, const char *,
                              int content_length)
{
    return kirop_parse(method, url, conn, content_length, "audio_detection.cgi");
}

void g_S_AudioDetectionCGIOut(const char *, httpd_fd *conn)
{
    if (!kirop_output_start("audio_detection.cgi"))
        return;
    kirop_begin_set();
    // Checked by the schema, whose appliers restart the detector.
    if (const char *enable = get_cgi("enable"))
        g_S_AddStrParam("EventDetection.AudioDetection", enable);
    if (const char *sensitivity = get_cgi("sensitivity"))
        g_S_AddStrParam("AudioSource.A0.AlarmLevel", sensitivity);
    kirop_apply_set();
    KiropReply r;
    r.line("enable", nvram_safe_get("EventDetection.AudioDetection"));
    r.line("sensitivity", nvram_safe_get("AudioSource.A0.AlarmLevel"));
    r.send(conn);
    kirop_end();
}

int g_F_n_EnvSoundLvCGIIn(const char *, const char *, httpd_fd *, const char *, int)
{
    return CGI_DONE;
}

void g_S_EnvSoundLvCGIOut(const char *, httpd_fd *conn)
{
    if (!kirop_output_start("env_sound_lv.cgi"))
        return;
    KiropReply r;
    r.text("audio_detect_val=" + std::to_string(sound_level()) + "\r\n");
    r.send(conn);
}

}  // extern "C"

}  // namespace camcgi
