// The audio detector through the Kirop API: config/audio_detection.cgi switches it and sets its
// alarm level, users/env_sound_lv.cgi answers the sound level it measures now.
#pragma once
#include "camcgi/httpd.h"

extern "C" {
int g_F_n_AudioDetectionCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                              int content_length);
void g_S_AudioDetectionCGIOut(const char *path, httpd_fd *conn);
int g_F_n_EnvSoundLvCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                          int content_length);
void g_S_EnvSoundLvCGIOut(const char *path, httpd_fd *conn);
}
