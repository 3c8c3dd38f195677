// Keeping stored masks and windows on the same part of the scene when the picture turns, and
// the mask page's view coordinates.
#pragma once

extern "C" {
// Converts a rectangle in a W by H space from orientation a to orientation b (0, 90, 180, 270,
// which act as mirror states). Another angle leaves the rectangle as it is.
void convert_coord_system(int width, int height, int a, int b, int left, int right, int top, int bottom,
                          int *left_out, int *right_out, int *top_out, int *bottom_out);
// Converts every named instance 0 .. max - 1 of one group (printf formats with one %d) between
// the two orientations in the 10000 by 10000 space. 1 when one was converted.
int g_F_nConvertObjCoord(int old_angle, int new_angle, int max, const char *name_format, const char *left_format,
                         const char *top_format, const char *right_format, const char *bottom_format);
// 1 when something was stored that the streaming daemon must re-read, else 0.
int g_F_nRotatePrivacymask(int new_angle, int old_angle);
int g_F_nRotateMotion(int new_angle, int old_angle);
int g_F_nRotateAOI(int new_angle, int old_angle);
int g_F_nRotateROI(int new_angle, int old_angle);
// Draws one privacy mask on a "sony_its" sensor in profile mode "1280x960"; the command's result,
// or 0 when it does nothing.
int adjust_sony_its_pmask(int index, const char *sensor, const char *profile_mode, int right, int left, int top,
                          int bottom, int angle, int level);
// Mask coordinates (0 .. 9999) to the 640-pixel-wide view of the mask page, on a 16-pixel grid,
// and back.
int g_F_n_ConvertPrivacyMaskXToView(int x);
int g_F_n_ConvertPrivacyMaskYToView(int y);
int g_F_n_ConvertPrivacyMaskViewToX(int v);
int g_F_n_ConvertPrivacyMaskViewToY(int v);
}

namespace camcgi {
// Draws mask index on the sensor with the mirror and flip the model needs at that picture
// orientation; the command is built from integers only. The command's result.
int draw_sensor_mask(int index, int angle, int left, int right, int top, int bottom, int level);
}  // namespace camcgi

extern "C" {
// The largest picture of max_width by max_height that fits a view_width by view_height view,
// its aspect kept and centred: its size and its offset in the view (all 0 without a picture).
void g_S_GetSizeOffset(int max_width, int max_height, int view_width, int view_height, int *width_out,
                       int *height_out, int *x_out, int *y_out);
// A rectangle in a width by height picture, turned from orientation 0 to the stored
// Image.I0.Appearance.Rotation (to_stored 1) or back (0). 1 when it was turned, 0 at rotation 0.
int g_F_n_HandleWinRotate(int to_stored, int width, int height, int *left, int *top, int *right, int *bottom);
}
