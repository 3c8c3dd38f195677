// config/motion.cgi: the motion detector in cell mode (a grid of cells under one hexadecimal
// mask) or window mode (pixel rectangles of the largest picture, kept for the detector on a
// 0..9999 scale in Motion.M<m> and mirrored for the API in Motion.DM<m>).
#pragma once
#include "camcgi/httpd.h"

// The window text g_F_s_ConvertWindowParam writes: four ints joined by ",".
constexpr int kWindowTextSize = 48;

extern "C" {
// 1004 unless the camera has a motion detector.
int g_F_n_MotionCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                      int content_length);
void g_S_MotionCGIOut(const char *path, httpd_fd *conn);
// The detector's corners on the 0..9999 scale as the pixel window "x,y,w,h" of the largest
// picture into out (kWindowTextSize bytes); the size is at least 10 and never beyond the picture.
char *g_F_s_ConvertWindowParam(int left, int top, int right, int bottom, char *out);
// A pixel window "x,y,w,h" inside the largest picture, at least 10 by 10, as its corner and size
// on the 0..9999 scale: 1, or 0 when refused (always on a picture of unknown size).
int g_F_n_GetWindowParam(const char *text, int *x, int *y, int *w, int *h);
// The API's mirror brought in step with the detector's windows.
void g_S_SyncBlockMotion(void);
// The cell-mode reply of config/motion.cgi.
void g_S_HandleCellMotion(httpd_fd *conn);
}
