// The three steps that frame every firmware upgrade, whichever request carries the package:
// quiet the camera before the package is received, and reboot or bring it back afterwards.
#pragma once
#include "camcgi/httpd.h"

extern "C" {
// Before the package is received. recorder_stopped receives 1 when it stopped the continuous
// recorder, else 0; the caller hands it to g_S_HanldeFirmwareUpgradeInFail.
void g_S_HandleFirmwareUpgradeInStart(int *recorder_stopped);
// Receiving the package failed. Pages go to conn only when conn, url and language are all given;
// "redirect=none" in url leaves out the auto-redirect page.
void g_S_HanldeFirmwareUpgradeInFail(httpd_fd *conn, const char *url, const char *language, int recorder_stopped);
// After the flash writer (or a failed checksum test) with its result: 1000 reboots; 1010 and
// 1011 show their error page after recovering, or reboot, by platform.
void g_S_HanldeFirmwareUpgradeOut(httpd_fd *conn, const char *url, const char *language, int result);
}

namespace camcgi {
// The marker that exists exactly while an upgrade is under way.
inline constexpr char kFirmwareUpgradeMarker[] = "/tmp/firmware_upgrade";
}  // namespace camcgi
