// The image, sensor and on-screen text appliers of the applier table, the overlay text decoder,
// and the state of the reboot that a WDR mode change starts.
#pragma once
#include <cstddef>
#include <string>

extern "C" {
int set_osd(const char *key, const char *value);
int set_exposurecontrol(const char *key, const char *value);
int set_sensor(const char *key, const char *value);
int g_F_n_SetIrisPos(const char *key, const char *value);
int set_imgctrl(const char *key, const char *value);
int set_ir(const char *key, const char *value);
int set_rotation(const char *key, const char *value);
int set_facedetection(const char *key, const char *value);
int set_mount_type(const char *key, const char *value);
// Stores an overlay text sent URL-encoded, and whether it is plain ASCII, on models with UTF-8
// overlay text.
void g_S_SetUTF8String(const char *value);
}

namespace camcgi {
inline constexpr size_t kOverlayTextMax = 127;  // the decoded overlay text's bytes
// Percent sequences become bytes, up to kOverlayTextMax bytes or the first zero byte; a "%"
// without two hexadecimal digits stays as text.
std::string url_decode_overlay(const char *value);
// Reboot threads started by WDR mode changes in this process, and whether one still waits.
int wdr_mode_reboots_started();
bool wdr_mode_reboot_pending();
}  // namespace camcgi
