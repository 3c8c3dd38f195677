// The camera's video-profile library: profile count and descriptions from the stored profile
// keys, resolution names, the product tables of sensor profile modes, the profile-mode switch,
// and the owner lists of ONVIF configurations.
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

extern "C" {
// One video profile as the profile query describes it; index 0 is the default stream.
struct VideoProfileInfo {
    int rate_mode;             // 1 for "vbr", anything else "cbr"
    int bitrate;               // target bit rate
    int max_bitrate;
    int max_bitrate_duration;
    int fps;
    int gop;                   // key-frame interval
    int quality;               // compression
    int kind;                  // the codec as a number: equal kinds are the same codec
    int enabled;               // non-zero when the profile is on
    int width;
    int height;
    char rate_control[16];     // "vbr" or "cbr" as stored
    char codec[16];            // "h264", "mpeg4", "mjpeg", "h265"
    char fec[16];
    char default_codec[32];    // the codecs the profile returns to by default
    char resolution[16];       // as stored: "1920x1080" or a name such as "CIF"
    char default_resolution[32];
    char type[16];             // "ROI" for a region-of-interest profile
    char roi_path[64];
    char multicast[16];
    char name[64];
    int profile;               // the profile number this record describes
};

// Properties.DynamicParam.MaxProfile when it is 1 to 4; else the number of consecutive profiles
// 1, 2, ... whose Image.I0.Appearance<n>.Format holds a codec.
int get_max_profile(void);
// 0 when info now describes profile index (0 for the default stream), -1 for a bad index.
int qelt_get_profile_info(int index, VideoProfileInfo *info);
// Size of a resolution name ("CIF", "sxga", "1080P", ...) for the video standard (1 NTSC,
// 2 PAL, 0 none); a non-empty mode ("any", a codec) also takes a "<W>x<H>" text. 0 when known, else -1 and the
// sizes untouched. The table is the same for every hardware.
int query_resolution(const char *name, int *width, int *height, int standard, const char *hardware,
                     const char *mode);
// 0 when both texts (names or "<W>x<H>") stand for the same size, else 1.
int resolution_similar(const char *a, const char *b);
// Modification time in seconds of a file, -1 when it does not exist.
int g_F_n_GetFileModifyTime(const char *path);
// Switches the sensor to the profile mode stored in Properties.Image.ProfileMode.
void g_S_ChangeProfileMode(void);
// Removes profile from the owner list of ONVIF configuration index (kind 0 audio, else video).
void remove_profile_from_config(int profile, int index, int kind);
}

// The owner list with profile added (once), as a comma list.
std::string add_profileNo_to_ownerprofile(std::string_view list, int profile);

// Product tables: rows applied by the profile rules when the profile mode changes.
struct ProfileListEntry {
    std::string key, value;
};
struct ProductModelRow {
    std::string product;  // Brand.ProdNbr
    std::vector<ProfileListEntry> list;
};
struct SupportSensorRow {
    std::string sensor, mode;
    std::vector<ProfileListEntry> list;
    std::string resolutions;  // comma list of the mode's resolutions
};
struct CustomizeSensorRow {
    std::string brand, sensor, mode;
    std::vector<ProfileListEntry> list;
};
std::span<const ProductModelRow> models();
std::span<const SupportSensorRow> support_sensors();
std::span<const CustomizeSensorRow> vg_tSupportCustomizeSensors();

// Profile-mode switches so far ("g_S_ChangeProfileMode <mode>"), also in <root>/.sim/messages.log.
std::vector<std::string> profile_mode_changes_recorded();
void profile_mode_changes_clear();
