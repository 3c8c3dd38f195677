// The lens-control XML API of both flavours ("ptzdc.cgi", "cgi/ptdc.cgi"): zoom as a
// magnification from 1.0 to 3.0 or a motor step, focus steps and mode, day and night iris steps
// and the lens speed, each answered as an XML document.
#pragma once
#include "camcgi/httpd.h"

extern "C" {
// 1000 for one of the 30 command words (any case); otherwise the key table is cleared and 1004
// returned, which each flavour's dispatcher answers in its own way.
int g_F_n_QELTPTDCCGIIn(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                        int content_length);
void g_S_QELTPTDCCGIOut(const char *path, httpd_fd *conn);

// Steps 0 to Motor.Zoom.TotalCount cover the magnifications 1.0 to 3.0, worked out in single
// precision; without a step count both give 0.
double g_F_d_ConvertStepToMagnification(int step);
int g_F_n_ConvertMagnificationToStep(float magnification);
}
