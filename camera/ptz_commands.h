// The PTZ command layer: the motor controller's command numbers, the channel rules, the stored
// preset record, and the algorithms both families of PTZ operations run. The older family
// (ptz_<verb>) sends with CameraSendMsg and names no channel, except its zoom, focus, iris and
// stop operations, which pick one; the channel family (camera/ptz_channel.h) is given its channel.
// Number texts are read as decimal (text that is no number counts as 0); a null text is absent.
#pragma once
#include <string>

extern "C" {
// "init" sends 63, "home" runs the home search, a direction word (exact) its code for the
// rotation with the speed (null: 50).
int ptz_go_move(const char *camera, const char *direction, const char *speed, const char *rotation);
int ptz_go_preset(const char *camera, const char *name, const char *number);
int ptz_setpreset(const char *camera, const char *name, const char *number);
int ptz_go_pt(const char *pan, const char *tilt, const char *rotation);
int ptz_go_rpt(const char *rpan, const char *rtilt, const char *rotation);
int ptz_go_center(const char *point, const char *width, const char *height);
int ptz_continuouspantiltmove(const char *speeds, const char *rotation);
int ptz_go_rzoom(const char *value, const char *speed);
int ptz_go_rfocus(const char *value, const char *speed);
int ptz_go_riris(const char *value, const char *speed);
int ptz_go_continuouszoommove(const char *value);
int ptz_go_continuousfocusmove(const char *value);
int ptz_go_continuousirismove(const char *value);
int ptz_go_autofocus(const char *word);
int ptz_go_pushautofocus(const char *word);
int ptz_autoiris(const char *word);
// on 1: command 16 with a1 and the duration; otherwise 11.
int ptz_autopan(int on, int duration, int a1);
int ptz_tour(int tour, int flag, int speed);
int ptz_pattern(int number);
int ptz_vectorscan(int number);
// Command 62 with the mirror, then the flip setting; a null text counts as 0.
int ptz_camera_reverse(const char *flip, const char *mirror);
int ptz_set_matrix(const char *index, const char *monitor);
// Command 11 on every configured channel.
int ptz_stop(void);
int ptz_osdmenu(const char *word);
int ptz_camera_icr(int value);
// The slot of the preset of that name or number, or -1; free_number receives the lowest number
// neither reserved nor used when none matched, empty_slot the first free slot scanned (each only
// while it holds -1). The camera is not used.
int find_preset(const char *camera, const char *name, const char *number, int *free_number, int *empty_slot);
}

namespace camcgi {

// The motor controller's command numbers (arguments a1 to a6; unused ones are sent as 0).
enum PtzCommandCode : int {
    PTZ_LEFT = 1,
    PTZ_RIGHT = 2,
    PTZ_UP = 3,  // also ends a pattern or vector scan, with a1 1
    PTZ_DOWN = 4,
    PTZ_UP_LEFT = 5,
    PTZ_DOWN_LEFT = 6,
    PTZ_UP_RIGHT = 7,
    PTZ_DOWN_RIGHT = 8,
    PTZ_STOP = 11,
    PTZ_SPEED = 12,
    PTZ_HOME = 13,
    PTZ_SET_PRESET = 14,
    PTZ_GO_PRESET = 15,
    PTZ_AUTOPAN = 16,
    PTZ_TOUR = 17,
    PTZ_CENTER = 18,
    PTZ_ABSOLUTE = 19,
    PTZ_ZOOM_IN = 21,
    PTZ_ZOOM_OUT = 22,
    PTZ_FOCUS_NEGATIVE = 24,
    PTZ_FOCUS_POSITIVE = 25,
    PTZ_AUTOFOCUS = 27,
    PTZ_SERIAL_CHANGED = 33,
    PTZ_CAMERA_ID = 34,
    PTZ_MATRIX = 36,
    PTZ_FIRMWARE_UPDATE = 38,
    PTZ_OSD_OPEN = 39,  // to 46: close, up, down, left, right, select, back
    PTZ_CONT_TILT_UP = 47,
    PTZ_CONT_TILT_DOWN = 48,
    PTZ_CONT_PAN_RIGHT = 49,
    PTZ_CONT_PAN_LEFT = 50,
    PTZ_CONT_UP_LEFT = 51,
    PTZ_CONT_UP_RIGHT = 52,
    PTZ_CONT_DOWN_LEFT = 53,
    PTZ_CONT_DOWN_RIGHT = 54,
    PTZ_CONT_ZOOM_WIDE = 55,
    PTZ_CONT_ZOOM_TELE = 56,
    PTZ_AUTOIRIS = 57,
    PTZ_REVERSE = 62,
    PTZ_INIT = 63,  // lens calibration on channel "1"
    PTZ_ICR = 64,
    PTZ_RAWDATA = 65,
    PTZ_IRIS_POSITIVE = 66,
    PTZ_IRIS_NEGATIVE = 67,
    PTZ_VECTOR_SCAN = 69,
    PTZ_PATTERN = 70,
    PTZ_CONT_PAN_TILT_STOP = 71,
    PTZ_CONT_ZOOM_STOP = 72,
    PTZ_CONT_FOCUS_NEAR = 73,
    PTZ_CONT_FOCUS_FAR = 74,
    PTZ_CONT_FOCUS_STOP = 75,
    PTZ_CONT_IRIS_POSITIVE = 76,
    PTZ_CONT_IRIS_NEGATIVE = 77,
    PTZ_CONT_IRIS_STOP = 78,
    PTZ_ZOOM_TO = 79,
    PTZ_FOCUS_TO = 80,
    PTZ_IRIS_TO = 81,
    PTZ_PUSH_AUTOFOCUS = 82,
    PTZ_REFRESH_ZOOM = 83,
    PTZ_REFRESH_FOCUS = 84,
    PTZ_REFRESH_IRIS = 85,
    PTZ_IRIS_TYPE = 86,
    PTZ_IRIS_HOME = 87,
    PTZ_PIRIS_REVERSE = 93,
    PTZ_TEMPERATURE_MODE = 107,
    PTZ_SCAN = 112,
};

// Where a command goes: with a channel ("0" or "1") through g_F_n_CameraSendMsg, without one
// through CameraSendMsg, as the older family sends.
struct MotorLink {
    const char *channel = nullptr;
    int send(int code, int a1 = 0, int a2 = 0, int a3 = 0, int a4 = 0, int a5 = 0, int a6 = 0) const;
};

// A number text as the layer reads it: decimal, 0 for null or no number, held within int.
int ptz_number(const char *text);
// The rotation rule's value: 0, 90, 180 or 270; anything else counts as 0.
int ptz_rotation(int degrees);
// The motion code of a direction word for a rotation, or 0 for no direction word.
int direction_code(const char *word, int rotation, bool any_case);

// A serial driver key counts as configured when it is neither "none" nor empty (any case).
bool ptz_driver_configured(const char *key);

// The algorithms, each written once for both families.
int ptz_move_word(MotorLink link, const char *word, const char *speed_text, int rotation, bool any_case,
                  int home_speed);
int ptz_home_search(MotorLink link, int speed);
int ptz_goto_preset(MotorLink link, const char *name, const char *number);
int ptz_set_preset(MotorLink link, const char *name, const char *number);
int ptz_absolute_pan_tilt(MotorLink link, const char *pan, const char *tilt, int rotation);
int ptz_relative_pan_tilt(MotorLink link, const char *rpan, const char *rtilt, int rotation);
int ptz_center_point(MotorLink link, const char *point, const char *width, const char *height);
// -1 when the text holds fewer than two values.
int ptz_continuous_pan_tilt(MotorLink link, const char *speeds, int rotation);
enum class LensAxis { zoom, focus, iris };
int ptz_lens_step(MotorLink link, LensAxis axis, const char *value, int speed);
int ptz_lens_continuous(MotorLink link, LensAxis axis, const char *value);
// Sends the refresh code and reads the position key once the motor controller has had its time
// to store the refreshed position there.
int ptz_refreshed_position(MotorLink link, int refresh_code, const char *position_key);
// "on" sends a1 1, "off" a1 0 (any case); other words nothing.
int ptz_on_off(MotorLink link, int code, const char *word);
int ptz_start_autopan(MotorLink link, int on, int duration, int a1);
int ptz_start_tour(MotorLink link, int tour, int flag, int speed);
// number >= 0: code with the number; negative: 3 with a1 1, which ends a running scan.
int ptz_scan_number(MotorLink link, int code, int number);
int ptz_reverse(MotorLink link, const char *flip, const char *mirror);
int ptz_matrix(MotorLink link, const char *index, const char *monitor);

// The preset value's key of a slot: "PTZ.PresetPos.P<slot>.Pos".
std::string preset_key(int slot);
}  // namespace camcgi
