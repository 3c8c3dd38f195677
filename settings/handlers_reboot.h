// Restarting the camera at the end of a change: reboot, factory defaults, brand change.
#pragma once

extern "C" {
// Change handlers: each takes the request's stream or null, and the pending tags.
int handle_system_restart(void *arg, const char *pending_tags);
int handle_brand_restart(void *arg, const char *pending_tags);

// Restore the defaults, remove the files the defaults do not keep, and reboot. arg is the
// request's stream or null. Both return 0.
int handle_hardfactorydefault(void *arg);
int handle_factorydefault(void *arg);
// Thread body: reboots five seconds after it starts (pthread form; its argument is unused).
void *do_reboot(void *unused);
// Restarts the video-analytics processor and waits for it.
int g_F_n_RestartPemuriArm(void);
}
