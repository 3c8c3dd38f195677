// The image setters: one changed image setting carried to the sensor, GPIO or streaming daemon.
// Each (key, value) setter takes the key that changed and its new value; the result is that of
// its last send and no caller uses it.
#pragma once

extern "C" {
int g_F_n_SetExposureValue(const char *key, const char *value);
int g_F_n_SetDenoise(const char *key, const char *value);
int g_F_n_SetWDR(const char *key, const char *value);
int g_F_n_SetATR(void);
int g_F_n_SetHue(const char *key, const char *value);
int g_F_n_SetBrightness(const char *key, const char *value);
int g_F_n_SetContrast(const char *key, const char *value);
int g_F_n_SetSharpness(const char *key, const char *value);
int g_F_n_SetColorLevel(const char *key, const char *value);
int g_F_n_SetWDRExposureRatio(const char *key, const char *value);
int g_F_n_SetScn(const char *value);
int g_F_n_SetDefog(const char *key, const char *value);
int g_F_n_SetAntiFalseColor(const char *key, const char *value);
int g_F_n_SetAWB(void);
int g_F_n_SetWBTemperature(const char *key, const char *value);
int g_F_n_SetNight(const char *key, const char *value);
int g_F_n_SetAntiBlooming(const char *key, const char *value);
int g_F_n_SetAES(const char *key, const char *value);
int g_F_n_SetFlickless(const char *key, const char *value);
int g_F_n_SetOutdoor(const char *key, const char *value);
int g_F_n_SetVideoOut(const char *key, const char *value);
int g_F_n_SetXOffset(const char *key, const char *value);
int g_F_n_SetYOffset(const char *key, const char *value);
int g_F_n_SetBLC(const char *key, const char *value);
int g_F_n_SetBLCStrength(const char *key, const char *value);
int g_F_n_SetFLCStrength(const char *key, const char *value);
int g_F_n_SetDBrightness(const char *key, const char *value);
int g_F_n_SetLowLuxEnhance(const char *key, const char *value);
int g_F_n_SetYGamma(const char *key, const char *value);
int g_F_n_SetDDPC(const char *key, const char *value);
int g_F_n_SetDIS(void);
int g_F_n_SetLDC(const char *key, const char *value);
int g_F_n_SetNR(const char *key, const char *value);
int g_F_n_Set2DNRStrength(const char *key, const char *value);
int g_F_n_SetNrMVStrength(const char *key, const char *value);
int g_F_n_SetAnrStartLevel(const char *key, const char *value);
int g_F_n_SetAnrStartStrength(const char *key, const char *value);
int g_F_n_SetACC(const char *key, const char *value);
int g_F_n_SetAccStrength(const char *key, const char *value);
int g_F_n_SetAccSpeed(const char *key, const char *value);
int g_F_n_SetAccBackLight(const char *key, const char *value);
int g_F_n_SetIrisOffset(const char *key, const char *value);
int g_F_n_SetHLC(const char *key, const char *value);
int g_F_n_SetPrivacyMaskEnable(int index);
int g_F_n_SetRotation(const char *key, const char *value);
int g_F_n_SetAEPhotometryMethod(const char *key, const char *value);
int g_F_n_SetGain(const char *key, const char *value);
int g_F_n_SetPFC(const char *key, const char *value);
int g_F_n_SetGamma(const char *key, const char *value);
}

namespace camcgi {
// True while the picture is in colour: the day-and-night switch the model has (ICR, image
// control or IR, the first it has) is not in its night state.
bool picture_in_colour();
}  // namespace camcgi
