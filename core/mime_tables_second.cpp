// The second flavour's two dispatch tables: pages, and the Kirop API's CGIs, streams and files.
// Each row: pattern, alternative, MIME type, no-cache or not, input, output, authentication,
// level, www_mode. Rows are searched from the top and the first match wins; the file rows stand
// last.
//
// Wiring a newly built handler: declare it in its family's header, include that header below,
// and replace NOT_BUILT(name) in its row by name. A row with a marker left answers 404.
#include "core/mime_tables_second.h"

#include "camera/lens_xml.h"
#include "core/dispatch_second.h"
#include "core/http_auth.h"
#include "core/login_sessions.h"
#include "core/page_tree.h"
#include "core/row_search.h"
#include "core/table_fill.h"
#include "events/do_cgi.h"
#include "events/event_rule_cgi.h"
#include "events/eventsetup_cgi.h"
#include "events/media_cgi.h"
#include "events/recorder_cgi.h"
#include "events/recording_cgi.h"
#include "events/server_cgi.h"
#include "events/snapshot_cgi.h"
#include "events/videoclip_cgi.h"
#include "kirop/access_list_cgis.h"
#include "kirop/audio_cgis.h"
#include "kirop/datetime_cgi.h"
#include "kirop/detection_cgis.h"
#include "kirop/dptz_cgis.h"
#include "kirop/identity_cgis.h"
#include "kirop/image_extra_cgis.h"
#include "kirop/info_cgis.h"
#include "kirop/io_cgis.h"
#include "kirop/ir_cgis.h"
#include "kirop/lens_cgis.h"
#include "kirop/log_cgis.h"
#include "kirop/login_cgis.h"
#include "kirop/maintenance_cgis.h"
#include "kirop/motion_cgi.h"
#include "kirop/network_cgis.h"
#include "kirop/notify_entries.h"
#include "kirop/sd_cgis.h"
#include "kirop/sensor_cgis.h"
#include "kirop/stream_auth_cgi.h"
#include "kirop/stream_entries.h"
#include "kirop/stream_info_cgis.h"
#include "kirop/timestamp_cgi.h"
#include "kirop/user_cgis.h"
#include "kirop/video_cgi.h"
#include "settings/account_cgis.h"
#include "settings/backup_restore.h"
#include "settings/certificates.h"
#include "settings/maintenance_cgis.h"
#include "settings/param_cgis.h"
#include "settings/self_test.h"
#include "settings/vpn_8021x.h"
#include "storage/recording_cgis.h"
#include "streams/event_html_push.h"
#include "streams/talkback_cgis.h"

#include <iterator>

using namespace camcgi;

extern "C" {
const char vg_sNoCache[] = "Cache-Control: no-cache,no-store\r\nPragma: no-cache\r\nExpires: 0";
const char vg_sCache[] = "Cache-Control: max-age=3600, must-revalidate";

MimeHandlerRow vg_tMimeBraskWebHandlers[kBraskWebHandlerRows + 1];
MimeHandlerRow vg_tMimeKiropHandlers[kKiropHandlerRows + 1];
}

namespace {
// Pages: no authentication here, the pages ask the API for their data and the API checks.
const MimeRowData kBraskWebRows[] = {
    {"index.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"index-2.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/index_admin.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"asp/var.js", nullptr, "text/javascript", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/view.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, ACCESS_ANYONE, 0},
    {"newui/asp/setting3layer.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/wizard.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/wizard_index.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/wizard_internet_0.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/wizard_internet_1.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/wizard_internet_2.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/wizard_internet_3.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/wizard_internet_4.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/wizard_internet_5.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/wizard_motion_0.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/wizard_motion_1.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/wizard_motion_2.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/wizard_motion_3.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/wizard_motion_4.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/lan_settings.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/ipv6.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/lan_settings_ipv6.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/pppoe.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/http_and_https.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/https.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/rtsp_and_multicast.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/rtsp.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/multicast.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/bonjour.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/device_settings.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/image_settings.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/ir_and_icr.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/lens_control.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/osd_settings.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/video_stream.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/preset_point.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/ptz_and_eptz.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/event_management.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/record_event.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/server_event.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/media_event.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/event_settings_event.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/storage.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/testformat.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/privacy_mask.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/motion_detectionwin.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/motion_detectionwin_internal.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/face_detection.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/face_detection_internal.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/tamper_detection.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/upnp.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/ddns.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/snmp.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/8021x.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/access_list_and_rule.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/cos_and_qos.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/save_and_load_configuration.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/factory_reset.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/reboot_device.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/firmware_update.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/di_and_do.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/device_info.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/time_settings.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/automatic_time_configuration.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/set_date_and_time_manually.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/admin_password.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/user_accounts.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/user_list.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/system_log.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/parameter_list.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/help_view.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/help_setup_wizard.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/help_lan_settings.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/help_ipv6.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/help_pppoe.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/help_http.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/help_https.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/help_rtsp.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/help_multicast.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/help_device_settings.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/help_image_and_audio_settings.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/help_ir_and_icr.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/help_lens_control.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/help_osd_settings.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/help_video_stream.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/help_preset_point.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/help_event_management.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/help_sd_card.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/help_privacy_mask.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/help_motion_detection.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/help_face_detection.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/help_tamper_detection.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/help_upnp.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/help_ddns.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/help_snmp.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/help_8021x.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/help_cos_and_qos.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/help_access_list.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/help_save_and_load_config.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/help_factory_reset.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/help_reboot_device.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/help_firmware_update.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/help_di_and_do.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/help_device_info.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/help_time_settings.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/help_auto_time_configuration.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/help_set_date_and_time_manually.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/help_admin_password.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/help_user_accounts.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/help_user_list.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/help_system_log.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"newui/asp/help_bonjour.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
};

// The Kirop API.
const MimeRowData kKiropRows[] = {
    {"config/configd.cgi**", nullptr, nullptr, true, param_cgi_in, param_cgi_out, g_F_n_DoBraskAuth, ACCESS_VIEWER, 0},
    {"**querylogind.cgi**", nullptr, "text/plain", true, querylogin_cgi_in, querylogin_cgi_out, g_F_n_DoBraskAuth, ACCESS_VIEWER, 0},
    {"**querywebinfo.cgi**", nullptr, "text/plain", true, g_F_n_QueryWebInfoCGIIn, g_S_QueryWebInfoCGIOut, nullptr, 0, 0},
    {"**testd.cgi**", nullptr, "application/x-javascript", true, test_cgi_in, test_cgi_out, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"**sslcertd.cgi**", nullptr, "text/html", true, sslcert_cgi_in, sslcert_cgi_out, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"**exportcertd.cgi**", nullptr, "text/plain", false, exportcert_cgi_in, exportcert_cgi_out, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"**exportcsrd.cgi**", nullptr, "text/plain", false, exportcsr_cgi_in, exportcsr_cgi_out, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"**sslcertificated.cgi**", nullptr, "text/html", false, sslcertificate_cgi_in, sslcertificate_cgi_out, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"**8021xconfigd.cgi**", nullptr, "text/html", true, IEEE8021Xconfig_cgi_in, IEEE8021Xconfig_cgi_out, g_F_n_DoBraskAuth, ACCESS_SUPER, 0},
    {"**mountd.cgi**", nullptr, "text/html", true, mount_cgi_in, mount_cgi_out, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"**listd.cgi**", nullptr, "text/xml", true, list_cgi_in, list_cgi_out, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"**factorydefaultd.cgi**", nullptr, "text/plain", true, g_F_n_SysResetWihtoutNetworkCGIIn, g_S_SysResetWithoutNetworkCGIOut, g_F_n_DoBraskAuth, ACCESS_SUPER, 0},
    {"**backupd.cgi**", nullptr, "application/octet-stream", false, backup_cgi_in, backup_cgi_out, g_F_n_DoBraskAuth, ACCESS_SUPER, 0},
    {"**restorefiled.cgi**", nullptr, "text/plain", true, restorefile_cgi_in, restorefile_cgi_out, g_F_n_DoBraskAuth, ACCESS_SUPER, 0},
    {"**systemlogd.cgi**", nullptr, "text/plain", true, systemlog_cgi_in, systemlog_cgi_out, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"**toserverd.cgi**", nullptr, nullptr, false, transmit_cgi_in, nullptr, nullptr, 0, 0},
    {"**eventhtmldatad.cgi**", nullptr, "text/html", false, eventhtmldata_cgi_in, nullptr, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"**notifyhtml.cgi**", nullptr, "text/html", true, g_F_n_NotifyHTMLCGIIn, nullptr, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"**systemlogdownloadd.cgi**", nullptr, "application/octet-stream", true, systemlogdownload_cgi_in, systemlogdownload_cgi_out, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"common/authentication.cgi**", nullptr, "text/plain", true, g_F_n_AuthenticationCGIIn, g_F_n_AuthenticationCGIOut, nullptr, 0, 0},
    {"config/keepalive.cgi**", nullptr, "text/plain", true, g_F_n_KeepaliveCGIIn, g_S_KeepaliveSetupCGIOut, g_F_n_DoBraskAuth, ACCESS_VIEWER, 0},
    {"common/info.cgi**", nullptr, "text/plain", true, g_F_n_InfoCGIIn, g_S_InfoCGIOut, nullptr, 0, 0},
    {"users/verify.cgi**", nullptr, "text/plain", true, g_F_n_VerifyCGIIn, g_S_VerifyCGIOut, g_F_n_DoBraskAuth, ACCESS_VIEWER, 0},
    {"config/camera_info.cgi**", nullptr, "text/plain", true, g_F_n_CameraInfoCGIIn, g_S_CameraInfoCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"config/datetime.cgi**", nullptr, "text/plain", true, g_F_n_DateTimeCGIIn, g_S_DateTimeCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"users/capability.cgi**", nullptr, "text/plain", true, g_F_n_CapabilityCGIIn, g_S_CapabilityCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"config/user_list.cgi**", nullptr, "text/plain", true, g_F_n_UserListCGIIn, g_S_UserListCGIOut, g_F_n_DoBraskAuth, ACCESS_SUPER, 0},
    {"config/user_mod.cgi**", nullptr, "text/plain", true, g_F_n_UserModCGIIn, g_S_UserModCGIOut, g_F_n_DoBraskAuth, ACCESS_SUPER, 0},
    {"config/user_del.cgi**", nullptr, "text/plain", true, g_F_n_UserDelCGIIn, g_S_UserDelCGIOut, g_F_n_DoBraskAuth, ACCESS_SUPER, 0},
    {"config/group_list.cgi**", nullptr, "text/plain", true, g_F_n_GroupListCGIIn, g_S_GroupListCGIOut, g_F_n_DoBraskAuth, ACCESS_SUPER, 0},
    {"config/stream_info.cgi**", nullptr, "text/plain", true, g_F_n_StreamInfoCGIIn, g_S_StreamInfoCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"users/stream_info.cgi**", nullptr, "text/plain", true, g_F_n_StreamInfoCGIIn, g_S_StreamInfoCGIOut, g_F_n_DoBraskAuth, ACCESS_VIEWER, 0},
    {"config/video_type.cgi**", nullptr, "text/plain", true, g_F_n_VideoTypeCGIIn, g_S_VideoTypeCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"config/video.cgi**", nullptr, "text/plain", true, g_F_n_VideoCGIIn, g_S_VideoCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"config/sensor_info.cgi**", nullptr, "text/plain", true, g_F_n_SensorInfoCGIIn, g_S_SensorInfoCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"config/sensor.cgi**", nullptr, "text/plain", true, g_F_n_SensorCGIIn, g_S_SensorCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"config/audio.cgi**", nullptr, "text/plain", true, g_F_n_AudioCGIIn, g_S_AudioCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"config/mic.cgi**", nullptr, "text/plain", true, g_F_n_MicCGIIn, g_S_MicCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"config/speaker.cgi**", nullptr, "text/plain", true, g_F_n_SpeakerCGIIn, g_S_SpeakerCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"config/sensor_reset.cgi**", nullptr, "text/plain", true, g_F_n_SensorResetCGIIn, g_S_SensorResetCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"config/irled.cgi**", nullptr, "text/plain", true, g_F_n_IRLEDCGIIn, g_S_IRLEDCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"config/icr.cgi**", nullptr, "text/plain", true, g_F_n_ICRCGIIn, g_S_ICRCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"config/stream_auth.cgi**", nullptr, "text/plain", true, g_F_n_StreamAuthCGIIn, g_S_StreamAuthCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"config/privacymask_info.cgi**", nullptr, "text/plain", true, g_F_n_PrivacyMaskInfoCGIIn, g_S_PrivacyMaskInfoCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"config/privacymask.cgi**", nullptr, "text/plain", true, g_F_n_PrivacyMaskCGIIn, g_S_PrivacyMaskCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"config/thermal_detection.cgi", nullptr, "text/plain", true, g_F_n_ThermalDetectionCGIIn, g_S_ThermalDetectionCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"config/ir_ill_dist.cgi**", nullptr, "text/plain", true, g_F_n_IRIllDistCGIIn, g_S_IRIllDistCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"config/network.cgi**", nullptr, "text/plain", true, g_F_n_NetworkCGIIn, g_S_NetworkCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"config/pppoe.cgi**", nullptr, "text/plain", true, g_F_n_PPPoECGIIn, g_S_PPPoECGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"config/ddns.cgi**", nullptr, "text/plain", true, g_F_n_DDNSCGIIn, g_S_DDNSCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"config/upnp.cgi**", nullptr, "text/plain", true, g_F_n_UPnPCGIIn, g_S_UPnPCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"config/httpport.cgi**", nullptr, "text/plain", true, g_F_n_HTTPPortCGIIn, g_S_HTTPPortCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"config/https.cgi**", nullptr, "text/plain", true, g_F_n_HTTPSCGIIn, g_S_HTTPSCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"config/acces_list.cgi**", nullptr, "text/plain", true, g_F_n_AccesListCGIIn, g_S_AccesListCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"config/acces.cgi**", nullptr, "text/plain", true, g_F_n_AccesCGIIn, g_S_AccesCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"config/motion.cgi**", nullptr, "text/plain", true, g_F_n_MotionCGIIn, g_S_MotionCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"cgi/admin/recorder.cgi**", nullptr, "application/xml", true, g_F_n_RecorderCGIIn, g_S_RecorderCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"cgi/admin/adv_snapshot_cont.cgi**", nullptr, "application/xml", true, g_F_n_AdvSnapshotCGIIn, g_S_AdvSnapshotCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"cgi/admin/adv_do.cgi**", nullptr, "application/xml", true, g_F_n_AdvDoCGIIn, g_S_AdvDoCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"config/audio_detection.cgi**", nullptr, "text/plain", true, g_F_n_AudioDetectionCGIIn, g_S_AudioDetectionCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"users/env_sound_lv.cgi**", nullptr, "text/plain", true, g_F_n_EnvSoundLvCGIIn, g_S_EnvSoundLvCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"cgi/admin/videoclip.cgi**", nullptr, "application/xml", true, g_F_n_VideoClipCGIIn, g_S_VideoClipCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"config/io.cgi**", nullptr, "text/plain", true, g_F_n_IOCGIIn, g_S_IOCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"config/firmwareupgrade.cgi**", nullptr, "text/plain", true, g_F_n_FirmwareUpgradeCGIIn, g_S_FirmwareUpgradeCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"config/system_reboot.cgi**", nullptr, "text/plain", true, g_F_n_SysRebootCGIIn, g_S_SysRebootCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"config/system_reset.cgi**", nullptr, "text/plain", true, g_F_n_SysResetCGIIn, g_S_SysResetCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"config/timestamp.cgi**", nullptr, "text/plain", true, g_F_n_TimeStampCGIIn, g_S_TimeStampCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"config/scheduled_reboot.cgi**", nullptr, "text/plain", true, g_F_n_ScheduledRebootCGIIn, g_S_ScheduledRebootCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"config/sdcard.cgi**", nullptr, "text/plain", true, g_F_n_SDCardCGIIn, g_S_SDCardCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"config/sdcard_format.cgi**", nullptr, "text/plain", true, g_F_n_SDCardFormatCGIIn, g_S_SDCardFormatCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"config/sdcard_list.cgi**", nullptr, "text/plain", true, g_F_n_SDCardListCGIIn, g_S_SDCardListCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"config/sdcard_download.cgi**", nullptr, nullptr, true, g_F_n_SDCardDownloadCGIIn, nullptr, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"config/sdcard_delete.cgi**", nullptr, "text/plain", true, g_F_n_SDCardDeleteCGIIn, g_S_SDCardDeleteCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"config/syslog.cgi**", nullptr, "text/plain", true, g_F_n_SysLogCGIIn, g_S_SysLogCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"config/event_log.cgi**", nullptr, "text/plain", true, g_F_n_EventLogCGIIn, g_S_EventLogCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"image/jpeg.cgi**", nullptr, nullptr, false, g_F_n_ImgJPEGCGIIn, nullptr, g_F_n_DoBraskAuth, ACCESS_VIEWER, 0},
    {"image2/jpeg.cgi**", nullptr, nullptr, false, g_F_n_ImgJPEGCGIIn, nullptr, do_auth, ACCESS_VIEWER, 0},
    {"video/mjpg.cgi**", nullptr, nullptr, false, g_F_n_VideoJPEGCGIIn, nullptr, g_F_n_DoBraskAuth, ACCESS_VIEWER, 0},
    {"audio/QRAS.cgi**", nullptr, nullptr, false, g_F_n_QRASPCMCGIIn, nullptr, g_F_n_DoBraskAuth, ACCESS_VIEWER, 0},
    {"video/video.cgi**", nullptr, nullptr, false, g_F_n_VideoQRVSCGIIn, nullptr, g_F_n_DoBraskAuth, ACCESS_VIEWER, 0},
    {"dev/speaker.cgi**", "dev/speaker2.cgi**", nullptr, false, g_F_n_DevSpeakerCGIIn, nullptr, g_F_n_DoBraskAuth, ACCESS_VIEWER, 0},
    {"video/QRVS-H264.cgi**", nullptr, nullptr, false, g_F_n_VideoQRVSH264CGIIn, nullptr, g_F_n_DoBraskAuth, ACCESS_VIEWER, 0},
    {"video/QRVS-H265.cgi**", nullptr, nullptr, false, g_F_n_VideoQRVSH265CGIIn, nullptr, g_F_n_DoBraskAuth, ACCESS_VIEWER, 0},
    {"audio/QRAS-ULAW.cgi**", nullptr, nullptr, false, g_F_n_QRASULAWCGIIn, nullptr, g_F_n_DoBraskAuth, ACCESS_VIEWER, 0},
    {"audio/QRAS-AAC.cgi**", nullptr, nullptr, false, g_F_n_QRASAACCGIIn, nullptr, g_F_n_DoBraskAuth, ACCESS_VIEWER, 0},
    {"audio/audio.cgi**", nullptr, nullptr, false, g_F_n_QRASCGIIn, nullptr, g_F_n_DoBraskAuth, ACCESS_VIEWER, 0},
    {"common/dgtalkie_info.cgi**", nullptr, "text/plain", true, g_F_n_DGTTalkIEInfoCGIIn, g_S_DGTTalkIEInfoCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"config/ptz_info.cgi**", "ptz/ptz_info.cgi**", "text/plain", true, g_F_n_PTZInfoCGIIn, g_S_PTZInfoCGIOut, g_F_n_DoBraskAuth, ACCESS_PTZ, 0},
    {"config/ptz_pos.cgi**", "ptz/ptz_pos.cgi**", "text/plain", true, g_F_n_PTZPosCGIIn, g_S_PTZPosCGIOut, g_F_n_DoBraskAuth, ACCESS_PTZ, 0},
    {"config/ptz_move.cgi**", "ptz/ptz_move.cgi**", "text/plain", true, g_F_n_PTZMoveCGIIn, g_S_PTZMoveCGIOut, g_F_n_DoBraskAuth, ACCESS_PTZ, 0},
    {"config/ptz_move_rel.cgi**", "ptz/ptz_move_rel.cgi**", "text/plain", true, g_F_n_PTZMoveRelCGIIn, g_S_PTZMoveRelCGIOut, g_F_n_DoBraskAuth, ACCESS_PTZ, 0},
    {"config/ptz_home.cgi**", "ptz/ptz_home.cgi**", "text/plain", true, g_F_n_PTZHomeCGIIn, g_S_PTZHomeCGIOut, g_F_n_DoBraskAuth, ACCESS_PTZ, 0},
    {"config/focus_type.cgi**", "ptz/focus_type.cgi**", "text/plain", true, g_F_n_FocusTypeCGIIn, g_S_FocusTypeCGIOut, g_F_n_DoBraskAuth, ACCESS_PTZ, 0},
    {"config/manual_focus.cgi**", "ptz/manual_focus.cgi**", "text/plain", true, g_F_n_ManualFocusCGIIn, g_S_ManualFocusCGIOut, g_F_n_DoBraskAuth, ACCESS_PTZ, 0},
    {"config/ptz_privilege.cgi**", nullptr, "text/plain", true, g_F_n_PTZPrivilegeCGIIn, g_S_PTZPrivilegeCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},  // who may drive the lens is an administrator's choice
    {"config/focus_info.cgi**", "ptz/focus_info.cgi**", "text/plain", true, g_F_n_FocusInfoCGIIn, g_S_FocusInfoCGIOut, g_F_n_DoBraskAuth, ACCESS_PTZ, 0},
    {"config/focus_pos.cgi**", "ptz/focus_pos.cgi**", "text/plain", true, g_F_n_FocusPosCGIIn, g_S_FocusPosCGIOut, g_F_n_DoBraskAuth, ACCESS_PTZ, 0},
    {"config/focus_act.cgi**", "ptz/focus_act.cgi**", "text/plain", true, g_F_n_FocusActCGIIn, g_S_FocusActCGIOut, g_F_n_DoBraskAuth, ACCESS_PTZ, 0},
    {"config/ptz_direction.cgi**", "ptz/ptz_direction.cgi**", "text/plain", true, g_F_n_PTZDirectionCGIIn, g_S_PTZDirectionCGIOut, g_F_n_DoBraskAuth, ACCESS_PTZ, 0},
    {"cgi/ptdc.cgi**", nullptr, "application/xml", true, g_F_n_QELTPTDCCGIIn, g_S_QELTPTDCCGIOut, g_F_n_DoBraskAuth, ACCESS_PTZ, 0},
    {"config/digital_ptz_pos.cgi**", nullptr, "text/plain", true, g_F_n_DPTZPosCGIIn, g_S_DPTZPosCGIOut, g_F_n_DoBraskAuth, ACCESS_PTZ, 0},
    {"config/digital_ptz_preset.cgi**", nullptr, "text/plain", true, g_F_n_DPTZPresetCGIIn, g_S_DPTZPresetCGIOut, g_F_n_DoBraskAuth, ACCESS_PTZ, 0},
    {"config/digital_ptz_move.cgi**", nullptr, "text/plain", true, g_F_n_DPTZMoveCGIIn, g_S_DPTZMoveCGIOut, g_F_n_DoBraskAuth, ACCESS_PTZ, 0},
    {"config/digital_ptz_move_rel.cgi**", nullptr, "text/plain", true, g_F_n_DPTZMoveRelCGIIn, g_S_DPTZMoveRelCGIOut, g_F_n_DoBraskAuth, ACCESS_PTZ, 0},
    {"config/digital_ptz_autopan.cgi**", nullptr, "text/plain", true, g_F_n_DPTZAutoPanCGIIn, g_S_DPTZAutoPanCGIOut, g_F_n_DoBraskAuth, ACCESS_PTZ, 0},
    {"config/digital_ptz_sequence.cgi**", nullptr, "text/plain", true, g_F_n_DPTZTourCGIIn, g_S_DPTZTourCGIOut, g_F_n_DoBraskAuth, ACCESS_PTZ, 0},
    {"config/digital_ptz_sequence_list.cgi**", nullptr, "text/plain", true, g_F_n_DPTZTourListCGIIn, g_S_DPTZTourListCGIOut, g_F_n_DoBraskAuth, ACCESS_PTZ, 0},
    {"config/digital_ptz_preset_list.cgi**", nullptr, "text/plain", true, g_F_n_DPTZPresetListCGIIn, g_S_DPTZPresetListCGIOut, g_F_n_DoBraskAuth, ACCESS_PTZ, 0},
    {"config/digital_ptz_direction.cgi**", nullptr, "text/plain", true, g_F_n_DPTZDirectionCGIIn, g_S_DPTZDirectionCGIOut, g_F_n_DoBraskAuth, ACCESS_PTZ, 0},
    {"config/notify.cgi**", "users/notify.cgi**", "text/plain", true, g_F_n_NotifyCGIIn, nullptr, g_F_n_DoBraskAuth, ACCESS_VIEWER, 0},
    {"config/notify_stream.cgi**", "users/notify_stream.cgi**", "text/plain", true, g_F_n_NotifyStreamCGIIn, nullptr, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"config/rtspurl.cgi**", nullptr, "text/plain", true, g_F_n_RTSPURLCGIIn, g_S_RTSPURLCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"image/dms.cgi**", nullptr, nullptr, false, g_F_n_DmsJPEGCGIIn, nullptr, g_F_n_DoBraskAuth, ACCESS_VIEWER, 0},
    {"config/ioreconfig.cgi**", nullptr, "text/plain", true, g_F_n_IOReconfigCGIIn, g_S_IOReconfigCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"config/eventsetup.cgi**", nullptr, "text/plain", true, g_F_n_EventSetupCGIIn, g_S_EventSetupCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"cgi/admin/server.cgi**", nullptr, "application/json", true, g_F_n_ServerCGIIn, g_S_ServerCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"cgi/admin/media.cgi**", nullptr, "application/json", true, g_F_n_MediaCGIIn, g_S_MediaCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"cgi/admin/event_rule.cgi**", nullptr, "application/json", true, g_F_n_EventruleCGIIn, g_S_EventruleCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"cgi/admin/recording.cgi**", nullptr, "application/json", true, g_F_n_RecordingCGIIn, g_S_RecordingCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"greece/zeus**", nullptr, "text/plain", true, g_F_n_GreeceZeusCGIIn, g_F_n_GreeceZeusCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"greece/rhea**", nullptr, "text/plain", true, g_F_n_GreeceRheaCGIIn, g_F_n_GreeceRheaCGIOut, g_F_n_DoBraskAuth, ACCESS_ADMIN, 0},
    {"newui/css/lc_en_us.css", nullptr, "text/css", false, do_file_preprocess, do_file_with_thread, nullptr, 0, 0},
    {"newui/css/style.css", nullptr, "text/css", false, do_file_preprocess, do_file_with_thread, nullptr, 0, 0},
    {"js/jquery.js", nullptr, "text/javascript", false, do_file_preprocess, do_file_with_thread, nullptr, 0, 0},
    {"js/Kirop.js", nullptr, "text/javascript", false, do_file_preprocess, do_file_with_thread, nullptr, 0, 0},
    {"js/AES.js", nullptr, "text/javascript", false, do_file_preprocess, do_file_with_thread, nullptr, 0, 0},
    {"newui/js/panoviewer.js", nullptr, "text/javascript", false, do_file_preprocess, do_file_with_thread, nullptr, 0, 0},
    {"newui/js/common.js", nullptr, "text/javascript", false, do_file_preprocess, do_file_with_thread, nullptr, 0, 0},
    {"newui/js/Brask.js", nullptr, "text/javascript", false, do_file_preprocess, do_file_with_thread, nullptr, 0, 0},
    {"js/setInnerHTML.js", nullptr, "text/javascript", false, do_file_preprocess, do_file_with_thread, nullptr, 0, 0},
    {"js/function.js", nullptr, "text/javascript", false, do_file_preprocess, do_file_with_thread, nullptr, 0, 0},
    {"js/hmac_md5.js", nullptr, "text/javascript", false, do_file_preprocess, do_file_with_thread, nullptr, 0, 0},
    {"js/lang_de_de.js", nullptr, "text/javascript", false, do_file_preprocess, do_file_with_thread, nullptr, 0, 0},
    {"js/lang_en_us.js", nullptr, "text/javascript", false, do_file_preprocess, do_file_with_thread, nullptr, 0, 0},
    {"js/lang_es_es.js", nullptr, "text/javascript", false, do_file_preprocess, do_file_with_thread, nullptr, 0, 0},
    {"js/lang_fr_fr.js", nullptr, "text/javascript", false, do_file_preprocess, do_file_with_thread, nullptr, 0, 0},
    {"js/lang_it_it.js", nullptr, "text/javascript", false, do_file_preprocess, do_file_with_thread, nullptr, 0, 0},
    {"js/lang_zh_tw.js", nullptr, "text/javascript", false, do_file_preprocess, do_file_with_thread, nullptr, 0, 0},
    {"**.dmg", nullptr, "application/octet-stream", false, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"**.exe", nullptr, "application/octet-stream", false, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"**.cab", nullptr, "application/octet-stream", false, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"**.css", nullptr, "text/css", false, do_file_preprocess, do_file_with_thread, nullptr, 0, 0},
    {"**.gif", nullptr, "image/gif", false, do_file_preprocess, do_file_with_thread, nullptr, 0, 0},
    {"**.jpg", nullptr, "image/jpeg", false, do_file_preprocess, do_file_with_thread, nullptr, 0, 0},
    {"**.png", nullptr, "image/png", false, do_file_preprocess, do_file_with_thread, nullptr, 0, 0},
    {"**.js", nullptr, "text/javascript", false, do_file_preprocess, do_file_with_thread, nullptr, 0, 0},
};

static_assert(std::size(kBraskWebRows) == kBraskWebHandlerRows);
static_assert(std::size(kKiropRows) == kKiropHandlerRows);

MimeHandlerRow filled_row(const char *table, const MimeRowData &r)
{
    return camcgi::filled_mime_row(table, r, vg_sNoCache);
}

// Filled once when the library is loaded, before the host can dispatch anything.
[[maybe_unused]] const bool g_tables_filled = [] {
    camcgi::fill_table("vg_tMimeBraskWebHandlers", kBraskWebRows, vg_tMimeBraskWebHandlers, camcgi::kMimeEndRow, filled_row);
    camcgi::fill_table("vg_tMimeKiropHandlers", kKiropRows, vg_tMimeKiropHandlers, camcgi::kMimeEndRow, filled_row);
    camcgi::prepare_row_search(vg_tMimeBraskWebHandlers, camcgi::offers_custom_urls);
    camcgi::prepare_row_search(vg_tMimeKiropHandlers, camcgi::offers_custom_urls);
    return true;
}();
}  // namespace

namespace camcgi {
std::span<const MimeRowData> brask_web_rows()
{
    return kBraskWebRows;
}

std::span<const MimeRowData> kirop_rows()
{
    return kKiropRows;
}
}  // namespace camcgi
