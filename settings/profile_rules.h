// Video-profile rules: the profile mode the enabled profiles fit, profile settings from the
// product tables, frame-rate limits per platform and video standard, the constant-bit-rate cap,
// and the parsing of resolutions and positions.
#pragma once
#include "camcgi/export.h"

extern "C" {
struct MaxResolution {
    int width;
    int height;
};
// The sensor's largest picture, {-1, -1} until g_S_InititalMaxResolution parsed it.
extern MaxResolution vg_tMaxResolution;

// 1 when an item of the comma list is the same size as resolution, else 0.
int match_profilemode(const char *list, const char *resolution);
// Picks the first other supported profile mode when an enabled profile does not fit the current one.
int check_profilemode(void);
// 1001: re-initialises the profile settings for the product, sensor and profile mode of the
// default stream's resolution; any other mode only reports a mismatch.
int check_profile_mode(int mode);
// Frame-rate limits for the platform, profile mode and video standard; mode 1 forces them.
int g_F_n_CheckMaxFps(int mode, const char *standard);
// Caps the target bit rate of every constant-bit-rate profile.
void g_S_CheckBufferSizeCBR(void);
void g_S_InititalMaxResolution(void);
void g_S_ParseResolution(const char *text, int *width, int *height);
void g_S_ParseResolutionByProfile(int profile, int *width, int *height);
void g_S_ParsePosition(int profile, int *x, int *y);
// The highest frame-rate limit of all profiles (the argument is not read); 0 without one.
int g_F_n_GetMaxFPSOfProfile(int profile);
int g_F_n_GetMaxFPS(void);
// Lowers every profile's frame rate to the highest limit.
void g_S_AdjustBraskProfilesFPS(void);
// The frame-rate cap of an MJPEG stream of that width and quality; exported, called by no part of
// the library.
CAMCGI_EXPORT int g_F_n_GetMjpegMaxFPS(const char *codec, int width, int quality);
}
