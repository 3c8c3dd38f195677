// The appliers of the applier table, each (key, value) -> int; the pipeline ignores the result.
#pragma once
#include "settings/applier_table.h"

#include <span>

// Appliers that are built later. A missing one leaves its row out of nvram_set_handlers.
#define CAMCGI_LATER_APPLIER(name) int name(const char *key, const char *value) __attribute__((weak))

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
int set_zelmspook_restart(void);  // exported, in no row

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

// Recording and storage appliers.
int set_NetworkShareParam(const char *key, const char *value);

// Stream, profile and audio appliers.
CAMCGI_LATER_APPLIER(set_default_streaming);
CAMCGI_LATER_APPLIER(set_spook_restart);
CAMCGI_LATER_APPLIER(set_spook_restart_flag);
CAMCGI_LATER_APPLIER(set_audio_reconfig);
CAMCGI_LATER_APPLIER(set_spook_reconfig);
CAMCGI_LATER_APPLIER(set_dvm);
CAMCGI_LATER_APPLIER(set_streamprofile);
CAMCGI_LATER_APPLIER(set_audio);
// Image, sensor and on-screen text appliers.
CAMCGI_LATER_APPLIER(set_osd);
CAMCGI_LATER_APPLIER(set_exposurecontrol);
CAMCGI_LATER_APPLIER(set_sensor);
CAMCGI_LATER_APPLIER(g_F_n_SetIrisPos);
CAMCGI_LATER_APPLIER(set_imgctrl);
CAMCGI_LATER_APPLIER(set_ir);
CAMCGI_LATER_APPLIER(set_rotation);
CAMCGI_LATER_APPLIER(set_facedetection);
CAMCGI_LATER_APPLIER(set_mount_type);
// Recording, storage and PTZ appliers.
CAMCGI_LATER_APPLIER(set_guardtour);
CAMCGI_LATER_APPLIER(set_continuousrecordingsizechange);
CAMCGI_LATER_APPLIER(set_autopan);
CAMCGI_LATER_APPLIER(set_ptz);
CAMCGI_LATER_APPLIER(set_continuousrecordingpath);
CAMCGI_LATER_APPLIER(set_continuousrecordingheartbeat);
// ONVIF applier.
CAMCGI_LATER_APPLIER(set_onvif);
}

// Every row of the table as defined, in order, including rows whose applier is not built yet
// (their set is null); nvram_set_handlers holds the rows that have one.
std::span<const NvramSetHandlerRow> nvram_set_handler_data();
