// Platform functions not built yet; each stand-in in platform/stand_ins.cpp goes when the real
// one lands.
#pragma once

extern "C" {
// The number of video profiles: profiles 1, 2, ... while Image.I0.Appearance<n>.Format is stored.
int get_max_profile(void);
}
