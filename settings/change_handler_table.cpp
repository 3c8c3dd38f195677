// The change-handler table: the tags queued by a set request and the handlers that carry each
// change to the camera's other programs, in the order they run.
//
// Wiring a newly built change handler: declare it in its family's header (such as
// settings/handlers_network.h), include that header below, and replace NOT_BUILT(name) in its
// row by name. A marked row's tag stays queued and is named as unhandled; the marked-rows test
// lists what is left.
#include "camcgi/httpd.h"
#include "core/table_fill.h"
#include "settings/handlers_image.h"
#include "settings/handlers_network.h"
#include "settings/handlers_reboot.h"
#include "settings/handlers_services.h"
#include "settings/handlers_stream.h"
#include "settings/pipeline.h"
#include "settings/set_buffers.h"

#include <cstdio>
#include <cstring>
#include <iterator>

namespace camcgi {

namespace {
// A row as written here; param_cgi_handlers holds the same rows with the handler filled in.
struct HandlerRow {
    const char *tag;
    camcgi::RowFunction<param_change_handler_fn> handler;
};

const HandlerRow kHandlerRows[] = {
    {"[TIMELAPSE_RESTART]", handle_parameter_timelapse_change},
    {"[DEFAULT_VIDEO_CHANGE]", handle_default_video_change},
    {"[STILL_IMAGE_CHANGE]", handle_still_image_change},
    {"[SPOOK_RESTART]", handle_spook_restart},
    {"[ZELMSPOOK_RESTART]", handle_zelmspook_restart},
    {"[OSD_CHANGE]", handle_osd_change},
    {"[MAC_RESTART]", handle_mac_restart},
    {"[HTTPD_PORT_RESTART]", handle_httpd_port_restart},
    {"[NETWORK_RESTART]", handle_network_restart},
    {"[WIRELESS_RESTART]", handle_wireless_restart},
    {"[WIRELESS_IP_RESTART]", handle_wireless_ip_restart},
    {"[WIRELESS_MODE_CHANGE]", handle_wireless_mode_change},
    {"[NETWORK_WIRED_ONLY]", handle_network_wired_only},
    {"[PPPOE_RESTART]", handle_ppp_restartoe},
    {"[IPTABLES_RESTART]", handle_iptables_restart},
    {"[TIME_RESTART]", handle_time_restart},
    {"[SIP_RESTART]", handle_sip_restart},
    {"[DDNS_RESTART]", handle_ddns_restart},
    {"[UPNP_SSDP_RESTART]", handle_upnp_ssdp_restart},
    {"[UPNP_NAT_RESTART]", handle_upnp_nat_restart},
    {"[EVENT_RESTART]", handle_event_restart},
    {"[RECORDER_CHANGE]", handle_recorder_change},
    {"[DNS_RESTART]", handle_dns_restart},
    {"[SERIAL_RESTART]", handle_serial_restart},
    {"[AUDIO_INPUT_CHANGE]", handle_audio_input_change},
    {"[AUDIO_OUTPUT_CHANGE]", handle_audio_output_change},
    {"[SEND_NOTIFY]", handle_send_notify},
    {"[MOTION_RESTART]", handle_motion_restart},
    {"[MOTION_INTERVAL_RESTART]", handle_motion_interval_restart},
    {"[PRIVACYMASK_RESTART]", handle_privacymask_restart},
    {"[AOI_RESTART]", handle_aoi_restart},
    {"[HTTPS_CHANGE]", handle_https_change},
    {"[ONVIF_CHANGE]", handle_onvif_change},
    {"[ONVIF_PTZ_CHANGE]", handle_onvif_ptz_change},
    {"[GB28181_CHANGE]", handle_GB28181_change},
    {"[DIPS_RESTART]", handle_dips_restart},
    {"[BONJOUR_RESTART]", handle_bonjour_restart},
    {"[STREAMING_RESTART]", handle_streaming_restart},
    {"[ICR_RESTART]", handle_icr_restart},
    {"[EXCONTROL_RESTART]", handle_exposurecontrol_restart},
    {"[IMGCTRL_RESTART]", handle_imgctrl_restart},
    {"[IR_RESTART]", handle_ir_restart},
    {"[BRAND_RESTART]", handle_brand_restart},
    {"[MEGAMODE_CHANGE]", handle_profile_enable_change},
    {"[PROFILEMODE_CHANGE]", handle_profilemode_change},
    {"[SYSTEM_RESTART]", handle_system_restart},
    {"[TELNETD_RESTART]", handle_telnetd_restart},
    {"[HOSTNAME_CHANGE]", handle_hostname_change},
    {"[IPV6_CHANGE]", handle_IPv6_change},
    {"[TAMPERING_CHANGE]", handle_tampering_change},
    {"[CROSSLINE_CHANGE]", handle_crossline_change},
    {"[OBJDETECTION_CHANGE]", handle_objdetection_change},
    {"[SNMP_CHANGE]", handle_SNMP_change},
    {"[AUDIODETECTION_CHANGE]", handle_ADetection_change},
    {"[FACEDETECTION_CHANGE]", handle_facedetection_change},
    {"[PEMURIVMD_CHANGE]", handle_pemurivmd_change},
    {"[QOS_CHANGE]", handle_QoS_change},
    {"[COS_CHANGE]", handle_CoS_change},
    {"[DIS_RESTART]", handle_DIS_change},
    {"[AUTOSCENE_RESTART]", handle_autoscene_restart},
    {"[OPENVPN_CHANGE]", handle_openvnp_change},
    {"[IEEE8021X_CHANGE]", handle_8021x_change},
    {"[IEEE8023X_CHANGE]", handle_8023x_change},
    {"[CCM_CHANGE]", handle_ccm_change},
    {"[NETWORKSHARE_CAHNGE]", handle_networkshare_change},
    {"[WDR_RESTART]", handle_wdr_change},
    {"[AWB_CHANGE]", handle_awb_change},
    {"[LOGSERVER_CHANGE]", handle_logserver_change},
    {"[MIXALC_CHANGE]", handle_MixALC_change},
    {"[REBOOTSCH_CHANGE]", handle_RebootSchedule_change},
    {"[SWIPERSCH_CHANGE", handle_SwiperSchedule_change},
    {"[NETWORKSPEED_CHANGE]", handle_NetworkSpeed_change},
    {"[CRECORD_SIZE_CHANGE]", handle_continuosrecording_size_chage},
    {"[CRECORD_PARAM_CHANGE]", handle_continuosrecording_param_chage},
    {"[CHKTEMP_RESTART]", handle_chktemp_restart},
    {"[ONVIF_SCHEDULE_CHANGE]", handle_onvifschedulenotify_chage},
};
constexpr size_t kHandlerRowCount = std::size(kHandlerRows);
static_assert(kHandlerRowCount == 76);
}

extern "C" {
ParamChangeHandlerRow param_cgi_handlers[kHandlerRowCount + 1];
}

namespace {
ParamChangeHandlerRow filled_row(const char *table, const HandlerRow &r)
{
    return {r.tag, camcgi::row_function(table, r.tag, r.handler)};
}

// Filled once when the library is loaded, before any request.
[[maybe_unused]] const bool g_table_filled = [] {
    camcgi::fill_table("param_cgi_handlers", kHandlerRows, param_cgi_handlers,
                       ParamChangeHandlerRow{nullptr, nullptr}, filled_row);
    return true;
}();
}  // namespace

extern "C" int parameter_change_handler(void *arg)
{
    if (!param_cgi_response)
        return -1;
    fprintf(stderr, "Debug: parameter_change_handler pending %s\n", param_cgi_response);
    for (const ParamChangeHandlerRow *row = param_cgi_handlers; row->tag; ++row) {
        if (!tag_pending(row->tag))
            continue;
        if (std::strcmp(row->tag, "[SEND_NOTIFY]") == 0 && tag_pending("[NETWORK_RESTART]"))
            continue;  // a network restart supersedes the address notice
        if (camcgi::not_built(row->handler)) {
            // The tag stays queued and nothing claims it was handled.
            fprintf(stderr, "Debug: parameter_change_handler %s has no handler yet\n", row->tag);
            continue;
        }
        printf("parameter_change_handler %s\n", row->tag);
        row->handler(arg, param_cgi_response);
    }
    return 0;
}

}  // namespace camcgi
