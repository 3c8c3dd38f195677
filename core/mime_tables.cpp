// The first flavour's two dispatch tables: pages, and CGIs, streams and files. Each row:
// pattern, alternative, MIME type, no-cache or not, input, output, authentication, level, www_mode.
// Rows are searched from the top and the first match wins: a row stands before any later row
// whose pattern also matches its name, and the wildcard rows stand last.
//
// Wiring a newly built handler: declare it in its family's header (one header per family, such
// as settings/param_cgis.h), include that header below, and replace NOT_BUILT(name) in its row
// by name. A row with a marker left answers 404; the marked-rows test lists what is left.
#include "core/mime_tables.h"

#include "camera/fisheye.h"
#include "camera/image_defaults.h"
#include "camera/lens_xml.h"
#include "camera/osd_cgis.h"
#include "camera/ptz_cgi.h"
#include "core/http_auth.h"
#include "core/page_tree.h"
#include "core/row_search.h"
#include "core/table_fill.h"
#include "core/upload.h"
#include "settings/account_cgis.h"
#include "settings/backup_restore.h"
#include "settings/certificates.h"
#include "settings/config_mng.h"
#include "settings/firmware_cgis.h"
#include "settings/ip_filter.h"
#include "settings/maintenance_cgis.h"
#include "settings/onvif_profiles.h"
#include "settings/param_cgis.h"
#include "settings/self_test.h"
#include "settings/small_cgis.h"
#include "settings/vpn_8021x.h"
#include "streams/camera_audio.h"
#include "streams/detector_pushes.h"
#include "streams/event_html_push.h"
#include "streams/hls.h"
#include "streams/io_cgis.h"
#include "streams/live_cgis.h"
#include "streams/talkback_cgis.h"
#include "streams/trigger_cgis.h"
#include "storage/folder_list.h"
#include "storage/iscsi_cgi.h"
#include "storage/playback.h"
#include "storage/recording_cgis.h"

#include <iterator>

namespace camcgi {

extern "C" {
CAMCGI_EXPORT extern const char no_cache[] = "Cache-Control: no-cache,no-store\r\nPragma: no-cache\r\nExpires: 0";
CAMCGI_EXPORT extern const char cache[] = "Cache-Control: max-age=3600, must-revalidate";

CAMCGI_EXPORT MimeHandlerRow mime_web_handlers[kWebHandlerRows + 1];
CAMCGI_EXPORT MimeHandlerRow mime_handlers[kCgiHandlerRows + 1];
}

namespace {
const MimeRowData kWebRows[] = {
    {"index.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"asp/setlogin.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"3Gipcam.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"asp/3Gsetting.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"asp/3Gzoomin.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"asp/ATETesting.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 0},
    {"asp/set.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 0},
    {"asp/FullSet.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 0},
    {"asp/https.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 1},
    {"asp/network.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 1},
    {"asp/wireless.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 0},
    {"asp/ddns.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 1},
    {"asp/sip.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 1},
    {"asp/pppoe.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 1},
    {"asp/streaming.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 1},
    {"asp/upnp.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 1},
    {"asp/bonjour.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 1},
    {"asp/onvif.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 1},
    {"asp/gb28181.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 1},
    {"asp/ipfilter.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 1},
    {"asp/ipnotify.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 1},
    {"asp/image.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 1},
    {"asp/scn.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 0},
    {"asp/exposure.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 1},
    {"asp/focus.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 0},
    {"asp/ptzsetting.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 0},
    {"asp/preset.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 0},
    {"asp/fisheyepreset.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 0},
    {"asp/tour.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 0},
    {"asp/system.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 1},
    {"asp/datetime.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 0},
    {"asp/osd.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 0},
    {"asp/toppage.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_VIEWER, 0},
    {"asp/header_right.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_VIEWER, 0},
    {"asp/header_left.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_VIEWER, 0},
    {"asp/header_mid.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_VIEWER, 0},
    {"asp/view.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_VIEWER, 0},
    {"play_mjpeg.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_VIEWER, 0},
    {"asp/maintenance.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_SUPER, 1},
    {"asp/qeltptz.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_SUPER, 1},
    {"asp/user.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_SUPER, 0},
    {"asp/sd.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 1},
    {"asp/samba.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 1},
    {"asp/profile.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 0},
    {"asp/audio.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 1},
    {"asp/email.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 1},
    {"asp/ftp.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 1},
    {"asp/tcp.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 1},
    {"asp/http.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 1},
    {"asp/roi.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 0},
    {"asp/motionloader.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 0},
    {"asp/cellmotionmain.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 0},
    {"asp/cellmotion.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 0},
    {"asp/motion.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 0},
    {"asp/wizard_zirud_setup2.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 0},
    {"asp/motionmain.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 0},
    {"asp/mo.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 0},
    {"asp/event.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 0},
    {"asp/portstatus.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 0},
    {"asp/portstatusmain.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 0},
    {"asp/ipv6.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 1},
    {"asp/recording.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 0},
    {"asp/record.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 0},
    {"asp/continuousrecording.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 0},
    {"asp/privacymask.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 0},
    {"factory.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_SUPER, 1},
    {"asp/factory_item.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_SUPER, 1},
    {"asp/factory_mac.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_SUPER, 1},
    {"asp/colormenu.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 1},
    {"asp/continuousrecordinglist.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 0},
    {"asp/progress.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, nullptr, 0, 1},
    {"edevicedesc.xml", nullptr, "text/xml", true, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"asp/play.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 1},
    {"asp/overlayimage.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 0},
    {"asp/networkshare.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 1},
    {"asp/tamperingmain.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 1},
    {"asp/tampering.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 1},
    {"asp/colordetection.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 1},
    {"asp/focusdetection.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 1},
    {"asp/brightnessdetection.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 1},
    {"asp/audiodetection.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 1},
    {"asp/audiodetectionmain.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 1},
    {"asp/facedetection.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 0},
    {"asp/facedetectionmain.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 0},
    {"asp/mobilephonenotify.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 0},
    {"asp/onvifprofile.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 0},
    {"asp/aoi.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 0},
    {"asp/snmp.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 1},
    {"asp/crosslinemain.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 0},
    {"asp/crossline.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 0},
    {"asp/objdetectionmain.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 0},
    {"asp/objdetection.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 0},
    {"asp/vmdmain.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 1},
    {"asp/vmd.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 1},
    {"asp/QoS.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 1},
    {"asp/CoS.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 1},
    {"asp/pemuriod.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 1},
    {"asp/pemurifd.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 1},
    {"asp/pemurita.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 1},
    {"asp/pemuridis.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 1},
    {"asp/pixelcounter.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 1},
    {"asp/testmain.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 0},
    {"asp/openvpn.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 0},
    {"asp/8021x.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 1},
    {"asp/advancedimage.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 1},
    {"asp/iSCSI.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 1},
    {"asp/audiofile.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 1},
    {"asp/sdfile.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 1},
    {"asp/swiper.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 0},
    {"asp/test.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 0},
    {"asp/hls.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 0},
    {"asp/timelapse.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 0},
    {"asp/timelapsefile.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 0},
    {"admin/*.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 0},
    {"viewer/*.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_VIEWER, 0},
    {"root/*.asp", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_SUPER, 0},
    {"**.asp**", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_ADMIN, 0},
};

const MimeRowData kCgiRows[] = {
    {"**folderlist.cgi**", nullptr, "text/plain", true, g_F_n_Folderlist_cgi_in, g_F_n_Folderlist_cgi_out, do_auth, ACCESS_ADMIN, 0},
    {"**recordlist.cgi**", nullptr, "text/html", true, recordlist_cgi_in, recordlist_cgi_out, do_auth, ACCESS_ADMIN, 0},
    {"**autoupdate.cgi**", nullptr, "text/html", true, autoupdate_cgi_in, autoupdate_cgi_out, do_auth, ACCESS_SUPER, 0},
    {"**bind.cgi**", nullptr, "text/plain", true, bind_cgi_in, bind_cgi_out, nullptr, ACCESS_VIEWER, 0},
    {"**innerconfigptz.cgi**", nullptr, nullptr, true, innerparam_cgi_in, ptzconfig_cgi_out, do_param_fields_auth, ACCESS_ADMIN, 0},
    {"**getparam.cgi**", nullptr, "text/plain", true, getparam_cgi_in, getparam_cgi_out, do_param_auth, ACCESS_ADMIN, 0},
    {"**configptz.cgi**", "**ptzconfig.cgi**", "text/html", true, ptzconfig_cgi_in, ptzconfig_cgi_out, do_auth, ACCESS_PTZ, 0},
    {"**openvpnconfig.cgi**", nullptr, "text/html", true, openvpnconfig_cgi_in, openvpnconfig_cgi_out, do_auth, ACCESS_SUPER, 0},
    {"**8021xconfig.cgi**", nullptr, "text/html", true, IEEE8021Xconfig_cgi_in, IEEE8021Xconfig_cgi_out, do_auth, ACCESS_SUPER, 0},
    {"**innerconfig.cgi**", nullptr, nullptr, true, innerparam_cgi_in, param_cgi_out, do_param_auth, ACCESS_ADMIN, 0},
    {"**config.cgi**", "**param.cgi**", nullptr, true, param_cgi_in, param_cgi_out, do_param_auth, ACCESS_ADMIN, 0},
    {"**onvif.cgi**", nullptr, nullptr, true, onvif_cgi_in, onvif_cgi_out, do_param_fields_auth, ACCESS_ADMIN, 0},
    {"**userdeftext.cgi**", nullptr, nullptr, true, userdeftext_cgi_in, userdeftext_cgi_out, do_param_fields_auth, ACCESS_ADMIN, 0},
    {"**message.cgi**", nullptr, "text/plain", true, message_cgi_in, message_cgi_out, nullptr, 0, 0},
    {"**setparam.cgi**", nullptr, "text/plain", true, setparam_cgi_in, setparam_cgi_out, do_param_auth, ACCESS_ADMIN, 0},
    // The picture replaces the camera's overlay: the super user its row names, not the level its fields would give.
    {"**overlayimage.cgi**", nullptr, "text/html", true, overlayimage_cgi_in, overlayimage_cgi_out, do_auth, ACCESS_SUPER, 0},
    {"**setosd.cgi**", nullptr, "text/plain", true, setosd_cgi_in, setosd_cgi_out, do_auth, ACCESS_ADMIN, 0},
    {"**test.cgi**", nullptr, "application/x-javascript", true, test_cgi_in, test_cgi_out, do_auth, ACCESS_ADMIN, 0},
    {"**ptz.cgi**", nullptr, "text/html", true, ptz_cgi_in, ptz_cgi_out, do_auth, ACCESS_PTZ, 0},
    {"**fisheyectrl.cgi**", nullptr, "text/html", true, fisheyectrl_cgi_in, fisheyectrl_cgi_out, do_auth, ACCESS_PTZ, 0},
    {"**querylogin.cgi**", nullptr, "text/plain", true, querylogin_cgi_in, querylogin_cgi_out, do_auth, ACCESS_VIEWER, 0},
    {"**queryptzlogin.cgi**", nullptr, "text/plain", true, queryptzlogin_cgi_in, querylogin_cgi_out, do_auth, ACCESS_ADMIN, 0},
    {"**virtualinput.cgi**", nullptr, "text/plain", true, virtualinput_cgi_in, virtualinput_cgi_out, do_auth, ACCESS_ADMIN, 0},
    {"**input.cgi**", nullptr, "text/plain", true, input_cgi_in, input_cgi_out, do_auth, ACCESS_ADMIN, 0},
    {"**output.cgi**", nullptr, "text/plain", true, output_cgi_in, output_cgi_out, do_auth, ACCESS_ADMIN, 0},
    {"**innerusrgrp.cgi**", "**innerpwdgrp.cgi**", "text/html", true, innerparam_cgi_in, pwdgrp_cgi_out, do_auth, ACCESS_SUPER, 0},
    {"**playwav.cgi**", nullptr, nullptr, false, playwav_cgi_in, playwav_cgi_out, nullptr, 0, 0},
    {"**initialusrgrp.cgi**", "**initialpwdgrp.cgi**", "text/html", true, initialpwdgrp_cgi_in, initialpwdgrp_cgi_out, nullptr, 0, 0},
    {"**usrgrp.cgi**", "**pwdgrp.cgi**", "text/html", true, pwdgrp_cgi_in, pwdgrp_cgi_out, do_auth, ACCESS_SUPER, 0},
    {"**changehttpport.cgi**", nullptr, nullptr, false, changehttpport_cgi_in, nullptr, nullptr, 0, 0},
    {"**hardfactorydefault.cgi**", nullptr, "text/html", true, hardfactorydefault_cgi_in, hardfactorydefault_cgi_out, do_auth, ACCESS_SUPER, 0},
    {"**factorydefault.cgi**", nullptr, "text/html", true, factorydefault_cgi_in, factorydefault_cgi_out, do_auth, ACCESS_SUPER, 0},
    {"**backup.cgi**", nullptr, "application/octet-stream", false, backup_cgi_in, backup_cgi_out, do_auth, ACCESS_SUPER, 0},
    {"**restore.cgi**", nullptr, "text/html", true, restore_cgi_in, restore_cgi_out, do_auth, ACCESS_SUPER, 0},
    {"**restorefile.cgi**", nullptr, "text/plain", true, restorefile_cgi_in, restorefile_cgi_out, do_auth, ACCESS_SUPER, 0},
    {"**reqfwupgrade.cgi**", nullptr, "text/html", true, pnp_firmwareupgrade_cgi_in, nullptr, do_auth, ACCESS_SUPER, 0},
    {"**firmwareupgrade.cgi**", "**fwupgrade.cgi**", "text/html", true, firmwareupgrade_cgi_in, firmwareupgrade_cgi_out, do_auth, ACCESS_SUPER, 0},
    {"**reboot.cgi**", "**restart.cgi**", "text/html", true, restart_cgi_in, restart_cgi_out, do_auth, ACCESS_SUPER, 0},
    {"**serverreport.cgi**", nullptr, "text/plain", true, serverreport_cgi_in, serverreport_cgi_out, do_auth, ACCESS_ADMIN, 0},
    {"**connectionlog.cgi**", nullptr, "text/plain", true, connectionlog_cgi_in, connectionlog_cgi_out, do_auth, ACCESS_ADMIN, 0},
    {"**systemlog.cgi**", nullptr, "text/plain", true, systemlog_cgi_in, systemlog_cgi_out, do_auth, ACCESS_ADMIN, 0},
    {"**systemlogdownload.cgi**", nullptr, "application/octet-stream", true, systemlogdownload_cgi_in, systemlogdownload_cgi_out, do_auth, ACCESS_ADMIN, 0},
    {"**resolution.cgi**", "**imagesize.cgi**", "text/plain", true, imagesize_cgi_in, imagesize_cgi_out, do_auth, ACCESS_VIEWER, 0},
    {"**videostatus.cgi**", nullptr, "text/plain", true, videostatus_cgi_in, videostatus_cgi_out, do_auth, ACCESS_VIEWER, 0},
    // Resetting the analytics is an administrator's change, not a viewer's.
    {"**pemurivadefault.cgi**", nullptr, "text/plain", true, pemurivadefault_cgi_in, pemurivadefault_cgi_out, do_auth, ACCESS_ADMIN, 0},
    {"**kvd.cgi**", nullptr, "text/plain", true, kvd_cgi_in, kvd_cgi_out, do_auth, ACCESS_ADMIN, 0},  // it sets where recordings go
    {"**image.jpg**", nullptr, nullptr, false, image_jpg_in, nullptr, do_auth, ACCESS_VIEWER, 0},
    {"**image.cgi**", nullptr, nullptr, false, image_cgi_in, nullptr, do_auth, ACCESS_VIEWER, 0},
    {"**video.mjpg**", nullptr, nullptr, false, video_mjpg_in, nullptr, do_auth, ACCESS_VIEWER, 0},
    {"**restart_stream.cgi**", nullptr, "text/plain", true, restart_stream_cgi_in, restart_stream_cgi_out, do_auth, ACCESS_VIEWER, 0},
    {"**stream.cgi**", nullptr, nullptr, false, stream_cgi_in, nullptr, do_auth, ACCESS_VIEWER, 0},
    {"**jpegvideo.cgi**", nullptr, nullptr, false, jpegvideo_cgi_in, nullptr, do_auth, ACCESS_VIEWER, 0},
    {"**video.cgi**", nullptr, nullptr, false, video_cgi_in, nullptr, do_auth, ACCESS_VIEWER, 0},
    {"**videobase64.cgi**", nullptr, nullptr, false, videobase64_cgi_in, nullptr, do_auth, ACCESS_VIEWER, 0},
    {"**video.sdp**", nullptr, "text/plain", true, video_sdp_in, video_sdp_out, do_auth, ACCESS_VIEWER, 0},
    {"**media.sdp**", nullptr, "text/plain", true, media_sdp_in, media_sdp_out, do_auth, ACCESS_VIEWER, 0},
    {"**mpeg4_statistics.cgi**", nullptr, "text/plain", true, mpeg4_statistics_cgi_in, mpeg4_statistics_cgi_out, do_auth, ACCESS_VIEWER, 0},
    {"**motion.cgi**", "**motiondata.cgi**", nullptr, false, motiondata_cgi_in, nullptr, do_auth, ACCESS_VIEWER, 0},
    {"**audiodetection.cgi**", "**audiodetectiondata.cgi**", nullptr, false, audiodetectiondata_cgi_in, nullptr, do_auth, ACCESS_VIEWER, 0},
    {"**facedetection.cgi**", "**facedetectiondata.cgi**", nullptr, false, facedetectiondata_cgi_in, nullptr, do_auth, ACCESS_VIEWER, 0},
    {"**vmd.cgi**", "**vmddata.cgi**", nullptr, false, vmddata_cgi_in, nullptr, do_auth, ACCESS_VIEWER, 0},
    {"**cameratampering.cgi**", "**cameratamperingdata.cgi**", nullptr, false, cameratamperingdata_cgi_in, nullptr, do_auth, ACCESS_VIEWER, 0},
    {"**crosslinedetection.cgi**", "**crosslinedetectiondata.cgi**", nullptr, false, crosslinedetectiondata_cgi_in, nullptr, do_auth, ACCESS_VIEWER, 0},
    {"**objdetection.cgi**", "**objdetectiondata.cgi**", nullptr, false, objdetectiondata_cgi_in, nullptr, do_auth, ACCESS_VIEWER, 0},
    {"**modata.cgi**", nullptr, nullptr, false, motiondata_cgi_in, nullptr, do_auth, ACCESS_VIEWER, 0},
    {"**ipfilter.cgi**", nullptr, "text/html", true, ipfilter_cgi_in, ipfilter_cgi_out, do_auth, ACCESS_ADMIN, 0},
    {"**toserver.cgi**", "**transmit.cgi**", nullptr, false, transmit_cgi_in, nullptr, nullptr, 0, 0},
    {"**ctrlserveraudioout.cgi**", nullptr, nullptr, false, ctrlserveraudioout_cgi_in, nullptr, nullptr, 0, 0},
    // Reflashes the PTZ device: the super user's, not the PTZ right of the rows around it.
    {"**ptzupdate.cgi**", nullptr, "text/plain", true, ptzupdate_cgi_in, ptzupdate_cgi_out, do_auth, ACCESS_SUPER, 0},
    {"**ptzadmin.cgi**", nullptr, "text/plain", true, ptzadmin_cgi_in, ptzadmin_cgi_out, do_auth, ACCESS_PTZ, 0},
    {"**ptzparam.cgi**", nullptr, "text/plain", true, ptzparam_cgi_in, ptzparam_cgi_out, do_auth, ACCESS_PTZ, 0},
    {"**ptzqueue.cgi**", nullptr, "text/plain", true, ptzqueue_cgi_in, ptzqueue_cgi_out, do_auth, ACCESS_PTZ, 0},
    {"**cmd.cgi**", nullptr, "text/plain", true, cmd_cgi_in, cmd_cgi_out, do_auth, ACCESS_ADMIN, 0},
    {"**gettime.cgi**", nullptr, "text/html", true, gettime_cgi_in, gettime_cgi_out, nullptr, 0, 0},
    {"**time.cgi**", "**date.cgi**", "text/html", true, date_cgi_in, date_cgi_out, do_auth, ACCESS_ADMIN, 0},
    {"**fromserver.cgi**", "**receive.cgi**", nullptr, false, receive_cgi_in, nullptr, do_auth, ACCESS_VIEWER, 0},
    {"**port.cgi**", nullptr, "text/plain", true, port_cgi_in, port_cgi_out, do_auth, ACCESS_ADMIN, 0},
    {"**listcontinuous.cgi**", nullptr, "text/xml", true, listcontinuous_cgi_in, listcontinuous_cgi_out, do_auth, ACCESS_ADMIN, 0},
    {"**recoverrecordinglist.cgi**", nullptr, "text/html", true, recoverrecordinglist_cgi_in, recoverrecordinglist_cgi_out, do_auth, ACCESS_ADMIN, 0},
    {"**list.cgi**", nullptr, "text/xml", true, list_cgi_in, list_cgi_out, do_auth, ACCESS_ADMIN, 0},
    {"**playcontinuousmp4.cgi**", nullptr, "video/mp4", false, playcontinuousmp4_cgi_in, playcontinuousmp4_cgi_out, do_auth, ACCESS_ADMIN, 0},
    {"**playcontinuous.cgi**", nullptr, "application/octet-stream", false, playcontinuous_cgi_in, playcontinuous_cgi_out, do_auth, ACCESS_ADMIN, 0},
    {"**playmp4.cgi**", nullptr, "video/mp4", false, playmp4_cgi_in, playmp4_cgi_out, do_auth, ACCESS_ADMIN, 0},
    {"**play.cgi**", nullptr, "application/octet-stream", false, play_cgi_in, play_cgi_out, do_auth, ACCESS_ADMIN, 0},
    {"**removecontinuous.cgi**", nullptr, "text/xml", true, removecontinuous_cgi_in, removecontinuous_cgi_out, do_auth, ACCESS_ADMIN, 0},
    {"**remove.cgi**", nullptr, "text/xml", true, remove_cgi_in, remove_cgi_out, do_auth, ACCESS_ADMIN, 0},
    {"**mount.cgi**", nullptr, "text/html", true, mount_cgi_in, mount_cgi_out, do_auth, ACCESS_ADMIN, 0},
    {"**format.cgi**", nullptr, "text/html", true, format_cgi_in, format_cgi_out, do_auth, ACCESS_ADMIN, 0},
    {"**image_default.cgi**", nullptr, "text/html", true, image_default_cgi_in, image_default_cgi_out, do_auth, ACCESS_ADMIN, 0},
    {"**restartcontinuous.cgi**", nullptr, "text/html", true, restartcontinuous_cgi_in, restartcontinuous_cgi_out, do_auth, ACCESS_ADMIN, 0},
    {"**iscsi.cgi**", nullptr, "text/xml", true, iscsi_cgi_in, iscsi_cgi_out, do_auth, ACCESS_ADMIN, 0},
    {"**wps.cgi**", nullptr, "text/html", true, wps_cgi_in, wps_cgi_out, do_auth, ACCESS_ADMIN, 0},
    {"**trigger.cgi**", nullptr, "text/html", true, trigger_cgi_in, trigger_cgi_out, do_auth, ACCESS_ADMIN, 0},
    {"**eventhtmldata.cgi**", nullptr, "text/html", false, eventhtmldata_cgi_in, nullptr, do_auth, ACCESS_VIEWER, 0},
    {"**eventdetectiondata.cgi**", nullptr, "text/html", false, eventdetectiondata_cgi_in, nullptr, do_auth, ACCESS_ADMIN, 0},
    {"**ptzdc.cgi**", nullptr, "application/xml", true, g_F_n_QELTPTDCCGIIn, g_S_QELTPTDCCGIOut, do_auth, ACCESS_PTZ, 0},
    {"**encrypt.cgi**", nullptr, "text/html", false, encrypt_cgi_in, encrypt_cgi_out, do_auth, ACCESS_VIEWER, 0},
    {"**sslcertificate.cgi**", nullptr, "text/html", false, sslcertificate_cgi_in, sslcertificate_cgi_out, do_auth, ACCESS_ADMIN, 0},
    {"**exportcert.cgi**", nullptr, "text/plain", false, exportcert_cgi_in, exportcert_cgi_out, do_auth, ACCESS_ADMIN, 0},
    {"**exportcsr.cgi**", nullptr, "text/plain", false, exportcsr_cgi_in, exportcsr_cgi_out, do_auth, ACCESS_ADMIN, 0},
    {"**sslcert.cgi**", nullptr, "text/html", true, sslcert_cgi_in, sslcert_cgi_out, do_auth, ACCESS_ADMIN, 0},
    {"**uploadaudio.cgi**", nullptr, "text/html", true, uploadaudio_cgi_in, uploadaudio_cgi_out, do_auth, ACCESS_ADMIN, 0},
    {"**uploadfile.cgi**", nullptr, "text/html", true, uploadfile_cgi_in, uploadfile_cgi_out, do_auth, ACCESS_ADMIN, 0},
    {"**sm.srv**", nullptr, nullptr, true, sm_srv_in, sm_srv_out, do_auth, ACCESS_ADMIN, 0},
    {"js/jquery-1.10.2.min.map", nullptr, "text/javascript", false, do_file_preprocess, do_file_with_thread, nullptr, 0, 0},
    {"**.ts", nullptr, nullptr, false, do_file_ts, nullptr, do_auth, ACCESS_VIEWER, 0},
    {"**.m3u8", nullptr, nullptr, false, do_file_m3u8, nullptr, do_auth, ACCESS_VIEWER, 0},
    {"**.dmg", nullptr, "application/octet-stream", false, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"**.exe", nullptr, "application/octet-stream", false, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"**.cab", nullptr, "application/octet-stream", false, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"**.lpk", nullptr, "text/plain", false, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"**.css", nullptr, "text/css", false, do_file_preprocess, do_file_with_thread, nullptr, 0, 0},
    {"**.gif", nullptr, "image/gif", false, do_file_preprocess, do_file_with_thread, nullptr, 0, 0},
    {"**.jpg", nullptr, "image/jpeg", false, do_file_preprocess, do_file_with_thread, nullptr, 0, 0},
    {"**.png", nullptr, "image/png", false, do_file_preprocess, do_file_with_thread, nullptr, 0, 0},
    {"**.js", nullptr, "text/javascript", false, do_file_preprocess, do_file_with_thread, nullptr, 0, 0},
    {"**.txt", nullptr, "text/plain", false, nullptr, do_file_with_thread, nullptr, 0, 0},
    {"**ConfigMng", nullptr, "text/html", true, old_cgi_in, old_cgi_out, nullptr, 0, 0},
    {"**version.shtml", nullptr, nullptr, false, version_shtml_output, nullptr, nullptr, 0, 0},
    {"/", nullptr, "text/html", true, nullptr, do_file_with_thread, do_auth, ACCESS_VIEWER, 0},
};

static_assert(std::size(kWebRows) == kWebHandlerRows);
static_assert(std::size(kCgiRows) == kCgiHandlerRows);

MimeHandlerRow filled_row(const char *table, const MimeRowData &r)
{
    return camcgi::filled_mime_row(table, r, no_cache);
}

// Filled once when the library is loaded, before the host can dispatch anything.
[[maybe_unused]] const bool g_tables_filled = [] {
    camcgi::fill_table("mime_web_handlers", kWebRows, mime_web_handlers, camcgi::kMimeEndRow, filled_row);
    camcgi::fill_table("mime_handlers", kCgiRows, mime_handlers, camcgi::kMimeEndRow, filled_row);
    camcgi::prepare_row_search(mime_web_handlers);
    camcgi::prepare_row_search(mime_handlers);
    return true;
}();
}  // namespace

MimeHandlerRow filled_mime_row(const char *table, const MimeRowData &r, const char *no_cache_text)
{
    return {r.pattern,
            r.alt_pattern,
            r.mime_type,
            r.no_cache ? no_cache_text : nullptr,
            row_function(table, r.pattern, r.input),
            row_function(table, r.pattern, r.output),
            r.auth,
            r.access_level,
            r.www_mode};
}
}  // namespace camcgi
