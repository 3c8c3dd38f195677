// The PTZ command layer's algorithms and the older family of PTZ operations.
#include "camera/ptz_commands.h"

#include "core/template_engine.h"
#include "core/token_parsing.h"
#include "platform/clock.h"
#include "platform/message.h"
#include "platform/nvram.h"
#include "platform/syslog.h"
#include "platform/validators.h"
#include "settings/applier_text.h"
#include "settings/pipe_commands.h"
#include "settings/regex_cache.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <strings.h>
#include <vector>

namespace camcgi {

namespace {

constexpr int kDefaultSpeed = 50;
constexpr int kPresetSpeed = 100;
constexpr int kNoAxisValue = 10000;  // an absolute position's axis without a value
constexpr size_t kPresetValueMax = 127;
constexpr size_t kPresetNameMax = 63;
constexpr size_t kPresetFieldMax = 15;
constexpr size_t kRestrictListMax = 511;
constexpr char kPresetExpression[] = "(.*)~(.*):(.*):(.*):(.*):(.*):(.*):(.*):(.*):(.*):(.*):(.*)";

// Motion codes of the direction words for the rotations 0, 90, 180 and 270.
struct DirectionRow {
    const char *word;
    int code[4];
};
const DirectionRow kDirections[] = {
    {"left", {1, 2, 2, 1}},      {"right", {2, 1, 1, 2}},    {"up", {3, 3, 4, 4}},
    {"down", {4, 4, 3, 3}},      {"leftup", {5, 7, 8, 6}},   {"upleft", {5, 7, 8, 6}},
    {"leftdown", {6, 8, 7, 5}},  {"downleft", {6, 8, 7, 5}}, {"rightup", {7, 5, 6, 8}},
    {"upright", {7, 5, 6, 8}},   {"rightdown", {8, 6, 5, 7}}, {"downright", {8, 6, 5, 7}},
};

// Drivers that go to a preset by its absolute position (command 19) rather than by number.
const char *const kAbsolutePositionDrivers[] = {"Qelt", "Qelt-PTZ", "10X", "Z905", "EPTZ"};

const char *const kOsdMenuWords[] = {"open", "close", "up", "down", "left", "right", "select", "back"};

struct LensCodes {
    int step_positive, step_negative;
    int continuous_positive, continuous_negative, continuous_stop;
};
LensCodes lens_codes(LensAxis axis)
{
    switch (axis) {
    case LensAxis::zoom:
        return {PTZ_ZOOM_IN, PTZ_ZOOM_OUT, PTZ_CONT_ZOOM_TELE, PTZ_CONT_ZOOM_WIDE, PTZ_CONT_ZOOM_STOP};
    case LensAxis::focus:
        return {PTZ_FOCUS_POSITIVE, PTZ_FOCUS_NEGATIVE, PTZ_CONT_FOCUS_NEAR, PTZ_CONT_FOCUS_FAR, PTZ_CONT_FOCUS_STOP};
    case LensAxis::iris:
        break;
    }
    return {PTZ_IRIS_POSITIVE, PTZ_IRIS_NEGATIVE, PTZ_CONT_IRIS_POSITIVE, PTZ_CONT_IRIS_NEGATIVE, PTZ_CONT_IRIS_STOP};
}

int clamp_int(long long v)
{
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

long long magnitude(long long v)
{
    return v < 0 ? -v : v;
}

int speed_or_default(const char *speed_text)
{
    return speed_text ? ptz_number(speed_text) : kDefaultSpeed;
}

int stored_number(const char *key)
{
    return ptz_number(nvram_safe_get("%s", key).c_str());
}

// Signed pan and tilt under the rotation rule: pan negated for 90 and 180, tilt for 180 and 270.
void rotate(int rotation, long long &pan, long long &tilt)
{
    int r = ptz_rotation(rotation);
    if (r == 90 || r == 180)
        pan = -pan;
    if (r == 180 || r == 270)
        tilt = -tilt;
}

std::string preset_value(int slot)
{
    std::string value = nvram_safe_get("%s", preset_key(slot).c_str());
    if (value.size() > kPresetValueMax)
        value.resize(kPresetValueMax);
    return value;
}

std::string cut(std::string text, size_t max)
{
    if (text.size() > max)
        text.resize(max);
    return text;
}

// The driver whose kind decides how a preset is gone to: port 0's for the older family, the
// channel's for the channel family.
std::string preset_driver(const MotorLink &link)
{
    bool channel_one = link.channel && std::strcmp(link.channel, "1") == 0;
    return nvram_safe_get(channel_one ? "PTZ.SerDrivers.Ser1Driver" : "PTZ.SerDrivers.Ser0Driver");
}

bool goes_by_position(const std::string &driver)
{
    for (const char *d : kAbsolutePositionDrivers)
        if (strcasecmp(driver.c_str(), d) == 0)
            return true;
    return false;
}

// Reserved preset numbers: the count of "[n]" entries with n up to max, and which n are reserved.
struct Reserved {
    int count = 0;
    std::vector<bool> number;  // index n, 1 to max
};
Reserved reserved_presets(int max)
{
    Reserved r;
    r.number.assign(static_cast<size_t>(max > 0 ? max : 0) + 1, false);
    std::string list = cut(nvram_safe_get("Properties.PTZ.RestrictPreset"), kRestrictListMax);
    if (list.empty())
        return r;
    for (size_t at = 0; at < list.size();) {
        size_t next = list.find('[', at);
        std::string_view piece = std::string_view(list).substr(at, next == std::string::npos ? std::string::npos : next - at);
        if (!piece.empty() && piece.front() >= '0' && piece.front() <= '9' &&
            std::strtol(std::string(piece).c_str(), nullptr, 10) <= max)
            ++r.count;
        if (next == std::string::npos)
            break;
        at = next + 1;
    }
    for (int n = 1; n <= max; ++n)
        r.number[static_cast<size_t>(n)] = list.find("[" + std::to_string(n) + "]") != std::string::npos;
    return r;
}

}  // namespace

int MotorLink::send(int code, int a1, int a2, int a3, int a4, int a5, int a6) const
{
    return channel ? g_F_n_CameraSendMsg(channel, code, a1, a2, a3, a4, a5, a6)
                   : CameraSendMsg(code, a1, a2, a3, a4, a5, a6);
}

int ptz_number(const char *text)
{
    return text ? clamp_int(std::strtoll(text, nullptr, 10)) : 0;
}

int ptz_rotation(int degrees)
{
    return degrees == 90 || degrees == 180 || degrees == 270 ? degrees : 0;
}

int direction_code(const char *word, int rotation, bool any_case)
{
    if (!word)
        return 0;
    for (const DirectionRow &d : kDirections)
        if (any_case ? strcasecmp(word, d.word) == 0 : std::strcmp(word, d.word) == 0)
            return d.code[ptz_rotation(rotation) / 90];
    return 0;
}

bool ptz_driver_configured(const char *key)
{
    std::string driver = nvram_safe_get("%s", key);
    return !driver.empty() && strcasecmp(driver.c_str(), "none") != 0;
}

std::string preset_key(int slot)
{
    return "PTZ.PresetPos.P" + std::to_string(slot) + ".Pos";
}

int ptz_move_word(MotorLink link, const char *word, const char *speed_text, int rotation, bool any_case,
                  int home_speed)
{
    if (!word)
        return -1;
    auto is = [&](const char *w) { return any_case ? strcasecmp(word, w) == 0 : std::strcmp(word, w) == 0; };
    if (is("init"))
        return link.send(PTZ_INIT);
    if (is("home"))
        return ptz_home_search(link, home_speed);
    int code = direction_code(word, rotation, any_case);
    return code ? link.send(code, speed_or_default(speed_text)) : -1;
}

int ptz_home_search(MotorLink link, int speed)
{
    int max = stored_number("Properties.DynamicParam.MaxPreset");
    std::vector<std::string> fields;
    for (int slot = 0; slot < max; ++slot) {
        if (!cached_regex_groups(kPresetExpression, preset_value(slot).c_str(), fields) || fields.size() != 12)
            continue;
        if (strcasecmp(cut(fields[11], kPresetFieldMax).c_str(), "true") == 0)
            return ptz_goto_preset(link, cut(fields[0], kPresetNameMax).c_str(), cut(fields[2], kPresetFieldMax).c_str());
    }
    return link.send(PTZ_HOME, speed);
}

int ptz_goto_preset(MotorLink link, const char *name, const char *number)
{
    int slot = find_preset(nullptr, name, number, nullptr, nullptr);
    if (slot < 0)
        return -1;
    Tokens t(token_parsing(preset_value(slot).c_str(), ":"));
    if (!t || t->count < 10)
        return -1;
    for (int i : {1, 5, 6, 7, 8, 9})
        if (!t->tokens[i])
            return -1;
    auto field = [&](int i) { return ptz_number(t->tokens[i]); };
    int pan = field(5), tilt = field(6);
    if (goes_by_position(preset_driver(link)) && pan != kNoAxisValue && tilt != kNoAxisValue)
        return link.send(PTZ_ABSOLUTE, pan, tilt, field(7), field(8), field(9), kPresetSpeed);
    return link.send(PTZ_GO_PRESET, field(1), kPresetSpeed);
}

int ptz_set_preset(MotorLink link, const char *name, const char *number)
{
    int free_number = -1, empty_slot = -1;
    int slot = find_preset(nullptr, name, number, &free_number, &empty_slot);
    if (slot >= 0)
        return link.send(PTZ_SET_PRESET, slot);

    if (name && validate_presetname(name) == 1003)
        return -1;
    std::string preset_name, number_text;
    if (number) {
        number_text = number;
        preset_name = name ? name : "Preset " + number_text;
    } else {
        number_text = std::to_string(free_number);
        preset_name = name ? name : "Preset " + number_text;
    }
    if (validate_presetno(number_text.c_str()) == 1003)
        return -1;
    if (empty_slot < 0) {
        sys_log(LOG_ERR, "ptz: no free preset slot for %s", number_text.c_str());
        return -1;  // every scanned slot holds a preset: there is nowhere to store it
    }
    char value[kPresetValueMax + 1];
    snprintf(value, sizeof value, "%s~server:%s:%d:0:0:0:0:0:0:0:false", preset_name.c_str(), number_text.c_str(),
             empty_slot);
    nvram_set(preset_key(empty_slot).c_str(), value);
    return link.send(PTZ_SET_PRESET, empty_slot);
}

int ptz_absolute_pan_tilt(MotorLink link, const char *pan_text, const char *tilt_text, int rotation)
{
    long long pan = ptz_number(pan_text), tilt = ptz_number(tilt_text);
    rotate(rotation, pan, tilt);
    if (pan < -180 || pan > 180 || tilt < -180 || tilt > 180)
        return -1;
    return link.send(PTZ_ABSOLUTE, static_cast<int>(pan), static_cast<int>(tilt), kNoAxisValue, kNoAxisValue,
                     kNoAxisValue, kPresetSpeed);
}

int ptz_relative_pan_tilt(MotorLink link, const char *rpan, const char *rtilt, int rotation)
{
    long long pan = ptz_number(rpan), tilt = ptz_number(rtilt);
    int speed = clamp_int(100 * std::max(magnitude(pan), magnitude(tilt)) / 360);
    rotate(rotation, pan, tilt);
    int code = 0;
    if (pan > 0 && tilt > 0)
        code = PTZ_UP_RIGHT;
    else if (pan > 0 && tilt < 0)
        code = PTZ_DOWN_RIGHT;
    else if (pan < 0 && tilt > 0)
        code = PTZ_UP_LEFT;
    else if (pan < 0 && tilt < 0)
        code = PTZ_DOWN_LEFT;
    else if (pan > 0)
        code = PTZ_RIGHT;
    else if (pan < 0)
        code = PTZ_LEFT;
    else if (tilt > 0)
        code = PTZ_UP;
    else if (tilt < 0)
        code = PTZ_DOWN;
    return code ? link.send(code, speed) : -1;
}

int ptz_center_point(MotorLink link, const char *point, const char *width_text, const char *height_text)
{
    if (!point || !width_text || !height_text)
        return -1;
    const char *comma = std::strchr(point, ',');
    if (!comma)
        return -1;
    long long x = ptz_number(std::string(point, comma).c_str()), y = ptz_number(comma + 1);
    long long width = ptz_number(width_text), height = ptz_number(height_text);
    if (width == 0 || height == 0 || x < 0 || x > width || y < 0 || y > height)
        return -1;
    return link.send(PTZ_CENTER, static_cast<int>(1000 * x / width), static_cast<int>(1000 * y / height));
}

int ptz_continuous_pan_tilt(MotorLink link, const char *speeds, int rotation)
{
    if (!speeds)
        return -1;
    Tokens t(token_parsing(speeds, ","));
    if (!t || t->count < 2 || !t->tokens[0] || !t->tokens[1] || !*t->tokens[0] || !*t->tokens[1])
        return -1;
    auto clamped = [](const char *s) { return std::clamp(ptz_number(s), -100, 100); };
    long long pan = clamped(t->tokens[0]), tilt = clamped(t->tokens[1]);
    if (pan == 0 && tilt == 0)
        return link.send(PTZ_CONT_PAN_TILT_STOP);
    rotate(rotation, pan, tilt);
    int p = static_cast<int>(magnitude(pan)), q = static_cast<int>(magnitude(tilt));
    if (pan == 0)
        return tilt > 0 ? link.send(PTZ_CONT_TILT_UP, 0, q) : link.send(PTZ_CONT_TILT_DOWN, 0, q);
    if (tilt == 0)
        return pan > 0 ? link.send(PTZ_CONT_PAN_RIGHT, p, 0) : link.send(PTZ_CONT_PAN_LEFT, p, 0);
    if (pan < 0)
        return link.send(tilt > 0 ? PTZ_CONT_UP_LEFT : PTZ_CONT_DOWN_LEFT, p, q);
    return link.send(tilt > 0 ? PTZ_CONT_UP_RIGHT : PTZ_CONT_DOWN_RIGHT, p, q);
}

int ptz_lens_step(MotorLink link, LensAxis axis, const char *value, int speed)
{
    int v = ptz_number(value);
    if (v == 0)
        return -1;
    if (axis == LensAxis::zoom && !stored_is("Properties.PTZ.Zoom", "yes")) {
        if (!stored_is("Properties.PTZ.DigitalZoom", "yes"))
            return -1;
        return send_pipe_msg(kSensorPipe, v > 0 ? "EPTZ:zoom_in\n" : "EPTZ:zoom_out\n");
    }
    LensCodes codes = lens_codes(axis);
    return link.send(v > 0 ? codes.step_positive : codes.step_negative, speed);
}

int ptz_lens_continuous(MotorLink link, LensAxis axis, const char *value)
{
    long long v = ptz_number(value);
    LensCodes codes = lens_codes(axis);
    if (v == 0)
        return link.send(codes.continuous_stop);
    return link.send(v > 0 ? codes.continuous_positive : codes.continuous_negative, clamp_int(magnitude(v)));
}

int ptz_refreshed_position(MotorLink link, int refresh_code, const char *position_key)
{
    constexpr int kRefreshWaitMs = 300;  // the motor controller's time to store a refreshed position
    link.send(refresh_code);
    sleep_ms(kRefreshWaitMs);
    return ptz_number(nvram_safe_get("%s", position_key).c_str());
}

int ptz_on_off(MotorLink link, int code, const char *word)
{
    if (same_nocase(word, "on"))
        return link.send(code, 1);
    if (same_nocase(word, "off"))
        return link.send(code, 0);
    return -1;
}

int ptz_start_autopan(MotorLink link, int on, int duration, int a1)
{
    return on == 1 ? link.send(PTZ_AUTOPAN, a1, duration) : link.send(PTZ_STOP);
}

int ptz_start_tour(MotorLink link, int tour, int flag, int speed)
{
    return link.send(PTZ_TOUR, tour, flag, speed);
}

int ptz_scan_number(MotorLink link, int code, int number)
{
    return number >= 0 ? link.send(code, number) : link.send(PTZ_UP, 1);
}

int ptz_reverse(MotorLink link, const char *flip, const char *mirror)
{
    return link.send(PTZ_REVERSE, ptz_number(mirror), ptz_number(flip));
}

int ptz_matrix(MotorLink link, const char *index, const char *monitor)
{
    if (!index || !monitor)
        return -1;
    nvram_set_no_modify_flag("PTZ.Various.V0.CamId", index);
    nvram_set_no_modify_flag("PTZ.Various.V0.MatrixMonitor", monitor);
    nvram_set_no_modify_flag("PTZ.Various.V0.MatrixIndex", index);
    int result = link.send(PTZ_MATRIX, ptz_number(monitor), ptz_number(index));
    update_www("asp/view.asp", 0);
    update_www("asp/ptzsetting.asp", 0);
    return result;
}

extern "C" {

int find_preset(const char * /*camera*/, const char *name, const char *number, int *free_number, int *empty_slot)
{
    int max = stored_number("Properties.DynamicParam.MaxPreset");
    Reserved reserved = reserved_presets(max);
    std::vector<bool> used(reserved.number.size(), false);
    for (int slot = 0; slot < max - reserved.count; ++slot) {
        std::string value = preset_value(slot);
        if (value.empty()) {
            if (empty_slot && *empty_slot == -1)
                *empty_slot = slot;
            continue;
        }
        size_t tilde = value.find('~');
        if (name && std::string_view(value).substr(0, tilde) == name)
            return slot;
        if (tilde == std::string::npos)
            continue;
        Tokens pieces(token_parsing(value.c_str() + tilde + 1, ":"));
        if (!pieces || pieces->count < 2 || !pieces->tokens[1])
            continue;
        if (number && std::strcmp(pieces->tokens[1], number) == 0)
            return slot;
        int n = ptz_number(pieces->tokens[1]);
        if (n >= 1 && n <= max)
            used[static_cast<size_t>(n)] = true;
    }
    for (int n = 1; n <= max && free_number; ++n) {
        if (!reserved.number[static_cast<size_t>(n)] && !used[static_cast<size_t>(n)]) {
            *free_number = n;
            break;
        }
    }
    printf("Can not find preset\n");
    return -1;
}

int ptz_go_move(const char * /*camera*/, const char *direction, const char *speed, const char *rotation)
{
    return ptz_move_word(MotorLink{}, direction, speed, ptz_number(rotation), false, speed_or_default(speed));
}

int ptz_go_preset(const char * /*camera*/, const char *name, const char *number)
{
    return ptz_goto_preset(MotorLink{}, name, number);
}

int ptz_setpreset(const char * /*camera*/, const char *name, const char *number)
{
    return ptz_set_preset(MotorLink{}, name, number);
}

int ptz_go_pt(const char *pan, const char *tilt, const char *rotation)
{
    return ptz_absolute_pan_tilt(MotorLink{}, pan, tilt, ptz_number(rotation));
}

int ptz_go_rpt(const char *rpan, const char *rtilt, const char *rotation)
{
    return ptz_relative_pan_tilt(MotorLink{}, rpan, rtilt, ptz_number(rotation));
}

int ptz_go_center(const char *point, const char *width, const char *height)
{
    return ptz_center_point(MotorLink{}, point, width, height);
}

int ptz_continuouspantiltmove(const char *speeds, const char *rotation)
{
    return ptz_continuous_pan_tilt(MotorLink{}, speeds, ptz_number(rotation));
}

}  // extern "C"

namespace {
// The older family's zoom and focus go to the port-1 device when it is configured.
MotorLink older_lens_link()
{
    return MotorLink{ptz_driver_configured("PTZ.SerDrivers.Ser1Driver") ? "1" : "0"};
}
// Its continuous iris goes to the port-0 device when that is configured, else to the lens.
MotorLink older_iris_link()
{
    return MotorLink{ptz_driver_configured("PTZ.SerDrivers.Ser0Driver") ? "0" : "1"};
}
}  // namespace

extern "C" {

int ptz_go_rzoom(const char *value, const char *speed)
{
    return ptz_lens_step(older_lens_link(), LensAxis::zoom, value, speed_or_default(speed));
}

int ptz_go_rfocus(const char *value, const char *speed)
{
    return ptz_lens_step(older_lens_link(), LensAxis::focus, value, speed_or_default(speed));
}

int ptz_go_riris(const char *value, const char *speed)
{
    return ptz_lens_step(MotorLink{}, LensAxis::iris, value, speed_or_default(speed));
}

int ptz_go_continuouszoommove(const char *value)
{
    if (!value)
        return -1;  // no speed: nothing to send, not even a stop
    return ptz_lens_continuous(older_lens_link(), LensAxis::zoom, value);
}

int ptz_go_continuousfocusmove(const char *value)
{
    if (!value)
        return -1;  // no speed: nothing to send, not even a stop
    return ptz_lens_continuous(older_lens_link(), LensAxis::focus, value);
}

int ptz_go_continuousirismove(const char *value)
{
    return ptz_lens_continuous(older_iris_link(), LensAxis::iris, value);
}

int ptz_go_autofocus(const char *word)
{
    return ptz_on_off(MotorLink{}, PTZ_AUTOFOCUS, word);
}

int ptz_go_pushautofocus(const char *word)
{
    return ptz_on_off(MotorLink{}, PTZ_PUSH_AUTOFOCUS, word);
}

int ptz_autoiris(const char *word)
{
    return ptz_on_off(MotorLink{}, PTZ_AUTOIRIS, word);
}

int ptz_autopan(int on, int duration, int a1)
{
    return ptz_start_autopan(MotorLink{}, on, duration, a1);
}

int ptz_tour(int tour, int flag, int speed)
{
    return ptz_start_tour(MotorLink{}, tour, flag, speed);
}

int ptz_pattern(int number)
{
    return ptz_scan_number(MotorLink{}, PTZ_PATTERN, number);
}

int ptz_vectorscan(int number)
{
    return ptz_scan_number(MotorLink{}, PTZ_VECTOR_SCAN, number);
}

int ptz_camera_reverse(const char *flip, const char *mirror)
{
    return ptz_reverse(MotorLink{}, flip, mirror);
}

int ptz_set_matrix(const char *index, const char *monitor)
{
    return ptz_matrix(MotorLink{}, index, monitor);
}

int ptz_stop(void)
{
    int result = -1;
    if (ptz_driver_configured("PTZ.SerDrivers.Ser0Driver"))
        result = MotorLink{"0"}.send(PTZ_STOP);
    if (ptz_driver_configured("PTZ.SerDrivers.Ser1Driver"))
        result = MotorLink{"1"}.send(PTZ_STOP);
    return result;
}

int ptz_osdmenu(const char *word)
{
    for (size_t i = 0; word && i < std::size(kOsdMenuWords); ++i)
        if (strcasecmp(word, kOsdMenuWords[i]) == 0)
            return MotorLink{}.send(PTZ_OSD_OPEN + static_cast<int>(i));
    return -1;
}

int ptz_camera_icr(int value)
{
    return MotorLink{}.send(PTZ_ICR, value);
}

}  // extern "C"

}  // namespace camcgi
