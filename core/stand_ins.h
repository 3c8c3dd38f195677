// Functions of later work that the request framework calls, answered by named stand-ins until
// they are built (core/stand_ins.cpp); the real definition replaces the stand-in.
#pragma once

extern "C" {
int get_max_profile(void);           // the number of video profiles
int g_F_n_GetMaxFPSOfProfile(void);  // the highest frame-rate limit over all video profiles
}
