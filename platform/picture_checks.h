// The platform's checks of an overlay picture: a GIF or a BMP is accepted when its headers are
// whole and name a picture of some width and height, and the parsers read that size.
#pragma once

extern "C" {
// Non-zero when the bytes are a GIF ("GIF87a" or "GIF89a", then the screen's width and height
// above 0), respectively a BMP ("BM", a known info header, pixel data inside the file, width and
// height not 0); 0 otherwise.
int check_GIF_foramt(const char *data, int length);
int check_Bitmap_foramt(const char *data, int length);
// 0 with the picture's width and height (a bottom-up or top-down BMP alike), -1 when the check
// above fails; the outputs are then 0.
int g_F_n_ParseGIFResolution(const char *data, int length, int *width, int *height);
int g_F_n_ParseBMPResolution(const char *data, int length, int *width, int *height);
}
