// Talk-back audio: uploads taken into slots, decoded, mixed and played on the camera's speaker
// by one playback thread, which also plays WAV files while no upload is active.
#pragma once
#include <cstdio>

constexpr int kUploadSlots = 10;

extern "C" {
// Puts the upload's socket in a free slot: 0 taken (fd < 0: the MIME type only checked and the
// thread started), -1 refused. The caller marks the connection as taken over on 0.
int handle_audio_over_http_tunnel_request(int method, int fd, FILE *stream, char *mime);
// Selects the codec of every upload; restarts the playback thread when it changes. 0.
int audio_set_encode_type(int codec);
// Slots in use (1 to 10). 0.
int audio_set_post_number(int n);
// Ends every upload. 0.
int stop_all_audio_tunnel(void);
// WAV control: mode 1 plays without end, 2 plays count times, 3 stops; path when given. 0.
int audio_playback_wav(int mode, int count, char *path);
// Mutes (1) or unmutes (0) the microphone while uploads play. 0.
int g_F_n_SetAudioMute(int on);
// Ends the upload on fd.
void audio_tunnel_remove_fd(int fd);
}

namespace camcgi {
// The selected codec's MIME type ("audio/basic", ...).
const char *talkback_codec_mime(int codec);
// The codec a MIME type selects, case ignored; 0 for none.
int talkback_mime_codec(const char *mime);
// Stops the playback thread and waits for it (library unload, tests).
void talkback_shutdown();
// Occupied slots, for tests.
int talkback_uploads();
}  // namespace camcgi
