// The camera's profile library: how many video profiles there are, a profile's description from
// its stored keys, and the resolution table that turns names and "WxH" texts into pixel sizes.
#pragma once

extern "C" {

// One video profile's description (index 0 is the default stream).
typedef struct VideoProfileInfo {
    int rate_control_mode;   // 1 "vbr", else "cbr"
    int bitrate;
    int max_bitrate;
    int max_bitrate_duration;
    int fps;
    int gop;
    int quality;
    int kind;                // codec number, compared between records
    int enabled;
    int width;
    int height;
    char rate_control[16];
    char codec[16];          // "h264", "mpeg4", "mjpeg", ...
    char fec[16];
    char default_codec[32];
    char resolution[16];     // "1920x1080", "CIF", ...
    char resolution2[32];
    char type[16];           // "ROI" for a region-of-interest profile
    char roi_path[64];
    char multicast[16];
    char name[64];
    int profile;             // the profile number this record describes
} VideoProfileInfo;

// Consecutive profiles 1, 2, ... whose Image.I0.Appearance<n>.Format is stored.
int get_max_profile(void);
// Fills info from the stored keys of profile index (0: the default stream); 0, or -1 for a bad index.
int qelt_get_profile_info(int index, VideoProfileInfo *info);
// Resolves a resolution name or "WxH" text; width and height stay unchanged when it is unknown.
// standard: 0 any, 1 NTSC, 2 PAL; hardware and codec are accepted for the platform's own tables.
int query_resolution(const char *resolution, int *width, int *height, int standard, const char *hardware,
                     const char *codec);
// 0 when both texts name the same pixel size, else 1.
int resolution_similar(const char *a, const char *b);
}
