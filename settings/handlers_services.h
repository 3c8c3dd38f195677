// Change handlers that restart or stop the camera's service daemons, and control of the ONVIF
// service beside its change handler.
#pragma once
#include "camcgi/export.h"

extern "C" {
// Change handlers: each takes the request's stream or null, and the pending tags.
int handle_time_restart(void *arg, const char *pending_tags);
int handle_sip_restart(void *arg, const char *pending_tags);
int handle_onvif_change(void *arg, const char *pending_tags);
int handle_onvif_ptz_change(void *arg, const char *pending_tags);
int handle_GB28181_change(void *arg, const char *pending_tags);
int handle_telnetd_restart(void *arg, const char *pending_tags);
int handle_networkshare_change(void *arg, const char *pending_tags);
int handle_RebootSchedule_change(void *arg, const char *pending_tags);
int handle_SwiperSchedule_change(void *arg, const char *pending_tags);
int handle_chktemp_restart(void *arg, const char *pending_tags);
int handle_onvifschedulenotify_chage(void *arg, const char *pending_tags);

int start_onvif(void);
// Clears the ONVIF settings (keeping the service off and its version) and stops the service.
int stop_onvif(void);
// 1 while the target service runs, else 0.
CAMCGI_EXPORT int check_TargetService(void);
}
