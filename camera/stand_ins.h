// Functions of the PTZ layer, not built yet, that the image code calls directly. Building one
// means declaring it in its own family's header, including that header where it is called, and
// deleting its stand-in here and in camera/stand_ins.cpp (a stand-in left behind fails the link).
#pragma once

extern "C" {
// Motor command 86: 1 for a "P-Iris" lens (any case), else 0. -1 when either is null.
int g_F_n_PtzSetIrisType(const char *channel, const char *type);
// Motor command 81: the iris to an absolute step. -1 when the channel is null.
int g_F_n_PtzGoPosIris(const char *channel, int step);
// Motor command 93: 1 reverses the P-Iris direction. -1 when the channel is null.
int g_F_n_PtzPIrisReverse(const char *channel, int reverse);
// Motor command 62 with the mirror, then the flip setting; a null text counts as 0.
int ptz_camera_reverse(const char *flip, const char *mirror);
}
