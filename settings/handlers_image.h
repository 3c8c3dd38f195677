// The image, detector and analytics change handlers, in the order of the handler table.
#pragma once

extern "C" {
int handle_serial_restart(void *arg, const char *pending_tags);
int handle_motion_restart(void *arg, const char *pending_tags);
int handle_motion_interval_restart(void *arg, const char *pending_tags);
int handle_privacymask_restart(void *arg, const char *pending_tags);
int handle_aoi_restart(void *arg, const char *pending_tags);
int handle_icr_restart(void *arg, const char *pending_tags);
int handle_exposurecontrol_restart(void *arg, const char *pending_tags);
int handle_imgctrl_restart(void *arg, const char *pending_tags);
int handle_ir_restart(void *arg, const char *pending_tags);
int handle_tampering_change(void *arg, const char *pending_tags);
int handle_crossline_change(void *arg, const char *pending_tags);
int handle_objdetection_change(void *arg, const char *pending_tags);
int handle_ADetection_change(void *arg, const char *pending_tags);
int handle_facedetection_change(void *arg, const char *pending_tags);
int handle_pemurivmd_change(void *arg, const char *pending_tags);
int handle_DIS_change(void *arg, const char *pending_tags);
int handle_autoscene_restart(void *arg, const char *pending_tags);
int handle_ccm_change(void *arg, const char *pending_tags);
int handle_wdr_change(void *arg, const char *pending_tags);
int handle_awb_change(void *arg, const char *pending_tags);
}
