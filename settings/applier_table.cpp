// The applier table, its three checks and the appliers that only queue change tags.
//
// Wiring a newly built applier: declare it in its family's header (settings/appliers.h for the
// families built so far; a new family may bring settings/appliers_<family>.h), include that
// header below, and replace NOT_BUILT(name) in its rows by name. A marked row keeps its place
// and the settings pipeline passes over it; the marked-rows test lists what is left.
#include "settings/applier_table.h"

#include "core/table_fill.h"
#include "settings/applier_text.h"
#include "settings/appliers.h"
#include "settings/appliers_image.h"
#include "settings/pipeline.h"

#include <iterator>

namespace camcgi {

namespace {

// A row as written here; nvram_set_handlers holds the same rows with the applier filled in.
struct ApplierRow {
    const char *key_regex;
    const char *prefix_list;
    const char *exact_list;
    nvram_check_fn check;
    camcgi::RowFunction<nvram_applier_fn> set;
    const char *name;
};

// One row a line: key regex, prefixes, exact keys, check, applier, name.
const ApplierRow kRows[] = {
    {nullptr, "Timelapse", nullptr, check_change, set_timelapseprmchange, "set_timelapseprmchange"},
    {"^GuardTour\\.G[0-9]{1,3}\\.Running", nullptr, nullptr, nullptr, set_guardtour, "set_guardtour"},
    {"^ContinuousRecording\\.C[0-9]{1,3}\\.MaxFreeSpace|^ContinuousRecording\\.C[0-9]{1,3}\\.MaxCyclingSpace|"
     "^ContinuousRecording\\.C[0-9]{1,3}\\.Enabled",
     nullptr, nullptr, check_change, set_continuousrecordingsizechange, "set_continuousrecordingsizechange"},
    {nullptr, "GuardAutoPan.Running", nullptr, nullptr, set_autopan, "set_autopan"},
    {nullptr, "Time", nullptr, nullptr, set_system_time, "set_system_time"},
    {nullptr, "Network.DIPS|Network.DIS|System.BoaPort|System.AlternateBoaPort", nullptr, check_change, set_dips,
     "set_dips"},
    {nullptr, "Network.Bonjour", nullptr, check_change, set_bonjour, "set_bonjour"},
    {nullptr, "System.BoaPort|System.AlternateBoaPort", nullptr, check_change, set_httpport, "set_httpport"},
    {nullptr,
     "Network.IPAddress|Network.SubnetMask|Network.DefaultRouter|Network.BootProto|Network.Interface.I0|"
     "Network.Interface.I1",
     nullptr, check_change, set_network, "set_network"},
    {nullptr, "Network.InterfaceSelectMode", nullptr, check_change, set_network_interface, "set_network_interface"},
    {nullptr, "Network.Wireless", nullptr, check_change, set_wireless, "set_wireless"},
    {nullptr, "Network.PPPoE", nullptr, check_change, set_pppoe, "set_pppoe"},
    {"^Image\\.I0\\.Appearance[0-9]{0,2}\\.Enabled", nullptr, nullptr, check_change, set_profile_enable,
     "set_profile_enable"},
    {nullptr, nullptr, "Properties.Image.ProfileMode", check_profilemode_change, set_profilemode, "set_profilemode"},
    {nullptr,
     "Layout.DefaultVideoFormat|Image.I0.Appearance.Format|Image.I0.Appearance.Resolution|"
     "Image.I0.Appearance.Compression|Image.I0.MPEG.|Image.I0.Stream.|Image.I0.RateControl.",
     nullptr, check_defaultvideo_change, set_default_streaming, "set_default_streaming"},
    {"^Image\\.I0\\.MPEG[0-9]{0,2}\\.PCount|^Image\\.I0\\.Appearance[0-9]{0,2}\\.Type|"
     "^Image\\.I0\\.Appearance[0-9]{0,2}\\.Format|^Image\\.I0\\.Appearance[0-9]{0,2}\\.Resolution",
     "Network.RTSP|Network.RTP|KVD.", "Image.I0.Appearance.FlipRotation|Audio.A0.Enabled", check_change,
     set_spook_restart, "set_spook_restart"},
    {"^Image\\.I0\\.Appearance[0-9]{0,2}\\.Format|^Image\\.I0\\.Appearance[0-9]{0,2}\\.Resolution", nullptr,
     "StreamProfile.MaxGroups|ImageSource.I0.Video.AspectRatio", check_change, set_still_image_reconfig,
     "set_still_image_reconfig"},
    {nullptr, "Image.I0.Appearance|Network.RTP.R",
     "Audio.A0.Enabled|AudioSource.A0.AudioEncoding|Audio.DuplexMode|AudioSource.A0.AudioUploadEncoding|"
     "Network.RTSP.Port|Network.RTP.StartPort|Network.RTP.EndPort|Network.RTP.H264PayloadSize|"
     "Network.UPnP.NATTraversal.RtspPort|GB28181.Enabled|GB28181.ProfileNo|GB28181.SServerSIPPort|"
     "GB28181.DeviceID",
     check_change, set_spook_restart_flag, "set_spook_restart_flag"},
    {"^Image\\.I0\\.Appearance[0-9]{0,2}\\.OverlayImage$",
     "OverlayImage.|Image.I0.Text.|Image.I1.Text.|Image.I2.Text.|Image.I3.Text.|Image.I0.Overlay.",
     "Image.DateFormat|Image.OwnDateFormat|Image.OwnDateFormatEnabled|Image.TimeFormat|Image.OwnTimeFormat|"
     "Image.OwnTimeFormatEnabled|Image.UserDefStringEnabled",
     check_change, set_osd, "set_osd_string"},
    {nullptr, "Audio.|", "AudioSource.A0.BitRate|AudioSource.A0.SampleRate|AudioSource.A0.AudioEncoding",
     check_change, set_audio_reconfig, "set_audio_reconfig"},
    {nullptr,
     "Image.I0.Appearance|Image.I0.MPEG|Image.I0.RateControl|Image.I0.Stream|Fisheye.Position|MotionTracking",
     nullptr, check_change, set_spook_reconfig, "set_spook_reconfig"},
    {nullptr, "DVM.", nullptr, check_change, set_dvm, "set_dvm"},
    {nullptr, "Motion.", nullptr, check_change, set_motion, "set_motion"},
    {nullptr, "PrivacyMask", nullptr, check_change, set_privacymask, "set_privacymask"},
    {nullptr, "AOI", nullptr, check_change, set_aoi, "set_aoi"},
    {nullptr, "HTTPS.|System.BoaGroupPolicy|System.AlternateBoaPort", nullptr, check_change, set_https, "set_https"},
    {nullptr, "Onvif.ScheduleNotify", nullptr, check_change, set_onvifscheudlenotify, "set_onvifscheudlenotify"},
    {nullptr, nullptr, "Onvif.Enabled|Onvif.Version|Onvif.DVMMode|PTZ.SerDrivers.Ser0Driver", check_change,
     set_onvif, "set_onvif"},
    {nullptr, "GB28181.", nullptr, check_change, set_GB28181, "set_GB28181"},
    {"^StreamProfile\\.S([0-9]{1,3})\\.Parameters", nullptr, nullptr, check_change, set_streamprofile,
     "set_streamprofile"},
    {nullptr, "Network.DNSUpdate", nullptr, check_change, set_ddns, "set_ddns"},
    {nullptr, "Network.SIP", nullptr, check_change, set_sip, "set_sip"},
    {nullptr, "Network.UPnP.NATTraversal", nullptr, check_change, set_upnp_nat, "set_upnp_nat"},
    {nullptr, nullptr,
     "Network.UPnP.Enabled|Network.UPnP.FriendlyName|Properties.User.DefinableParam|Brand.ProdShortName",
     check_change, set_upnp_ssdp, "set_upnp_ssdp"},
    {nullptr, nullptr, "Network.Bonjour.Enabled|Network.Bonjour.FriendlyName|Brand.ProdShortName", check_change,
     set_bonjour, "set_bonjour"},
    {nullptr, nullptr, "Network.Interface.I0.Active.MACAddress|Properties.System.HardwareID", check_change, set_mac,
     "set_mac"},
    {nullptr, nullptr, "Brand.Brand|Brand.ProdNbr", check_change, set_brand, "set_brand"},
    {"^Recorder\\.R([1-9]{1,3})\\.", nullptr, nullptr, check_change, set_recorder, "set_recorder"},
    {nullptr, "Recorder.|Event.", nullptr, check_change, set_event, "set_event"},
    {nullptr, "Network.Resolver", nullptr, check_change, set_dns, "set_dns"},
    {nullptr, "PTZ.SerDrivers|Serial.", nullptr, check_change, set_serial, "set_serial"},
    {nullptr, nullptr, "PTZ.Various.V0.CamId", check_change, set_ptz, "set_ptz"},
    {nullptr, nullptr,
     "ImageSource.I0.Sensor.Exposure|ImageSource.I0.Sensor.ExposureTime|ImageSource.I0.Sensor.ExposureValue|"
     "ImageSource.I0.Sensor.Gain|ImageSource.I0.Sensor.AutoMaxGain|ImageSource.I0.Video.DetectedMethod|"
     "ImageSource.I0.Video.DetectedType|ImageSource.I0.Sensor.OutdoorMaxExposure|"
     "ImageSource.I0.Sensor.MaxExposure|ImageSource.I0.Sensor.CustomizeMinShutter1|"
     "ImageSource.I0.Sensor.CustomizeMaxShutter1|ImageSource.I0.Sensor.CustomizeMinShutter2|"
     "ImageSource.I0.Sensor.CustomizeMaxShutter2|ImageSource.I0.Sensor.CustomizeMinShutter3|"
     "ImageSource.I0.Sensor.CustomizeMaxShutter3|ImageSource.I0.Sensor.OutdoorShortMaxExposure|"
     "ImageSource.I0.Sensor.ShortExposureTime",
     check_change, set_exposurecontrol, "set_exposurecontrol"},
    {nullptr, "ImageSource.I0.Sensor.|ImageSource.I0.IrisControl.|ImageSource.I0.Video.", nullptr, check_change,
     set_sensor, "set_sensor"},
    {nullptr, nullptr, "Motor.Iris.HomeCount|Motor.Iris.Reverse", check_change, g_F_n_SetIrisPos, "set_iris_pos"},
    {nullptr, nullptr,
     "ImageSource.I0.DayNight.ICR|ImageSource.I0.DayNight.PhotoSensorMode|IR.MaxPwmDuty|IR.Strength|"
     "ImageSource.I0.DayNight.IcrOnThreshold|ImageSource.I0.DayNight.IcrOffThreshold|"
     "ImageSource.I0.DayNight.ICRCtrl|ImageSource.I0.DayNight.IRCtrl|ImageSource.I0.DayNight.IcrEffectTime",
     check_change, set_icr, "set_icr"},
    {nullptr, nullptr,
     "ImageSource.I0.DayNight.ImgCtrl|ImageSource.I0.DayNight.ImgCtrlBWThreshold|"
     "ImageSource.I0.DayNight.ImgCtrlColorThreshold|ImageSource.I0.DayNight.ImgCtrlEffectTime",
     check_change, set_imgctrl, "set_imgctrl"},
    {nullptr, nullptr,
     "ImageSource.I0.DayNight.IrCutFilter|IR.MaxPwmDuty|IR.Strength|ImageSource.I0.DayNight.IROnThreshold|"
     "ImageSource.I0.DayNight.IROffThreshold|ImageSource.I0.DayNight.IREffectTime",
     check_change, set_ir, "set_ir"},
    {nullptr, nullptr, "Image.I0.Appearance.Rotation", check_change, set_rotation, "set_rotation"},
    {nullptr, nullptr,
     "AudioSource.A0.InputGain|AudioSource.A0.InputType|AudioSource.A0.OutputGain|AudioSource.A0.MuteOnPT|"
     "Audio.A0.Enabled|Audio.A0.SpeakerOut|Audio.DuplexMode",
     check_change, set_audio, "set_audio"},
    {nullptr, "Notify.", nullptr, check_change, set_ip_notify, "set_ip_notify"},
    {"^EventServers\\.FTP\\.F.\\.Address$|^EventServers\\.HTTP\\.H.\\.Address$|^EventServers\\.HTTP\\.H.\\.Proxy$|"
     "^EventServers\\.SAMBA\\.S.\\.Address$|^EventServers\\.TCP\\.T.\\.Address$",
     nullptr, "Time.NTP.Server|SMTP.MailServer1|Notify.HTTP.Address|Notify.HTTP.Proxy|Notify.TCP.Address",
     check_change, set_iptable, "set_iptable"},
    {nullptr, nullptr, "Telnetd.Enabled|Telnetd.Port", check_change, set_telnetd, "set_telnetd"},
    {nullptr, nullptr, "NetworkLED.Usage|StatusLED.Usage", check_change, set_led, "set_led"},
    {nullptr, nullptr, "Brand.ProdShortName", check_change, set_hostname, "set_hostname"},
    {nullptr, "Network.IPv6.", nullptr, check_change, set_IPv6, "set_IPv6"},
    {nullptr, "CameraTampering.T0.", "EventDetection.CameraTampering", check_change, set_tamperingduration,
     "set_tamperingduration"},
    {nullptr, "CrossLine.", nullptr, check_change, set_crossline, "set_crossline"},
    {nullptr, "ObjectDetection.", nullptr, check_change, set_objdetection, "set_objdetection"},
    {nullptr, nullptr, "AudioSource.A0.AlarmLevel|EventDetection.AudioDetection", check_change, set_audiodetection,
     "set_audiodetection"},
    {nullptr, "Network.SNMP.", nullptr, check_change, set_SNMP, "set_SNMP"},
    {nullptr, "FaceDetection.|VideoAnalytics.FD.", "EventDetection.FaceDetection", check_change, set_facedetection,
     "set_facedetection"},
    {nullptr, "VMDWindow.|VideoAnalytics.OD.", "EventDetection.PemuriOD", check_change, set_vmdwindow,
     "set_vmdwindow"},
    {nullptr, "VideoAnalytics.DIS.", nullptr, check_change, set_DIS, "set_dis"},
    {nullptr, "OpenVPN.", nullptr, check_change, set_openvpn, "set_openvpn"},
    {nullptr, "Network.QoS.", nullptr, check_change, set_QoS, "set_QoS"},
    {nullptr, nullptr, "Motor.Mount.Type", check_change, set_mount_type, "set_mount_type"},
    {nullptr, nullptr, "ContinuousRecording.C1.RecordPath", check_change, set_continuousrecordingpath,
     "set_continuousrecordingpath"},
    {nullptr, nullptr, "ContinuousRecording.Enabled", check_change, set_continuousrecordingpath,
     "set_continuousrecordingpath"},
    {nullptr, "ContinuousRecording.", nullptr, check_change, set_continuousrecordingchange,
     "set_continuousrecordingchange"},
    {nullptr, nullptr, "Fast.Cloud", check_change, set_fastcloud, "set_fastcloud"},
    {nullptr, "Network.8021X.", nullptr, check_change, set_IEEE8021x, "set_IEEE8021x"},
    {nullptr, "Network.8023X", nullptr, check_change, set_IEEE8023x, "set_IEEE8023x"},
    {nullptr, "Network.CoS.", nullptr, check_change, set_CoS, "set_CoS"},
    {nullptr, "Storage.S1.", "Storage.S1.Folder", check_change, set_NetworkShareParam, "set_NetworkShareParam"},
    {nullptr, "Syslogd.", nullptr, check_change, set_logserver, "set_logserver"},
    {nullptr, "RebootSch.", nullptr, check_change, set_rebootschedule, "set_rebootschedule"},
    {nullptr, "SwiperSch.", nullptr, check_change, set_swiperschedule, "set_swiperschedule"},
    {nullptr, nullptr, "ContinuousRecording.Heartbeat.Status", check_change, set_continuousrecordingheartbeat,
     "set_continuousrecordingheartbeat"},
    {nullptr, nullptr, "System.BoaProtViewer", check_change, set_boaprotviewer, "set_continuousrecordingheartbeat"},
    {nullptr, "Temperature.Detection.St", nullptr, check_change, set_chktemprestart, "set_chktemprestart"},
};
static_assert(std::size(kRows) == 81);

}  // namespace

extern "C" {
CAMCGI_EXPORT NvramSetHandlerRow nvram_set_handlers[std::size(kRows) + 1] = {};
}

namespace {
NvramSetHandlerRow filled_row(const char *table, const ApplierRow &r)
{
    return {r.key_regex, r.prefix_list, r.exact_list, r.check, camcgi::row_function(table, r.name, r.set), r.name};
}

// Filled once when the library is loaded, before any request.
[[maybe_unused]] const bool g_table_filled = [] {
    camcgi::fill_table("nvram_set_handlers", kRows, nvram_set_handlers, NvramSetHandlerRow{}, filled_row);
    return true;
}();
}  // namespace

// ---- the checks ----

extern "C" int check_change(const char *key, const char *value)
{
    if (!key || !value)
        return 0;  // counts as changed
    auto stored = nvram_get("%s", key);
    return stored && *stored == value ? -1 : 0;
}

extern "C" int check_defaultvideo_change(const char *key, const char *value)
{
    if (!key || !value)
        return 0;
    if (check_change(key, value) < 0)
        return -1;
    if (!same_nocase(key, "Image.I0.Appearance.Resolution"))
        return 0;
    // A resolution the current profile mode does not allow leaves the default stream alone.
    return has_text(nvram_safe_get("Properties.Image.Resolution").c_str(), value) ? 0 : -1;
}

extern "C" int check_profilemode_change(const char *key, const char *value)
{
    if (!key || !value)
        return 0;
    return same_nocase(nvram_safe_get("%s", key).c_str(), value) ? -1 : 0;
}

// ---- appliers that only queue change tags ----

extern "C" {

int set_timelapseprmchange(const char *, const char *) { return add_param_cgi_response("[TIMELAPSE_RESTART]"); }
int set_system_time(const char *, const char *) { return add_param_cgi_response("[TIME_RESTART]"); }
int set_dips(const char *, const char *) { return add_param_cgi_response("[DIPS_RESTART]"); }
int set_bonjour(const char *, const char *) { return add_param_cgi_response("[BONJOUR_RESTART]"); }
int set_profile_enable(const char *, const char *) { return add_param_cgi_response("[MEGAMODE_CHANGE]"); }
int set_profilemode(const char *, const char *) { return add_param_cgi_response("[PROFILEMODE_CHANGE]"); }
int set_still_image_reconfig(const char *, const char *) { return add_param_cgi_response("[STILL_IMAGE_CHANGE]"); }
int set_privacymask(const char *, const char *) { return add_param_cgi_response("[PRIVACYMASK_RESTART]"); }
int set_aoi(const char *, const char *) { return add_param_cgi_response("[AOI_RESTART]"); }
int set_GB28181(const char *, const char *) { return add_param_cgi_response("[GB28181_CHANGE]"); }
int set_sip(const char *, const char *) { return add_param_cgi_response("[SIP_RESTART]"); }
int set_upnp_ssdp(const char *, const char *) { return add_param_cgi_response("[UPNP_SSDP_RESTART]"); }
int set_brand(const char *, const char *) { return add_param_cgi_response("[BRAND_RESTART]"); }
int set_recorder(const char *, const char *) { return add_param_cgi_response("[RECORDER_CHANGE]"); }
int set_dns(const char *, const char *) { return add_param_cgi_response("[DNS_RESTART]"); }
int set_serial(const char *, const char *) { return add_param_cgi_response("[SERIAL_RESTART]"); }
int set_ip_notify(const char *, const char *) { return add_param_cgi_response("[SEND_NOTIFY]"); }
int set_iptable(const char *, const char *) { return add_param_cgi_response("[IPTABLES_RESTART]"); }
int set_telnetd(const char *, const char *) { return add_param_cgi_response("[TELNETD_RESTART]"); }
int set_hostname(const char *, const char *) { return add_param_cgi_response("[HOSTNAME_CHANGE]"); }
int set_tamperingduration(const char *, const char *) { return add_param_cgi_response("[TAMPERING_CHANGE]"); }
int set_crossline(const char *, const char *) { return add_param_cgi_response("[CROSSLINE_CHANGE]"); }
int set_objdetection(const char *, const char *) { return add_param_cgi_response("[OBJDETECTION_CHANGE]"); }
int set_audiodetection(const char *, const char *) { return add_param_cgi_response("[AUDIODETECTION_CHANGE]"); }
int set_SNMP(const char *, const char *) { return add_param_cgi_response("[SNMP_CHANGE]"); }
int set_vmdwindow(const char *, const char *) { return add_param_cgi_response("[PEMURIVMD_CHANGE]"); }
int set_DIS(const char *, const char *) { return add_param_cgi_response("[DIS_RESTART]"); }
int set_openvpn(const char *, const char *) { return add_param_cgi_response("[OPENVPN_CHANGE]"); }
int set_QoS(const char *, const char *) { return add_param_cgi_response("[QOS_CHANGE]"); }
int set_IEEE8021x(const char *, const char *) { return add_param_cgi_response("[IEEE8021X_CHANGE]"); }
int set_IEEE8023x(const char *, const char *) { return add_param_cgi_response("[IEEE8023X_CHANGE]"); }
int set_CoS(const char *, const char *) { return add_param_cgi_response("[COS_CHANGE]"); }
int set_rebootschedule(const char *, const char *) { return add_param_cgi_response("[REBOOTSCH_CHANGE]"); }
// The change-handler table holds the same unclosed tag.
int set_swiperschedule(const char *, const char *) { return add_param_cgi_response("[SWIPERSCH_CHANGE"); }
int set_chktemprestart(const char *, const char *) { return add_param_cgi_response("[CHKTEMP_RESTART]"); }
CAMCGI_EXPORT int set_zelmspook_restart(void) { return add_param_cgi_response("[ZELMSPOOK_RESTART]"); }
              
              int set_motion(const char *key, const char *)
{
    int rc = add_param_cgi_response("[MOTION_RESTART]");
    if (!key || has_text(key, ".Interval"))
        rc = add_param_cgi_response("[MOTION_INTERVAL_RESTART]");
    return rc;
}

int set_onvifscheudlenotify(const char *, const char *)
{
    if (!stored_is("Brand.Brand", "Calderwyn") && !stored_is("Properties.Onvif.SupportScheduleNotify", "yes"))
        return 0;
    return add_param_cgi_response("[ONVIF_SCHEDULE_CHANGE]");
}

int set_event(const char *key, const char *)
{
    if (key && stored_is("Brand.Brand", "Zelm") && has_text(key, "Recorder.R"))
        return 0;
    add_param_cgi_response("[EVENT_RESTART]");
    return add_param_cgi_response("[RECORDER_CHANGE]");
}

int set_icr(const char *key, const char *value)
{
    if (!key || !value)
        return 1002;
    add_param_cgi_response("[ICR_RESTART]");
    return 0;
}

int set_IPv6(const char *, const char *)
{
    add_param_cgi_response("[IPV6_CHANGE]");
    return add_param_cgi_response("[CONFIG_CHANGE]");
}

int set_continuousrecordingchange(const char *, const char *)
{
    if (stored_is("Properties.ContinuousRecording.SupportFormat", "b2raw"))
        add_param_cgi_response("[CRECORD_PARAM_CHANGE]");
    return 0;
}

int set_logserver(const char *, const char *)
{
    if (!stored_is("Properties.Network.LogServer", "yes"))
        return 0;
    return add_param_cgi_response("[LOGSERVER_CHANGE]");
}

}  // extern "C"

}  // namespace camcgi
