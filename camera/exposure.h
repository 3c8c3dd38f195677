// The exposure program, the iris mode and the power-line frequency of the image source.
#pragma once

extern "C" {
// Sends the whole exposure program for the stored settings (day or night profile).
void g_F_n_SetExposure(void);
// Applies the iris mode: the stored state, or for this call a command word ("yes", "no",
// "irison", "irisoff", "pirison", "pirisoff", "dcirison", "dcirisoff"); null or an unknown word
// applies the stored state.
int g_F_n_IrisControlEnable(const char *word);
// Tells the lens its iris type, stores it and applies the iris mode.
int g_F_n_IrisControlType(const char *type);
// The mains frequency and frame rates for a new video standard ("pal" or another).
int g_F_n_nChangeFreqency(const char *key, const char *standard);
// Automatic ("auto") or fixed detection of the mains frequency.
int g_F_n_SetDetectedMethod(const char *key, const char *method);
}
