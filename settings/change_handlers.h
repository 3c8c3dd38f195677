// The change handlers the tag walk runs, one per row of param_cgi_handlers. Each is declared
// weak: a handler that is not built yet is a null pointer at run time, and its tag stays
// pending without being reported as done (settings/change_handler_table.cpp).
#pragma once

#define CHANGE_HANDLER(name) int name(void *arg, const char *pending_tags) __attribute__((weak))

extern "C" {
CHANGE_HANDLER(handle_parameter_timelapse_change);
CHANGE_HANDLER(handle_default_video_change);
CHANGE_HANDLER(handle_still_image_change);
CHANGE_HANDLER(handle_spook_restart);
CHANGE_HANDLER(handle_zelmspook_restart);
CHANGE_HANDLER(handle_osd_change);
CHANGE_HANDLER(handle_mac_restart);
CHANGE_HANDLER(handle_httpd_port_restart);
CHANGE_HANDLER(handle_network_restart);
CHANGE_HANDLER(handle_wireless_restart);
CHANGE_HANDLER(handle_wireless_ip_restart);
CHANGE_HANDLER(handle_wireless_mode_change);
CHANGE_HANDLER(handle_network_wired_only);
CHANGE_HANDLER(handle_ppp_restartoe);
CHANGE_HANDLER(handle_iptables_restart);
CHANGE_HANDLER(handle_time_restart);
CHANGE_HANDLER(handle_sip_restart);
CHANGE_HANDLER(handle_ddns_restart);
CHANGE_HANDLER(handle_upnp_ssdp_restart);
CHANGE_HANDLER(handle_upnp_nat_restart);
CHANGE_HANDLER(handle_event_restart);
CHANGE_HANDLER(handle_recorder_change);
CHANGE_HANDLER(handle_dns_restart);
CHANGE_HANDLER(handle_serial_restart);
CHANGE_HANDLER(handle_audio_input_change);
CHANGE_HANDLER(handle_audio_output_change);
CHANGE_HANDLER(handle_send_notify);
CHANGE_HANDLER(handle_motion_restart);
CHANGE_HANDLER(handle_motion_interval_restart);
CHANGE_HANDLER(handle_privacymask_restart);
CHANGE_HANDLER(handle_aoi_restart);
CHANGE_HANDLER(handle_https_change);
CHANGE_HANDLER(handle_onvif_change);
CHANGE_HANDLER(handle_onvif_ptz_change);
CHANGE_HANDLER(handle_GB28181_change);
CHANGE_HANDLER(handle_dips_restart);
CHANGE_HANDLER(handle_bonjour_restart);
CHANGE_HANDLER(handle_streaming_restart);
CHANGE_HANDLER(handle_icr_restart);
CHANGE_HANDLER(handle_exposurecontrol_restart);
CHANGE_HANDLER(handle_imgctrl_restart);
CHANGE_HANDLER(handle_ir_restart);
CHANGE_HANDLER(handle_brand_restart);
CHANGE_HANDLER(handle_profile_enable_change);
CHANGE_HANDLER(handle_profilemode_change);
CHANGE_HANDLER(handle_system_restart);
CHANGE_HANDLER(handle_telnetd_restart);
CHANGE_HANDLER(handle_hostname_change);
CHANGE_HANDLER(handle_IPv6_change);
CHANGE_HANDLER(handle_tampering_change);
CHANGE_HANDLER(handle_crossline_change);
CHANGE_HANDLER(handle_objdetection_change);
CHANGE_HANDLER(handle_SNMP_change);
CHANGE_HANDLER(handle_ADetection_change);
CHANGE_HANDLER(handle_facedetection_change);
CHANGE_HANDLER(handle_pemurivmd_change);
CHANGE_HANDLER(handle_QoS_change);
CHANGE_HANDLER(handle_CoS_change);
CHANGE_HANDLER(handle_DIS_change);
CHANGE_HANDLER(handle_autoscene_restart);
CHANGE_HANDLER(handle_openvnp_change);
CHANGE_HANDLER(handle_8021x_change);
CHANGE_HANDLER(handle_8023x_change);
CHANGE_HANDLER(handle_ccm_change);
CHANGE_HANDLER(handle_networkshare_change);
CHANGE_HANDLER(handle_wdr_change);
CHANGE_HANDLER(handle_awb_change);
CHANGE_HANDLER(handle_logserver_change);
CHANGE_HANDLER(handle_MixALC_change);
CHANGE_HANDLER(handle_RebootSchedule_change);
CHANGE_HANDLER(handle_SwiperSchedule_change);
CHANGE_HANDLER(handle_NetworkSpeed_change);
CHANGE_HANDLER(handle_continuosrecording_size_chage);
CHANGE_HANDLER(handle_continuosrecording_param_chage);
CHANGE_HANDLER(handle_chktemp_restart);
CHANGE_HANDLER(handle_onvifschedulenotify_chage);
}

#undef CHANGE_HANDLER
