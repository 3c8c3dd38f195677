// Audio through the Kirop API: config/audio.cgi (an audio profile's codec), config/mic.cgi and
// config/speaker.cgi (on or off, and the volume). The volume the client sets is kept beside the
// driver's gain: 80 % of it for the microphone, all of it for the speaker, 0 when off.
#pragma once
#include "camcgi/httpd.h"

#include <optional>

namespace camcgi {

// The microphone's driver gain for an API volume.
long mic_gain_of(long volume);
// The mixer line that a change of the microphone's gain from stored to gain runs: the mute at
// the fall to 0, the unmute at the rise from 0, else null.
const char *mic_mixer_command(std::optional<long> stored, long gain);

}  // namespace camcgi

extern "C" {
// 1004 (404), the key table cleared, unless profileid is a number from 1 to Audio.A0.ProfileNum.
int g_F_n_AudioCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                     int content_length);
void g_S_AudioCGIOut(const char *path, httpd_fd *conn);
int g_F_n_MicCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                   int content_length);
void g_S_MicCGIOut(const char *path, httpd_fd *conn);
int g_F_n_SpeakerCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                       int content_length);
void g_S_SpeakerCGIOut(const char *path, httpd_fd *conn);
}
