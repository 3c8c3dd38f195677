// Change handlers of the stream, overlay, audio and recording settings, each
// (arg, pending tags) -> int, the result ignored.
#pragma once

extern "C" {
int handle_parameter_timelapse_change(void *arg, const char *pending_tags);
int handle_default_video_change(void *arg, const char *pending_tags);
int handle_still_image_change(void *arg, const char *pending_tags);
int handle_spook_restart(void *arg, const char *pending_tags);
int handle_zelmspook_restart(void *arg, const char *pending_tags);
// Also called directly after an overlay-image upload.
int handle_osd_change(void *arg, const char *pending_tags);
int handle_event_restart(void *arg, const char *pending_tags);
int handle_recorder_change(void *arg, const char *pending_tags);
int handle_audio_input_change(void *arg, const char *pending_tags);
int handle_audio_output_change(void *arg, const char *pending_tags);
int handle_streaming_restart(void *arg, const char *pending_tags);
int handle_profile_enable_change(void *arg, const char *pending_tags);
int handle_profilemode_change(void *arg, const char *pending_tags);
int handle_MixALC_change(void *arg, const char *pending_tags);
int handle_continuosrecording_size_chage(void *arg, const char *pending_tags);
int handle_continuosrecording_param_chage(void *arg, const char *pending_tags);
}
