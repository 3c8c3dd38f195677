// The channel family of PTZ operations: each takes the channel ("0" or "1") first and sends
// with g_F_n_CameraSendMsg; with a null channel nothing is sent and -1 returned. Texts as in
// camera/ptz_commands.h.
#pragma once

extern "C" {
// Words in any case; speed null: 50.
int g_F_nPtzMove(const char *channel, const char *camera, const char *direction, const char *speed, int rotation);
int g_F_n_PtzHome(const char *channel, const char *camera);
int g_F_n_PtzGoPreset(const char *channel, const char *camera, const char *name, const char *number);
int g_F_n_PtzSetPreset(const char *channel, const char *camera, const char *name, const char *number);
int g_F_n_PtzGoPt(const char *channel, const char *pan, const char *tilt, const char *rotation);
int g_F_n_PtzGoRpt(const char *channel, const char *rpan, const char *rtilt, const char *rotation);
int g_F_n_PtzGoCenter(const char *channel, const char *point, const char *width, const char *height);
int g_F_n_PtzGoContinuousPanTiltMove(const char *channel, const char *speeds, int rotation);
// Zoom and focus steps move at the speed of the value's size.
int g_F_n_PtzGoRzoom(const char *channel, const char *value, const char *ignored);
int g_F_n_PtzGoRfocus(const char *channel, const char *value, const char *ignored);
int g_F_n_PtzGoIiris(const char *channel, const char *value, const char *speed);
int g_F_n_PtzGoContinuouszoommove(const char *channel, const char *value);
int g_F_n_PtzGoContinuousfocusmove(const char *channel, const char *value);
int g_F_n_PtzGoContinuousirismove(const char *channel, const char *value);
int g_F_n_PtzGoAutofocus(const char *channel, const char *word, const char *ignored);
int g_F_n_PtzGoPushautofocus(const char *channel, const char *word, const char *ignored);
int g_F_n_PtzAutoiris(const char *channel, const char *word);
// Command 62 with the horizontal (mirror), then the vertical (flip) value; null counts as 0.
int g_F_n_PtzCameraReverse(const char *channel, const char *vertical, const char *horizontal);
int g_F_n_PtzSetMatrix(const char *channel, const char *index, const char *monitor);

int g_F_n_PtzStop(const char *channel);
int g_F_n_PtzGoAutopan(const char *channel, int on, int duration, int a1);
int g_F_n_PtzGoTour(const char *channel, int tour, int flag, int speed);
int g_F_n_PtzGoPattern(const char *channel, int number);
int g_F_n_PtzGoVector(const char *channel, int number);
int g_F_n_PtzGoScan(const char *channel, int value);
int g_F_n_PtzSetSpeed(const char *channel, const char *speed);
int g_F_n_PtzSendRawdata(const char *channel, const char *raw);
// Before every ptz.cgi request: any move word but "init" (any case) stops a running auto-pan.
int g_F_n_PtzCgiInit(const char *channel, const char *move);
// "on" (any case) starts auto-pan and marks it running; any other word stops it.
int g_F_n_PtzAutopan(const char *channel, const char *word, const char *a1);
// "on" starts the guard tour and ends any other; another word ends it; without a tour number
// only a word other than "on" stops. Only one of the camera's tours is started or has its flag
// cleared; another word stops with any tour number.
int g_F_n_PtzTour(const char *channel, const char *word, const char *tour);
// "off" (any case) or a negative number ends the pattern or scan; a number starts it.
int g_F_n_PtzPattern(const char *channel, const char *word, const char *number);
int g_F_n_PtzVector(const char *channel, const char *word, const char *number);
// Motor command 86: 1 for a "P-Iris" lens (any case), else 0.
int g_F_n_PtzSetIrisType(const char *channel, const char *type);
int g_F_n_PtzGoPosZoom(const char *channel, int step);
int g_F_n_PtzGoPosFocus(const char *channel, int step);
// Motor command 81: the iris to an absolute step.
int g_F_n_PtzGoPosIris(const char *channel, int step);
// Motor command 93: 1 reverses the P-Iris direction.
int g_F_n_PtzPIrisReverse(const char *channel, int reverse);
int g_F_n_PtzUpdateIrisHomePos(const char *channel);
// Command 63 on the lens channel "1", whatever channel the caller uses elsewhere.
int g_F_n_LensCalibrate(void);
int g_F_n_PtzSetTempCtrlMode(const char *channel, int mode);
}
