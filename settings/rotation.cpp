// Rotation of privacy masks, motion windows, areas of interest and ROI profiles, the masks of the
// older sensor drawn directly, and the mask page's view conversions.
#include "settings/rotation.h"

#include "platform/command_runner.h"
#include "platform/nvram.h"
#include "platform/syslog.h"
#include "settings/applier_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace camcgi {

namespace {

constexpr int kSpace = 10000;  // masks and windows are kept in a 10000 by 10000 space

bool valid_angle(int a)
{
    return a == 0 || a == 90 || a == 180 || a == 270;
}

bool horizontal_mirror(int a)
{
    return a == 90 || a == 180;
}

bool vertical_mirror(int a)
{
    return a == 180 || a == 270;
}

int setting_number(const std::string &key)
{
    return std::atoi(nvram_safe_get("%s", key.c_str()).c_str());
}

// The key of instance i from a format with one %d.
std::string instance_key(const char *format, int i)
{
    char key[256];
    std::snprintf(key, sizeof key, format, i);
    return key;
}

bool whole_number(std::string_view text, int &out)
{
    if (text.empty())
        return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// "<a>x<b>" with two whole numbers.
bool number_pair(const std::string &text, int &a, int &b)
{
    size_t cut = text.find('x');
    if (cut == std::string::npos || text.find('x', cut + 1) != std::string::npos)
        return false;
    return whole_number(std::string_view(text).substr(0, cut), a) && whole_number(std::string_view(text).substr(cut + 1), b);
}

// The model's mirror and flip settings at an orientation, read as numbers.
struct MaskTurn {
    bool mirror_x = false;
    bool mirror_y = false;
};

MaskTurn mask_turn(int angle)
{
    MaskTurn t;
    if (!valid_angle(angle))
        return t;  // only the four orientations have a rule
    const char *mirror = (angle == 90 || angle == 180) ? "Properties.ImageSource.MirrorEnable"
                                                        : "Properties.ImageSource.MirrorDisable";
    const char *flip = (angle == 180 || angle == 270) ? "Properties.ImageSource.FlipEnable"
                                                       : "Properties.ImageSource.FlipDisable";
    t.mirror_x = setting_number(mirror) != 0;
    t.mirror_y = setting_number(flip) != 0;
    return t;
}

bool major_above_5()
{
    return setting_number("Properties.Firmware.SoftwareVersion") > 5;
}

}  // namespace

int draw_sensor_mask(int index, int angle, int left, int right, int top, int bottom, int level)
{
    MaskTurn turn = mask_turn(angle);
    int x1 = turn.mirror_x ? kSpace - right : left;
    int x2 = turn.mirror_x ? kSpace - left : right;
    int y1 = std::clamp(turn.mirror_y ? kSpace - bottom : top, 0, kSpace);
    int y2 = std::clamp(turn.mirror_y ? kSpace - top : bottom, 0, kSpace);
    char command[160];
    std::snprintf(command, sizeof command, "sensors_control -ss mask %d 1 %d %d %d %d %d&", index, x1, x2, y1, y2,
                  level);
    printf("[handle_privacymask_restart] Add Mask%d: %s", index, command);
    return run_command(command);
}

extern "C" {

void convert_coord_system(int width, int height, int a, int b, int left, int right, int top, int bottom,
                          int *left_out, int *right_out, int *top_out, int *bottom_out)
{
    bool known = valid_angle(a) && valid_angle(b);
    bool horizontal = known && horizontal_mirror(a) != horizontal_mirror(b);
    bool vertical = known && vertical_mirror(a) != vertical_mirror(b);
    *left_out = horizontal ? width - right : left;
    *right_out = horizontal ? width - left : right;
    *top_out = vertical ? height - bottom : top;
    *bottom_out = vertical ? height - top : bottom;
}

int g_F_nConvertObjCoord(int old_angle, int new_angle, int max, const char *name_format, const char *left_format,
                         const char *top_format, const char *right_format, const char *bottom_format)
{
    if (!valid_angle(old_angle) || !valid_angle(new_angle))
        return 0;  // nothing known to convert to
    int converted = 0;
    for (int i = 0; i < max; ++i) {
        if (nvram_safe_get("%s", instance_key(name_format, i).c_str()).empty())
            continue;
        std::string keys[4] = {instance_key(left_format, i), instance_key(top_format, i),
                               instance_key(right_format, i), instance_key(bottom_format, i)};
        int left = setting_number(keys[0]), top = setting_number(keys[1]);
        int right = setting_number(keys[2]), bottom = setting_number(keys[3]);
        int out[4];
        convert_coord_system(kSpace, kSpace, old_angle, new_angle, left, right, top, bottom, &out[0], &out[2],
                             &out[1], &out[3]);
        for (int k = 0; k < 4; ++k)
            nvram_set(keys[k].c_str(), std::to_string(out[k]).c_str());
        converted = 1;
    }
    return converted;
}

int g_F_nRotatePrivacymask(int new_angle, int old_angle)
{
    if (!stored_is("Properties.ImageSource.PrivacyMask", "yes"))
        return 0;
    int max = setting_number("Properties.DynamicParam.MaxPrivacyMask");
    if (!stored_is("Properties.ImageSource.PrivacyMaskBeforeRotate", "yes") &&
        !g_F_nConvertObjCoord(new_angle, old_angle, max, "PrivacyMask.M%d.Name", "PrivacyMask.M%d.Left",
                              "PrivacyMask.M%d.Top", "PrivacyMask.M%d.Right", "PrivacyMask.M%d.Bottom"))
        return 0;
    if (major_above_5()) {
        sys_log(LOG_ERR, "PRIVACY_MASK_CHANGE");
        return 1;
    }
    std::string sensor = nvram_safe_get("Properties.ImageSource.Sensor");
    std::string mode = nvram_safe_get("Properties.Image.ProfileMode");
    for (int i = 0; i < max; ++i) {
        std::string mask = "PrivacyMask.M" + std::to_string(i) + ".";
        if (nvram_safe_get("%sName", mask.c_str()).empty())
            continue;  // no mask to draw there
        adjust_sony_its_pmask(i, sensor.c_str(), mode.c_str(), setting_number(mask + "Right"),
                              setting_number(mask + "Left"), setting_number(mask + "Top"),
                              setting_number(mask + "Bottom"), new_angle, setting_number(mask + "Level"));
    }
    return 0;
}

int g_F_nRotateMotion(int new_angle, int old_angle)
{
    if (!stored_is("Properties.Motion.Motion", "yes") || stored_is("Brand.Brand", "Zelm"))
        return 0;
    if (!g_F_nConvertObjCoord(new_angle, old_angle, setting_number("Properties.DynamicParam.MaxMotion"),
                              "Motion.M%d.Name", "Motion.M%d.Left", "Motion.M%d.Top", "Motion.M%d.Right",
                              "Motion.M%d.Bottom"))
        return 0;
    sys_log(LOG_ERR, "MOTION_CHANGE");
    return 1;
}

int g_F_nRotateAOI(int new_angle, int old_angle)
{
    if (!stored_is("Properties.AOI.AOI", "yes"))
        return 0;
    if (!g_F_nConvertObjCoord(new_angle, old_angle, setting_number("Properties.DynamicParam.MaxAOI"), "AOI.A%d.Name",
                              "AOI.A%d.Left", "AOI.A%d.Top", "AOI.A%d.Right", "AOI.A%d.Bottom"))
        return 0;
    sys_log(LOG_ERR, "AOI_CHANGE");
    return 1;
}

int g_F_nRotateROI(int new_angle, int old_angle)
{
    int width = 0, height = 0;
    if (!valid_angle(new_angle) || !valid_angle(old_angle) ||
        !number_pair(nvram_safe_get("Properties.Image.SupportMaxResolution"), width, height))
        return 0;
    int converted = 0;
    int profiles = setting_number("Properties.DynamicParam.MaxProfile");
    for (int n = 1; n <= profiles; ++n) {
        std::string profile = "Image.I0.Appearance" + std::to_string(n) + ".";
        if (!setting_equals((profile + "Enabled").c_str(), "yes") ||
            !setting_equals((profile + "SupportROI").c_str(), "yes") || !setting_equals((profile + "Type").c_str(), "ROI"))
            continue;
        int x, y, w, h;
        if (!number_pair(nvram_safe_get("%sPosition", profile.c_str()), x, y) ||
            !number_pair(nvram_safe_get("%sResolution", profile.c_str()), w, h))
            continue;  // not a rectangle
        int left, right, top, bottom;
        convert_coord_system(width, height, old_angle, new_angle, x, x + w, y, y + h, &left, &right, &top, &bottom);
        nvram_set((profile + "Position").c_str(), (std::to_string(left) + "x" + std::to_string(top)).c_str());
        nvram_set((profile + "Resolution").c_str(),
                  (std::to_string(right - left) + "x" + std::to_string(bottom - top)).c_str());
        converted = 1;
    }
    if (!converted)
        return 0;
    sys_log(LOG_ERR, "ROI_CHANGE");
    return 1;
}

int adjust_sony_its_pmask(int index, const char *sensor, const char *profile_mode, int right, int left, int top,
                          int bottom, int angle, int level)
{
    if (!same_nocase(sensor, "sony_its") || !same_nocase(profile_mode, "1280x960"))
        return 0;
    return camcgi::draw_sensor_mask(index, angle, left, right, top, bottom, level);
}

int g_F_n_ConvertPrivacyMaskXToView(int x)
{
    return static_cast<int>(std::ceil(((x + 1.0) * 640.0 / 10000.0) / 16.0) * 16.0);
}

int g_F_n_ConvertPrivacyMaskYToView(int y)
{
    double height = stored_is("ImageSource.I0.Video.AspectRatio", "4:3") ? 480.0 : 360.0;
    return static_cast<int>(std::ceil(((y + 1.0) * height / 10000.0) / 16.0) * 16.0);
}

int g_F_n_ConvertPrivacyMaskViewToX(int v)
{
    long long x = static_cast<long long>(v) * 9999 / 640 + 1;
    return static_cast<int>(std::min<long long>(x, 9999));
}

int g_F_n_ConvertPrivacyMaskViewToY(int v)
{
    long long height = stored_is("ImageSource.I0.Video.AspectRatio", "4:3") ? 480 : 360;
    long long y = static_cast<long long>(v) * 9999 / height + 1;
    return static_cast<int>(std::min<long long>(y, 9999));
}

void g_S_GetSizeOffset(int max_width, int max_height, int view_width, int view_height, int *width_out,
                                  int *height_out, int *x_out, int *y_out)
{
    long long w = 0, h = 0;
    if (max_width > 0 && max_height > 0 && view_width > 0 && view_height > 0) {
        w = view_width;
        h = static_cast<long long>(max_height) * view_width / max_width;
        if (h > view_height) {
            h = view_height;
            w = static_cast<long long>(max_width) * view_height / max_height;
        }
    }
    if (width_out)
        *width_out = static_cast<int>(w);
    if (height_out)
        *height_out = static_cast<int>(h);
    if (x_out)
        *x_out = w ? static_cast<int>((view_width - w) / 2) : 0;
    if (y_out)
        *y_out = h ? static_cast<int>((view_height - h) / 2) : 0;
}

int g_F_n_HandleWinRotate(int to_stored, int width, int height, int *left, int *top, int *right, int *bottom)
{
    if (!left || !top || !right || !bottom)
        return 0;
    int rotation = setting_number("Image.I0.Appearance.Rotation");
    if (rotation == 0)
        return 0;
    int from = to_stored ? 0 : rotation, to = to_stored ? rotation : 0;
    int l, r, t, b;
    convert_coord_system(width, height, from, to, *left, *right, *top, *bottom, &l, &r, &t, &b);
    *left = l;
    *right = r;
    *top = t;
    *bottom = b;
    return 1;
}

}  // extern "C"

}  // namespace camcgi
