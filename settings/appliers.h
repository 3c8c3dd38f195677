// The appliers of the applier table, each (key, value) -> int; the pipeline ignores the result.
// One block per family.
#pragma once
#include "camcgi/export.h"
#include "settings/applier_table.h"

extern "C" {
// Tag-only appliers.
int set_timelapseprmchange(const char *key, const char *value);
int set_system_time(const char *key, const char *value);
int set_dips(const char *key, const char *value);
int set_bonjour(const char *key, const char *value);
int set_profile_enable(const char *key, const char *value);
int set_profilemode(const char *key, const char *value);
int set_still_image_reconfig(const char *key, const char *value);
int set_motion(const char *key, const char *value);
int set_privacymask(const char *key, const char *value);
int set_aoi(const char *key, const char *value);
int set_onvifscheudlenotify(const char *key, const char *value);
int set_GB28181(const char *key, const char *value);
int set_sip(const char *key, const char *value);
int set_upnp_ssdp(const char *key, const char *value);
int set_brand(const char *key, const char *value);
int set_recorder(const char *key, const char *value);
int set_event(const char *key, const char *value);
int set_dns(const char *key, const char *value);
int set_serial(const char *key, const char *value);
int set_icr(const char *key, const char *value);
int set_ip_notify(const char *key, const char *value);
int set_iptable(const char *key, const char *value);
int set_telnetd(const char *key, const char *value);
int set_hostname(const char *key, const char *value);
int set_IPv6(const char *key, const char *value);
int set_tamperingduration(const char *key, const char *value);
int set_crossline(const char *key, const char *value);
int set_objdetection(const char *key, const char *value);
int set_audiodetection(const char *key, const char *value);
int set_SNMP(const char *key, const char *value);
int set_vmdwindow(const char *key, const char *value);
int set_DIS(const char *key, const char *value);
int set_openvpn(const char *key, const char *value);
int set_QoS(const char *key, const char *value);
int set_continuousrecordingchange(const char *key, const char *value);
int set_IEEE8021x(const char *key, const char *value);
int set_IEEE8023x(const char *key, const char *value);
int set_CoS(const char *key, const char *value);
int set_logserver(const char *key, const char *value);
int set_rebootschedule(const char *key, const char *value);
int set_swiperschedule(const char *key, const char *value);
int set_chktemprestart(const char *key, const char *value);
CAMCGI_EXPORT int set_zelmspook_restart(void);  // exported, in no row

// Network, web-server, LED and access-mode appliers.
int set_httpport(const char *key, const char *value);
int set_network(const char *key, const char *value);
int set_network_interface(const char *key, const char *value);
int set_wireless(const char *key, const char *value);
int set_pppoe(const char *key, const char *value);
int set_https(const char *key, const char *value);
int set_ddns(const char *key, const char *value);
int set_upnp_nat(const char *key, const char *value);
int set_mac(const char *key, const char *value);
int set_led(const char *key, const char *value);
int set_fastcloud(const char *key, const char *value);
int set_boaprotviewer(const char *key, const char *value);

// Stream, profile and audio appliers (settings/appliers_stream.cpp).
int set_default_streaming(const char *key, const char *value);
int set_spook_restart(const char *key, const char *value);
int set_spook_restart_flag(const char *key, const char *value);
int set_audio_reconfig(const char *key, const char *value);
int set_spook_reconfig(const char *key, const char *value);
int set_dvm(const char *key, const char *value);
int set_streamprofile(const char *key, const char *value);
int set_audio(const char *key, const char *value);

// ONVIF applier (settings/onvif_profiles.cpp).
int set_onvif(const char *key, const char *value);

// Recording and storage appliers (settings/appliers_recording.cpp).
int set_NetworkShareParam(const char *key, const char *value);
int set_continuousrecordingpath(const char *key, const char *value);
int set_continuousrecordingheartbeat(const char *key, const char *value);
int set_continuousrecordingsizechange(const char *key, const char *value);
// PTZ appliers (settings/appliers_recording.cpp).
int set_guardtour(const char *key, const char *value);
int set_autopan(const char *key, const char *value);
int set_ptz(const char *key, const char *value);

}
