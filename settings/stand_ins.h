// Settings functions not built yet; each stand-in in settings/stand_ins.cpp goes when the real
// one lands.
#pragma once

extern "C" {
// Rewrites every profile's frame-rate limits for the video standard; mode 1 forces them.
int g_F_n_CheckMaxFps(int mode, const char *standard);
}
